// The knobs and buttons in a window on the virtual display, driven by synthesised mouse events with the message loop
// running: drag distances, the pointer put back after a drag, modifier-click resets, the value pop-up's timing, and
// the picture each button shows per state, read back from the frame tags of the pictures.
#include "Control_Test_Window.h"

#include "Frame_Tag.h"
#include "controls/Image_Buttons.h"
#include "controls/Knob_Kavo_Mod.h"
#include "controls/Stepped_Knobs.h"
#include "editor/Image_Sets.h"
#include "editor/Juce_Row_Fills.h"
#include "processor/Kavo_Plugin_Template.h"
#include "processor/Options.h"
#include "processor/Parameters.h"
#include "support/Picture_Checks.h"

#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;
using corvane_test::Control_Test_Window;
using corvane_test::runMessagesUntil;

namespace
{
// Shift is the modifier that makes a click a reset click in the tests below.
const juce::ModifierKeys shift(juce::ModifierKeys::shiftModifier);

// A picture whose top-left corner carries frame tag `index` in each of its `frames` frames stacked vertically.
juce::Image taggedStrip(int width, int frameHeight, int frames, int firstIndex = 0)
{
    // The picture starts cleared, so only the stamped tags carry anything; frame i is stamped at
    // row i × frameHeight.
    juce::Image image(juce::Image::ARGB, width, frameHeight * frames, true);
    for (int i = 0; i < frames; ++i)
        Frame_Tag::stamp(image, 0, i * frameHeight, firstIndex + i);
    return image;
}

int tagOf(const juce::Image& image, int x = 0, int y = 0)
{
    // Reads the tag stamped at (x, y), by default the picture's top-left corner.
    return Frame_Tag::read(image, x, y);
}

// The frame a knob shows, read from what it draws at scale 1.
int drawnFrame(Multi_Image_Knob& knob)
{
    // The snapshot is taken at scale 1, so the tag at the knob's top-left reaches the picture
    // unscaled and reads back as the index of the frame drawn there.
    return tagOf(knob.createComponentSnapshot(knob.getLocalBounds(), false, 1.0f));
}

// Each test gets a fresh processor, a 700 × 500 window, and at most one Knob_Kavo_Mod, built by
// makeKnob.
struct Knob_Window : ::testing::Test
{
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;
    using Duration = std::chrono::milliseconds;

    Kavo_Plugin_Template processor;
    Control_Test_Window host{700, 500};
    std::unique_ptr<Knob_Kavo_Mod> knob;

    void SetUp() override
    {
        // The weight and the UI scale are set to 1, so drag distances and sizes follow the plain
        // numbers in the tests.
        corvane::sliderWeight = 1.0;
        processor.uiScale = 1.0f;
    }

    void TearDown() override
    {
        // The window's children are removed before the knob is destroyed, and the shared weight is
        // put back for the next test.
        host.window().removeAllChildren();
        knob.reset();
        corvane::sliderWeight = 1.0;
    }

    // Each call replaces the previous knob. The real strip of 121 frames is placed at (50, 50) at
    // scale 1, making a 100 × 93 knob, and the pop-up shows one decimal with "dB". The pump lets
    // the knob's first messages run before the test drives it. delayMs goes to the knob's
    // constructor as given.
    Knob_Kavo_Mod& makeKnob(const char* id, int delayMs = 1200)
    {
        knob = std::make_unique<Knob_Kavo_Mod>(processor, id, 300, 14.0f, delayMs, 0);
        knob->setKnobImage(fetchImage(CorvaneImages::Id::master_gain_strip), 121, 50, 50, 1.0f, false);
        knob->setValueLabelNumber(1, 1.0f, "dB", 0.0f);
        knob->setBounds(40, 40, 300, 260);
        host.window().addAndMakeVisible(*knob);
        knob->setScale(1.0f);
        knob->setValueLabelImage(juce::Image(juce::Image::ARGB, 80, 30, true), 60, 170, 60, 170, 1.0f, 1.0f, 0.0f);
        Control_Test_Window::pump(30ms);
        return *knob;
    }

    juce::Point<int> knobCentre() { return host.centreOf(*knob->knob); }
    // Inside the 700 × 500 window but outside the knob's bounds, which span 40..340 across and
    // 40..300 down.
    juce::Point<int> awayFromKnob() { return {650, 450}; }

    void setParameter(const char* id, float plainValue)
    {
        // The plain value is converted to the parameter's 0..1 range and set as a host would set
        // it, so it reaches the knob through its attachment.
        auto* parameter = processor.valueTreeState.getParameter(id);
        parameter->setValueNotifyingHost(parameter->convertTo0to1(plainValue));
    }

    // Both the label and its background must be visible for the pop-up to count as shown.
    bool labelShown() { return knob->valueLabel->isVisible() && knob->labelBackground->isVisible(); }

    // The pop-up's delays against the clock, with the message loop running. JUCE's timer thread counts the time since
    // its last wake into a new timer, so a timer may fire up to a tick (100 ms) early, and a loaded machine may hold
    // the loop up for longer than any delay; so the bound lies well inside the delay, and the pop-up is only faulted
    // for a change seen before the bound. A change first seen later says nothing either way.
    void expectShownUntil(bool shown, TimePoint from, Duration bound)
    {
        // Waits only for the time left until the bound, measured from `from`, and stops early once
        // the shown state flips.
        runMessagesUntil([&] { return labelShown() != shown; },
                         std::chrono::duration_cast<Duration>(bound - (Clock::now() - from)));
        const auto seenAfter = std::chrono::duration_cast<Duration>(Clock::now() - from);
        // Passes when the state held, or when the flip was first seen at or after the bound.
        EXPECT_TRUE(labelShown() == shown || seenAfter >= bound)
            << "the pop-up " << (shown ? "hid" : "showed") << " after " << seenAfter.count() << " ms";
    }
};

TEST_F(Knob_Window, FilmstripFrameIsReadBackFromTheDrawnPicture)
{
    auto& k = makeKnob(ParamId::MasterGain);
    // 100 × 93 is one frame of the real strip at scale 1.
    EXPECT_EQ(k.knob->getBounds(), juce::Rectangle<int>(50, 50, 100, 93));
    // MasterGain spans -20..20 dB over 121 frames, 3 frames per dB. So 0 dB is frame 60, -20 dB
    // frame 0, and +20 dB frame 120.
    EXPECT_EQ(drawnFrame(*k.knob), 60) << "MasterGain at 0 dB";
    // A value may wait its turn to be shown (see the next test): the frame is read once nothing waits.
    setParameter(ParamId::MasterGain, -20.0f);
    ASSERT_TRUE(runMessagesUntil([&] { return !k.valueWaiting(); }));
    EXPECT_EQ(drawnFrame(*k.knob), 0);
    setParameter(ParamId::MasterGain, 20.0f);
    ASSERT_TRUE(runMessagesUntil([&] { return !k.valueWaiting(); }));
    EXPECT_EQ(drawnFrame(*k.knob), 120);
}

// A host sends a value at every audio block; the knob and its pop-up show a burst of them once and then the last one,
// not each. Under the user's hand the knob follows every value at once.
TEST_F(Knob_Window, HostValuesArePacedAndTheHandIsFollowedAtOnce)
{
    // The burst starts from 0 dB, already shown with nothing waiting, so each value below is a
    // real change.
    auto& k = makeKnob(ParamId::MasterGain);
    setParameter(ParamId::MasterGain, 0.0f);
    ASSERT_TRUE(runMessagesUntil([&] { return !k.valueWaiting(); }));
    ASSERT_EQ(drawnFrame(*k.knob), 60);

    // Five values in a row, as the message loop delivers a host's blocks when it falls behind.
    std::vector<int> framesSeen;
    juce::String lastText = k.valueLabel->getText();
    int textChanges = 0;
    for (const float value : {-20.0f, -10.0f, 5.0f, 10.0f, 20.0f})
    {
        // No message is pumped between the values, so the frame and the text are read before any
        // paced update could run.
        setParameter(ParamId::MasterGain, value);
        framesSeen.push_back(drawnFrame(*k.knob));
        if (k.valueLabel->getText() != lastText)
            ++textChanges;
        lastText = k.valueLabel->getText();
    }
    int frameChanges = 0;
    for (size_t i = 1; i < framesSeen.size(); ++i)
        frameChanges += framesSeen[i] != framesSeen[i - 1] ? 1 : 0;
    EXPECT_EQ(frameChanges, 0) << "the knob followed values that came within one turn";
    EXPECT_LE(textChanges, 1) << "the pop-up's text followed values that came within one turn";
    // The last value has not been shown yet, so it is still waiting.
    EXPECT_TRUE(k.valueWaiting());

    // The last value always shows.
    ASSERT_TRUE(runMessagesUntil([&] { return !k.valueWaiting(); }));
    EXPECT_EQ(drawnFrame(*k.knob), 120);
    EXPECT_EQ(k.valueLabel->getText(), "20.0dB");

    // A drag: every step shows its frame before any message is handled.
    const auto start = knobCentre();
    host.moveTo(start);
    host.press(start);
    for (int step = 1; step <= 4; ++step)
    {
        host.dragTo(start.translated(0, 6 * step), {}, false);
        // 121 frames over 40 dB give 3 frames per dB, so the expected frame is (value + 20) × 3
        // rounded; for example, 20 dB gives 120.
        const int expected = juce::roundToInt((k.knob->getValue() + 20.0) * 3.0);
        EXPECT_EQ(drawnFrame(*k.knob), expected) << "step " << step;
        EXPECT_FALSE(k.knob->frameWaiting());
    }
    host.release(start.translated(0, 24));
    // Dragging down must have lowered the value from 20 dB.
    EXPECT_LT(k.knob->getValue(), 20.0);
}

TEST_F(Knob_Window, DragDistanceFollowsSliderWeight)
{
    const struct
    {
        double weight;
        int dragPixels;
        double expected;
    } cases[] = {{1.0, 75, 10.0}, {2.0, 75, 5.0}, {0.5, 30, 8.0}};
    for (const auto& c : cases)
    {
        auto& k = makeKnob(ParamId::MasterGain);
        // The knob is made first, so updateDragSensitivity must read the new weight again. At
        // weight 1 the 40 dB take 300 pixels, so 75 pixels up from 0 dB give 10 dB. At weight 2
        // they take 600 pixels, giving 5 dB. At 0.5 they take 150, and 30 pixels give 8 dB.
        corvane::sliderWeight = c.weight;
        k.updateDragSensitivity();
        setParameter(ParamId::MasterGain, 0.0f);
        const auto start = knobCentre();
        host.moveTo(start);
        host.press(start);
        // The drag reaches its end in two halves of the distance.
        host.dragTo(start.translated(0, -c.dragPixels / 2));
        host.dragTo(start.translated(0, -c.dragPixels));
        host.release(start.translated(0, -c.dragPixels));
        Control_Test_Window::pump(30ms);
        EXPECT_NEAR(k.knob->getValue(), c.expected, 0.011) << "weight " << c.weight;
        // The processor's raw value checks that the drag reached the parameter, not just the
        // slider.
        EXPECT_NEAR(processor.valueTreeState.getRawParameterValue(ParamId::MasterGain)->load(), c.expected, 0.011);
    }
}

TEST_F(Knob_Window, PointerReturnsToThePressAfterADrag)
{
    makeKnob(ParamId::MasterGain);
    const auto start = knobCentre();
    host.moveTo(start);
    host.press(start);
    host.dragTo(start.translated(0, -40));
    // The hardware pointer travels with the drag.
    juce::Desktop::getInstance().getMainMouseSource().setScreenPosition(
        host.window().localPointToGlobal(start.translated(0, -40)).toFloat());
    host.release(start.translated(0, -40));
    Control_Test_Window::pump(50ms);
    // After the release and a pump, the real pointer must be back at the press point within a
    // pixel.
    const auto pointer = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
    const auto pressedAt = host.window().localPointToGlobal(start).toFloat();
    EXPECT_NEAR(pointer.x, pressedAt.x, 1.0f);
    EXPECT_NEAR(pointer.y, pressedAt.y, 1.0f);
}

TEST_F(Knob_Window, ModifierClickResetsOnlyWithoutMovement)
{
    auto& k = makeKnob(ParamId::Trim);
    setParameter(ParamId::Trim, 5.0f);
    ASSERT_NEAR(k.knob->getValue(), 5.0, 1e-6);

    const auto centre = knobCentre();
    host.click(centre); // no modifier: nothing
    EXPECT_NEAR(k.knob->getValue(), 5.0, 1e-6);

    // The shift-click resets Trim to 0 and shows the pop-up with the new value.
    host.click(centre, shift);
    EXPECT_NEAR(k.knob->getValue(), 0.0, 1e-9);
    EXPECT_TRUE(labelShown());
    EXPECT_EQ(k.valueLabel->getText(), "0.0dB");

    // A modifier-drag moves the value and does not reset on release; the next modifier-click does.
    host.moveTo(centre);
    host.press(centre, shift);
    host.dragTo(centre.translated(0, -30), shift);
    host.release(centre.translated(0, -30), shift);
    Control_Test_Window::pump(30ms);
    // Trim spans -10..10 dB over 300 pixels, so 30 pixels up from 0 give about 2 dB, above the 1
    // required.
    EXPECT_GT(k.knob->getValue(), 1.0);
    host.click(centre, shift);
    EXPECT_NEAR(k.knob->getValue(), 0.0, 1e-9);
}

TEST_F(Knob_Window, OutsideChangeShowsThePopUpAndHidesItAfter800ms)
{
    // An early hide is only caught within the first 500 ms; after that the hide is simply awaited.
    auto& k = makeKnob(ParamId::Trim);
    host.moveTo(awayFromKnob());
    const auto changed = Clock::now();
    setParameter(ParamId::Trim, 3.0f);
    EXPECT_TRUE(labelShown());
    EXPECT_EQ(k.valueLabel->getText(), "3.0dB");
    expectShownUntil(true, changed, 500ms);
    ASSERT_TRUE(runMessagesUntil([&] { return !labelShown(); }));
    // Once hidden, the pop-up's text is emptied as well.
    EXPECT_EQ(k.valueLabel->getText(), "");
}

TEST_F(Knob_Window, OutsideChangeWithThePointerOnTheKnobKeepsThePopUp)
{
    // With the pointer resting on the knob, the pop-up must still be shown after a full second.
    auto& k = makeKnob(ParamId::Trim, 0);
    host.moveTo(knobCentre());
    setParameter(ParamId::Trim, -2.0f);
    EXPECT_TRUE(labelShown());
    EXPECT_FALSE(k.isTimerRunning() && k.timerState == 3) << "no hide is scheduled";
    Control_Test_Window::pump(1000ms);
    EXPECT_TRUE(labelShown());
}

TEST_F(Knob_Window, NoPopUpWhileTheBrowserChangesParameters)
{
    makeKnob(ParamId::Trim);
    host.moveTo(awayFromKnob());
    // The flag is raised only around this one change, so the knob sees it set exactly while the
    // change arrives.
    processor.browserParameterChange = true;
    setParameter(ParamId::Trim, 4.0f);
    processor.browserParameterChange = false;
    EXPECT_FALSE(labelShown());
}

TEST_F(Knob_Window, HoverShowsThePopUpAfterItsDelayAndLeavingHidesIt)
{
    auto& k = makeKnob(ParamId::Trim);
    host.moveTo(awayFromKnob());
    // The hover starts somewhere inside moveTo, so its delay runs from no earlier than here.
    const auto entered = Clock::now();
    host.moveTo(knobCentre());
    // Entering arms state 1; the pop-up must not show within 800 ms of entering, and must then
    // show Trim's default of 0.0dB.
    EXPECT_EQ(k.timerState, 1);
    expectShownUntil(false, entered, 800ms);
    ASSERT_TRUE(runMessagesUntil([&] { return labelShown(); }));
    EXPECT_EQ(k.valueLabel->getText(), "0.0dB");

    host.moveTo(awayFromKnob());
    // Leaving is acted on at the knob's next paint, so a repaint is asked for.
    k.repaint();
    ASSERT_TRUE(runMessagesUntil([&] { return !labelShown(); }));
}

TEST_F(Knob_Window, DragShowsThePopUpAtOnceAndPollsTheValue)
{
    auto& k = makeKnob(ParamId::Trim);
    const auto centre = knobCentre();
    host.moveTo(centre);
    host.press(centre);
    EXPECT_TRUE(labelShown()) << "the press starts the drag";
    EXPECT_EQ(k.valueLabel->getText(), "0.0dB");
    // In state 2 the value is polled rather than shown at each drag event, so the new text is
    // awaited below instead of read at once.
    EXPECT_EQ(k.timerState, 2);
    host.dragTo(centre.translated(0, -60), {}, false); // 60 of 300 pixels: a fifth of 20 dB
    ASSERT_TRUE(runMessagesUntil([&] { return k.valueLabel->getText() == "4.0dB"; }))
        << k.valueLabel->getText() << " value " << k.knob->getValue() << " state " << k.timerState << " running "
        << k.isTimerRunning() << " down " << k.knob->isMouseButtonDown();
    host.release(centre.translated(0, -60));
    Control_Test_Window::pump(30ms);
    EXPECT_FALSE(k.isTimerRunning() && k.timerState == 2) << "the drag poll ends with the drag";
    EXPECT_TRUE(labelShown()) << "the pop-up stays after the release";
    EXPECT_EQ(k.selfHideState, 1);
    EXPECT_EQ(k.labelHideState, 1);

    // Moving onto the knob's surroundings hides it at the next paint.
    host.moveTo(host.window().getLocalPoint(k.overlay.get(), juce::Point<int>(5, 5)));
    k.repaint();
    ASSERT_TRUE(runMessagesUntil([&] { return !labelShown(); }));
    EXPECT_EQ(k.selfHideState, 3);
    EXPECT_EQ(k.timerState, 1) << "the hover delay is armed again";
}

TEST_F(Knob_Window, DoubleClickOpensACentredEditorAndCommitsTypedValues)
{
    auto& k = makeKnob(ParamId::Trim);
    k.setPrecisionBonus();
    setParameter(ParamId::Trim, -2.0f);
    host.doubleClick(knobCentre());
    // The editor must be the centring kind; setPrecisionBonus gives it one decimal more than the
    // pop-up's one.
    auto* editor = dynamic_cast<Center_TextEditor*>(k.valueLabel->getCurrentTextEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getText(), "-2.00dB") << "one more decimal than the pop-up";
    EXPECT_EQ(editor->findColour(juce::TextEditor::textColourId).getARGB(), 0xFFE8AC2Au);
    EXPECT_EQ(editor->findColour(juce::TextEditor::backgroundColourId).getARGB(), 0x00000000u);
    EXPECT_EQ(editor->findColour(juce::TextEditor::focusedOutlineColourId).getARGB(), 0x00000000u);

    editor->setText("7.5", true);
    // Centred on the label around its text, whatever the face's text width.
    const auto expectedX = k.valueLabel->getWidth() * 0.5 - editor->getTextWidth() * 0.5 - 1.5;
    const auto expectedY = k.valueLabel->getHeight() * 0.5 - editor->getTextHeight() * 0.5 - 1.3;
    EXPECT_NEAR(editor->getX(), expectedX, 1.0);
    EXPECT_NEAR(editor->getY(), expectedY, 1.0);
    EXPECT_NEAR(editor->getWidth(), editor->getTextWidth() + 3, 1.0);
    EXPECT_EQ(editor->getHeight(), editor->getTextHeight());

    // hideEditor(false) commits what was typed: the knob takes 7.5, and the label is rewritten
    // with one decimal.
    k.valueLabel->hideEditor(false);
    EXPECT_NEAR(k.knob->getValue(), 7.5, 1e-9);
    EXPECT_EQ(k.valueLabel->getText(), "7.5dB") << "rewritten in the knob's own format";
}

// The sections hide a pop-up whose editor is open when the pointer reaches a neighbour or a gap; what was typed is
// then judged as Return would judge it, not thrown away.
TEST_F(Knob_Window, HidingThePopUpWithItsEditorOpenJudgesTheTypedText)
{
    const struct
    {
        const char* typed;
        double expected;
    } cases[] = {{"7.5", 7.5}, {"-3dB", -3.0}, {"loud", -2.0}};
    auto& k = makeKnob(ParamId::Trim);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        setParameter(ParamId::Trim, -2.0f);
        // Each case starts from -2 with nothing waiting, so no paced value can land while the
        // editor is open.
        ASSERT_TRUE(runMessagesUntil([&] { return !k.valueWaiting(); }));
        host.doubleClick(knobCentre());
        auto* editor = k.valueLabel->getCurrentTextEditor();
        ASSERT_NE(editor, nullptr);
        editor->setText(c.typed, true);

        // The typed text is committed on hiding: "-3dB" is read with its suffix, and "loud" keeps
        // -2.
        k.hideValueLabelAndRearm();
        EXPECT_FALSE(k.valueLabel->isBeingEdited());
        EXPECT_FALSE(labelShown());
        EXPECT_NEAR(k.knob->getValue(), c.expected, 1e-9);
        // The parameter is reached through messages, so its raw value is awaited, and it is
        // compared with the float the parameter stores.
        EXPECT_TRUE(runMessagesUntil(
            [&] { return processor.valueTreeState.getRawParameterValue(ParamId::Trim)->load() == (float)c.expected; }));
    }
}

TEST(Filmstrip_Knob, makes_its_frames_again_for_another_display_scale)
{
    // Off screen, so that only these pictures paint it: a window on a display of another scale would paint it too.
    auto filmstripKnob = makeMultiImageKnob(0);
    auto& filmstrip = *filmstripKnob;
    // On 0..120 with 121 frames and an interval of 1, value 37 is frame 37.
    filmstrip.setRange(0.0, 120.0, 1.0);
    filmstrip.setValue(37.0, juce::dontSendNotification);
    filmstrip.setFilmstrip(fetchImage(CorvaneImages::Id::master_gain_strip), 121, false);
    filmstrip.setBounds(0, 0, 80, 74); // shrunk from 100 x 93, as at the smaller window sizes
    filmstrip.updateDrawSize(1.0f);
    filmstrip.updateFrame();
    ASSERT_TRUE(filmstrip.shownFrame().isValid());
    EXPECT_EQ(filmstrip.shownFrameIndex(), 37);
    EXPECT_TRUE(filmstrip.getLocalBounds().contains(filmstrip.shownFrame().pixelArea()));
    (void)filmstrip.createComponentSnapshot(filmstrip.getLocalBounds(), false, 1.0f);
    EXPECT_EQ(filmstrip.resampledPaints(), 0) << "made for its size before its first paint";

    // A display of twice the pixels: the first paint there resamples the strip, and the frames for that scale are
    // made after it, not during it.
    const auto first = filmstrip.createComponentSnapshot(filmstrip.getLocalBounds(), false, 2.0f);
    EXPECT_EQ(filmstrip.resampledPaints(), 1);
    const auto atOne = filmstrip.shownFrame().pixelArea();
    EXPECT_TRUE(juce::Rectangle<int>(80, 74).contains(atOne));
    // The frames for scale 2 arrive through the message loop; their pixel area must then be about
    // twice the one made at scale 1.
    ASSERT_TRUE(runMessagesUntil([&] { return filmstrip.shownFrame().pixelArea() != atOne; }));
    EXPECT_NEAR(filmstrip.shownFrame().pixelArea().getWidth(), 2 * atOne.getWidth(), 2);
    EXPECT_NEAR(filmstrip.shownFrame().pixelArea().getHeight(), 2 * atOne.getHeight(), 2);
    EXPECT_TRUE(juce::Rectangle<int>(160, 148).contains(filmstrip.shownFrame().pixelArea()));
    // This second paint at scale 2 must not resample again.
    const auto second = filmstrip.createComponentSnapshot(filmstrip.getLocalBounds(), false, 2.0f);
    EXPECT_EQ(filmstrip.resampledPaints(), 1) << "later paints blit the frame made for the new scale";
    EXPECT_EQ(corvane_test::differingPixels(first, second, first.getBounds(), 2), 0)
        << "the blit shows what the resampling showed";
}

TEST_F(Knob_Window, SteppedKnobResetsAfterItsFirstArmingAndKeepsItsBufferOutOfDrags)
{
    Knob_Kavo_Simple simple(processor, ParamId::Ratio, 300, 0);
    // The strip's five frames carry tags 0 to 4, so the tag drawn equals the step shown; Ratio's
    // default is step 2.
    simple.setKnobImage(taggedStrip(40, 40, 5), 5, 10, 10, 1.0f, false);
    simple.setBounds(20, 20, 120, 120);
    host.window().addAndMakeVisible(simple);
    simple.setScale(1.0f);
    simple.enableImageBuffering();
    EXPECT_EQ(drawnFrame(*simple.knob), 2);

    const auto centre = host.centreOf(*simple.knob);
    simple.resetValue = 0.0f;
    // The first shift-click comes before any release has armed the reset, so only the second one
    // resets to 0.
    host.click(centre, shift);
    EXPECT_EQ(simple.knob->getValue(), 2.0) << "not armed before the first release";
    host.click(centre, shift);
    EXPECT_EQ(simple.knob->getValue(), 0.0);
    Control_Test_Window::pump(30ms);
    EXPECT_EQ(drawnFrame(*simple.knob), 0);

    host.moveTo(centre);
    host.press(centre);
    EXPECT_NE(simple.knob->getCachedComponentImage(), nullptr)
        << "dragged or not, the knob blits the frame made for its size";
    // The cached picture must stay through the press, the drag and the release, and the drag from
    // step 0 ends at step 2.
    host.dragTo(centre.translated(0, -160));
    host.release(centre.translated(0, -160));
    EXPECT_NE(simple.knob->getCachedComponentImage(), nullptr);
    EXPECT_EQ(simple.knob->getValue(), 2.0);
    // The local knob is taken out of the window before it goes out of scope.
    host.window().removeChildComponent(&simple);
}

TEST_F(Knob_Window, WheelShowsThePopUpUntilThePointerLeaves)
{
    auto& k = makeKnob(ParamId::Trim);
    const auto centre = knobCentre();
    host.moveTo(centre);
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = 0.5f;
    // The wheel event goes straight to the peer at the knob's centre; 0.5 up must raise the value
    // above Trim's 0.
    host.window().getPeer()->handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse, centre.toFloat(),
                                              juce::Time::currentTimeMillis(), wheel);
    EXPECT_GT(k.knob->getValue(), 0.0);
    EXPECT_TRUE(labelShown());
    // The pop-up writes the wheel's new value with one decimal and the suffix.
    EXPECT_EQ(k.valueLabel->getText(), juce::String(k.knob->getValue(), 1) + "dB");
    EXPECT_TRUE(k.wheelShown);

    host.moveTo(awayFromKnob());
    // As with hovering, leaving hides the pop-up at the next paint and clears wheelShown.
    k.repaint();
    ASSERT_TRUE(runMessagesUntil([&] { return !labelShown(); }));
    EXPECT_FALSE(k.wheelShown);
}

TEST_F(Knob_Window, RotatingKnobTurnsWithItsFreeSliderAndResetsOnlyOnceArmed)
{
    // An empty id leaves the knob unbound, so only its own range and the calls below set its
    // value.
    Knob_Kavo_Simple_Single single(processor, "", 250, 0);
    auto& turning = *single.knob;
    turning.setRange(0.4, 2.2, 0.0);
    turning.startAngleDegrees = -135.0;
    turning.skewEnabled = true;
    turning.skewCentre = 1.0;
    turning.setValue(1.0, juce::dontSendNotification);
    turning.updateAngle(270.0);
    // The factor 0.55 shows the 100-pixel picture at 55 × 55, at the origin.
    single.setKnobImage(taggedStrip(100, 100, 1), 0, 0, 0.55f);
    single.setBounds(20, 20, 100, 100);
    host.window().addAndMakeVisible(single);
    single.setScale(1.0f);
    EXPECT_EQ(turning.getBounds(), juce::Rectangle<int>(0, 0, 55, 55));
    const double pi = juce::MathConstants<double>::pi;
    // With the skew centred on 1.0, value 1.0 sits at half of the 270-degree turn, and 2.2 at its
    // end.
    const double start = -135.0 * Single_Image_Knob2::degreeFactor * pi;
    const double turn = 270.0 * Single_Image_Knob2::degreeFactor * pi;
    EXPECT_NEAR(turning.angle, start + 0.5 * turn, 1e-9);

    const auto centre = host.centreOf(turning);
    host.click(centre, shift);
    EXPECT_EQ(turning.getValue(), 1.0) << "not armed yet";
    turning.setValue(2.2, juce::sendNotificationSync);
    EXPECT_NEAR(turning.angle, start + turn, 1e-9) << "a value change turns the picture";

    host.moveTo(centre);
    host.press(centre);
    // From 2.2, 125 of 250 pixels move half of the 1.8 span, so 2.2 − 0.9 = 1.3: the drag is
    // linear in value while the angle is skewed.
    host.dragTo(centre.translated(0, 125)); // half of 250 pixels: half of the range down
    host.release(centre.translated(0, 125));
    Control_Test_Window::pump(30ms);
    EXPECT_NEAR(turning.getValue(), 1.3, 1e-9);
    EXPECT_EQ(turning.getCachedComponentImage(), nullptr) << "never buffered";

    // The drag's release armed the reset, so this shift-click returns the value to 1.0 and the
    // picture to half a turn.
    host.click(centre, shift);
    EXPECT_EQ(turning.getValue(), 1.0) << "the default reset value";
    Control_Test_Window::pump(30ms);
    EXPECT_NEAR(turning.angle, start + 0.5 * turn, 1e-9);
    host.window().removeChildComponent(&single);
}

// Each button test gets its own processor and window; the buttons are locals of the tests.
struct Button_Window : ::testing::Test
{
    Kavo_Plugin_Template processor;
    Control_Test_Window host{700, 500};
    // Pictures told apart by their frame tags.
    juce::Image on = taggedStrip(40, 30, 1, 1), off = taggedStrip(40, 30, 1, 0), pressed = taggedStrip(40, 30, 1, 2);

    // The window's children are removed so that it no longer holds the tests' local buttons.
    void TearDown() override { host.window().removeAllChildren(); }
};

TEST_F(Button_Window, PushButtonShowsPressedThenNewStateAndKeepsPressedUntilThePointerLeaves)
{
    On_Off_Push_Image_Button button(1);
    button.setBounds(100, 100, 40, 30);
    host.window().addAndMakeVisible(button);
    button.setImages(on, off, pressed, false);
    auto& inner = *button.button;
    EXPECT_EQ(tagOf(inner.currentImage), 0);

    const auto centre = host.centreOf(button);
    host.moveTo(centre);
    host.press(centre);
    EXPECT_EQ(tagOf(inner.currentImage), 2);
    // While pressed, the inner button's alpha is 252 / 255; the release restores full opacity.
    EXPECT_EQ(juce::roundToInt(inner.getAlpha() * 255.0f), 252) << "a transparency of 3 of 255";
    host.release(centre);
    EXPECT_TRUE(inner.getToggleState());
    EXPECT_EQ(tagOf(inner.currentImage), 1);
    EXPECT_FLOAT_EQ(inner.getAlpha(), 1.0f);

    // Released outside: no click; the release is also where the pointer leaves, which restores the state picture.
    host.press(centre);
    EXPECT_EQ(tagOf(inner.currentImage), 2);
    host.dragTo({400, 400});
    EXPECT_EQ(tagOf(inner.currentImage), 2) << "dragging away keeps the pressed picture";
    host.release({400, 400});
    EXPECT_TRUE(inner.getToggleState());
    EXPECT_EQ(tagOf(inner.currentImage), 1);
    EXPECT_FALSE(button.pressed);
    EXPECT_FLOAT_EQ(inner.getAlpha(), 1.0f);
}

TEST_F(Button_Window, FilmstripButtonKeepsItsFrameUntilTheOwnerSetsItAgain)
{
    On_Off_Push_Image_Button button(2);
    button.setBounds(100, 100, 40, 30);
    host.window().addAndMakeVisible(button);
    auto& inner = *button.button;
    const auto strip = taggedStrip(40, 30, 2);
    // Two frames tagged 0 and 1; frameOffsetY selects which one shows, so the tag is read at that
    // row.
    inner.setFilmstrip(strip, 2, false, true);
    EXPECT_EQ(tagOf(inner.currentImage, 0, inner.frameOffsetY), 0);

    host.click(host.centreOf(button));
    EXPECT_TRUE(inner.getToggleState());
    EXPECT_EQ(tagOf(inner.currentImage, 0, inner.frameOffsetY), 0) << "a click alone does not move the frame";
    // Setting the strip again picks up the toggle state, now on, and moves to frame 1.
    inner.setFilmstrip(strip, 2, false, true);
    EXPECT_EQ(tagOf(inner.currentImage, 0, inner.frameOffsetY), 1);

    // One frame: the whole picture in both states.
    inner.setFilmstrip(on, 1, false, true);
    host.click(host.centreOf(button));
    EXPECT_EQ(inner.frameHeight, 30);
    EXPECT_EQ(tagOf(inner.currentImage), 1);

    // A null picture, and then a frame count of 0, leave no frames; the repaint and pump then
    // paint with none.
    button.setSingleImage(juce::Image(), false);
    EXPECT_EQ(inner.frameCount, 0);
    inner.setFilmstrip(strip, 0, false, true);
    EXPECT_EQ(inner.frameCount, 0);
    inner.repaint();
    Control_Test_Window::pump(20ms);
}

// JUCE's software renderer, noting the transform every picture is drawn through.
struct Transform_Recorder : juce::LowLevelGraphicsSoftwareRenderer
{
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;
    // Each drawImage records its transform composed with the context's current transform, so the
    // record is the full mapping from picture to target.
    std::vector<juce::AffineTransform> transforms;
    void drawImage(const juce::Image& image, const juce::AffineTransform& t) override
    {
        transforms.push_back(t.followedBy(stack->transform.getTransform()));
        juce::LowLevelGraphicsSoftwareRenderer::drawImage(image, t);
    }
};

TEST_F(Button_Window, ALampShownSmallerThanItsPictureIsBlittedNotResampledAtEachPaint)
{
    // Lamps sit under meters and knobs that repaint many times a second: each of those paints draws the lamp again.
    On_Off_Push_Image_Button button(1);
    button.setBounds(100, 100, 40, 30);
    host.window().addAndMakeVisible(button);
    const auto bigOn = taggedStrip(80, 60, 1, 1), bigOff = taggedStrip(80, 60, 1, 0);
    // The 80 × 60 pictures are shown in a 40 × 30 button, at half their size.
    button.setImages(bigOn, bigOff, bigOn, true);
    auto& inner = *button.button;

    juce::Image first, second;
    // Two separate paints are recorded. Every picture must be drawn through a translation alone,
    // and both paints must match pixel for pixel.
    for (auto* picture : {&first, &second})
    {
        *picture = juce::Image(juce::Image::ARGB, inner.getWidth(), inner.getHeight(), true);
        Transform_Recorder renderer(*picture, {}, juce::RectangleList<int>(inner.getLocalBounds()));
        {
            juce::Graphics g(renderer);
            inner.paintEntireComponent(g, true);
        }
        ASSERT_FALSE(renderer.transforms.empty());
        for (const auto& t : renderer.transforms)
            EXPECT_TRUE(t.isOnlyTranslation()) << "the lamp drawn through a scale";
    }
    EXPECT_EQ(corvane_test::differingPixels(first, second, first.getBounds(), 0), 0);

    // What JUCE's own resampling of the picture at each paint showed.
    juce::Image resampled(juce::Image::ARGB, inner.getWidth(), inner.getHeight(), true);
    {
        juce::Graphics g(resampled);
        // JUCE's own drawImage resamples the whole frame into the button's area; the buffered
        // paint must match it.
        g.drawImage(inner.currentImage, 0, 0, inner.getWidth() + 1, inner.getHeight() + 1, 0, 0, inner.frameWidth,
                    inner.frameHeight);
    }
    EXPECT_EQ(corvane_test::differingPixels(resampled, first, first.getBounds(), 2), 0);
}

// On each click only the clicked toggle is left on, without notifications, and then refresh
// redraws the combined picture.
struct Exclusive_Owner : juce::Button::Listener
{
    std::vector<juce::ToggleButton*> toggles;
    std::function<void()> refresh;
    void buttonClicked(juce::Button* clicked) override
    {
        for (auto* t : toggles)
            t->setToggleState(t == clicked, juce::dontSendNotification);
        refresh();
    }
};

TEST_F(Button_Window, SingleButtonBindsItsParameterAndShowsTheStatePicture)
{
    Single_Image_Button power(processor, ParamId::Power);
    power.setBounds(50, 50, 100, 100);
    power.setBounds({0, 0, 40, 30}, {0, 0, 40, 30});
    host.window().addAndMakeVisible(power);
    power.setImages(on, off);
    EXPECT_EQ(tagOf(power.image->getImage()), 1) << "Power is on by default";
    host.click(host.centreOf(*power.toggle));
    // The click sets Power to 0, and after updateImage the off picture, tag 0, shows.
    power.updateImage();
    EXPECT_EQ(processor.valueTreeState.getRawParameterValue(ParamId::Power)->load(), 0.0f);
    EXPECT_EQ(tagOf(power.image->getImage()), 0);

    Single_Image_Button unbound(processor, "");
    EXPECT_EQ(unbound.attachment, nullptr);
    unbound.setBounds(200, 50, 100, 100);
    unbound.setBounds({0, 0, 40, 30}, {0, 0, 40, 30});
    host.window().addAndMakeVisible(unbound);
    host.click(host.centreOf(*unbound.toggle));
    // Without an attachment, the toggle flips on its own click.
    EXPECT_TRUE(unbound.toggle->getToggleState()) << "an unbound toggle still toggles";
}

TEST_F(Button_Window, DoubleButtonShowsPressedAndCombinedPicturesWithIndicators)
{
    Double_Image_Button button(processor, "", "", true);
    button.setBounds(50, 50, 200, 100);
    button.setBounds({0, 0, 200, 100}, {0, 0, 100, 100}, {100, 0, 100, 100});
    button.setIndicatorBounds({10, 10, 5, 5}, {110, 10, 5, 5});
    host.window().addAndMakeVisible(button);
    // Tags: both 3, first 4, second 5, none 6, pressed pictures 7 to 10.
    button.setImages(taggedStrip(8, 2, 1, 3), taggedStrip(8, 2, 1, 4), taggedStrip(8, 2, 1, 5), taggedStrip(8, 2, 1, 6),
                     taggedStrip(8, 2, 1, 7), taggedStrip(8, 2, 1, 8), taggedStrip(8, 2, 1, 9),
                     taggedStrip(8, 2, 1, 10));
    button.setIndicatorImages(on, 0.5f, on, 0.5f);
    // With both toggles off, the picture for none, tag 6, shows.
    EXPECT_EQ(tagOf(button.image->getImage()), 6);

    Exclusive_Owner owner;
    // The owner keeps the two toggles exclusive during the first press.
    owner.toggles = {button.toggle1.get(), button.toggle2.get()};
    owner.refresh = [&] { button.updateImage(); };
    button.toggle1->addListener(&owner);
    button.toggle2->addListener(&owner);

    const auto first = host.centreOf(*button.toggle1);
    host.moveTo(first);
    host.press(first);
    // Pressing toggle 1 with toggle 2 off shows tag 10. On release the owner leaves only toggle 1
    // on, giving tag 4 and only the first indicator.
    EXPECT_EQ(tagOf(button.image->getImage()), 10) << "first pressed while the second is off";
    host.release(first);
    EXPECT_EQ(tagOf(button.image->getImage()), 4);
    EXPECT_TRUE(button.indicator1->isVisible());
    EXPECT_FALSE(button.indicator2->isVisible());

    button.toggle2->setToggleState(true, juce::dontSendNotification);
    button.updateImage();
    // Both toggles on give the combined picture, tag 3.
    EXPECT_EQ(tagOf(button.image->getImage()), 3);
    EXPECT_TRUE(button.indicator2->isVisible());
    const auto second = host.centreOf(*button.toggle2);
    // The owner is detached before the second press, so the release flips only toggle 2, to off,
    // while toggle 1 stays on.
    button.toggle2->removeListener(&owner);
    button.toggle1->removeListener(&owner);
    host.moveTo(second);
    host.press(second);
    EXPECT_EQ(tagOf(button.image->getImage()), 7) << "second pressed while the first is on";
    host.release(second);
    EXPECT_TRUE(button.indicator1->isVisible()) << "after a press only the first indicator follows toggle 1";
    EXPECT_FALSE(button.indicator2->isVisible());
}

TEST_F(Button_Window, TripleButtonShowsTheFirstToggleOnAndKeepsItsPictureWithNone)
{
    Triple_Image_Button button(processor, true);
    button.setBounds(50, 50, 300, 100);
    button.setBounds({0, 0, 300, 100}, {0, 0, 100, 100}, {100, 0, 100, 100}, {200, 0, 100, 100});
    host.window().addAndMakeVisible(button);
    std::array<std::array<juce::Image, 3>, 3> pressedImages;
    // Pressed pictures are tagged 20 + 3 × state + pressed toggle, so state 0 pressing toggle
    // index 2 shows 22.
    for (int s = 0; s < 3; ++s)
        for (int k = 0; k < 3; ++k)
            pressedImages[(size_t)s][(size_t)k] = taggedStrip(8, 2, 1, 20 + 3 * s + k);
    button.toggles[1]->setToggleState(true, juce::dontSendNotification);
    button.setImages({taggedStrip(8, 2, 1, 11), taggedStrip(8, 2, 1, 12), taggedStrip(8, 2, 1, 13)}, pressedImages);
    EXPECT_EQ(tagOf(button.image->getImage()), 12);
    // While toggle index 1 is on, toggle index 0's alpha is 5 / 255.
    EXPECT_EQ(juce::roundToInt(button.toggles[0]->getAlpha() * 255.0f), 5);

    button.toggles[0]->setToggleState(true, juce::dontSendNotification);
    button.updateImage();
    EXPECT_EQ(tagOf(button.image->getImage()), 11) << "two on: the lower-numbered one";
    for (auto& t : button.toggles)
        t->setToggleState(false, juce::dontSendNotification);
    button.updateImage();
    EXPECT_EQ(tagOf(button.image->getImage()), 11) << "none on: the last picture stays";

    Exclusive_Owner owner;
    for (auto& t : button.toggles)
        owner.toggles.push_back(t.get());
    owner.refresh = [&] { button.updateImage(); };
    for (auto& t : button.toggles)
        t->addListener(&owner);
    // Toggle index 0 is turned on without a notification, so the press below starts in state 0.
    button.toggles[0]->setToggleState(true, juce::dontSendNotification);
    const auto third = host.centreOf(*button.toggles[2]);
    host.moveTo(third);
    host.press(third);
    EXPECT_EQ(tagOf(button.image->getImage()), 22) << "state 1 pressing toggle 3";
    EXPECT_FALSE(button.indicators[2]->isVisible());
    // On release the owner leaves only the third toggle on, so its picture, tag 13, and its
    // indicator show.
    host.release(third);
    EXPECT_EQ(tagOf(button.image->getImage()), 13);
    EXPECT_TRUE(button.indicators[2]->isVisible());
    EXPECT_FALSE(button.indicators[0]->isVisible());
    // The listeners are removed before the owner goes out of scope.
    for (auto& t : button.toggles)
        t->removeListener(&owner);
}
} // namespace
