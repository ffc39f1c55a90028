// The diagnostic overlay: its lines, its frame-rate ring, and an editor that keeps repainting the overlay's corner
// once the overlay is on.
#include "editor/Diagnostic_Overlay.h"
#include "editor/Editor_Test_Helpers.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane_test;

namespace
{
// Fixture that opens the editor with the recording parts plus an overlay factory, so the test
// keeps a raw pointer to the overlay the editor owns.
struct Overlay_Editor : Editor_Fixture
{
    // Non-owning; filled in by the overlay factory while the editor is built, and valid only while
    // `editor` lives.
    Editor_Diagnostic_Overlay* overlay = nullptr;

    Kavo_Plugin_Template_Editor& openWithOverlay()
    {
        auto parts = recorded.parts();
        // The factory runs during the editor constructor, so `overlay` is already set when the
        // constructor returns.
        parts.overlay = [this](Kavo_Plugin_Template& p) -> std::unique_ptr<Diagnostic_Overlay>
        {
            auto o = std::make_unique<Editor_Diagnostic_Overlay>(p);
            overlay = o.get();
            return o;
        };
        editor = std::make_unique<Kavo_Plugin_Template_Editor>(*processor, parts);
        // Cleared after construction, because reading the options file while the editor is built
        // may have switched it on.
        updateCheckOnOff = false;
        waitForTimer();
        return *editor;
    }

    // Rebuilds the overlay's lines at scale 1.0 on every call and returns the first whose text
    // starts with `start`, or nullptr; the pointer goes into `lines` and dies at the next call.
    const Overlay_Line* find(const juce::String& start) const
    {
        lines = overlay->lines(*editor, editor->scaleState(), 1.0f);
        for (const auto& line : lines)
            if (line.text.startsWith(start))
                return &line;
        return nullptr;
    }

    // Mutable so the const find can refresh it; tests also read it directly after a find.
    mutable std::vector<Overlay_Line> lines;
};
} // namespace

TEST(Diagnostic_Overlay, ShowsTheFrameworkBusesHostAndSpareValues)
{
    resetOptionsWorld();
    Overlay_Editor f;
    f.openWithOverlay();
    // Set after opening, which works because find rebuilds the lines on each call; index 11 is
    // expected as "Bug_Check12", so the shown number is one higher than the index.
    f.processor->bugCheck[11] = 0.25;
    f.processor->hostKind = 0;
    f.processor->cpuKind = 0;
    f.processor->pluginFormatCode = 3;

    struct Case
    {
        const char* text;
        juce::Rectangle<int> box;
        float height;
    };
    // Lines are matched by prefix, so the "Latency : " case checks only the box and font height,
    // not the value after it.
    const Case cases[] = {
        {"v7.0.5", {6, 2, 120, 30}, 14.0f},
        {"Main IN : 2", {0, 28, 100, 30}, 14.0f},
        {"Main Out : 2", {0, 64, 100, 30}, 14.0f},
        {"Bug_Check1  : 0.0000000", {10, 360, 200, 30}, 15.0f},
        {"Bug_Check9  : 0.0000000", {10, 520, 200, 30}, 15.0f},
        {"Bug_Check12 : 0.2500000", {10, 580, 200, 30}, 15.0f},
        {" Host : 0 : Other", {0, 138, 210, 30}, 14.0f},
        {" CPU : 0 : Intel", {0, 122, 210, 30}, 14.0f},
        {" PluginType : 3 : VST3", {0, 154, 210, 30}, 14.0f},
        {"Display 1 (main)", {220, 20, 240, 30}, 14.0f},
        {"Stereo - Stereo", {0, 12, 180, 25}, 14.0f},
        {"Latency : ", {0, 342, 120, 30}, 14.0f},
    };
    for (const auto& c : cases)
    {
        const auto* line = f.find(c.text);
        // ASSERT ends the test here so a missing line is never dereferenced.
        ASSERT_NE(line, nullptr) << c.text;
        EXPECT_EQ(line->designBox, c.box) << c.text;
        EXPECT_EQ(line->fontHeight, c.height) << c.text;
    }

    // One display block per display, each 110 design units below the last.
    const auto displays = juce::Desktop::getInstance().getDisplays().displays.size();
    int blocks = 0;
    for (const auto& line : f.lines)
    {
        if (line.text.startsWith("Display "))
        {
            // Blocks are counted in line order: the first display line sits at y 20, the second at
            // 130, the third at 240.
            EXPECT_EQ(line.designBox.getY(), 20 + 110 * blocks);
            ++blocks;
        }
    }
    // Compared with the desktop's display count, so the test holds whatever screens the run has.
    EXPECT_EQ(blocks, displays);
}

TEST(Diagnostic_Overlay, TheFrameRateRingAveragesTheLastThirtyIntervals)
{
    auto processor = makeProcessor();
    Editor_Diagnostic_Overlay overlay(*processor);
    // Starting from 0 makes the first measured interval 20, like all the others.
    overlay.lastFrameTime = 0.0;
    double t = 0.0;
    for (int i = 0; i < 30; ++i)
    {
        t += 20.0;
        overlay.measureFrame(t, t);
    }
    // Thirty intervals of 20 give 1000 / 20 = 50.
    EXPECT_NEAR(overlay.averageFrameRate, 50.0, 1e-9);
    // Exactly thirty writes bring the ring index back round to 0.
    EXPECT_EQ(overlay.frameIntervalIndex, 0);
    // Only a lower bound: the smoothed rate approaches the average rather than equalling it.
    EXPECT_GT(overlay.smoothedFrameRate, 40.0);

    // Slower drawing replaces the old intervals one by one.
    for (int i = 0; i < 15; ++i)
    {
        t += 40.0;
        overlay.measureFrame(t, t);
    }
    // Fifteen intervals of 40 and fifteen of 20 average 30, so 1000 / 30.
    EXPECT_NEAR(overlay.averageFrameRate, 1000.0 / 30.0, 1e-9);
}

TEST(Diagnostic_Overlay, OnceShownTheEditorKeepsRepaintingTheCorner)
{
    resetOptionsWorld();
    Overlay_Editor f;
    auto& editor = f.openWithOverlay();
    editor.addToDesktop(0);
    editor.setVisible(true);
    // The flag is set on the processor only after the editor is on the desktop and visible, and
    // the first paint follows.
    f.processor->showDebugOverlay = true;
    const auto snapshot = f.paint();

    // Without any other cause the editor draws the overlay again and again.
    const int start = f.overlay->frameIntervalIndex;
    // Progress is taken modulo 30 so the ring index wrapping past 0 still counts as three new
    // frames.
    EXPECT_TRUE(runMessagesUntil([&] { return (f.overlay->frameIntervalIndex - start + 30) % 30 >= 3; }));

    const auto folder = juce::File(CORVANE_SNAPSHOT_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile("diagnostic_overlay.png");
    // JUCE's FileOutputStream appends to an existing file, so the old image is deleted first.
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk());
    EXPECT_TRUE(juce::PNGImageFormat().writeImageToStream(snapshot, out));
}
