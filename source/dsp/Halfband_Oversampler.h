// Two-times oversampling with half-band polyphase allpass filters: the design, the latency and the integer-latency
// delay of JUCE's dsp::Oversampling (one IIR stage, not maximum quality, integer latency), with both channels of a
// stereo buffer in the two lanes of one register. Each lane does the library's operations in its order, so the
// output is the same to the bit. Threads: the constructor and initProcessing() allocate (message thread, with
// processing stopped); reset() and the processing calls never allocate, lock or make a system call.
#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

class Halfband_Oversampler
{
  public:
    explicit Halfband_Oversampler(size_t channels);

    void initProcessing(size_t maxSamplesBeforeOversampling);
    void reset() noexcept;

    // The input at twice its rate, in storage sized by initProcessing().
    juce::dsp::AudioBlock<double> processSamplesUp(const juce::dsp::AudioBlock<const double>& input) noexcept;
    // Back to the input rate, into output (as many samples as the last processSamplesUp() took).
    void processSamplesDown(juce::dsp::AudioBlock<double>& output) noexcept;

    double getLatencyInSamples() const noexcept { return latency; }
    size_t getOversamplingFactor() const noexcept { return 2; }

    // One direction's allpass cascade: a direct path and a delayed path of first-order allpasses.
    struct Allpass_Paths
    {
        Allpass_Paths(std::vector<double> alphas, size_t channels);

        std::vector<double> alpha; // direct path's stages, then the delayed path's
        size_t directStages = 0, delayedStages = 0;
        // Where each stage's states sit: the direct path's stage j next to the delayed path's stage j (a direct
        // stage without a partner last), the channels of a stage side by side. With two channels, pair j fills
        // four doubles: direct left and right, delayed left and right.
        std::vector<size_t> position;
        std::vector<double> state;
        // Pair j's coefficients as the four lanes use them.
        std::vector<double> pairAlpha;
    };

  private:
    size_t numChannels;
    Allpass_Paths up, down;
    // The down path's one-sample delay per channel.
    std::vector<double> delayDown;
    juce::AudioBuffer<double> buffer;
    juce::dsp::DelayLine<double, juce::dsp::DelayLineInterpolationTypes::Thiran> delay{8};
    double fractionalDelay = 0.0;
    // The delay line's own figures for that delay. With no whole samples in it (as this design gives), the
    // interpolating allpass runs here on both channels at once: y = x[n-1] + alpha (x[n] - y[n-1]).
    int delayWhole = 0;
    double delayFraction = 0.0, delayAlpha = 0.0;
    double allpassInput[2]{}, allpassOutput[2]{};
    double latency = 0.0;
    bool ready = false;
};
