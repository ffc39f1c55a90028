// The master section panel: where its controls lie at two scales, what a click on its push buttons changes, and the
// condition-overlay requests it raises whoever moves "Condition".
#include "Panel_Test_Fixture.h"
#include "panels/Knob4_Mas.h"
#include "processor/Kavo_Plugin_Template_Stages.h"

#include <gtest/gtest.h>

namespace
{
using corvane_test::Expected_Bounds;
using Fixture = corvane_test::Panel_Fixture<Knob4_Mas>;

// The components listed below must stay in the same order as the rows, since both are read by one
// index.
TEST(Knob4_Mas, places_its_controls_at_the_design_positions_times_the_scale)
{
    const Expected_Bounds rows[] = {
        {"OverSampling", {50, 56, 106, 72}, {63, 69, 133, 91}},
        {"Power", {39, 490, 137, 215}, {48, 613, 171, 269}},
        {"Condition", {54, 276, 100, 100}, {67, 345, 125, 125}},
    };
    for (const float scale : {1.0f, 1.25f})
    {
        Fixture f(scale);
        const juce::Component* components[] = {f.panel->overSamplingButton.get(), f.panel->powerButton.get(),
                                               f.panel->conditionKnob.get()};
        for (size_t i = 0; i < std::size(rows); ++i)
            EXPECT_EQ(components[i]->getBounds(), scale == 1.0f ? rows[i].atScale1 : rows[i].atScale125)
                << rows[i].what << " at scale " << scale;
    }
}

// Each button must flip its parameter, arm the master fade, mark a control as touched, and show
// the new state.
TEST(Knob4_Mas, a_click_on_a_push_button_sets_its_parameter_and_arms_the_master_fade)
{
    struct Case
    {
        const char* parameterID;
        std::unique_ptr<On_Off_Push_Image_Button> Knob4_Mas::*button;
    };
    for (const auto& c : {Case{ParamId::OverSampling, &Knob4_Mas::overSamplingButton},
                          Case{ParamId::Routing, &Knob4_Mas::routingButton}})
    {
        Fixture f;
        auto& p = f.param(c.parameterID);
        // A value of 0.5 or more counts as on.
        const bool before = p.getValue() >= 0.5f;
        // Both flags are cleared before the click, so the checks see only what the click did.
        f.processor->masterSwitchFade->armed = false;
        f.processor->controlTouched = false;

        f.click(*(f.panel.get()->*c.button)->button);

        EXPECT_NE(p.getValue() >= 0.5f, before) << c.parameterID;
        EXPECT_TRUE(f.processor->masterSwitchFade->armed.load()) << c.parameterID;
        EXPECT_TRUE(f.processor->controlTouched) << c.parameterID;
        EXPECT_EQ((f.panel.get()->*c.button)->button->getToggleState(), !before) << c.parameterID;
    }
}

// The click only requests oversampling; the chain switches while the next audio blocks are
// processed, and the latency is reported after that.
TEST(Knob4_Mas, an_oversampling_click_switches_the_chain_at_the_next_block_without_a_paint)
{
    Fixture f;
    corvane_test::prepareForListening(*f.processor);
    ASSERT_FALSE(f.processor->oversamplingOn.load());
    const int latencyBefore = f.processor->getLatencySamples();

    f.click(*f.panel->overSamplingButton->button);
    // Read straight after the click: the flag is still off, because the switch waits for the audio
    // blocks.
    EXPECT_FALSE(f.processor->oversamplingOn.load()) << "nothing is rebuilt inside the click";

    corvane_test::run(*f.processor, corvane_test::listeningProgramme(), 256);
    f.processor->reportPendingLatency();
    EXPECT_TRUE(f.processor->oversamplingOn.load());
    EXPECT_GT(f.processor->getLatencySamples(), latencyBefore);
}

// imageSet[36] is the on picture and [37] the off picture; after the click the picture must match
// the new parameter state.
TEST(Knob4_Mas, power_shows_the_parameter_state_after_a_click)
{
    Fixture f;
    auto& power = f.param(ParamId::Power);
    const bool before = power.getValue() >= 0.5f;
    const auto onImage = f.panel->imageSet[36], offImage = f.panel->imageSet[37];

    f.click(*f.panel->powerButton->toggle);

    EXPECT_NE(power.getValue() >= 0.5f, before);
    EXPECT_EQ(f.panel->powerButton->image->getImage(), before ? offImage : onImage);
}

// At 0 the label reads "NEW", at 100 it reads "AGED", and in between it shows the number, e.g.
// 37.5.
TEST(Knob4_Mas, the_condition_label_reads_its_end_texts_and_numbers_between)
{
    Fixture f;
    auto& knob = *f.panel->conditionKnob;
    const std::pair<double, const char*> cases[] = {{0.0, "NEW"}, {100.0, "AGED"}, {37.5, "37.5"}};
    for (const auto& [value, text] : cases)
    {
        knob.knob->setValue(value, juce::sendNotificationSync);
        // Writes the label directly after the value is set, so the test does not wait for a paint
        // or a hover.
        knob.writeValueText(*knob.knob, *knob.valueLabel, knob.decimals, false);
        EXPECT_EQ(knob.valueLabel->getText(), juce::String(text)) << value;
    }
}
} // namespace
