// Hides the click of a switch that changes the sound abruptly: once armed, the output is muted for a few blocks while
// an internal level decays, then the signal returns with a geometrically rising gain, and the fade disarms itself.
//
// `armed` is set from any thread (true) and cleared by the audio thread; every other field belongs to the audio thread
// and to prepare().
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

struct Switch_Fade
{
    // Processing stopped: the per-block factors for this rate and block size, and the working copy's storage. Leaves
    // the fade disarmed, whatever was running before.
    void prepare(double sampleRate, int blockSize, int channels, double startGain, double decayScale, double riseScale);

    void arm() noexcept { armed.store(true); }

    // Audio thread; called only while armed. Blocks up to the prepared size and channel count.
    void process(juce::AudioBuffer<double>& buffer);

    std::atomic<bool> armed{false};
    juce::AudioBuffer<double> copy;
    double threshold = 0.00001;
    double decayFactor = 0.1;
    double riseFactor = 1.0;
    bool fadingIn = false;
    double level = 0.5;
    double riseGain = 0.00001;
    double lastRiseGain = 0.00001;

  private:
    juce::AudioBuffer<double> copyView;
};
