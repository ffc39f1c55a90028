// Programme-dependent stereo width: two mid/side saturators working on the side signal and a side-boosting
// crossfeed, voiced by the preamp model (the mode), the ageing amount and the compressor's gain reduction.
//
// Ms_Saturator is also used on its own by the compressor core, with its level-dependent leak switched on.
// Audio thread; prepare() runs with processing stopped. Nothing allocates.
#pragma once

#include "dsp/Gain_Pair.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

struct Ms_Saturator
{
    void prepare(double rate, int channels);
    // A new rate, keeping the channel count; never allocates.
    void setRate(double rate);
    void updateCoefficients(double newAmount, double newLeakSetting);
    void process(juce::AudioBuffer<double>& buffer);
    // The same between a gain before and one after, in the same pass: what applyGain(preGain), process() and
    // applyGain(postGain) give, bit for bit.
    void process(juce::AudioBuffer<double>& buffer, double preGain, double postGain);

    double sampleRate = 48000.0;
    int numChannels = 2;
    bool fastMath = false;
    double leakState = 0.0;
    double pi = 3.141592653589793;
    double halfPi = 1.5707963267948966;
    double drive = 1.0;
    double mix = 1.0;
    double rateRatio = 1.0;
    double leak = 1.0;
    double amount = 0.2;
    double leakSetting = 0.2;

  private:
    double shape(double a) const;
    double cosine(double a) const;
    template <typename Gain> void run(juce::AudioBuffer<double>& buffer, const Gain& pre, const Gain& post);
};

struct Crossfeed
{
    void prepare(double rate, int channels);
    // A new rate, keeping the channel count; never allocates.
    void setRate(double rate);
    void process(juce::AudioBuffer<double>& buffer);
    // The same between a gain before and one after, in the same pass: what applyGain(preGain), process() and
    // applyGain(postGain) give, bit for bit.
    void process(juce::AudioBuffer<double>& buffer, double preGain, double postGain);

    double sampleRate = 44100.0;
    int numChannels = 2;
    double width = 1.0;
};

struct Stereo_Stage
{
    Stereo_Stage();

    void prepare(double rate, int channels);
    // A new rate, keeping the channel count; never allocates.
    void setRate(double rate);
    // amount: the ageing amount times the slam, flavor and EQ factors; p and q follow the compressor's reduction.
    void setModel(double newAmount, double p, double q);
    // Before every block: the amount, and the compressor main core's gain factors that set p and q.
    void followCompressor(double newAmount, Gain_Pair main);

    // The two passes of the per-block routine (only for a 2-channel stage).
    void processFirstPass(juce::AudioBuffer<double>& buffer);
    void processSecondPass(juce::AudioBuffer<double>& buffer);

    int numChannels = 1;
    double sampleRate = 48000.0;
    std::unique_ptr<Ms_Saturator> firstSaturator;
    std::unique_ptr<Ms_Saturator> secondSaturator;
    std::unique_ptr<Crossfeed> crossfeed;
    double postGain = 1000.0;
    double preGain = 0.001;
    int mode = 0;
    double amount = 0.5;
};
