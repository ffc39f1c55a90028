// What an open editor costs while the host plays: the built plug-in loaded as a host loads it (VST3 or VST 2.4 through
// JUCE's hosting), its editor on screen, an audio thread feeding real-time paced blocks of 512 samples at 48 kHz (a
// 1 kHz sine at -12 dBFS, so the meters move), and the CPU time of the message thread, where the editor paints, over
// ten seconds of wall time. Four loads: a silent input with nothing touched (no meter moves: the window at rest),
// nothing touched, Threshold automated every block (a slow sweep of 400 blocks, and a brisk one of about 126 blocks,
// 1.3 s), the ten continuous knobs swept briskly (and the nine but Condition, whose aged overlay covers the sections:
// each of its values changes every pixel there; and Condition alone), every parameter automated every block. Also the
// process's peak resident memory. Not a timed test: a measurement of the machine it runs on.
//
// The floor: the same host playing silence with an empty window of the editor's size on screen in place of the
// editor (the editor is made to learn its size, then closed). What is left is what the host, JUCE's event loop and
// the X server cost with nothing of ours on screen.
//
// The floor of a moving Condition: the editor's own picture, copied opaque onto a window of its size, with the area the
// aged overlay covers (the sections) put on screen again at the rate the overlay follows Condition. Condition changes
// every pixel there, so this is what JUCE and the X server need for that alone: the area cleared, one opaque copy, the
// transfer to the screen. The knobs and meters drawn over it come on top.
//
// Each case runs in a process of its own (so the peak memory is that case's):
//
//     corvane_editor_playing --vst3 <Corvane.vst3> --vst2 <Corvane.so> [--results <RESULTS.md>] [--seconds 10]
//     corvane_editor_playing --case --format VST3|VST --plugin <path> --scale 1|0.8
//                            --automate none|threshold|threshold-brisk|knobs|knobs-but-condition|condition|all
//                            [--silence] [--empty-window | --sections-floor]
//
// Needs a display of 1920 x 1080 (scripts/bench.sh runs it under xvfb-run). The window's size comes from the options
// file of a home of the run's own: scale 1 is the default size (1456 x 832), scale 0.8 the size the editor opens at
// on a 1920 x 1080 screen (1164 x 665).
#include "Case_Runs.h"
#include "Paced_Sine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

double peakResidentBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (double)usage.ru_maxrss * 1024.0;
}

enum class Automation
{
    none,
    threshold,
    thresholdBrisk,
    knobs,
    knobsButCondition,
    condition,
    all
};

// The continuous knobs a mix automates most: every one turns its filmstrip at each new value.
const char* const continuousKnobs[] = {"Trim",     "Preamp",   "Threshold", "Gain Makeup", "Comp Mix",
                                       "Low Gain", "Mid Gain", "Hi Gain",   "Condition",   "MasterGain"};

bool isContinuousKnob(const juce::String& name)
{
    for (const auto* knob : continuousKnobs)
        if (name == knob)
            return true;
    return false;
}

// Plays paced blocks until told to stop, automating as asked; its own CPU time is taken off the process's.
class Player
{
  public:
    Player(juce::AudioPluginInstance& instance, Automation automation, bool silentInput)
        : plugin(instance), silent(silentInput)
    {
        buffer.setSize(2, blockSize);
        brisk = automation == Automation::thresholdBrisk || automation == Automation::knobs ||
                automation == Automation::knobsButCondition || automation == Automation::condition;
        for (auto* parameter : plugin.getParameters())
        {
            const auto name = parameter->getName(64);
            if (automation == Automation::all ||
                ((automation == Automation::threshold || automation == Automation::thresholdBrisk) &&
                 name == "Threshold") ||
                (automation == Automation::knobs && isContinuousKnob(name)) ||
                (automation == Automation::knobsButCondition && isContinuousKnob(name) && name != "Condition") ||
                (automation == Automation::condition && name == "Condition"))
                automated.push_back(parameter);
        }
    }

    size_t automatedCount() const { return automated.size(); }

    bool automatesAny() const { return !automated.empty(); }

    void start()
    {
        thread = std::thread([this] { run(); });
    }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    double cpuSeconds() const { return cpu.load(); }
    int late() const { return lateBlocks.load(); }

  private:
    void run()
    {
        corvane_bench::Paced_Sine sine(sampleRate, blockSize, silent);
        while (running)
        {
            sine.fill(buffer);

            // A sweep over most of each parameter's range, as drawn automation would move it: slow (400 blocks, 4.3 s)
            // or brisk (0.05 radian a block, 1.3 s); in the brisk one each knob has a phase of its own, so that the
            // knobs do not all land on a new frame in the same block.
            for (size_t i = 0; i < automated.size(); ++i)
            {
                const double angle = brisk ? 0.05 * (double)block + 0.6 * (double)i
                                           : 2.0 * juce::MathConstants<double>::pi * (double)block / 400.0;
                automated[i]->setValue((float)(0.5 + 0.4 * std::sin(angle)));
            }
            ++block;

            plugin.processBlock(buffer, midi);
            cpu = threadCpuSeconds();

            if (sine.next())
                ++lateBlocks;
        }
    }

    juce::AudioPluginInstance& plugin;
    const bool silent;
    bool brisk = false;
    std::vector<juce::AudioProcessorParameter*> automated;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    long long block = 0;
    std::atomic<bool> running{true};
    std::atomic<double> cpu{0.0};
    std::atomic<int> lateBlocks{0};
    std::thread thread;
};

// Stands in for the editor in the floor case: one opaque fill, repainted only when the X server exposes it.
class Empty_Window : public juce::Component
{
  public:
    Empty_Window() { setOpaque(true); }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
};

// Stands in for the editor in the floor of a moving Condition (see the top of this file).
class Sections_Floor_Window : public juce::Component, private juce::Timer
{
  public:
    Sections_Floor_Window(const juce::Image& editorPicture, juce::Rectangle<int> sectionsArea, int updatesPerSecond)
        : picture(editorPicture.convertedToFormat(juce::Image::RGB)), area(sectionsArea)
    {
        setOpaque(true);
        startTimerHz(updatesPerSecond);
    }
    void paint(juce::Graphics& g) override { g.drawImageAt(picture, 0, 0); }

  private:
    void timerCallback() override { repaint(area); }

    juce::Image picture;
    juce::Rectangle<int> area;
};

// A home of the run's own, with an options file that fixes the window's scale and keeps the update check off.
juce::File makeHome(double scale)
{
    auto home = juce::File::createTempFile("corvane_editor_playing");
    home.createDirectory();
    const auto config = home.getChildFile(".config");
    const auto folder = config.getChildFile("Kelmora/Corvane/Preference");
    folder.createDirectory();
    folder.getChildFile("Def.Corvane_Setup")
        .replaceWithText("{\"Option_Resize_Scale\": " + juce::String(scale, 3) +
                         ", \"Option_Update_Check_OnOff\": false}");
    setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);
    unsetenv("XDG_DOCUMENTS_DIR");
    return home;
}

int runCase(const juce::StringArray& args)
{
    const auto formatName = corvane_bench::argumentAfter(args, "--format");
    const auto path = corvane_bench::argumentAfter(args, "--plugin");
    const double scale = corvane_bench::argumentAfter(args, "--scale", "1").getDoubleValue();
    const double seconds = corvane_bench::argumentAfter(args, "--seconds", "10").getDoubleValue();
    const auto automateName = corvane_bench::argumentAfter(args, "--automate", "none");
    const auto automation = automateName == "all"                   ? Automation::all
                            : automateName == "threshold"           ? Automation::threshold
                            : automateName == "threshold-brisk"     ? Automation::thresholdBrisk
                            : automateName == "knobs"               ? Automation::knobs
                            : automateName == "knobs-but-condition" ? Automation::knobsButCondition
                            : automateName == "condition"           ? Automation::condition
                                                                    : Automation::none;

    const auto home = makeHome(scale);
    int result = 1;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        std::unique_ptr<juce::AudioPluginFormat> format;
        if (formatName == "VST3")
            format = std::make_unique<juce::VST3PluginFormat>();
        else
            format = std::make_unique<juce::VSTPluginFormat>();

        juce::OwnedArray<juce::PluginDescription> types;
        format->findAllTypesForFile(types, juce::File(path).getFullPathName());
        juce::String error;
        auto plugin =
            types.isEmpty() ? nullptr : format->createInstanceFromDescription(*types[0], sampleRate, blockSize, error);
        if (plugin != nullptr)
        {
            plugin->setPlayConfigDetails(2, 2, sampleRate, blockSize);
            plugin->prepareToPlay(sampleRate, blockSize);

            Player player(*plugin, automation, args.contains("--silence"));
            std::unique_ptr<juce::Component> editor(plugin->createEditorIfNeeded());
            if (editor != nullptr && args.contains("--empty-window"))
            {
                const auto size = editor->getLocalBounds();
                editor.reset();
                editor = std::make_unique<Empty_Window>();
                editor->setBounds(size);
            }
            if (editor != nullptr && args.contains("--sections-floor"))
            {
                const auto size = editor->getLocalBounds();
                const auto picture = editor->createComponentSnapshot(size, true, 1.0f);
                // The aged overlay lies over the panel picture: 1272 x 752 of the 1456 x 832 window, scaled with it.
                const juce::Rectangle<int> sections(0, 0, juce::roundToInt(size.getWidth() * 1272.0 / 1456.0),
                                                    juce::roundToInt(size.getHeight() * 752.0 / 832.0));
                editor.reset();
                editor = std::make_unique<Sections_Floor_Window>(picture, sections, 30);
                editor->setBounds(size);
            }
            const bool foundAll =
                (automation != Automation::knobs || player.automatedCount() == std::size(continuousKnobs)) &&
                (automation != Automation::knobsButCondition ||
                 player.automatedCount() == std::size(continuousKnobs) - 1);
            if (!foundAll)
                std::fprintf(stderr, "only %zu of the ten knobs found\n", player.automatedCount());
            if (editor != nullptr && (automation == Automation::none || player.automatesAny()) && foundAll)
            {
                editor->addToDesktop(0);
                editor->setVisible(true);
                auto& messages = *juce::MessageManager::getInstance();
                player.start();
                // The loop blocks until an event comes, as a host's does: runDispatchLoopUntil would poll the queue
                // every millisecond on Linux, and that polling would count as the editor's cost. Two seconds for the
                // window to open, decode its pictures and settle, then the measured span, both ended by timers.
                double audioStart = 0.0, threadStart = 0.0, processStart = 0.0, wallStart = 0.0;
                int lateStart = 0;
                juce::Timer::callAfterDelay(2000,
                                            [&]
                                            {
                                                audioStart = player.cpuSeconds();
                                                threadStart = threadCpuSeconds();
                                                processStart = processCpuSeconds();
                                                wallStart = juce::Time::getMillisecondCounterHiRes();
                                                lateStart = player.late();
                                            });
                double wall = 0.0, messageThread = 0.0, process = 0.0, audio = 0.0;
                int late = 0;
                juce::Timer::callAfterDelay(2000 + (int)(seconds * 1000.0),
                                            [&]
                                            {
                                                wall = (juce::Time::getMillisecondCounterHiRes() - wallStart) * 0.001;
                                                messageThread = threadCpuSeconds() - threadStart;
                                                process = processCpuSeconds() - processStart;
                                                audio = player.cpuSeconds() - audioStart;
                                                late = player.late() - lateStart;
                                                messages.stopDispatchLoop();
                                            });
                messages.runDispatchLoop();
                player.stop();

                std::printf("width=%d height=%d message_share=%.4f others_share=%.4f audio_share=%.4f peak_rss=%.0f "
                            "late_blocks=%d\n",
                            editor->getWidth(), editor->getHeight(), messageThread / wall,
                            (process - messageThread - audio) / wall, audio / wall, peakResidentBytes(), late);
                editor->setVisible(false);
                editor->removeFromDesktop();
                result = 0;
            }
            editor.reset();
            plugin->releaseResources();
        }
        else
        {
            std::fprintf(stderr, "could not load %s: %s\n", path.toRawUTF8(), error.toRawUTF8());
        }
    }
    home.deleteRecursively();
    return result;
}

struct Case_Result
{
    bool ok = false;
    int width = 0, height = 0;
    double messageShare = 0.0, othersShare = 0.0, peakRss = 0.0;
    int late = 0;
};

Case_Result runChild(const juce::String& self, const juce::String& format, const juce::String& plugin, double scale,
                     const char* automate, double seconds)
{
    // "silence": nothing automated and a silent input, so that no meter moves: what the open window costs at rest.
    // "floor": the same with an empty window in place of the editor.
    const bool floor = juce::String(automate) == "floor";
    const bool silence = floor || juce::String(automate) == "silence";
    const bool sectionsFloor = juce::String(automate) == "floor-condition";
    if (silence || sectionsFloor)
        automate = "none";
    juce::StringArray command{self,         "--case", "--format",  format,
                              "--plugin",   plugin,   "--scale",   juce::String(scale),
                              "--automate", automate, "--seconds", juce::String(seconds)};
    if (silence)
        command.add("--silence");
    if (floor)
        command.add("--empty-window");
    if (sectionsFloor)
        command.add("--sections-floor");
    Case_Result r;
    const auto fields = corvane_bench::caseFields(command, 60000);
    r.width = fields["width"].getIntValue();
    r.height = fields["height"].getIntValue();
    r.messageShare = fields["message_share"].getDoubleValue();
    r.othersShare = fields["others_share"].getDoubleValue();
    r.peakRss = fields["peak_rss"].getDoubleValue();
    r.late = fields["late_blocks"].getIntValue();
    r.ok = r.width > 0;
    return r;
}

// The plug-ins are measured from copies, as a host loads an installed one: the same plug-in loaded in place just after
// the linker wrote it shows about 12 MB more peak memory than a copy of it.
struct Installed_Copies
{
    juce::File folder = juce::File::createTempFile("corvane_editor_playing_plugins");
    juce::String vst3, vst2;

    Installed_Copies(const juce::String& builtVst3, const juce::String& builtVst2)
    {
        folder.createDirectory();
        const juce::File vst3Bundle(builtVst3), vst2File(builtVst2);
        const auto vst3Copy = folder.getChildFile(vst3Bundle.getFileName());
        const auto vst2Copy = folder.getChildFile(vst2File.getFileName());
        vst3 = vst3Bundle.copyDirectoryTo(vst3Copy) ? vst3Copy.getFullPathName() : builtVst3;
        vst2 = vst2File.copyFileTo(vst2Copy) ? vst2Copy.getFullPathName() : builtVst2;
    }
    ~Installed_Copies() { folder.deleteRecursively(); }
};

int runAll(const juce::StringArray& args, const juce::String& self)
{
    const Installed_Copies plugins(corvane_bench::argumentAfter(args, "--vst3"),
                                   corvane_bench::argumentAfter(args, "--vst2"));
    const auto& vst3 = plugins.vst3;
    const auto& vst2 = plugins.vst2;
    const auto results = corvane_bench::argumentAfter(args, "--results");
    const double seconds = corvane_bench::argumentAfter(args, "--seconds", "10").getDoubleValue();

    juce::StringArray rows;
    bool allOk = true;
    for (const auto& [format, plugin] : {std::pair<juce::String, juce::String>{"VST3", vst3}, {"VST", vst2}})
        for (const double scale : {1.0, 0.8})
            for (const char* automate : {"floor", "silence", "none", "threshold", "threshold-brisk", "floor-condition",
                                         "condition", "knobs", "knobs-but-condition", "all"})
            {
                const auto r = runChild(self, format, plugin, scale, automate, seconds);
                allOk = allOk && r.ok;
                const auto row = "| " + juce::String(format == "VST" ? "VST2" : "VST3") + " | " +
                                 juce::String(r.width) + " x " + juce::String(r.height) + " | " +
                                 juce::String(juce::String(automate) == "floor" ? "floor: an empty window, silent input"
                                              : juce::String(automate) == "silence"         ? "nothing, silent input"
                                              : juce::String(automate) == "none"            ? "nothing"
                                              : juce::String(automate) == "threshold"       ? "Threshold"
                                              : juce::String(automate) == "threshold-brisk" ? "Threshold, brisk sweep"
                                              : juce::String(automate) == "floor-condition"
                                                  ? "floor of a moving Condition: the sections' area put on screen "
                                                    "30 times a second, one opaque picture"
                                              : juce::String(automate) == "condition"
                                                  ? "Condition alone, brisk: the sections' area drawn 30 times a second"
                                              : juce::String(automate) == "knobs" ? "the ten continuous knobs, brisk"
                                              : juce::String(automate) == "knobs-but-condition"
                                                  ? "the same but Condition (nine knobs)"
                                                  : "every parameter") +
                                 " | " + juce::String(r.messageShare * 100.0, 1) + " % | " +
                                 juce::String(r.othersShare * 100.0, 1) + " % | " +
                                 juce::String(juce::roundToInt(r.peakRss / (1024.0 * 1024.0))) + " MB | " +
                                 juce::String(r.late) + " |";
                corvane_bench::addRow(rows, row);
            }

    if (results.isNotEmpty())
        corvane_bench::writeTableSection(
            juce::File(results), "## Editor open while the host plays",
            "Written by `corvane_editor_playing` (scripts/bench.sh); do not edit by hand. The built plug-in "
            "loaded through JUCE's hosting, its editor open on a 1920 x 1080 Xvfb screen, real-time paced "
            "blocks of 512 at 48 kHz of a 1 kHz sine at -12 dBFS; CPU time of the message thread (where the "
            "editor paints) over " +
                juce::String(seconds, 0) +
                " s of wall time, as a share of one core; other threads are every thread but the message and "
                "audio threads. Peak memory is the process's peak resident set. Late blocks: blocks the audio "
                "thread finished after their deadline. The floor rows put an empty window of the editor's size "
                "on screen in place of the editor: what the host, JUCE's event loop and the X server cost by "
                "themselves.",
            "| format | window | automated every block | message thread | other threads | peak memory | "
            "late blocks |",
            rows);
    return allOk ? 0 : 1;
}
} // namespace

int main(int argc, char* argv[])
{
    return corvane_bench::runCaseOrAll(
        argc, argv, runCase,
        [](const juce::StringArray& args)
        { return runAll(args, juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName()); });
}
