// The channel strip's compressor as the user sees it: two models ("25", "32"), threshold, ratio, recovery, make-up,
// mix and slam on top of two compressor cores. The main core does the work while "Comp Enable" is On; the second,
// fixed-voiced core listens to a copy of the signal so that the harmonic injection and the colour stage keep
// following the programme while the compressor is Off.
//
// Threads: process() runs on the audio thread. update(), trackEq(), setPreampModel() and updateSecondCore() are
// called by the processor on the audio thread at a block boundary (or while processing is stopped); other threads
// reach them only through the processor's requests. prepare() runs with processing stopped and is the only call that
// allocates.
#pragma once

#include "dsp/Comp_Core.h"
#include "dsp/Filter_Kit.h"
#include "dsp/Gain_Pair.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <memory>

struct Comp_Section
{
    explicit Comp_Section(int pluginFormatCode);
    ~Comp_Section();

    // Rate and channel count of the stage region; maxBlock is the host's largest block (process() may see twice as
    // many samples while oversampling).
    void prepare(double rate, int maxBlock, int channels);
    // A new rate within what prepare() sized (the oversampling switch): redesigns and clears state; never allocates
    // or locks. Audio thread at a block boundary, or processing stopped.
    void setRate(double rate);

    void update();
    // After update() has put a new `model` in place while sound plays: its side chain starts settled on the sound and
    // its detector takes over the reduction under way (with COMP IN off, the one the old detector would resume at),
    // at the gain that keeps the section's output where it was through the new model's wet share. Audio thread at a
    // block boundary.
    void continueWithNewModel() noexcept;
    void trackEq(const int& lowFreqIndex, const double& lowGain, const int& midFreqIndex, const double& midGain,
                 const int& hiFreqIndex, const double& hiGain, const bool& eqBeforeComp);
    // 0, 1 or 2 for the preamp models, 3 while the preamp is disabled.
    void setPreampModel(const int& preampModel);
    void updateSecondCore();
    void process(juce::AudioBuffer<double>& buffer);
    // Snaps the make-up, wet and output gain ramps to their targets (after preparation).
    void resetRamps() noexcept;
    // The two cores' current gain factors: the ones the colour stage, the stereo stage and the meters follow.
    Gain_Pair mainGains() const noexcept;
    Gain_Pair secondGains() const noexcept;

    int model = 0;
    double thresholdDb = 1.0;
    double preampOff = 0.0;
    float ratioIndex = 4.0f;
    double wetScale = 1.0;
    // No recovery row has this index: until the first valid index arrives the built release values stay in force.
    int recoveryIndex = 117;
    bool autoRecovery = false;
    double makeupGain = 1.0;
    double mix = 0.0;
    double wetGain = 1.0;
    bool slam = false;
    double slamBase = 1.0;
    bool enabled = true;
    bool midSide = false;
    double midBoostOffset = 0.0;
    bool noiseEnabled = true;
    std::unique_ptr<Comp_Core> mainCore, secondCore;
    std::unique_ptr<Multi_Filter> lowEmphasis, highEmphasis;
    juce::AudioBuffer<double> dryBuffer;
    int numChannels = 1;
    double sampleRate = 48000.0;
    double ratioOffset = 0.0, recoveryOffset = 0.0, slamOffset = 0.0, preampOffset = 0.0, conditionOffset = 0.0;
    double ratioValue = 2.0, releaseMs = 100.0, releaseModScale = 0.0, rmsTime = 0.0;
    double condition = 1.0;
    float lowEmphasisGain = 0.0f, highEmphasisGain = 0.0f;
    float minGain = 1.0f;
    double depth = 1.0;
    double sidechainBase = 1.0;
    double slamAmount = 0.0;
    double midWeight = 0.0, lowShelfBase = 0.0, highShelfBase = 0.0, lowShelfGain = 0.0, highShelfGain = 0.0;
    double makeupPrevious = 0.0, wetPrevious = 0.0;
    std::unique_ptr<Ms_Matrix> msMatrix;
    juce::AudioBuffer<double> harmonicBuffer;
    bool harmonicsOn = true;

    // Reproducible runs (tests, fingerprints): fixes the jitter's random sequence. Processing stopped.
    void seedJitter(juce::int64 seed) noexcept { jitterRandom.setSeed(seed); }

  private:
    // After the core, with steady make-up and mix gains: what injectHarmonics(), the gain passes and the dry sum give,
    // in one pass.
    void finishInOnePass(juce::AudioBuffer<double>& buffer, bool harmonics, double amount, double low, double high);
    void injectHarmonics(juce::AudioBuffer<double>& buffer, double amount, double low, double high);
    void processPass(juce::AudioBuffer<double>& buffer);
    void processEnabled(juce::AudioBuffer<double>& buffer, double jitter);
    void processDisabled(juce::AudioBuffer<double>& buffer, double jitter);

    juce::Random jitterRandom;
    // The main core's gains as the last enabled pass left them: where its detector resumes when COMP IN comes back on
    // (while it is off, the core's own gains fade towards none for the meters).
    Gain_Pair enabledGains;
};
