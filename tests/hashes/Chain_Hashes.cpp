// Output fingerprints of the channel strip: every case of the shared benchmark table, run as a host runs it, reduced
// to one 64-bit hash per case, precision, rate and block size. A change that is meant to leave the sound alone (a
// restructuring, a speed-up) must leave every line unchanged; the CTest entry compares against the checked-in list.
//
//   corvane_chain_hashes                 prints the list
//   corvane_chain_hashes --check FILE    exit 1 and name each line that differs from FILE
//   corvane_chain_hashes --write FILE    replaces FILE with the list
//   --narrow (after the others)          holds every stage on its two-lane path: where the CPU has AVX, the check
//                                        is run both ways against the same list, so the wide paths give the same bits
//
// Two ways of taking the settings up: set before prepareToPlay (the benchmark's way), and set after it, so the first
// block takes them at its boundary (switching oversampling on a running chain). The settings that choose the Analog
// Flavor response ("Analog Flavor", "EQ Select", "EQ Enable") are always made before preparing: after it, the
// convolution engine builds the response on its own thread, and when it arrives would depend on timing.

#include "dsp/Lane_Width.h"
#include "support/Chain_Cases.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

using namespace corvane_test;

namespace
{
constexpr double secondsPerRun = 0.25;

struct Fingerprint
{
    std::uint64_t hash = 1469598103934665603ull; // FNV-1a 64

    template <typename Sample> void add(const juce::AudioBuffer<Sample>& buffer)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            const auto* data = buffer.getReadPointer(ch);
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                unsigned char bytes[sizeof(Sample)];
                std::memcpy(bytes, &data[i], sizeof(Sample));
                for (const auto b : bytes)
                {
                    hash ^= b;
                    hash *= 1099511628211ull;
                }
            }
        }
    }
};

bool choosesResponse(const char* id)
{
    for (const char* r : {ParamId::Analog_Flavor, ParamId::Eq_Select, ParamId::Eq_Enable})
        if (std::strcmp(id, r) == 0)
            return true;
    return false;
}

void applySettings(Kavo_Plugin_Template& processor, const Chain_Case& chainCase, bool responseChoice)
{
    for (const auto& s : chainCase.settings)
    {
        if (choosesResponse(s.id) != responseChoice)
            continue;
        auto* p = processor.valueTreeState.getParameter(s.id);
        p->setValueNotifyingHost(p->convertTo0to1(s.plain));
    }
}

template <typename Sample> std::uint64_t run(const Chain_Case& chainCase, double rate, int block, bool settingsLater)
{
    // The saturation models draw their noise words from the C library's generator while preparing; the per-block
    // draws have their own generators, seeded from the clock unless fixed.
    std::srand(1);
    Kavo_Plugin_Template processor;
    processor.seedRandomSources(1);
    applySettings(processor, chainCase, true);
    if (!settingsLater)
        applySettings(processor, chainCase, false);
    processor.setRateAndBufferSizeDetails(rate, block);
    processor.prepareToPlay(rate, block);
    if (settingsLater)
        applySettings(processor, chainCase, false);

    juce::AudioBuffer<Sample> buffer(2, block);
    juce::MidiBuffer midi;
    Fingerprint fingerprint;
    const int total = static_cast<int>(rate * secondsPerRun);
    for (int done = 0; done < total; done += block)
    {
        for (int i = 0; i < block; ++i)
        {
            const double t = (done + i) / rate;
            buffer.setSample(0, i,
                             static_cast<Sample>(0.3 * std::sin(2.0 * juce::MathConstants<double>::pi * 220.0 * t)));
            buffer.setSample(1, i,
                             static_cast<Sample>(0.3 * std::sin(2.0 * juce::MathConstants<double>::pi * 222.2 * t)));
        }
        processor.processBlock(buffer, midi);
        fingerprint.add(buffer);
    }
    return fingerprint.hash;
}

std::map<std::string, std::string> computeAll()
{
    std::map<std::string, std::string> lines;
    const auto put = [&lines](const std::string& key, std::uint64_t hash)
    {
        std::ostringstream text;
        text << std::hex << hash;
        lines[key] = text.str();
    };

    for (const auto& c : chainCases())
        for (const int rate : Bench_Rates)
        {
            for (const int block : Bench_Block_Sizes)
            {
                const std::string shape = "/" + std::to_string(rate) + "/" + std::to_string(block);
                put(std::string(c.name) + "/double" + shape, run<double>(c, rate, block, false));
                put(std::string(c.name) + "/float" + shape, run<float>(c, rate, block, false));
            }
            put(std::string(c.name) + "/double_set_after_prepare/" + std::to_string(rate) + "/512",
                run<double>(c, rate, 512, true));
        }
    return lines;
}

std::map<std::string, std::string> readList(const std::string& path)
{
    std::map<std::string, std::string> lines;
    std::ifstream in(path);
    std::string key, value;
    while (in >> key >> value)
        lines[key] = value;
    return lines;
}
} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    const std::string mode = argc >= 3 ? argv[1] : "";
    if (argc >= 2 && std::string(argv[argc - 1]) == "--narrow")
        lane_width::holdNarrow(true);
    const auto lines = computeAll();

    if (mode == "--write")
    {
        std::ofstream out(argv[2]);
        for (const auto& [key, value] : lines)
            out << key << ' ' << value << '\n';
        return out ? 0 : 1;
    }

    if (mode == "--check")
    {
        const auto expected = readList(argv[2]);
        int differing = 0;
        for (const auto& [key, value] : lines)
        {
            const auto found = expected.find(key);
            if (found == expected.end() || found->second != value)
            {
                std::cout << "differs: " << key << " " << value << " (expected "
                          << (found == expected.end() ? "no entry" : found->second) << ")\n";
                ++differing;
            }
        }
        for (const auto& entry : expected)
            if (lines.count(entry.first) == 0)
            {
                std::cout << "missing: " << entry.first << "\n";
                ++differing;
            }
        std::cout << lines.size() << " fingerprints, " << differing << " differing\n";
        return differing == 0 && !lines.empty() ? 0 : 1;
    }

    for (const auto& [key, value] : lines)
        std::cout << key << ' ' << value << '\n';
    return 0;
}
