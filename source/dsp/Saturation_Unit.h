// The channel strip's one nonlinear building block: a ramped input gain (drive), one selected nonlinearity (a static
// Wave_Shaper curve 1..31 or a stateful sub-model -1..-14), a guard against non-finite samples, a left/right skew, and
// a ramped dry/wet mix against its own copy of the input.
//
// Audio thread (setters and setRate too, at block boundaries); prepare() runs with processing stopped and is the only
// call that allocates or draws noise words.
#pragma once

#include "dsp/Saturation_Models.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <memory>

// A stateless transfer curve, selected by `type` (1..31; any other passes the input).
struct Wave_Shaper
{
    double shape(double x);

    int type = 0;
    double shapeFactor = 1.0;
    double lastInput = 1.0, lastOutput = 1.0;
    double inputBias = 1.0, outputBias = 1.0;
    double atanScale = 0.636619772367581;
    double atanDrive = 1.3;
    // The library's arctangent, or saturation::accurateArcTangent() (the exact path stays for the tests that pin it).
    bool exactArcTangent = true;

  private:
    double arcTangent(double v) const noexcept;
};

struct Saturation_Unit
{
    Saturation_Unit();

    // maxBlock sizes the dry copy; the oversampled region hands the unit up to twice the host block.
    void prepare(double sampleRate, int maxBlock, int channels);
    // A new rate within what prepare() sized: the sub-models redesign and clear; the noise words stay.
    void setRate(double sampleRate);
    void setModel(int newModel, double newDrive, double parameter, double newMix, double newPostGain, bool postOn);
    void setBias(double bias, double skew);
    // The library's sine and arctangent in every curve (exact), or their accurate polynomial stand-ins.
    void setExactMath(bool exact);
    void process(juce::AudioBuffer<double>& buffer, bool mixOutside);
    // Wet gain on buffer, dry gain on dry, their sum, then the post gain. dry is the caller's scratch: its contents
    // afterwards are unspecified.
    void applyGainsAndMix(juce::AudioBuffer<double>& buffer, juce::AudioBuffer<double>& dry);

    juce::AudioBuffer<double> dryBuffer;
    int numChannels = 2;
    int model = 0;
    double drive = 0.0;
    float mix = 0.0f;
    double postGain = 1.0;
    bool postGainOn = false;
    std::array<std::unique_ptr<Wave_Shaper>, 2> shapers;

    std::unique_ptr<Sat_Model_1> model1;
    std::unique_ptr<Sat_Model_2> model2;
    std::unique_ptr<Sat_Model_3> model3;
    std::unique_ptr<Sat_Model_4> model4;
    std::unique_ptr<Sat_Model_5> model5;
    std::unique_ptr<Sat_Model_6> model6;
    std::unique_ptr<Sat_Model_7> model7;
    std::unique_ptr<Sat_Model_8> model8;
    std::unique_ptr<Sat_Model_9> model9;
    std::unique_ptr<Sat_Model_10> model10;
    std::unique_ptr<Sat_Model_11> model11;
    std::unique_ptr<Sat_Model_12> model12;
    std::unique_ptr<Sat_Model_13> model13;
    std::unique_ptr<Sat_Model_14> model14;

    double lastWetGain = 0.0;
    double lastDryAmount = 0.0;
    double lastDrive = 0.0;
    double biasAmount = 0.0;
    double stereoSkew = 0.0;
    double peakLevel = 0.0;
    bool measurePeak = false;
    double rmsLevel = 0.0;
    bool measureRms = false;

  private:
    template <typename Visitor> bool visitSubModel(int number, Visitor&& visit);
    void shapeCurves(juce::AudioBuffer<double>& buffer, int n);
    void shapeSubModel(juce::AudioBuffer<double>& buffer, int n);
    bool mixesInOnePass(const juce::AudioBuffer<double>& buffer, const juce::AudioBuffer<double>& dry) const noexcept;
    // One channel through the guard against non-finite samples (where guard says), preGain, and the steady mix with
    // its dry copy.
    void mixChannel(double* data, const double* dry, int n, bool guard, double preGain) const noexcept;
    bool rampsInOnePass(const juce::AudioBuffer<double>& buffer, const juce::AudioBuffer<double>& dry) const noexcept;
    // applyGainsAndMix() where a gain ramps, in one pass over each channel; dry is left as it was.
    void mixRamped(juce::AudioBuffer<double>& buffer, const juce::AudioBuffer<double>& dry) noexcept;
};
