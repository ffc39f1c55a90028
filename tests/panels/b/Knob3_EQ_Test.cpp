// The EQ panel and its three model layouts: the layout at two scales, the step buttons over the printed marks, and the
// model selector: a click, an outside change and an undo all show the parameter's model at once, and only a real
// change opens an undo step.
#include "Panel_Test_Fixture.h"
#include "panels/Knob3_EQ.h"
#include "processor/Parameters.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
using corvane_test::Expected_Bounds;
using corvane_test::runMessagesUntil;
using Fixture = corvane_test::Panel_Fixture<Knob3_EQ>;
using Id = CorvaneImages::Id;

constexpr Id panelPictures[] = {Id::eq_panel_m0, Id::eq_panel_m1, Id::eq_panel_m2};
constexpr Id hiGainStrips[] = {Id::eq_higain_strip_m0, Id::eq_higain_strip_m1, Id::eq_higain_strip_m2};

// Checks that the panel shows the given model in four ways: the plate picture, the Hi Gain strip,
// exactly one selector toggle on, and the selector picture at imageSet index 68 + 4 * model (model
// 0 gives 68, model 2 gives 76); model must lie in 0..2, since it indexes both arrays.
void expectShows(Knob3_EQ& panel, int model)
{
    EXPECT_EQ(panel.modelPlate->getImage(), fetchImage(panelPictures[model])) << "model " << model;
    EXPECT_EQ(panel.hiGainKnob->knobImage, fetchImage(hiGainStrips[model])) << "model " << model;
    // Only the toggle whose index equals the model may be on, so two lit toggles fail here as well
    // as none.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(panel.eqSelectButton->toggles[(size_t)k]->getToggleState(), k == model) << "model " << model;
    EXPECT_EQ(panel.eqSelectButton->image->getImage(), panel.imageSet[68 + 4 * model]) << "model " << model;
}

// Each row switches the model from outside and then reads one control's bounds; the Hi Gain knob
// is 112 high under model 0 but 105 under model 1, so a switch must lay the panel out again.
TEST(Knob3_EQ, places_each_models_controls_at_the_design_positions_times_the_scale)
{
    struct Row
    {
        int model;
        Expected_Bounds bounds;
        juce::Component* (*component)(Knob3_EQ&);
    };
    const Row rows[] = {
        {0,
         {"EQ selector", {33, 36, 288, 120}, {41, 45, 360, 150}},
         [](Knob3_EQ& p) -> juce::Component* { return p.eqSelectButton.get(); }},
        {0,
         {"Hi Gain knob, model 0", {213, 137, 105, 112}, {266, 171, 131, 140}},
         [](Knob3_EQ& p) -> juce::Component* { return p.hiGainKnob.get(); }},
        {1,
         {"Hi Gain knob, model 1", {213, 137, 105, 105}, {266, 171, 131, 131}},
         [](Knob3_EQ& p) -> juce::Component* { return p.hiGainKnob.get(); }},
        {0,
         {"Mid HiQ, model 0", {150, 273, 90, 114}, {188, 341, 113, 143}},
         [](Knob3_EQ& p) -> juce::Component* { return p.midHiQButton.get(); }},
        {2,
         {"Mid HiQ, model 2", {150, 291, 83, 88}, {188, 364, 104, 110}},
         [](Knob3_EQ& p) -> juce::Component* { return p.midHiQButton.get(); }},
    };
    // A fresh fixture for each scale, so that no layout is carried over from the other scale.
    for (const float scale : {1.0f, 1.25f})
    {
        Fixture f(scale);
        for (const auto& row : rows)
        {
            // Rows run in order and each sets its own model first, so a row never depends on the
            // model the previous row left.
            f.setFromOutside(ParamId::Eq_Select, (float)row.model);
            EXPECT_EQ(row.component(*f.panel)->getBounds(), scale == 1.0f ? row.bounds.atScale1 : row.bounds.atScale125)
                << row.bounds.what << " at scale " << scale;
        }
    }
}

// The same button indices are clicked under models 0 and 2, so each step button must keep its
// parameter in both layouts.
TEST(Knob3_EQ, step_buttons_set_their_parameter_to_the_printed_choice)
{
    struct Case
    {
        int button;
        const char* parameterID;
        float startValue;
        const char* text;
    };
    const Case cases[] = {
        {9, ParamId::Mid_Freq, 0.0f, "4.8kHz"}, {26, ParamId::Low_Pass, 0.0f, "OFF"},
        {16, ParamId::High_Pass, 4.0f, "OFF"},  {0, ParamId::Hi_Freq, 2.0f, "OFF"},
        {15, ParamId::Low_Freq, 0.0f, "220Hz"}, {21, ParamId::Low_Pass, 5.0f, "6kHz"},
    };
    Fixture f;
    for (const int model : {0, 2})
    {
        f.setFromOutside(ParamId::Eq_Select, (float)model);
        for (const auto& c : cases)
        {
            // Each case sets its own start value, so a parameter used twice, like Low_Pass (from 0
            // to "OFF", from 5 to "6kHz"), is not affected by the earlier click.
            f.setFromOutside(c.parameterID, c.startValue);
            // Cleared before each click, so that the check below sees only what this step button
            // did.
            f.processor->controlTouched = false;
            f.click(*f.panel->stepButtons[(size_t)c.button]);
            EXPECT_TRUE(f.waitForText(c.parameterID, c.text)) << "model " << model << ", step " << c.button << " gave "
                                                              << f.param(c.parameterID).getCurrentValueAsText();
            EXPECT_FALSE(f.processor->controlTouched) << "step " << c.button;
        }
    }
}

// Starts from model 0, clicks model 2, clicks it again, then undoes and redoes.
TEST(Knob3_EQ, a_model_click_sets_the_parameter_shows_the_model_and_opens_one_undo_step)
{
    Fixture f;
    ASSERT_EQ(f.param(ParamId::Eq_Select).getValue(), 0.0f);
    expectShows(*f.panel, 0);
    const int stepsBefore = f.undoSteps();

    // The panel must show model 2 straight after the click, before the parameter change has been
    // delivered.
    f.click(*f.panel->eqSelectButton->toggles[2]);
    expectShows(*f.panel, 2);
    // Model 2 of the three choices is the normalised value 1.0.
    ASSERT_TRUE(runMessagesUntil([&] { return f.param(ParamId::Eq_Select).getValue() == 1.0f; }));
    EXPECT_TRUE(f.waitForUndoSteps(stepsBefore + 1));

    // The model in use: laid out again, nothing recorded.
    f.click(*f.panel->eqSelectButton->toggles[2]);
    // Runs the message loop for a while, so that a late undo step from the second click would be
    // counted before the check.
    corvane_test::Control_Test_Window::pump(std::chrono::milliseconds(50));
    EXPECT_EQ(f.undoSteps(), stepsBefore + 1);
    expectShows(*f.panel, 2);

    // The display follows undo and redo straight away, with no message loop run between.
    f.processor->undoManager.undo();
    expectShows(*f.panel, 0);

    f.processor->undoManager.redo();
    expectShows(*f.panel, 2);
}

// eqModel stays 0 because no audio block has run, yet the panel already shows model 1.
TEST(Knob3_EQ, a_model_change_from_outside_shows_at_once_without_audio)
{
    Fixture f;
    f.setFromOutside(ParamId::Eq_Select, 1.0f);
    EXPECT_EQ(f.processor->eqModel.load(), 0);
    expectShows(*f.panel, 1);

    // A resize lays out the model shown, hover zones included.
    f.processor->uiScale = 1.25f;
    f.panel->setBounds(0, 0, 456, 877);
    expectShows(*f.panel, 1);
    EXPECT_EQ(f.panel->hiGainKnob->getBounds(), juce::Rectangle<int>(266, 171, 131, 131));
    EXPECT_EQ(f.panel->hoverLabels[7]->getBounds(), juce::Rectangle<int>(12, 256, 425, 77));
}
// The first way, automation, gives the reference output; the click and the undo must match it
// within 1e-7, and every way must match a restored instance within 1e-5.
TEST(Knob3_EQ, a_model_changed_by_click_undo_or_automation_sounds_like_a_restored_instance)
{
    // Host automation reaches only the parameter; a click and an undo must add nothing of their own to the sound.
    const std::pair<const char*, std::function<void(Fixture&)>> ways[] = {
        {"automation", [](Fixture& f) { f.setFromOutside(ParamId::Eq_Select, 2.0f); }},
        {"click", [](Fixture& f) { f.click(*f.panel->eqSelectButton->toggles[2]); }},
        {"undo",
         [](Fixture& f)
         {
             // Reaches model 2 by undo: click 2, then click 1, one undo step each, and undo the
             // last.
             const int steps = f.undoSteps();
             f.click(*f.panel->eqSelectButton->toggles[2]);
             ASSERT_TRUE(f.waitForUndoSteps(steps + 1));
             f.click(*f.panel->eqSelectButton->toggles[1]);
             ASSERT_TRUE(f.waitForUndoSteps(steps + 2));
             f.processor->undoManager.undo();
         }},
    };
    // Filled by the first way in the list, which is automation.
    std::vector<std::vector<double>> automated;
    for (const auto& [way, change] : ways)
    {
        Fixture f;
        // Strong bands, so that the models sound clearly apart.
        f.setFromOutside(ParamId::Hi_Gain, 12.0f);
        f.setFromOutside(ParamId::Low_Gain, -10.0f);
        // Waits until the gain settings have recorded their undo step, so that the count the undo
        // way reads afterwards does not keep growing.
        ASSERT_TRUE(runMessagesUntil([&] { return f.undoSteps() >= 1; }));
        corvane_test::prepareForListening(*f.processor);
        change(f);
        // Each way must leave the parameter at model 2 before any audio runs.
        ASSERT_TRUE(runMessagesUntil([&] { return f.param(ParamId::Eq_Select).getValue() == 1.0f; })) << way;
        expectShows(*f.panel, 2);

        const auto heard = corvane_test::run(*f.processor, corvane_test::listeningProgramme(), 256);
        if (automated.empty())
            automated = heard;
        EXPECT_LT(corvane_test::largestDifference(heard, automated), 1.0e-7) << way;
        EXPECT_LT(corvane_test::largestDifference(heard, corvane_test::restoredInstanceOutput(*f.processor), 2048),
                  1.0e-5)
            << way;
    }
}

// Under the pointer, the Low or Hi Gain knob hides only the Mid label, and the Mid knob hides both
// the Low and the Hi labels.
TEST(Knob3_EQ, a_gain_knob_under_the_pointer_takes_the_value_labels_of_its_neighbours_only)
{
    struct Case
    {
        // Pointer-to-members, so that one loop can reach each knob of the panel by a table entry.
        std::unique_ptr<Knob_Kavo_Mod> Knob3_EQ::*pointerOver;
        std::vector<std::unique_ptr<Knob_Kavo_Mod> Knob3_EQ::*> hidden, kept;
    };
    const Case cases[] = {
        {&Knob3_EQ::lowGainKnob, {&Knob3_EQ::midGainKnob}, {&Knob3_EQ::hiGainKnob}},
        {&Knob3_EQ::hiGainKnob, {&Knob3_EQ::midGainKnob}, {&Knob3_EQ::lowGainKnob}},
        {&Knob3_EQ::midGainKnob, {&Knob3_EQ::hiGainKnob, &Knob3_EQ::lowGainKnob}, {}},
    };
    Fixture f;
    for (const auto& c : cases)
    {
        // Park the pointer in a gap, then show the labels of every knob the pointer is not over.
        f.window.moveTo(f.window.centreOf(*f.panel->hoverLabels[15]));
        for (auto member : {&Knob3_EQ::hiGainKnob, &Knob3_EQ::midGainKnob, &Knob3_EQ::lowGainKnob})
        {
            auto& knob = *(f.panel.get()->*member);
            // Shows every label except the target's own, so that the move onto the target decides
            // which labels stay.
            if (member != c.pointerOver)
                knob.showValueLabel(*knob.valueLabel, *knob.labelBackground);
        }
        auto& target = *(f.panel.get()->*c.pointerOver);
        f.window.moveTo(f.window.centreOf(*target.knob));
        for (auto member : c.hidden)
            EXPECT_FALSE((f.panel.get()->*member)->valueLabel->isVisible());
        for (auto member : c.kept)
        {
            auto& knob = *(f.panel.get()->*member);
            EXPECT_TRUE(knob.valueLabel->isVisible());
            // Hidden again, so that each case starts from the same label state.
            knob.hideValueLabel(*knob.valueLabel, *knob.labelBackground);
        }
    }
}

TEST(Knob3_EQ, a_reload_request_fetches_every_missing_model_group_and_is_cleared)
{
    Fixture f;
    // Opening loads only the pictures of the model shown, which is model 0, so group 2 is still
    // missing here.
    ASSERT_FALSE(f.panel->modelImages[2].modelImagesFetched) << "opening fetches the shown model's pictures only";
    f.processor->panelReloadRequest = true;
    // The paint is where the request is handled: it fetches every group and clears the flag.
    f.paint();
    for (const auto& group : f.panel->modelImages)
        EXPECT_TRUE(group.modelImagesFetched);
    EXPECT_FALSE(f.processor->panelReloadRequest.load());
}
} // namespace
