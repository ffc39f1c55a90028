// Opening the editor: time from createEditor to the end of its first full paint at the default size (1456 x 832,
// scale 1), with the image cache cold, and the decoded picture bytes the image cache holds at that moment; the time
// from a model change made outside the editor to the first paint that shows the new model; and the resident memory
// of this process (a host with one instance and its editor open). Writes (or replaces) its section of
// bench/RESULTS.md. Needs a display (scripts/bench.sh runs it under xvfb-run).
//
//     corvane_editor_open <RESULTS.md>
#include "Results_Section.h"
#include "browser/BrowserComponent.h"
#include "controls/Meter_Sections.h"
#include "editor/Image_Sets.h"
#include "editor/Kavo_Plugin_Template_Editor.h"
#include "panels/Knob3_EQ.h"
#include "panels/KnobMaster.h"
#include "processor/Kavo_Plugin_Template.h"
#include "processor/Options.h"
#include "support/Allocation_Counter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
struct Opening
{
    double milliseconds = 0.0;
    double timerWaitMilliseconds = 0.0;
    double constructionMilliseconds = 0.0;
    double paintMilliseconds = 0.0;
    double decodeMilliseconds = 0.0;
    double needleMilliseconds = 0.0; // createEditor to the needle strip's arrival
    std::size_t needleBytes = 0;     // what the needle strip holds, compact
    juce::int64 cachedImageBytes = 0;
    int cachedImages = 0;
    std::size_t heapBytes = 0;
    int width = 0, height = 0;
};

// Decoded bytes of every picture the image cache holds now (cached pictures are found without decoding them), and
// the time decoding those pictures again takes on this thread.
struct Cached_Pictures
{
    juce::int64 bytes = 0;
    int count = 0;
    double decodeMilliseconds = 0.0;
};

Cached_Pictures cachedPictures()
{
    Cached_Pictures cached;
    for (int i = 0; i < CorvaneImages::count; ++i)
    {
        const auto& d = CorvaneImages::data[i];
        const auto image = juce::ImageCache::getFromHashCode(imageCacheKey(d));
        if (image.isValid())
        {
            const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
            cached.bytes += (juce::int64)pixels.lineStride * pixels.height;
            ++cached.count;
            const auto start = juce::Time::getMillisecondCounterHiRes();
            juce::ignoreUnused(juce::ImageFileFormat::loadFrom(d.pointer(), (size_t)d.size()));
            cached.decodeMilliseconds += juce::Time::getMillisecondCounterHiRes() - start;
        }
    }
    return cached;
}

double now()
{
    return juce::Time::getMillisecondCounterHiRes();
}

// Runs the message loop for the given time, as a host's idle loop would while the window stays open.
void runMessagesFor(double milliseconds)
{
    const auto end = now() + milliseconds;
    while (now() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
}

// A line of /proc/self/status in bytes ("VmRSS", "VmHWM").
double statusBytes(const char* field)
{
    juce::StringArray lines;
    lines.addLines(juce::File("/proc/self/status").loadFileAsString());
    for (const auto& line : lines)
        if (line.startsWith(juce::String(field) + ":"))
            return line.fromFirstOccurrenceOf(":", false, false).trim().getLargeIntValue() * 1024.0;
    return 0.0;
}

// An editor opened, painted once after its start-up timer, left to its message loop for `settleMilliseconds` (whatever
// decodes after the first paint arrives) and painted again.
std::unique_ptr<juce::AudioProcessorEditor> openSettledEditor(Kavo_Plugin_Template& processor,
                                                              double settleMilliseconds)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
    auto& window = dynamic_cast<Kavo_Plugin_Template_Editor&>(*editor);
    while (!window.scaleState().timerFired)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::yield();
    editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
    runMessagesFor(settleMilliseconds);
    editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
    return editor;
}

bool shows(const juce::ImageComponent& component, CorvaneImages::Id id)
{
    const auto& d = CorvaneImages::get(id);
    const auto cached = juce::ImageCache::getFromHashCode(imageCacheKey(d));
    return cached.isValid() && component.getImage() == cached;
}

Opening openOnce(Kavo_Plugin_Template& processor, bool cold)
{
    // Cold: nothing decoded from an earlier opening. Warm: the pictures of the last opening still cached, as when a
    // user closes and reopens the window within the editor's 10 s cache timeout.
    if (cold)
    {
        juce::ImageCache::setCacheTimeout(0);
        juce::ImageCache::releaseUnusedImages();
        corvane::releaseUnusedFilmstrips();
    }
    const auto heapBefore = corvane_test::liveHeapBytes();

    Opening o;
    const auto start = now();
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
    auto& window = dynamic_cast<Kavo_Plugin_Template_Editor&>(*editor);
    o.constructionMilliseconds = now() - start;
    // A host shows the window a moment later; the editor's start-up timer (5 ms) has normally run by its first paint.
    const auto waitStart = now();
    while (!window.scaleState().timerFired)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::yield();
    o.timerWaitMilliseconds = now() - waitStart;
    const auto paintStart = now();
    editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
    o.paintMilliseconds = now() - paintStart;
    o.milliseconds = now() - start;
    // What the first paint did without arrives after it.
    const auto& meters = dynamic_cast<Meter_Master&>(window.meterLayer());
    while (meters.needlePending())
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::yield();
    o.needleMilliseconds = now() - start;
    if (meters.grNeedle->filmstrip != nullptr)
        o.needleBytes = meters.grNeedle->filmstrip->heldBytes();

    o.width = editor->getWidth();
    o.height = editor->getHeight();
    const auto cached = cachedPictures();
    o.cachedImageBytes = cached.bytes;
    o.cachedImages = cached.count;
    o.decodeMilliseconds = cached.decodeMilliseconds;
    const auto heapAfter = corvane_test::liveHeapBytes();
    o.heapBytes = heapAfter > heapBefore ? heapAfter - heapBefore : 0;
    editor.reset();
    return o;
}

struct Model_Change
{
    double milliseconds = -1.0; // -1: the new model did not show within 5 s
    int paints = 0;
};

// "EQ Select" set to MOD the way a host's own controls set it (the pointer never rests over the selector, so nothing
// is fetched ahead), on an editor that has settled with model 84 and whose image cache holds only what it keeps. The
// window is repainted as a host repaints it, at most every 16 ms; the time runs to the end of the first paint in
// which the background's panel pair and the EQ panel both show MOD.
Model_Change changeModelOnce(Kavo_Plugin_Template& processor)
{
    auto& eqSelect = *processor.valueTreeState.getParameter(ParamId::Eq_Select);
    eqSelect.setValueNotifyingHost(eqSelect.convertTo0to1(0.0f));
    auto editor = openSettledEditor(processor, 1500);
    auto& window = dynamic_cast<Kavo_Plugin_Template_Editor&>(*editor);
    juce::ImageCache::setCacheTimeout(0);
    juce::ImageCache::releaseUnusedImages();
    corvane::releaseUnusedFilmstrips();

    auto& eqPanel = *dynamic_cast<BrowserComponent&>(window.mainContent()).knobMaster->eqPanel;
    Model_Change change;
    const auto start = now();
    eqSelect.setValueNotifyingHost(eqSelect.convertTo0to1(2.0f));
    auto lastPaint = start;
    while (now() - start < 5000.0)
    {
        while (juce::dispatchNextMessageOnSystemQueue(true))
        {
        }
        if (now() - lastPaint < 16.0 && change.paints > 0)
        {
            juce::Thread::sleep(1);
            continue;
        }
        lastPaint = now();
        editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
        ++change.paints;
        if (shows(window.backgroundLayer().panel(), CorvaneImages::Id::bg_panel_c0_e2) &&
            shows(*eqPanel.modelPlate, CorvaneImages::Id::eq_panel_m2))
        {
            change.milliseconds = now() - start;
            break;
        }
    }
    editor.reset();
    eqSelect.setValueNotifyingHost(eqSelect.convertTo0to1(0.0f));
    runMessagesFor(100);
    return change;
}

// Resident memory of this process (the host) after one cold opening, with the window left open and its message loop
// running for two seconds (whatever decodes after the first paint has arrived by then), and the peak so far.
struct Resident
{
    double rssBytes = 0.0, peakBytes = 0.0, beforeBytes = 0.0;
};

Resident residentWithEditorOpen(Kavo_Plugin_Template& processor)
{
    Resident r;
    r.beforeBytes = statusBytes("VmRSS");
    auto editor = openSettledEditor(processor, 2000);
    r.rssBytes = statusBytes("VmRSS");
    r.peakBytes = statusBytes("VmHWM");
    editor.reset();
    return r;
}

juce::String mb(double bytes)
{
    return juce::String(bytes / 1e6, 1) + " MB";
}

juce::String ms(double milliseconds)
{
    return juce::String(milliseconds, 1) + " ms";
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: corvane_editor_open <RESULTS.md>\n");
        return 1;
    }

    char pattern[] = "/tmp/corvane_editor_open_XXXXXX";
    const char* home = mkdtemp(pattern);
    if (home == nullptr)
        return 2;
    setenv("HOME", home, 1);
    unsetenv("XDG_CONFIG_HOME");

    juce::StringArray s;
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInit;
        // An options folder without a file: the editor opens at its default scale of 1, and never checks for updates.
        corvane::optionsFolder().createDirectory();
        corvane::updateCheckOnOff = false;
        corvane::updateCheckPending = false;

        auto processor = std::make_unique<Kavo_Plugin_Template>();
        // First, while nothing has been decoded in this process: its resident size is that of a fresh host.
        const auto resident = residentWithEditorOpen(*processor);
        constexpr int runs = 7;
        const auto measure = [&processor](bool cold)
        {
            std::vector<Opening> openings;
            for (int i = 0; i < runs; ++i)
            {
                corvane::optionsFile().deleteFile();
                openings.push_back(openOnce(*processor, cold));
            }
            std::sort(openings.begin(), openings.end(),
                      [](const Opening& a, const Opening& b) { return a.milliseconds < b.milliseconds; });
            return openings;
        };
        const auto openings = measure(true);
        const auto warm = measure(false);
        const auto& median = openings[(size_t)runs / 2];
        std::vector<Model_Change> changes;
        for (int i = 0; i < runs; ++i)
            changes.push_back(changeModelOnce(*processor));
        std::sort(changes.begin(), changes.end(),
                  [](const Model_Change& a, const Model_Change& b)
                  {
                      const auto key = [](const Model_Change& c)
                      { return c.milliseconds < 0.0 ? 1e9 : c.milliseconds; };
                      return key(a) < key(b);
                  });
        const auto changeText = [](const Model_Change& c)
        { return c.milliseconds < 0.0 ? juce::String("not shown within 5 s") : ms(c.milliseconds); };
        const auto& medianChange = changes[(size_t)runs / 2];

        s.add("## Editor opening");
        s.add("");
        s.add("Written by `corvane_editor_open` (`scripts/bench.sh` runs it under xvfb-run). The editor opened " +
              juce::String(runs) + " times at " + juce::String(median.width) + " x " + juce::String(median.height) +
              " with the image cache emptied before each opening; the median run. Time: `createEditor`, the message "
              "loop until the 5 ms start-up timer has run (as before a host's first paint), then one full paint of "
              "the window and every layer into an image: meters, section panels, preset bar and browser (every "
              "picture but the gain-reduction needle strip, which is decoded on a worker of its own and shown when "
              "it arrives). The opening "
              "time follows the time spent decoding pictures, which a loaded machine stretches. Load average " +
              juce::File("/proc/loadavg").loadFileAsString().upToFirstOccurrenceOf(" ", false, false) + " at the time" +
              (CorvaneImages::embedded ? juce::String() : "; this build embeds no pictures") + ".");
        s.add("");
        s.add("| figure | goal | measured |");
        s.add("|---|---|---|");
        s.add("| `createEditor` to the end of the first paint, cold image cache | under 300 ms | " +
              ms(median.milliseconds) + " (construction " + ms(median.constructionMilliseconds) +
              ", waiting for the start-up timer " + ms(median.timerWaitMilliseconds) + ", first paint " +
              ms(median.paintMilliseconds) + "; fastest " + ms(openings.front().milliseconds) + ", slowest " +
              ms(openings.back().milliseconds) + "; the gain-reduction needle, decoded after it, in place " +
              ms(median.needleMilliseconds) + " after `createEditor`) |");
        s.add("| the same with the pictures still cached from the last opening | | " +
              ms(warm[(size_t)runs / 2].milliseconds) + " |");
        s.add("| decoded pictures held by the image cache then | under 150 MB | " +
              mb((double)median.cachedImageBytes) + " (" + juce::String(median.cachedImages) +
              " pictures; decoding them alone takes " + ms(median.decodeMilliseconds) + ") |");
        s.add("| the gain-reduction needle strip then, held compact (decoded whole: " +
              mb((double)CorvaneImages::layout(CorvaneImages::Id::meter_gr_needle_1).width *
                 CorvaneImages::layout(CorvaneImages::Id::meter_gr_needle_1).height * 3.0) +
              ") | | " + mb((double)median.needleBytes) + " |");
        s.add("| heap held by the open editor then (pictures, buffered layers, components) | | " +
              (corvane_test::countsEveryAllocation() ? mb((double)median.heapBytes) : juce::String("not counted")) +
              " |");
        s.add("| \"EQ Select\" set to MOD from outside the editor to the end of the first paint that shows MOD, cold | "
              "under 100 ms | " +
              changeText(medianChange) + " (" + juce::String(medianChange.paints) + " paints; fastest " +
              changeText(changes.front()) + ", slowest " + changeText(changes.back()) + ") |");
        s.add("| resident memory of this process (one instance, its editor open two seconds after a cold opening) | "
              "under 200 MB | " +
              mb(resident.rssBytes) + " (" + mb(resident.beforeBytes) + " before opening; peak " +
              mb(resident.peakBytes) + ") |");
        s.add("");
        processor.reset();
    }
    juce::File(home).deleteRecursively();

    const juce::File results(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
    if (!corvane_bench::replaceResultsSection(results, s))
    {
        std::fprintf(stderr, "corvane_editor_open: cannot write %s\n", results.getFullPathName().toRawUTF8());
        result = 1;
    }
    std::printf("%s", s.joinIntoString("\n").toRawUTF8());
    return result;
}
