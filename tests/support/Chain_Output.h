// The whole chain's output for the tolerance tables: every case of the benchmark's table, run from the same seeds and
// input, with one computation path chosen by the caller before preparing. Two runs that differ only in that choice
// show what the path moves at the strip's output.
#pragma once

#include "support/Chain_Cases.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace corvane_test
{
// The shapes every tolerance table runs: a short block, the common case, a high rate and a single-precision host.
struct Tolerance_Shape
{
    int rate, block;
    bool inFloat;
};
inline constexpr Tolerance_Shape toleranceShapes[] = {
    {44100, 64, false}, {48000, 512, false}, {96000, 512, false}, {48000, 512, true}};

// A quarter of a second of two sines at `level`, both channels interleaved block by block into one list.
template <typename Sample, typename Configure>
std::vector<double> chainOutput(const Chain_Case& chainCase, double rate, int block, double level,
                                Configure&& configure)
{
    std::srand(1);
    Kavo_Plugin_Template processor;
    processor.seedRandomSources(1);
    applyCase(processor, chainCase);
    configure(processor);
    processor.setRateAndBufferSizeDetails(rate, block);
    processor.prepareToPlay(rate, block);

    juce::AudioBuffer<Sample> buffer(2, block);
    juce::MidiBuffer midi;
    std::vector<double> output;
    const int total = static_cast<int>(rate * 0.25);
    output.reserve(static_cast<size_t>(2 * (total + block)));
    for (int done = 0; done < total; done += block)
    {
        for (int i = 0; i < block; ++i)
        {
            const double t = (done + i) / rate;
            const double twoPi = 2.0 * juce::MathConstants<double>::pi;
            buffer.setSample(0, i, static_cast<Sample>(level * std::sin(twoPi * 220.0 * t)));
            buffer.setSample(1, i, static_cast<Sample>(level * std::sin(twoPi * 222.2 * t)));
        }
        processor.processBlock(buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                output.push_back(static_cast<double>(buffer.getSample(ch, i)));
    }
    return output;
}

inline double decibels(double v)
{
    return v > 0.0 ? 20.0 * std::log10(v) : -std::numeric_limits<double>::infinity();
}
} // namespace corvane_test
