// The equaliser's pass filters and its low and high bands: networks of Multi_Filter sections whose settings come
// from per-model voicing tables (EQ models 0 "84", 1 "31", 2 "MOD").
//
// Audio thread (setters and setRate at block boundaries); prepare() runs with processing stopped and sizes; setRate()
// takes a new rate (the oversampling switch) without allocating.
#pragma once

#include "dsp/Filter_Kit.h"

#include <memory>

struct Eq_Section_Values
{
    int frequency = 1000;
    float q = 1.0f;
    float gainDb = 0.0f;
};

struct Eq_Pass_Filters
{
    Eq_Pass_Filters();

    void prepare(double rate, int maxBlock, int channels);
    void setRate(double rate);
    void setHighPass(int model, int index);
    void setLowPass(int model, int index);
    void setVariation(int rowA, int rowB, double scale, bool sameRows);
    // The pass filters in their order; OFF steps are not processed.
    void process(juce::AudioBuffer<double>& buffer);
    // Adds the sections process() runs, in its order, to a cascade that runs them later.
    void addTo(Filter_Cascade& cascade);

    double sampleRate = 48000.0;
    int highPassIndex = 0;
    Eq_Section_Values highPassBumpValues, highPassValues;
    std::unique_ptr<Multi_Filter> highPassBump, highPassSection;
    int lowPassIndex = 5;
    Eq_Section_Values shelfValues, lowPassBumpValues;
    std::unique_ptr<Multi_Filter> lowPassShelf, lowPassBump;
    Variation_Offsets variationA{1.0, 1.0, 1.0}, variationB{1.0, 1.0, 1.0};

  private:
    void applyValues(Multi_Filter& filter, const Eq_Section_Values& values);
};

struct Eq_Low_Band
{
    Eq_Low_Band();

    void prepare(double rate, int maxBlock, int channels);
    void setRate(double rate);
    void set(int model, int newStep, float gain);
    void setVariation(int rowA, int rowB, double scale, bool sameRows);
    void process(juce::AudioBuffer<double>& buffer);
    // Adds the sections process() runs, in its order, to a cascade that runs them later.
    void addTo(Filter_Cascade& cascade);

    float boostDb = 0.0f;
    double sampleRate = 48000.0;
    Eq_Section_Values stepPeakValues;
    std::unique_ptr<Multi_Filter> stepPeak;
    int step = 0;
    Eq_Section_Values shelfValues;
    float gainTrim = 0.0f;
    std::unique_ptr<Multi_Filter> shelf;
    Eq_Section_Values counterPeakValues;
    std::unique_ptr<Multi_Filter> counterPeak;
    Variation_Offsets variationA{1.0, 1.0, 1.0}, variationB{1.0, 1.0, 1.0};
};

struct Eq_High_Band
{
    Eq_High_Band();

    void prepare(double rate, int maxBlock, int channels);
    void setRate(double rate);
    void set(int model, int newStep, float gain);
    void setVariation(int rowA, int rowB, double scale, bool sameRows);
    void process(juce::AudioBuffer<double>& buffer);
    // Adds the sections process() runs, in its order, to a cascade that runs them later.
    void addTo(Filter_Cascade& cascade);

    float boostDb = 0.0f;
    double sampleRate = 48000.0;
    Eq_Section_Values shelfValues;
    float gainTrim = 0.0f;
    std::unique_ptr<Multi_Filter> shelf;
    Eq_Section_Values counterPeakValues;
    std::unique_ptr<Multi_Filter> counterPeak;
    Variation_Offsets variationA{1.0, 1.0, 1.0}, variationB{1.0, 1.0, 1.0};
};

struct Eq_Mid_Band
{
    Eq_Mid_Band();

    void prepare(double rate, int maxBlock, int channels);
    void setRate(double rate);
    void set(int model, int hiQ, int step, double gain);
    void setVariation(int rowA, int rowB, double scale, bool sameRows);
    void process(juce::AudioBuffer<double>& buffer);
    // Adds the sections process() runs, in its order, to a cascade that runs them later.
    void addTo(Filter_Cascade& cascade);

    double boostDb = 0.0;
    double gainCompDb = 0.0; // level correction for the master-gain sum
    double sampleRate = 48000.0;
    std::unique_ptr<Multi_Filter> peak;
    int peakFrequency = 1000;
    double peakQ = 1.0;
    double peakGainDb = 0.0;
    double gainPosition = 0.0;
    double boostCoefficient = 0.0, cutCoefficient = 0.0;
    Variation_Offsets variationA{1.0, 1.0, 1.0}, variationB{1.0, 1.0, 1.0};
};
