// How long one call into the editor holds a host's GUI thread. A host's GUI thread serves every plug-in and the host
// itself; on Linux it runs a plug-in's work by calling the callbacks the plug-in registered for its file descriptors
// (the VST3 IRunLoop's event handlers, or the same callbacks from the VST 2.4 idle): JUCE's message queue (posted
// messages, timer rounds, the windows' repaints) and the X connection. This program is that host: it polls the
// registered descriptors and times every single callback, with six instances' editors open at host content scales
// 1, 2, 3, 4, 1.5 and 2.5 (and, for comparison, one editor at scale 1) while an audio thread feeds each instance
// real-time paced blocks of 512 samples at 48 kHz (a 1 kHz sine at -12 dBFS, so that the meters move). Two figures:
// the longest single call while the editors open and first paint (until each has painted once and two seconds more),
// and the longest over the steady state after (ten seconds), with how many calls were longer than two frames (33 ms).
// Not a timed test: a measurement of the machine it runs on. Writes (or replaces) its section of bench/RESULTS.md.
//
//     corvane_gui_thread_hold [<RESULTS.md>] [--seconds 10]
//     corvane_gui_thread_hold --case --scales 1,2,3,4,1.5,2.5 [--seconds 10]
//
// Needs a display (scripts/bench.sh runs it under xvfb-run with a 1920 x 1080 screen).
#include "Case_Runs.h"
#include "Paced_Sine.h"
#include "editor/Kavo_Plugin_Template_Editor.h"
#include "processor/Kavo_Plugin_Template.h"
#include "processor/Options.h"
#include "support/Registered_Descriptors.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double settleSeconds = 2.0;
constexpr double twoFramesMs = 33.0;

double now()
{
    return juce::Time::getMillisecondCounterHiRes();
}

// Feeds every instance paced blocks until stopped.
class Player
{
  public:
    explicit Player(std::vector<std::unique_ptr<Kavo_Plugin_Template>>& instances) : processors(instances)
    {
        buffer.setSize(2, blockSize);
        thread = std::thread([this] { run(); });
    }

    ~Player()
    {
        running = false;
        thread.join();
    }

  private:
    void run()
    {
        corvane_bench::Paced_Sine sine(sampleRate, blockSize);
        while (running)
        {
            for (auto& processor : processors)
            {
                sine.fill(buffer);
                processor->processBlock(buffer, midi);
            }
            sine.next();
        }
    }

    std::vector<std::unique_ptr<Kavo_Plugin_Template>>& processors;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    std::atomic<bool> running{true};
    std::thread thread;
};

struct Holds
{
    double startMs = 0.0, firstPaintSpanMs = 0.0;
    double firstPaintMaxMs = 0.0, steadyMaxMs = 0.0;
    int steadyCalls = 0, steadyOverTwoFrames = 0;
};

// Polls the plug-in's descriptors as a host's run loop does and calls the callback of each one that is ready, timing
// each call. The first paints last until every editor has painted once and `settleMs` more (whatever decodes after a
// first paint arrives then); the steady state runs `steadyMs` after them.
void hostLoop(const std::function<bool()>& allPainted, double settleMs, double steadyMs, Holds& holds)
{
    std::vector<pollfd> fds;
    double steadyStart = -1.0;
    for (;;)
    {
        const auto loopTime = now();
        if (steadyStart < 0.0 && allPainted())
            steadyStart = loopTime + settleMs;
        if (steadyStart >= 0.0 && loopTime >= steadyStart + steadyMs)
            return;
        if (!corvane_test::pollRegistered(fds, 5))
            continue;
        for (const auto& fd : fds)
        {
            if ((fd.revents & POLLIN) == 0)
                continue;
            const auto callStart = now();
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(fd.fd);
            const auto took = now() - callStart;
            if (steadyStart < 0.0 || callStart < steadyStart)
            {
                holds.firstPaintMaxMs = std::max(holds.firstPaintMaxMs, took);
                holds.firstPaintSpanMs = now() - holds.startMs;
            }
            else
            {
                holds.steadyMaxMs = std::max(holds.steadyMaxMs, took);
                ++holds.steadyCalls;
                if (took > twoFramesMs)
                    ++holds.steadyOverTwoFrames;
            }
        }
    }
}

int runCase(const juce::StringArray& args)
{
    std::vector<float> scales;
    for (const auto& scale :
         juce::StringArray::fromTokens(corvane_bench::argumentAfter(args, "--scales", "1"), ",", ""))
        scales.push_back(scale.getFloatValue());
    const double seconds = corvane_bench::argumentAfter(args, "--seconds", "10").getDoubleValue();

    char pattern[] = "/tmp/corvane_gui_thread_hold_XXXXXX";
    const char* home = mkdtemp(pattern);
    if (home == nullptr)
        return 2;
    setenv("HOME", home, 1);
    unsetenv("XDG_CONFIG_HOME");

    Holds holds;
    {
        juce::ScopedJuceInitialiser_GUI juceInit;
        // An options folder without a file: every editor opens at its default size, and never checks for updates.
        corvane::optionsFolder().createDirectory();
        corvane::updateCheckOnOff = false;
        corvane::updateCheckPending = false;

        std::vector<std::unique_ptr<Kavo_Plugin_Template>> processors;
        for (size_t i = 0; i < scales.size(); ++i)
        {
            processors.push_back(std::make_unique<Kavo_Plugin_Template>());
            processors.back()->setPlayConfigDetails(2, 2, sampleRate, blockSize);
            processors.back()->prepareToPlay(sampleRate, blockSize);
        }
        auto player = std::make_unique<Player>(processors);

        holds.startMs = now();
        std::vector<std::unique_ptr<juce::AudioProcessorEditor>> editors;
        for (size_t i = 0; i < scales.size(); ++i)
        {
            editors.emplace_back(processors[i]->createEditor());
            auto& editor = *editors.back();
            // What JUCE's clients do with a host's content scale factor on Linux.
            editor.setScaleFactor(scales[i]);
            editor.setTopLeftPosition(40 * (int)i, 30 * (int)i);
            editor.addToDesktop(0);
            editor.setVisible(true);
        }
        const auto allPainted = [&processors]
        {
            return std::all_of(processors.begin(), processors.end(),
                               [](const auto& processor) { return processor->editorOpen.load() != 0; });
        };
        hostLoop(allPainted, settleSeconds * 1000.0, seconds * 1000.0, holds);

        for (auto& editor : editors)
            editor->removeFromDesktop();
        editors.clear();
        player.reset();
        for (auto& processor : processors)
            processor->releaseResources();
        processors.clear();
    }
    juce::File(home).deleteRecursively();
    std::printf("first_paint_span_ms=%.1f first_paint_max_ms=%.1f steady_max_ms=%.1f steady_calls=%d "
                "steady_over_two_frames=%d\n",
                holds.firstPaintSpanMs, holds.firstPaintMaxMs, holds.steadyMaxMs, holds.steadyCalls,
                holds.steadyOverTwoFrames);
    return 0;
}

struct Case_Result
{
    bool ok = false;
    Holds holds;
};

Case_Result runChild(const juce::String& self, const juce::String& scales, double seconds)
{
    Case_Result r;
    const auto fields = corvane_bench::caseFields(
        juce::StringArray{self, "--case", "--scales", scales, "--seconds", juce::String(seconds)}, 120000);
    r.holds.firstPaintSpanMs = fields["first_paint_span_ms"].getDoubleValue();
    r.holds.firstPaintMaxMs = fields["first_paint_max_ms"].getDoubleValue();
    r.holds.steadyMaxMs = fields["steady_max_ms"].getDoubleValue();
    r.holds.steadyCalls = fields["steady_calls"].getIntValue();
    r.holds.steadyOverTwoFrames = fields["steady_over_two_frames"].getIntValue();
    r.ok = fields.containsKey("steady_max_ms");
    return r;
}

juce::String ms(double milliseconds)
{
    return juce::String(milliseconds, 1) + " ms";
}

// Every case, each in a child; with a path first, also writes its section there.
int runAll(const juce::StringArray& args)
{
    const auto self = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName();
    const double seconds = corvane_bench::argumentAfter(args, "--seconds", "10").getDoubleValue();
    const auto results = args.isEmpty() || args[0].startsWith("--") ? juce::String() : args[0];

    juce::StringArray rows;
    bool allOk = true;
    for (const char* scales : {"1,2,3,4,1.5,2.5", "1"})
    {
        const auto r = runChild(self, scales, seconds);
        allOk = allOk && r.ok;
        const auto row = "| " + juce::String(scales).replace(",", ", ") + " | " + ms(r.holds.firstPaintMaxMs) +
                         " (of " + ms(r.holds.firstPaintSpanMs) + ") | " + ms(r.holds.steadyMaxMs) + " | " +
                         juce::String(r.holds.steadyOverTwoFrames) + " of " + juce::String(r.holds.steadyCalls) + " |";
        corvane_bench::addRow(rows, row);
    }

    if (results.isNotEmpty() &&
        !corvane_bench::writeTableSection(
            juce::File(results), "## The host's GUI thread",
            "Written by `corvane_gui_thread_hold` (scripts/bench.sh); do not edit by hand. Instances in one "
            "process, each with its editor open at a host content scale of its own on a 1920 x 1080 Xvfb "
            "screen, and an audio thread feeding each real-time paced blocks of 512 at 48 kHz of a 1 kHz sine "
            "at -12 dBFS. The program is the host's run loop: it polls the descriptors the editors registered "
            "(JUCE's message queue and the X connection) and times every single callback, as a host's GUI "
            "thread runs them. First paints: from the editors' creation until each has painted once and " +
                juce::String(settleSeconds, 0) + " s more (the span in brackets); steady state: the " +
                juce::String(seconds, 0) +
                " s after. Goal: no call longer than a frame or two once the editors have painted.",
            "| editors' content scales | longest call, first paints | longest call, steady state | steady "
            "calls longer than 33 ms |",
            rows))
        allOk = false;
    return allOk ? 0 : 1;
}
} // namespace

int main(int argc, char* argv[])
{
    return corvane_bench::runCaseOrAll(argc, argv, runCase, runAll);
}
