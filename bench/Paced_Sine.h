// What the measurements' audio thread plays: a 1 kHz sine at -12 dBFS (so that the meters move), or silence, on both
// channels, in blocks paced in real time as a host's audio device asks for them.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace corvane_bench
{
// Paced from when it is made: make it on the audio thread as it starts.
class Paced_Sine
{
  public:
    Paced_Sine(double sampleRate, int blockSizeIn, bool silent = false)
        : step(2.0 * juce::MathConstants<double>::pi * 1000.0 / sampleRate),
          amplitude(silent ? 0.0 : std::pow(10.0, -12.0 / 20.0)), blockSize(blockSizeIn),
          period(std::chrono::nanoseconds((long long)(1e9 * blockSizeIn / sampleRate)))
    {
    }

    // The block due now, on both channels of `buffer`: as often as there are instances to feed, since each processes
    // it in place.
    void fill(juce::AudioBuffer<float>& buffer) const
    {
        double p = phase;
        for (int i = 0; i < blockSize; ++i)
        {
            const auto sample = (float)(amplitude * std::sin(p));
            p += step;
            buffer.setSample(0, i, sample);
            buffer.setSample(1, i, sample);
        }
    }

    // On to the next block, once it is due; true when it was due before this one was done (a late block).
    bool next()
    {
        phase = std::fmod(phase + step * blockSize, 2.0 * juce::MathConstants<double>::pi);
        due += period;
        const bool late = Clock::now() > due;
        std::this_thread::sleep_until(due);
        return late;
    }

  private:
    using Clock = std::chrono::steady_clock;

    const double step, amplitude;
    const int blockSize;
    const Clock::duration period;
    Clock::time_point due = Clock::now();
    double phase = 0.0;
};
} // namespace corvane_bench
