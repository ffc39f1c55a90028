// The Analog Flavor pop-up through KnobMaster: opening from the flavor button, choosing, undoing, closing on Escape,
// the meter that reads the left output channel, and a closed pop-up that no longer takes the strip's clicks.
#include "panels/a/Strip_Fixture.h"

#include "dsp/Level_Meter.h"
#include "processor/Options.h"
#include "support/Chain_Helpers.h"

namespace
{
using corvane_test::choiceIndex;
using corvane_test::Control_Test_Window;
using corvane_test::runMessagesUntil;

class Flavor_Selector : public corvane_test::Strip_Test
{
  protected:
    AF_Anime& popup() { return *strip->flavorSelector; }

    bool buttonShowsChoice(int choice) const
    {
        return strip->flavorButton->button->currentImage == strip->imageSet[93 + choice];
    }

    void pressEscape()
    {
        auto* peer = window->window().getPeer();
        ASSERT_NE(peer, nullptr);
        peer->handleKeyPress(juce::KeyPress(juce::KeyPress::escapeKey));
    }
};

TEST_F(Flavor_Selector, opens_chooses_undoes_and_closes_on_escape)
{
    openStrip();
    processor->undoManager.clearUndoHistory();
    ASSERT_EQ(popup().storedChoiceId, 1);
    EXPECT_TRUE(buttonShowsChoice(1));

    click(*strip->flavorButton->button);
    ASSERT_TRUE(popup().isVisible());
    EXPECT_TRUE(processor->flavorSelectorOpen);
    EXPECT_TRUE(popup().flavorMeter->isTimerRunning());
    ASSERT_TRUE(runMessagesUntil([this] { return !popup().animator.isAnimating(); }));

    click(*popup().choiceButtons[2]);
    ASSERT_TRUE(runMessagesUntil([this] { return choiceIndex(*processor, ParamId::Analog_Flavor) == 2; }));
    EXPECT_EQ(popup().storedChoiceId, 3);
    EXPECT_TRUE(buttonShowsChoice(3));
    EXPECT_TRUE(popup().isVisible()) << "a single click chooses without closing unless asked to";
    ASSERT_TRUE(runMessagesUntil([this] { return processor->undoManager.canUndo(); }));

    ASSERT_TRUE(processor->undoManager.undo());
    EXPECT_EQ(choiceIndex(*processor, ParamId::Analog_Flavor), 0);
    EXPECT_EQ(popup().storedChoiceId, 1);
    EXPECT_TRUE(buttonShowsChoice(1)) << "the button follows an undo at once";

    pressEscape();
    EXPECT_FALSE(processor->flavorSelectorOpen);
    EXPECT_FALSE(popup().flavorMeter->isTimerRunning());
    ASSERT_TRUE(runMessagesUntil([this] { return !popup().isVisible(); }));
    EXPECT_EQ(choiceIndex(*processor, ParamId::Analog_Flavor), 0) << "closing keeps the choice";
}

TEST_F(Flavor_Selector, clicking_the_held_choice_sends_nothing_but_counts_as_a_touch)
{
    openStrip();
    processor->undoManager.clearUndoHistory();
    click(*strip->flavorButton->button);
    ASSERT_TRUE(runMessagesUntil([this] { return !popup().animator.isAnimating(); }));
    processor->controlTouched = false;
    click(*popup().choiceButtons[0]);
    Control_Test_Window::pump(std::chrono::milliseconds(50));
    EXPECT_FALSE(processor->undoManager.canUndo());
    EXPECT_EQ(choiceIndex(*processor, ParamId::Analog_Flavor), 0);
    EXPECT_TRUE(processor->controlTouched);
}

TEST_F(Flavor_Selector, with_material_click_a_release_on_a_choice_takes_it_and_closes)
{
    corvane::materialClick = true;
    openStrip();
    click(*strip->flavorButton->button);
    ASSERT_TRUE(runMessagesUntil([this] { return !popup().animator.isAnimating(); }));
    click(*popup().choiceButtons[4]);
    ASSERT_TRUE(runMessagesUntil([this] { return !popup().isVisible(); }));
    EXPECT_EQ(choiceIndex(*processor, ParamId::Analog_Flavor), 4);
    EXPECT_TRUE(buttonShowsChoice(5));
}

TEST_F(Flavor_Selector, a_press_between_the_plates_neither_chooses_nor_closes_and_one_on_the_panel_closes)
{
    openStrip();
    click(*strip->flavorButton->button);
    ASSERT_TRUE(runMessagesUntil([this] { return !popup().animator.isAnimating(); }));
    // Between plates 1 and 2 of the top row: only the grid label lies there.
    window->click({1101, 270});
    EXPECT_TRUE(popup().openRequested);
    EXPECT_EQ(choiceIndex(*processor, ParamId::Analog_Flavor), 0);
    // The panel's edge, outside the grid.
    window->click({954, 300});
    EXPECT_FALSE(popup().openRequested);
    ASSERT_TRUE(runMessagesUntil([this] { return !popup().isVisible(); }));

    // Open again; leaving the panel for the area only the outside label covers closes it too.
    click(*strip->flavorButton->button);
    ASSERT_TRUE(runMessagesUntil([this] { return !popup().animator.isAnimating(); }));
    ASSERT_TRUE(popup().openRequested);
    window->moveTo({600, 700});
    EXPECT_FALSE(popup().openRequested);
    ASSERT_TRUE(runMessagesUntil([this] { return !popup().isVisible(); }));
}

TEST(Flavor_Selector_Alone, a_closed_popup_hides_itself_after_its_animations_without_any_paint)
{
    // Never on screen, so nothing ever paints it: hiding must not wait for a paint.
    corvane_test::resetOptionsWorld();
    auto processor = corvane_test::makeProcessor();
    KnobMaster strip(*processor);
    strip.setBounds(0, 0, 1456, 832);
    strip.setVisible(true);
    auto& popup = *strip.flavorSelector;

    popup.loadImages();
    popup.setVisible(true);
    popup.openRequested = true;
    popup.openClose();
    ASSERT_TRUE(runMessagesUntil([&popup] { return !popup.animator.isAnimating(); }));
    ASSERT_TRUE(popup.isVisible());

    EXPECT_TRUE(strip.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey), &strip));
    EXPECT_TRUE(runMessagesUntil([&popup] { return !popup.isVisible(); }));
    EXPECT_FALSE(processor->panelOpen);
    EXPECT_FALSE(strip.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey), &strip))
        << "Escape with the pop-up hidden is not consumed";
    corvane_test::resetOptionsWorld();
}

TEST_F(Flavor_Selector, animations_switched_on_while_open_hide_the_popup_and_end_its_open_state)
{
    corvane::animeOnOff = true;
    openStrip();
    click(*strip->flavorButton->button);
    ASSERT_TRUE(popup().isVisible());
    ASSERT_TRUE(processor->flavorSelectorOpen);
    ASSERT_TRUE(popup().flavorMeter->isTimerRunning());
    // The pointer rests on the pop-up's panel, away from the plates and from the flavor button under it (in the
    // editor it would be on the options menu): nothing but the option change may end the open state.
    const auto panel = popup().panelLabel->getBounds();
    window->moveTo(window->window().getLocalPoint(&popup(), panel.getTopLeft() + juce::Point<int>(6, 6)));
    ASSERT_TRUE(popup().isVisible());

    // What the editor does when the menu's animation toggle changes: the pop-up is laid out for fading, so the open
    // plates go transparent and the next paint hides it.
    corvane::animeOnOff = false;
    strip->layoutFlavorPopup();
    popup().repaint();
    ASSERT_TRUE(runMessagesUntil([this] { return !popup().isVisible(); }));
    EXPECT_FALSE(processor->flavorSelectorOpen) << "the browser would skip its label, state and undo refresh";
    EXPECT_FALSE(popup().flavorMeter->isTimerRunning());
    EXPECT_FALSE(processor->panelOpen);
    EXPECT_FALSE(strip->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey), strip.get()));

    // It opens again, now flying out.
    click(*strip->flavorButton->button);
    EXPECT_TRUE(popup().isVisible());
    EXPECT_TRUE(processor->flavorSelectorOpen);
    EXPECT_TRUE(popup().flavorMeter->isTimerRunning());
}

TEST_F(Flavor_Selector, once_closed_the_popup_lets_clicks_through_to_the_strip)
{
    openStrip();
    click(*strip->flavorButton->button);
    ASSERT_TRUE(runMessagesUntil([this] { return !popup().animator.isAnimating(); }));
    pressEscape();
    ASSERT_TRUE(runMessagesUntil([this] { return !popup().isVisible(); }));

    click(*preamp().preampSelectButton->toggles[1]);
    EXPECT_TRUE(runMessagesUntil([this] { return choiceIndex(*processor, ParamId::Preamp_Select) == 1; }))
        << "the click reached the model selector under the closed pop-up";
}

class Flavor_Meter : public ::testing::TestWithParam<int>
{
};

TEST_P(Flavor_Meter, all_four_glows_follow_the_left_output_channel_only)
{
    const int signalChannel = GetParam();
    auto processor = corvane_test::makeProcessor();
    processor->uiScale = 1.0f;
    For_Anime_Meter meter(*processor);
    meter.setMeterRanges(0);
    meter.setBounds(0, 0, 180, 310);
    meter.layoutMeters();

    processor->prepareToPlay(48000.0, 256);
    processor->editorOpen = 1;
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    for (int block = 0; block < 40; ++block)
    {
        buffer.clear();
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(signalChannel, i, 0.5f * std::sin(0.05f * (float)(i + block * 256)));
        processor->processBlock(buffer, midi);
    }
    meter.setVisible(true);
    // Each tick moves the display ramps one step; a few ticks let them reach the level.
    for (int tick = 0; tick < 30; ++tick)
        meter.timerCallback();
    for (auto& glow : meter.glows)
    {
        if (signalChannel == 0)
            EXPECT_GT(glow->position, 0.1) << "a signal on the left channel moves every glow";
        else
            EXPECT_LT(glow->position, 0.01) << "a signal only on the right channel leaves the meter at rest";
    }
    processor->releaseResources();
}

INSTANTIATE_TEST_SUITE_P(Channels, Flavor_Meter, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& c)
                         { return c.param == 0 ? std::string("left") : std::string("right"); });
} // namespace

namespace
{
using corvane_test::setFromOutside;

TEST_F(Flavor_Selector, a_flavor_set_from_outside_moves_the_button_at_once_and_the_chain_at_the_next_block)
{
    openStrip();
    corvane_test::prepare(*processor, 48000.0, 256);
    std::vector<std::vector<double>> silence(2, std::vector<double>(256));
    corvane_test::run(*processor, silence, 256);
    ASSERT_EQ(processor->flavorNumber.load(), 1);

    setFromOutside(*processor, ParamId::Analog_Flavor, 4.0f);
    // No message loop and no paint: the button follows the parameter through the hidden combo box.
    EXPECT_EQ(popup().storedChoiceId, 5);
    EXPECT_TRUE(buttonShowsChoice(5));

    corvane_test::run(*processor, silence, 256);
    EXPECT_EQ(processor->flavorNumber.load(), 5) << "the chain takes the parameter's flavor, not the one shown before";
    processor->releaseResources();
}
} // namespace
