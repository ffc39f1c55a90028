// Meters that carry levels from the audio thread to the editor.
//
// Level_Meter follows a (left, right) pair of block levels with an attack/release follower at the sample rate; the
// editor reads the result through display ramps that advance one step per read. Drive_Meter holds one value behind
// a display ramp.
//
// Threads: update() runs on the audio thread, the getters on the message thread; prepare() runs with processing
// stopped. Block results cross as atomics. The display ramps belong to the message thread: a change of their length
// requested elsewhere is stored and applied by the next getter.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

// Per-sample coefficient for a time constant in seconds: the fraction of the distance covered per sample.
double meterCoefficient(double sampleRate, double seconds);

struct Level_Meter
{
    Level_Meter(float rampLength, float startValue);

    // Times in seconds. Processing stopped.
    void prepare(double sampleRate, double attackTime, double activeReleaseTime, double idleReleaseTime);

    // Audio thread.
    void update(const double& left, const double& right, const int& numSamples);

    // Message thread; each call advances its display ramp by one step.
    double getLeftLevel();
    double getRightLevel();
    double getMaxLevel();

    // Any thread: every display ramp gets floor(a x b) steps and jumps to its target (applied by the next getter).
    void setDisplaySteps(float a, float b);

    // Follower settings (audio thread, or processing stopped).
    bool scalingOn = false;
    double scaleFactor = 1.0;
    double maxScale = 2.0;
    double sampleRate = 44100.0;
    double levelLeft = 0.0, levelRight = 0.0;
    double attackCoeff = 0.01;
    double releaseInUse = 0.0;
    double releaseActive = 1.3, releaseIdle = 1.3;
    double stateLeft = 0.0, stateRight = 0.0;
    double scaleLeft = 0.0, scaleRight = 0.0;

    // Block results: written by the audio thread, read by the message thread.
    std::atomic<double> outLeft{0.0}, outRight{0.0};
    std::atomic<bool> prepared{false};

  private:
    double readRamp(juce::SmoothedValue<float>& ramp, double target);
    void applyPendingSteps();

    // Message thread only.
    juce::SmoothedValue<float> rampMaxLevel, rampLeft, rampRight;
    std::atomic<int> pendingSteps{-1};
};

struct Drive_Meter
{
    Drive_Meter(float rampLength, float startValue);

    // Processing stopped: ramps of floor(rampLength x rate) steps (applied by the next read), level and value to 0.
    void prepare(float rampLength, float rate);

    // Audio thread.
    void update(const double& v);

    // Message thread; advances the display ramp one step.
    double getLevel();

    bool scalingOn = false;
    double scaleFactor = 1.0;
    double maxScale = 2.0;
    double level = 0.0;

    std::atomic<double> value{0.0};
    std::atomic<bool> prepared{false};

  private:
    juce::SmoothedValue<float> rampA, rampB, rampC;
    std::atomic<int> pendingSteps{-1};
};
