// The editor window on a 1920 x 1080 screen: its size through the first moments, its layers, the order in which it
// serves requests and calls its parts, the corner resizer, and opening it again and again.
#include "editor/Editor_Test_Helpers.h"

#include "controls/Meter_Sections.h"
#include "dsp/Level_Meter.h"
#include "update/Latest_Version_Checker.h"

#include <gtest/gtest.h>

#include <cmath>

using corvane_test::Editor_Fixture;
using corvane_test::readOptionsFile;
using Calls = std::vector<std::string>;

namespace
{
// Every test here expects the primary display's user area to be exactly 0,0,1920,1080; on any
// other screen the whole suite is skipped, because the expected sizes below are all derived from
// that width and height.
class Editor_Window : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Called in both SetUp and TearDown, so a test starts and ends with the same options state
        // whatever the previous test left.
        corvane_test::resetOptionsWorld();
        const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        ASSERT_NE(display, nullptr);
        if (display->userArea != juce::Rectangle<int>(0, 0, 1920, 1080))
            GTEST_SKIP() << "needs a 1920x1080 screen (xvfb-run -s \"-screen 0 1920x1080x24\")";
    }
    void TearDown() override { corvane_test::resetOptionsWorld(); }
};

// Drags the corner resizer by (dx, dy) with synthesised mouse events.
void dragCornerResizer(juce::Component& editor, int dx, int dy)
{
    juce::Component* corner = nullptr;
    for (auto* child : editor.getChildren())
        if (dynamic_cast<juce::ResizableCornerComponent*>(child) != nullptr)
            corner = child;
    // An ASSERT inside a void helper returns only from this helper, so a test calling it without a
    // corner carries on and then fails on its own size checks.
    ASSERT_NE(corner, nullptr);

    // The handlers are called directly instead of going through the desktop, so no real pointer or
    // window focus is needed; the main mouse source only fills the event's source field.
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Point<float> start(5.0f, 5.0f);
    const auto now = juce::Time::getCurrentTime();
    // Every event gives `start` as its mouse-down position and the same time, so the corner sees
    // an offset of exactly (dx, dy) from where the drag began.
    const auto event = [&](juce::Point<float> at, bool dragged)
    {
        return juce::MouseEvent(source, at, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f,
                                0.0f, 0.0f, 0.0f, corner, corner, now, start, now, 1, dragged);
    };
    // Down, drag, up in that order: the down records the editor's bounds that the drag then
    // offsets, and the up ends the drag.
    corner->mouseDown(event(start, false));
    corner->mouseDrag(event(start + juce::Point<float>((float)dx, (float)dy), true));
    corner->mouseUp(event(start + juce::Point<float>((float)dx, (float)dy), true));
}
} // namespace

// Right after open the window is 1103 x 630, close to the 1.75 aspect; after the first timer tick
// and paint it settles to 1164 x 665. The saved scale is 1164 / 1456 = 0.79945..., the settled
// width over the 1456-pixel design width.
TEST_F(Editor_Window, a_fresh_editor_opens_from_the_display_then_settles_by_width_and_saves_that_scale)
{
    Editor_Fixture f;
    auto& editor = f.open(false);

    EXPECT_EQ(editor.getWidth(), 1103);
    EXPECT_EQ(editor.getHeight(), 630);
    auto* constrainer = editor.getConstrainer();
    ASSERT_NE(constrainer, nullptr);
    EXPECT_EQ(constrainer->getMinimumWidth(), 400);
    EXPECT_EQ(constrainer->getMinimumHeight(), 300);
    EXPECT_EQ(constrainer->getMaximumWidth(), 3000);
    EXPECT_EQ(constrainer->getMaximumHeight(), 2000);
    EXPECT_DOUBLE_EQ(constrainer->getFixedAspectRatio(), 1.75);
    // Until the first paint the editor is neither resizable nor metering, and it has written no
    // options file.
    EXPECT_FALSE(editor.isResizable()) << "the host may not resize before a size class applies its limits";
    EXPECT_FALSE(corvane::optionsFile().exists()) << "nothing is written before the first paint";
    EXPECT_EQ(f.processor->editorOpen.load(), 0);

    // The settle step needs both the timer to have fired and a paint; the waits fail the test
    // instead of hanging if the timer never runs.
    ASSERT_TRUE(f.waitForTimer());
    f.paint();

    EXPECT_EQ(f.processor->editorOpen.load(), 1);
    EXPECT_EQ(editor.getWidth(), 1164);
    EXPECT_EQ(editor.getHeight(), 665);
    EXPECT_TRUE(f.processor->scaleSettled);
    const auto saved = readOptionsFile();
    ASSERT_TRUE(saved.isObject());
    EXPECT_NEAR((double)saved["Option_Resize_Scale"], 0.7994505763053894, 1e-15);

    // The window as it stays, for people to look at: with the needle strip, which arrives after the first paint.
    auto& meters = dynamic_cast<Meter_Master&>(editor.meterLayer());
    // The needle filmstrip only exists once this pending flag clears, so the snapshot waits for
    // it. Without embedded images the needle may stay empty and the test still passes.
    ASSERT_TRUE(corvane_test::runMessagesUntil([&] { return !meters.needlePending(); }));
    EXPECT_TRUE(meters.grNeedle->filmstrip != nullptr || !CorvaneImages::embedded);
    const auto snapshot = f.paint();
    const auto folder = juce::File(CORVANE_SNAPSHOT_DIR);
    folder.createDirectory();
    // The old file is deleted first because FileOutputStream appends to an existing file, which
    // would leave a stale image behind the new one.
    const auto file = folder.getChildFile("editor_default_1920x1080.png");
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk());
    EXPECT_TRUE(juce::PNGImageFormat().writeImageToStream(snapshot, out));

    f.close();
    EXPECT_EQ(f.processor->editorOpen.load(), 0) << "closing stops metering at once";
}

// An options folder with no file in it gives the design size, 1456 x 832 at scale 1.0. Two paints
// leave that size unchanged, so the editor does not jump to a display-derived size as it does when
// there is no folder at all.
TEST_F(Editor_Window, an_options_folder_without_a_file_opens_at_design_size_without_a_jump)
{
    ASSERT_TRUE(corvane::optionsFolder().createDirectory());
    Editor_Fixture f;
    auto& editor = f.open(false);
    EXPECT_EQ(editor.getBounds().getWidth(), 1456);
    EXPECT_EQ(editor.getBounds().getHeight(), 832);
    ASSERT_TRUE(f.waitForTimer());
    f.paint();
    f.paint();
    EXPECT_EQ(editor.getWidth(), 1456);
    EXPECT_EQ(editor.getHeight(), 832);
    EXPECT_EQ(f.processor->uiScale, 1.0f);
}

// Only the six known children are recorded; any other child is skipped, so extra components do not
// break the order check.
TEST_F(Editor_Window, stacks_its_five_layers_over_the_whole_window_under_the_corner_resizer)
{
    Editor_Fixture f;
    auto& editor = f.openAndSettle();
    auto& parts = f.recorded;

    Calls order;
    for (auto* child : editor.getChildren())
    {
        if (child == &editor.backgroundLayer())
            order.push_back("background");
        else if (child == parts.meterMaster)
            order.push_back("meterMaster");
        else if (dynamic_cast<UI_TopGround*>(child) != nullptr)
            order.push_back("topLayer");
        else if (child == parts.meterOver)
            order.push_back("meterOver");
        else if (child == parts.browser)
            order.push_back("browser");
        else if (dynamic_cast<juce::ResizableCornerComponent*>(child) != nullptr)
            order.push_back("corner");
        else
            continue;
        // The corner resizer sits in a corner of the window, so it is the one recorded child not
        // expected to fill the editor's local bounds.
        if (order.back() != "corner")
        {
            EXPECT_EQ(child->getBounds(), editor.getLocalBounds()) << order.back();
        }
    }
    // Children are listed back to front, so the corner is painted and hit-tested above the
    // browser, and the browser above both meter layers.
    EXPECT_EQ(order, (Calls{"background", "meterMaster", "topLayer", "meterOver", "browser", "corner"}));
    EXPECT_EQ(parts.meterMaster->overlay, parts.meterOver);
}

// Meter positions are design coordinates multiplied by the settled scale and truncated. With s =
// 0.79945, bar 0 sits at (int)(99 * s) = 79 and (int)(214 * s) = 171.
TEST_F(Editor_Window, hosts_the_real_meters_at_its_scale_driven_by_their_own_timer_and_clear_of_the_mouse)
{
    Editor_Fixture f;
    auto& editor = f.openAndSettle(false);

    auto* master = dynamic_cast<Meter_Master*>(&editor.meterLayer());
    auto* over = dynamic_cast<Meter_Over*>(&editor.meterOverlay());
    ASSERT_NE(master, nullptr);
    ASSERT_NE(over, nullptr);
    EXPECT_EQ(master->meterOver, over) << "the glows ride on the bars' timer";

    // Laid out at the settled scale of this screen, not at the design size.
    const double s = f.processor->uiScale;
    // This guard makes sure the positions really are scaled: at s = 1.0 the design positions would
    // pass as well.
    ASSERT_LT(s, 0.9);
    EXPECT_EQ(master->getBounds(), editor.getLocalBounds());
    EXPECT_EQ(over->getBounds(), editor.getLocalBounds());
    EXPECT_EQ(master->bars[0]->getPosition(), juce::Point<int>((int)(99 * s), (int)(214 * s)));
    EXPECT_EQ(master->bars[7]->getPosition(), juce::Point<int>((int)(1333 * s), (int)(214 * s)));
    EXPECT_EQ(master->grNeedle->getPosition(), juce::Point<int>((int)(454 * s), (int)(177.5 * s)));
    EXPECT_EQ(master->driveLamp->getPosition(), juce::Point<int>((int)(221 * s), (int)(528 * s)));
    EXPECT_EQ(over->glows[7]->getPosition(), juce::Point<int>((int)(1314 * s), (int)(189 * s)));

    // Display only: a click on a bar goes to whatever lies below both meter layers.
    const auto onBar = master->bars[0]->getBounds().getCentre();
    auto* hit = editor.getComponentAt(onBar);
    // The hit at the bar's centre must belong to neither meter layer nor any of its children, so
    // the meters never take a click.
    EXPECT_FALSE(hit == master || master->isParentOf(hit) || hit == over || over->isParentOf(hit));

    // 0 dBFS on the input peak meter, -6 dB on the others, their display ramps jumping; only the layers' timer reads
    // them from here on.
    const auto feed = [](Level_Meter& meter, double level)
    {
        // Display steps of 0 and 1 make the displayed value follow the raw level at once.
        // `prepared` is set by hand because no audio has run to prepare the meter.
        meter.setDisplaySteps(0.0f, 1.0f);
        meter.prepared = true;
        meter.outLeft = level;
        meter.outRight = level;
    };
    feed(*f.processor->inputPeakMeter, 1.0);
    for (auto* other :
         {f.processor->inputRmsMeter.get(), f.processor->outputPeakMeter.get(), f.processor->outputRmsMeter.get()})
        feed(*other, 0.5);
    const auto& bar = *master->bars[0];
    const auto& glow = *over->glows[0];
    // Only the meter layers' own timer moves the bar and the glow, so the test runs messages until
    // both cross 0.9 and prints both positions if the wait runs out.
    ASSERT_TRUE(corvane_test::runMessagesUntil([&] { return bar.position > 0.9 && glow.position > 0.9; }))
        << "bar " << bar.position << ", glow " << glow.position;
    // A bar spans 49 dB from -48 to +1, so +0.6 dB maps to (0.6 + 48) / 49, about 0.9918. The
    // glow's 51.5 dB range maps the same level to about 0.9922.
    EXPECT_NEAR(bar.position, (0.6 + 48.0) / 49.0, 1e-3) << "+0.6 dB on the -48 .. +1 dB bar";
    EXPECT_NEAR(glow.position, (0.6 + 50.5) / 51.5, 1e-3) << "+0.6 dB on the -50.5 .. +1 dB glow";
    EXPECT_NEAR(master->bars[3]->position, bar.position, 1e-6) << "the right channel's bar";

    // The lit meters in their wells, for people to look at.
    const auto folder = juce::File(CORVANE_SNAPSHOT_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile("editor_meters_lit_1920x1080.png");
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk());
    EXPECT_TRUE(juce::PNGImageFormat().writeImageToStream(f.paint(), out));
}

TEST_F(Editor_Window, builds_its_parts_with_the_meter_scale_truncated_and_buffers_images_once_from_its_timer)
{
    // A meter scale of -2.7 reaches the parts as -2: truncated toward zero, not floored to -3.
    corvane::meterScale = -2.7f;
    Editor_Fixture f;
    f.open();
    auto& parts = f.recorded;

    // callsStartingWith keeps calls in the order they happened, so this also checks that the
    // overlay is attached after the master and overlay ranges are set and before the flavor's.
    EXPECT_EQ(
        parts.callsStartingWith(
            {"master.setMeterRanges", "over.setMeterRanges", "flavor.setMeterRanges", "master.setOverlay"}),
        (Calls{"master.setMeterRanges -2", "over.setMeterRanges -2", "master.setOverlay", "flavor.setMeterRanges -2"}));
    EXPECT_EQ(parts.callsStartingWith({"browser.setLayoutMode"}), (Calls{"browser.setLayoutMode 1 0"}));

    ASSERT_TRUE(f.waitForTimer());
    f.paint();
    f.paint();
    // Two paints still give one buffering call for each part, so buffering is switched on once and
    // never again.
    EXPECT_EQ(parts.callsStartingWith({"master.enableImageBuffering", "panels.enableImageBuffering"}),
              (Calls{"master.enableImageBuffering", "panels.enableImageBuffering"}));
}

// Flags are set in the order 1 then 0, yet they are served in a fixed order: strip image, then
// meter set 1 (load and apply), then set 2, then the plate. The order of setting has no effect on
// the order of service.
TEST_F(Editor_Window, paint_serves_the_request_flags_in_their_order_and_clears_them)
{
    Editor_Fixture f;
    f.openAndSettle();
    auto& p = *f.processor;
    auto& parts = f.recorded;

    p.compMeterImagesRequest[1] = true;
    p.compMeterLayoutRequest[1] = true;
    p.compMeterImagesRequest[0] = true;
    p.compMeterLayoutRequest[0] = true;
    p.preampModelChanged = true;
    p.preampPlateRefresh = true;
    parts.log.clear();
    f.paint();

    EXPECT_EQ(parts.callsStartingWith({"master.load", "master.apply", "panels.updateLineMicPlate"}),
              (Calls{"master.loadStripImage", "master.loadMeterImages 1", "master.applyMeterImages 1",
                     "master.loadMeterImages 2", "master.applyMeterImages 2", "panels.updateLineMicPlate"}));

    // The log is cleared again so the second paint shows only what that paint served.
    parts.log.clear();
    f.paint();
    EXPECT_TRUE(parts.callsStartingWith({"master.load", "master.apply", "panels.updateLineMicPlate"}).empty())
        << "each flag is served once";
}

TEST_F(Editor_Window, hides_its_layers_under_the_preset_lists_only_when_both_signs_agree)
{
    Editor_Fixture f;
    auto& editor = f.openAndSettle();
    auto& p = *f.processor;
    auto& browser = *f.recorded.browser;
    auto& background = editor.backgroundLayer();

    struct Step
    {
        bool listsShown, timerRunning, visibleAfter;
    };
    // Each row continues from the state the previous row left. The layers hide only when the lists
    // flag and the browser's list timer are both true, and they come back only when both are
    // false; a mixed pair keeps whatever the row before produced.
    const Step steps[] = {
        {true, false, true},  // lists flagged, timer not yet running: unchanged
        {true, true, false},  // both: hidden
        {false, true, false}, // mixed: unchanged
        {true, false, false}, // mixed: unchanged
        {false, false, true}, // neither: shown again
    };
    for (const auto& s : steps)
    {
        p.browserListsShown = s.listsShown;
        browser.listTimerRunning = s.timerRunning;
        f.paint();
        EXPECT_EQ(background.isVisible(), s.visibleAfter) << s.listsShown << s.timerRunning;
        EXPECT_EQ(f.recorded.meterMaster->isVisible(), s.visibleAfter);
        EXPECT_EQ(f.recorded.meterOver->isVisible(), s.visibleAfter);
        EXPECT_EQ(browser.panelsVisible, s.visibleAfter);
        // The editor covers its window either way: with its layers hidden, black shows around the lists.
        if (!s.visibleAfter)
        {
            // With the layers hidden, a point near the top right must still paint opaque black,
            // because the editor keeps covering its whole window.
            EXPECT_EQ(f.paint().getPixelAt(editor.getWidth() - 40, 10), juce::Colours::black);
        }
    }
}

TEST_F(Editor_Window, covers_its_window_so_that_the_wrapper_behind_it_is_never_painted)
{
    // A plug-in format's wrapper fills itself black under the editor at each repaint, unless the editor is opaque.
    struct Wrapper : juce::Component
    {
        int paints = 0;
        void paint(juce::Graphics& g) override
        {
            ++paints;
            g.fillAll(juce::Colours::black);
        }
    };
    Editor_Fixture f;
    auto& editor = f.openAndSettle(false);
    Wrapper wrapper;
    wrapper.setSize(editor.getWidth(), editor.getHeight());
    wrapper.addAndMakeVisible(editor);
    editor.setTopLeftPosition(0, 0);
    // The snapshot paints the wrapper and its children. Because the editor is opaque, the
    // wrapper's own paint is skipped, so `paints` stays 0 and the centre pixel is fully opaque.
    const auto shown = wrapper.createComponentSnapshot(wrapper.getLocalBounds(), true, 1.0f);
    EXPECT_EQ(wrapper.paints, 0);
    EXPECT_EQ(shown.getPixelAt(editor.getWidth() / 2, editor.getHeight() / 2).getAlpha(), 255);
    // The editor is detached before the local wrapper is destroyed, so the fixture still owns a
    // parentless editor.
    wrapper.removeChildComponent(&editor);
}

TEST_F(Editor_Window, a_corner_drag_rescales_the_window_and_rewrites_the_options)
{
    Editor_Fixture f;
    auto& editor = f.openAndSettle();
    ASSERT_EQ(editor.getWidth(), 1164);
    f.recorded.log.clear();

    // Dragging by (292, 167) takes the settled 1164 x 665 window to 1456 x 832, the design size,
    // so both scales become exactly 1.0.
    dragCornerResizer(editor, 292, 167);
    EXPECT_EQ(editor.getWidth(), 1456);
    EXPECT_EQ(editor.getHeight(), 832);
    EXPECT_EQ(f.processor->uiScale, 1.0f);
    EXPECT_EQ(f.processor->resizeScale, 1.0f);
    EXPECT_TRUE(editor.isOptionsDirty());
    // A resize lays out the browser, both meter layers and the panels' slider weight in this
    // order. Writing the options file waits for the next paint, which then clears the dirty flag.
    EXPECT_EQ(f.recorded.callsStartingWith(
                  {"browser.layoutContent", "master.layoutMeters", "over.layoutMeters", "panels.applySliderWeight"}),
              (Calls{"browser.layoutContent", "master.layoutMeters", "over.layoutMeters", "panels.applySliderWeight"}));

    f.paint();
    EXPECT_EQ((double)readOptionsFile()["Option_Resize_Scale"], 1.0);
    EXPECT_FALSE(editor.isOptionsDirty());
}

// VST3 reports format code 3. Its first size class comes from the first resize, but the opening
// limits (maximum width 3000) stay in force.
TEST_F(Editor_Window, a_vst3_window_keeps_its_first_limits_until_a_resize_leaves_its_size_class)
{
    Editor_Fixture f(juce::AudioProcessor::wrapperType_VST3);
    auto& editor = f.openAndSettle();
    ASSERT_EQ(f.processor->pluginFormatCode, 3);
    EXPECT_EQ(editor.scaleState().sizeClassName, juce::String("Full HD")) << "classified on its first resize";
    EXPECT_EQ(editor.getConstrainer()->getMaximumWidth(), 3000);
    EXPECT_FALSE(editor.isResizable());

    const auto corner = [&editor]
    {
        for (auto* child : editor.getChildren())
            if (dynamic_cast<juce::ResizableCornerComponent*>(child) != nullptr)
                return child;
        return static_cast<juce::Component*>(nullptr);
    };
    const auto* dragged = corner();

    // Beyond 0.9 of the screen's width: the class is recomputed, and its limits apply from the next resize on.
    dragCornerResizer(editor, 600, 343);
    // 1164 + 600 = 1764 is past 0.9 * 1920 = 1728, so the class is recomputed. The maximum still
    // reads 3000 until another resize applies the new limits.
    EXPECT_TRUE(editor.scaleState().limitsRecomputed);
    EXPECT_EQ(editor.getConstrainer()->getMaximumWidth(), 3000);
    dragCornerResizer(editor, -100, -57);
    EXPECT_TRUE(editor.scaleState().limitsAppliedAfterTimer);
    // The second drag applies the new limits: at most 1728 wide (0.9 of the screen) and 1080 - 140
    // = 940 high, at least 518 wide.
    EXPECT_EQ(editor.getConstrainer()->getMaximumWidth(), 1728);
    EXPECT_EQ(editor.getConstrainer()->getMaximumHeight(), 1080 - 140);
    EXPECT_EQ(editor.getConstrainer()->getMinimumWidth(), 518);
    EXPECT_TRUE(editor.isResizable()) << "applied limits let the host resize too";
    // The corner resizer is the same component before and after the limits change, so a drag
    // already in progress keeps its target.
    EXPECT_EQ(corner(), dragged) << "the resizer being dragged survives the new limits";
}

TEST_F(Editor_Window, a_window_wider_than_its_screen_is_fitted_once)
{
    ASSERT_TRUE(corvane::optionsFolder().createDirectory());
    // A saved scale of 1.9 gives 1.9 * 1456 = 2766 pixels wide, within the 3000-pixel limit and
    // beyond the 1920-pixel screen.
    ASSERT_TRUE(corvane::optionsFile().replaceWithText("{ \"Option_Resize_Scale\": 1.9 }"));
    Editor_Fixture f;
    auto& editor = f.open();
    // 1.9 x 1456 is beyond the first limits: the window starts at their 3000 pixels, wider than the screen.
    EXPECT_GT(editor.getWidth(), 1920);
    ASSERT_TRUE(f.waitForTimer());
    f.paint();
    EXPECT_LE(editor.getWidth(), 1920);
    EXPECT_EQ(editor.scaleState().sizeClassName, juce::String("Full HD"));

    // Once fitted, later paints must not lay the browser out again; the cleared log shows any
    // layout call they would make.
    f.recorded.log.clear();
    f.paint();
    f.paint();
    EXPECT_TRUE(f.recorded.callsStartingWith({"browser.layoutContent"}).empty()) << "no re-layout on later paints";
}

TEST_F(Editor_Window, a_host_it_does_not_know_keeps_the_host_kind_and_opening_clears_the_open_panel_flags)
{
    Editor_Fixture f;
    // 7 is a host kind not otherwise used in these tests, and opening must leave it as set.
    // Setting both panel flags before open checks that opening clears them.
    f.processor->hostKind = 7;
    f.processor->panelOpen = true;
    f.processor->flavorSelectorOpen = true;
    f.open();
    EXPECT_EQ(f.processor->hostKind, 7);
    EXPECT_FALSE(f.processor->panelOpen);
    EXPECT_FALSE(f.processor->flavorSelectorOpen);
}

// The check stays pending after a paint, and the checker's thread is not running.
TEST_F(Editor_Window, without_the_update_option_no_editor_starts_the_check)
{
    Editor_Fixture f;
    f.openAndSettle();
    f.paint();
    EXPECT_TRUE(corvane::updateCheckPending);
    EXPECT_FALSE(corvane::LatestVersionCheckerAndUpdater::getInstance().isThreadRunning());
}

// Each round opens a real desktop window, waits for its timer and for metering to start, paints,
// then closes. A leak or a stuck open count shows up as a failure in a later round, or as a
// desktop component left over at the end.
TEST_F(Editor_Window, opens_paints_and_closes_twenty_times_on_the_desktop)
{
    Editor_Fixture f;
    for (int round = 0; round < 20; ++round)
    {
        f.openOnDesktop();
        ASSERT_TRUE(f.waitForTimer()) << round;
        // A real paint through the window, not only a snapshot.
        ASSERT_TRUE(corvane_test::runMessagesUntil([&] { return f.processor->editorOpen.load() == 1; })) << round;
        f.paint();
        f.close();
        EXPECT_EQ(f.processor->editorOpen.load(), 0);
    }
    EXPECT_EQ(juce::Desktop::getInstance().getNumComponents(), 0);
}
