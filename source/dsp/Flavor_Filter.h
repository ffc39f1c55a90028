// The "Analog Flavor" tone filter: a low shelf after the convolution whose corner, Q and gain follow the flavor and
// EQ model, and whose left and right parts drift apart with "Condition" (component tolerance).
//
// Threads: audio thread, or processing stopped (prepare allocates).
#pragma once

#include "dsp/Filter_Kit.h"

#include <array>
#include <memory>

struct Flavor_Filter
{
    Flavor_Filter();

    void prepare(double rate, int maxBlock, int channels);
    // Flavor 1..6 ("None" .. "Fake"); EQ model 0..2, or eqEnabled false. Values outside the table keep the previous
    // settings.
    void setFlavor(const int& flavorNumber, const int& eqModel, const bool& eqEnabled);
    // Rows 1..16 of variation sets A (left) and B (right), scaled by amount; a row outside 1..16 keeps that side's
    // offsets. With sameRows the right side takes the left side's offsets.
    void setVariation(const int& rowA, const int& rowB, const double& amount, const bool& sameRows);
    void process(juce::AudioBuffer<double>& buffer) { filter->process(buffer); }

    double sampleRate = 48000.0;
    int frequency = 1000;
    float q = 1.0f;
    float gain = 0.0f;
    std::unique_ptr<Multi_Filter> filter;
    std::array<float, 3> offsetsA{1.0f, 1.0f, 1.0f};
    std::array<float, 3> offsetsB{1.0f, 1.0f, 1.0f};

  private:
    void design();
};

// The variation rows and the Condition scale of a flavor number (1..6; 0, before any flavor is chosen, gives factors
// of 1; others take rows (8, 3) and scale 0.1).
struct Flavor_Variation
{
    int rowA, rowB;
    double scale;
};
Flavor_Variation flavorVariationFor(int flavorNumber) noexcept;
