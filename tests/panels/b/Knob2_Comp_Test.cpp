// The compressor panel: its layout at two scales, the step buttons over the printed marks, and the model selector:
// a click, an outside change and an undo all show the parameter's model at once, and only a real change opens an
// undo step.
#include "Panel_Test_Fixture.h"
#include "panels/Knob2_Comp.h"
#include "processor/Options.h"
#include "processor/Parameters.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
using corvane_test::Expected_Bounds;
using corvane_test::runMessagesUntil;
using Fixture = corvane_test::Panel_Fixture<Knob2_Comp>;

juce::Image picture(CorvaneImages::Id id)
{
    return fetchImage(id);
}

// What a model shows: its panel picture, its meter frame and its toggle.
void expectShows(Knob2_Comp& panel, int model)
{
    using Id = CorvaneImages::Id;
    EXPECT_EQ(panel.modelPlate->getImage(), picture(model == 0 ? Id::comp_panel_m0 : Id::comp_panel_m1))
        << "model " << model;
    EXPECT_EQ(panel.meterFrame->getImage(), picture(model == 0 ? Id::comp_meter_frame_m0 : Id::comp_meter_frame_m1))
        << "model " << model;
    EXPECT_EQ(panel.compSelectButton->toggle1->getToggleState(), model == 0);
    EXPECT_EQ(panel.compSelectButton->toggle2->getToggleState(), model == 1);
    EXPECT_EQ(panel.compSelectButton->image->getImage(), panel.imageSet[model == 0 ? 62 : 65]);
}

TEST(Knob2_Comp, places_the_slam_button_of_each_model_at_the_design_position_times_the_scale)
{
    const Expected_Bounds rows[] = {
        {"Nuance Slam, model 0", {128, 508, 100, 100}, {160, 634, 125, 125}},
        {"Nuance Slam, model 1", {127, 507, 101, 101}, {159, 634, 127, 127}},
    };
    for (const float scale : {1.0f, 1.25f})
        for (int model = 0; model < 2; ++model)
        {
            Fixture f(scale);
            f.setFromOutside(ParamId::Comp_Select, (float)model);
            const auto& row = rows[model];
            EXPECT_EQ(f.panel->slamButton->getBounds(), scale == 1.0f ? row.atScale1 : row.atScale125)
                << row.what << " at scale " << scale;
            // The plate under it is the same in both models.
            EXPECT_EQ(f.panel->slamPlate->getBounds(), scale == 1.0f ? rows[1].atScale1 : rows[1].atScale125);
        }
}

TEST(Knob2_Comp, step_buttons_set_their_parameter_to_the_printed_choice)
{
    struct Case
    {
        int button;
        const char* parameterID;
        float startValue;
        const char* text;
    };
    const Case cases[] = {
        {0, ParamId::Ratio, 3.0f, "1.5:1"},    {4, ParamId::Ratio, 0.0f, "6:1"},
        {7, ParamId::Recovery, 0.0f, "800ms"}, {9, ParamId::Recovery, 0.0f, "AUTO"},
        {5, ParamId::Recovery, 2.0f, "100ms"},
    };
    for (const int model : {0, 1})
    {
        Fixture f;
        f.setFromOutside(ParamId::Comp_Select, (float)model);
        for (const auto& c : cases)
        {
            f.setFromOutside(c.parameterID, c.startValue);
            f.click(*f.panel->stepButtons[(size_t)c.button]);
            EXPECT_TRUE(f.waitForText(c.parameterID, c.text)) << "model " << model << ", step " << c.button << " gave "
                                                              << f.param(c.parameterID).getCurrentValueAsText();
        }
    }
}

TEST(Knob2_Comp, a_model_click_sets_the_parameter_shows_the_model_and_opens_one_undo_step)
{
    Fixture f;
    ASSERT_EQ(f.param(ParamId::Comp_Select).getValue(), 0.0f);
    expectShows(*f.panel, 0);
    f.processor->compMeterLayoutRequest[1] = false;
    // An earlier edit of its own, which the model's undo step must leave alone.
    f.setFromOutside(ParamId::Threshold, -5.0f);
    ASSERT_TRUE(f.waitForUndoSteps(1));
    const int stepsBefore = f.undoSteps();

    f.click(*f.panel->compSelectButton->toggle2);
    // The pictures change with the click, before the parameter's asynchronous update arrives.
    expectShows(*f.panel, 1);
    EXPECT_TRUE(f.processor->compMeterLayoutRequest[1].load());
    ASSERT_TRUE(runMessagesUntil([&] { return f.param(ParamId::Comp_Select).getValue() == 1.0f; }));
    EXPECT_TRUE(f.processor->controlTouched);
    EXPECT_TRUE(f.waitForUndoSteps(stepsBefore + 1));

    // Clicking the model in use lays it out again but records nothing.
    f.processor->compMeterLayoutRequest[1] = false;
    f.click(*f.panel->compSelectButton->toggle2);
    corvane_test::Control_Test_Window::pump(std::chrono::milliseconds(50));
    EXPECT_EQ(f.undoSteps(), stepsBefore + 1);
    EXPECT_TRUE(f.processor->compMeterLayoutRequest[1].load());
    expectShows(*f.panel, 1);

    // One undo returns to model 0, and only that; the pictures follow the parameter at once.
    f.processor->undoManager.undo();
    EXPECT_EQ(f.param(ParamId::Comp_Select).getValue(), 0.0f);
    EXPECT_EQ(f.param(ParamId::Threshold).getCurrentValueAsText(),
              f.param(ParamId::Threshold).getText(f.param(ParamId::Threshold).convertTo0to1(-5.0f), 100));
    expectShows(*f.panel, 0);
}

TEST(Knob2_Comp, a_model_change_from_outside_shows_at_once_without_audio)
{
    Fixture f;
    f.processor->compMeterImagesRequest[1] = false;

    f.setFromOutside(ParamId::Comp_Select, 1.0f);

    // No block was processed: the audio thread's copy of the model is still the old one.
    EXPECT_EQ(f.processor->compModel.load(), 0);
    expectShows(*f.panel, 1);
    EXPECT_TRUE(f.processor->compMeterImagesRequest[1].load());
    EXPECT_EQ(f.panel->ratioKnob->knobImage, picture(CorvaneImages::Id::comp_ratio_strip_m1));
}

TEST(Knob2_Comp, a_model_changed_by_click_undo_or_automation_sounds_like_a_restored_instance)
{
    // Host automation reaches only the parameter; a click and an undo must add nothing of their own to the sound.
    const std::pair<const char*, std::function<void(Fixture&)>> ways[] = {
        {"automation", [](Fixture& f) { f.setFromOutside(ParamId::Comp_Select, 1.0f); }},
        {"click", [](Fixture& f) { f.click(*f.panel->compSelectButton->toggle2); }},
        {"undo",
         [](Fixture& f)
         {
             const int steps = f.undoSteps();
             f.click(*f.panel->compSelectButton->toggle2);
             ASSERT_TRUE(f.waitForUndoSteps(steps + 1));
             f.click(*f.panel->compSelectButton->toggle1);
             ASSERT_TRUE(f.waitForUndoSteps(steps + 2));
             f.processor->undoManager.undo();
         }},
    };
    std::vector<std::vector<double>> automated;
    for (const auto& [way, change] : ways)
    {
        Fixture f;
        // A heavy setting, so that the two models sound clearly apart.
        f.setFromOutside(ParamId::Threshold, -20.0f);
        ASSERT_TRUE(f.waitForUndoSteps(1));
        corvane_test::prepareForListening(*f.processor);
        change(f);
        ASSERT_TRUE(runMessagesUntil([&] { return f.param(ParamId::Comp_Select).getValue() == 1.0f; })) << way;
        expectShows(*f.panel, 1);

        const auto heard = corvane_test::run(*f.processor, corvane_test::listeningProgramme(), 256);
        if (automated.empty())
            automated = heard;
        // Two instances given the same automation already differ by a few 1e-9 (the first instance of a process
        // differs from later ones); anything the panel added to the sound would be far larger.
        EXPECT_LT(corvane_test::largestDifference(heard, automated), 1.0e-7) << way;
        // A switch made while prepared settles within a few blocks to what a restored project plays.
        EXPECT_LT(corvane_test::largestDifference(heard, corvane_test::restoredInstanceOutput(*f.processor), 2048),
                  1.0e-5)
            << way;
    }
}

TEST(Knob2_Comp, the_wear_overlay_follows_condition_without_audio)
{
    Fixture f;
    for (const float condition : {50.0f, 0.0f, 100.0f})
    {
        f.setFromOutside(ParamId::Condition, condition);
        EXPECT_TRUE(runMessagesUntil(
            [&] { return std::abs(f.panel->meterAgeingOverlay->getAlpha() - condition * 0.01f) < 1.0f / 255.0f; }));
        f.paint();
        EXPECT_NE(f.panel->meterAgeingOverlay->getCachedComponentImage(), nullptr) << "buffered whatever moved it";
    }
}

TEST(Knob2_Comp, resting_between_the_selector_toggles_fetches_both_makeup_strips_once)
{
    Fixture f;
    auto& zone = *f.panel->hoverLabels[3];
    for (auto& request : f.processor->compMeterImagesRequest)
        request = false;
    const bool otherFetched = f.panel->modelImages[1].makeupStripFetched;
    ASSERT_FALSE(otherFetched);

    f.window.moveTo(f.window.centreOf(zone));
    EXPECT_TRUE(f.panel->modelImages[1].makeupStripFetched);
    EXPECT_TRUE(f.processor->compMeterImagesRequest[1].load());

    // A later visit fetches nothing and asks for nothing.
    for (auto& request : f.processor->compMeterImagesRequest)
        request = false;
    f.window.moveTo(f.window.centreOf(*f.panel->hoverLabels[0]));
    f.window.moveTo(f.window.centreOf(zone));
    EXPECT_FALSE(f.processor->compMeterImagesRequest[0].load());
    EXPECT_FALSE(f.processor->compMeterImagesRequest[1].load());
}

TEST(Knob2_Comp, a_knob_under_the_pointer_takes_the_value_labels_of_its_listed_neighbours_only)
{
    using Label_Knob = std::unique_ptr<Knob_Kavo_Mod> Knob2_Comp::*;
    struct Case
    {
        const char* pointerOver;
        juce::Component* (*target)(Knob2_Comp&);
        std::vector<Label_Knob> hidden, kept;
    };
    const Case cases[] = {
        {"Ratio",
         [](Knob2_Comp& p) -> juce::Component* { return p.ratioKnob->knob.get(); },
         {&Knob2_Comp::thresholdKnob},
         {&Knob2_Comp::makeupKnob, &Knob2_Comp::mixKnob}},
        {"Recovery",
         [](Knob2_Comp& p) -> juce::Component* { return p.recoveryKnob->knob.get(); },
         {&Knob2_Comp::makeupKnob},
         {&Knob2_Comp::thresholdKnob, &Knob2_Comp::mixKnob}},
        {"Comp Mix",
         [](Knob2_Comp& p) -> juce::Component* { return p.mixKnob->knob.get(); },
         {&Knob2_Comp::makeupKnob},
         {&Knob2_Comp::thresholdKnob}},
        {"Gain Makeup",
         [](Knob2_Comp& p) -> juce::Component* { return p.makeupKnob->knob.get(); },
         {&Knob2_Comp::mixKnob},
         {&Knob2_Comp::thresholdKnob}},
    };
    Fixture f;
    for (const auto& c : cases)
    {
        // Park the pointer in a gap, then show the labels of every value-label knob it will not be over.
        f.window.moveTo(f.window.centreOf(*f.panel->hoverLabels[13]));
        auto* target = c.target(*f.panel);
        for (auto member : {&Knob2_Comp::thresholdKnob, &Knob2_Comp::makeupKnob, &Knob2_Comp::mixKnob})
        {
            auto& knob = *(f.panel.get()->*member);
            if (knob.knob.get() != target)
                knob.showValueLabel(*knob.valueLabel, *knob.labelBackground);
        }
        f.window.moveTo(f.window.centreOf(*target));
        for (auto member : c.hidden)
            EXPECT_FALSE((f.panel.get()->*member)->valueLabel->isVisible()) << "pointer over " << c.pointerOver;
        for (auto member : c.kept)
            EXPECT_TRUE((f.panel.get()->*member)->valueLabel->isVisible()) << "pointer over " << c.pointerOver;
        for (auto member : {&Knob2_Comp::thresholdKnob, &Knob2_Comp::makeupKnob, &Knob2_Comp::mixKnob})
        {
            auto& knob = *(f.panel.get()->*member);
            knob.hideValueLabel(*knob.valueLabel, *knob.labelBackground);
        }
    }
}

// A value typed into a knob's pop-up is taken by the next click wherever it lands. Mix is Makeup's neighbour: the click
// that closes the editor lets the pointer's entry reach Mix, which hides Makeup's pop-up before the label's listeners
// have read the typed text.
TEST(Knob2_Comp, a_value_typed_into_makeup_is_taken_by_the_next_click_anywhere)
{
    struct Case
    {
        const char* clicked;
        juce::Component* (*target)(Knob2_Comp&);
    };
    const Case cases[] = {
        {"Comp Mix", [](Knob2_Comp& p) -> juce::Component* { return p.mixKnob->knob.get(); }},
        {"Threshold", [](Knob2_Comp& p) -> juce::Component* { return p.thresholdKnob->knob.get(); }},
        {"a gap of the panel", [](Knob2_Comp& p) -> juce::Component* { return p.hoverLabels[13].get(); }},
    };
    Fixture f;
    const auto value = [&](const char* id) { return f.processor->valueTreeState.getRawParameterValue(id)->load(); };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.clicked);
        f.setFromOutside(ParamId::Gain_Makeup, 0.0f);
        f.setFromOutside(ParamId::Comp_Mix, 40.0f);
        auto& makeup = *f.panel->makeupKnob;
        f.window.doubleClick(f.window.centreOf(*makeup.knob));
        auto* editor = makeup.valueLabel->getCurrentTextEditor();
        ASSERT_NE(editor, nullptr);
        editor->setText("5", true);

        f.click(*c.target(*f.panel));
        EXPECT_FALSE(makeup.valueLabel->isBeingEdited());
        EXPECT_TRUE(runMessagesUntil([&] { return value(ParamId::Gain_Makeup) == 5.0f; }))
            << "Makeup reads " << value(ParamId::Gain_Makeup) << " dB";
        EXPECT_EQ(value(ParamId::Comp_Mix), 40.0f) << "the click itself changes nothing";
    }
}

TEST(Knob2_Comp, the_step_option_moves_threshold_and_makeup_in_two_decibel_steps)
{
    Fixture f;
    const bool saved = corvane::step2OnOff;
    struct Case
    {
        bool on;
        double thresholdAsked, thresholdReached, makeupAsked, makeupReached;
    };
    // The knobs' grid starts at each range's lower end: -20 dB and 0 dB.
    const Case cases[] = {{true, -7.3, -8.0, 5.3, 6.0}, {false, -7.3, -7.3, 5.3, 5.3}, {true, 9.1, 10.0, 0.9, 0.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.on ? "steps on" : "steps off");
        corvane::step2OnOff = c.on;
        f.panel->applyStepOption();
        // What a drag asks of the knob; the value that reaches the parameter is what the user hears.
        f.panel->thresholdKnob->knob->setValue(c.thresholdAsked, juce::sendNotificationSync);
        f.panel->makeupKnob->knob->setValue(c.makeupAsked, juce::sendNotificationSync);
        EXPECT_NEAR(f.processor->valueTreeState.getRawParameterValue(ParamId::Threshold)->load(), c.thresholdReached,
                    1e-4);
        EXPECT_NEAR(f.processor->valueTreeState.getRawParameterValue(ParamId::Gain_Makeup)->load(), c.makeupReached,
                    1e-4);
        // The full range stays reachable either way.
        EXPECT_DOUBLE_EQ(f.panel->thresholdKnob->knob->getMinimum(), -20.0);
        EXPECT_DOUBLE_EQ(f.panel->makeupKnob->knob->getMaximum(), 20.0);
    }
    corvane::step2OnOff = saved;
}
} // namespace
