// Driving the processor as a host does: layouts, preparation, parameter changes and block processing.
#pragma once

#include "support/Test_Helpers.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace corvane_test
{
// The same channel set goes on input and output; any count other than 1 means stereo. Throws if
// the processor refuses the layout.
inline void setLayout(Kavo_Plugin_Template& processor, int channels)
{
    juce::AudioProcessor::BusesLayout layout;
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    layout.inputBuses.add(set);
    layout.outputBuses.add(set);
    if (!processor.setBusesLayout(layout))
        throw std::runtime_error("layout refused");
}

// The layout is set before prepareToPlay, so preparation sees the chosen channel count.
inline void prepare(Kavo_Plugin_Template& processor, double rate, int block, int channels = 2)
{
    setLayout(processor, channels);
    processor.setRateAndBufferSizeDetails(rate, block);
    processor.prepareToPlay(rate, block);
}

// Sets a parameter to a plain value, as a host's automation would.
inline void setPlain(Kavo_Plugin_Template& processor, const juce::String& id, float plain)
{
    auto& p = parameter(processor, id);
    // convertTo0to1 maps the plain value into the parameter's normalised range before it is sent.
    p.setValueNotifyingHost(p.convertTo0to1(plain));
}

// Double and Bypassed both use double buffers; Float rounds the input to float and widens the
// output back.
enum class Path
{
    Double,
    Float,
    Bypassed
};

// Runs `input` (one vector per channel) through the processor in blocks of `block` samples on the given path and
// returns the output.
inline std::vector<std::vector<double>>
run(Kavo_Plugin_Template& processor, const std::vector<std::vector<double>>& input, int block, Path path = Path::Double)
{
    const int channels = static_cast<int>(input.size());
    // Requires at least one channel, and every channel at least as long as the first.
    const int total = static_cast<int>(input[0].size());
    std::vector<std::vector<double>> output(input.size(), std::vector<double>(static_cast<size_t>(total)));
    juce::MidiBuffer midi;

    for (int start = 0; start < total; start += block)
    {
        // The last block may be shorter: 1000 samples in blocks of 512 gives blocks of 512 and
        // 488. Each block gets a freshly sized buffer.
        const int n = std::min(block, total - start);
        if (path == Path::Float)
        {
            juce::AudioBuffer<float> buffer(channels, n);
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < n; ++i)
                    buffer.setSample(
                        ch, i, static_cast<float>(input[static_cast<size_t>(ch)][static_cast<size_t>(start + i)]));
            processor.processBlock(buffer, midi);
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < n; ++i)
                    output[static_cast<size_t>(ch)][static_cast<size_t>(start + i)] = buffer.getSample(ch, i);
        }
        else
        {
            juce::AudioBuffer<double> buffer(channels, n);
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < n; ++i)
                    buffer.setSample(ch, i, input[static_cast<size_t>(ch)][static_cast<size_t>(start + i)]);
            // Bypassed calls processBlockBypassed instead of processBlock.
            if (path == Path::Bypassed)
                processor.processBlockBypassed(buffer, midi);
            else
                processor.processBlock(buffer, midi);
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < n; ++i)
                    output[static_cast<size_t>(ch)][static_cast<size_t>(start + i)] = buffer.getSample(ch, i);
        }
    }
    return output;
}

// The peak of `length` samples of `signal` from `begin`, in dB (-240 dB for silence).
inline double windowPeakDb(const std::vector<double>& signal, size_t begin, size_t length)
{
    // The floor of 1e-12 turns silence into -240 dB instead of the log of zero. begin plus length
    // must not pass the signal's end.
    double peak = 1e-12;
    for (size_t i = begin; i < begin + length; ++i)
        peak = std::max(peak, std::abs(signal[i]));
    return 20.0 * std::log10(peak);
}

inline std::vector<std::vector<double>> impulse(int channels, int length, int at = 0)
{
    std::vector<std::vector<double>> signal(static_cast<size_t>(channels),
                                            std::vector<double>(static_cast<size_t>(length)));
    for (auto& ch : signal)
        ch[static_cast<size_t>(at)] = 1.0;
    return signal;
}
} // namespace corvane_test
