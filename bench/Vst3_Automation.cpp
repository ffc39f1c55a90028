// A long host block automated at every sample, through the VST3 client as the plug-in ships it (the patched copy,
// compiled into this program): the time one block of 65,536 samples takes with a point at every sample on every
// parameter, and without automation, with the client prepared for a short and for a long block. The points hold each
// parameter's default, so that the sound, and the chain's own cost, stay those of the block without automation: what
// the automation adds is reading the host's queues. A measurement printed as a table, not a timed benchmark.
//
//   corvane_vst3_automation [RESULTS.md]   (with a path: also writes its section there)
#include <juce_audio_processors/juce_audio_processors.h>

// The interfaces only: their code is compiled into this program with the client.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include "support/Vst3_Host_Objects.h"

#include "clients/Vst3_Client_Parts.h"

#include "Results_Section.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

extern "C" Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory();

namespace
{
using namespace Steinberg;
using Clock = std::chrono::steady_clock;

constexpr int blockLength = 65536;
constexpr int runs = 5;

// A component and its controller, connected, set up for `announced` samples at 48 kHz and processing.
class Hosted
{
  public:
    explicit Hosted(int32 announced)
    {
        parts.setUp(48000.0, announced);
        parts.start();
    }

    ~Hosted() { parts.stop(); }

    // A point at every sample of the block on every parameter the controller lists, at the parameter's default.
    std::vector<corvane_test::vst3::Block_Changes::Point> everySampleOfEveryParameter()
    {
        std::vector<corvane_test::vst3::Block_Changes::Point> points;
        for (int32 p = 0; p < parts.controller->getParameterCount(); ++p)
        {
            Vst::ParameterInfo info{};
            parts.controller->getParameterInfo(p, info);
            for (int32 i = 0; i < blockLength; ++i)
                points.push_back({info.id, i, info.defaultNormalizedValue});
        }
        return points;
    }

    int32 parameters() { return parts.controller->getParameterCount(); }

    // Milliseconds of one block, the median of `runs`.
    double milliseconds(Vst::IParameterChanges* changes)
    {
        std::vector<float> channels(4 * static_cast<size_t>(blockLength));
        for (int i = 0; i < blockLength; ++i)
            channels[static_cast<size_t>(i)] = channels[static_cast<size_t>(blockLength + i)] =
                static_cast<float>(0.3 * std::sin(0.0311 * i));
        float* inputs[]{channels.data(), channels.data() + blockLength};
        float* outputs[]{channels.data() + 2 * blockLength, channels.data() + 3 * blockLength};
        corvane_test::vst3::Stereo_Block block(inputs, outputs, blockLength, Vst::kSample32, changes);

        std::vector<double> times;
        for (int run = 0; run < runs; ++run)
        {
            const auto start = Clock::now();
            parts.audio->process(block.data);
            times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    }

  private:
    corvane_test::vst3::Host_Application host;
    corvane_test::vst3::Client_Parts parts{&host};
};
} // namespace

int main(int argc, char** argv)
{
    juce::StringArray section{"## A long block automated at every sample (VST3 client)",
                              "",
                              "Written by `bench/Vst3_Automation.cpp` (`corvane_vst3_automation`). One host block of " +
                                  juce::String(blockLength) + " samples at 48 kHz (" +
                                  juce::String(juce::roundToInt(1000.0 * blockLength / 48000.0)) +
                                  " ms of audio), float, through the patched VST3 client; the median of " +
                                  juce::String(runs) +
                                  " blocks. Automated: a point at every sample on every parameter, each at its "
                                  "default.",
                              "",
                              "| prepared for | parameters | automated | without automation |",
                              "|---|---|---|---|"};
    // JUCE's Linux clients stop their shared message thread with their last instance, and an instance made after that
    // waits for it: every instance lives to the end.
    std::vector<std::unique_ptr<Hosted>> instances;
    for (const int32 prepared : {512, 16384})
    {
        auto& hosted = *instances.emplace_back(std::make_unique<Hosted>(prepared));
        auto points = hosted.everySampleOfEveryParameter();
        auto changes = corvane_test::vst3::Block_Changes::withOffsets(points);
        points.clear();
        corvane_test::vst3::Block_Changes none({});
        const auto automated = hosted.milliseconds(&changes);
        const auto plain = hosted.milliseconds(&none);
        const auto row =
            juce::String::formatted("| %d | %d | %.1f ms | %.1f ms |", prepared, hosted.parameters(), automated, plain);
        std::printf("%s\n", row.toRawUTF8());
        std::fflush(stdout);
        section.add(row);
    }
    if (argc > 1 && !corvane_bench::replaceResultsSection(juce::File(argv[1]), section))
    {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
