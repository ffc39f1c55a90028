// Knob1_Pre in the strip: the model selector and the LINE/MIC selector follow their parameters (clicks, undo,
// changes from outside), and a released knob gives up its value label when the pointer reaches a gap.
#include "panels/a/Strip_Fixture.h"

#include "controls/Knob_Kavo_Mod.h"
#include "support/Chain_Helpers.h"

#include <thread>

namespace
{
using corvane_test::choiceIndex;
using corvane_test::setFromOutside;
using Id = CorvaneImages::Id;

// Adds three helpers to the strip fixture: one checks every picture the preamp panel shows for a
// model, one gives the processor's undo manager, and one finds a spot where only the column
// picture is hit.
class Preamp_Panel : public corvane_test::Strip_Test
{
  protected:
    // What the panel shows, in one line: the selector toggle that is on, the model plate and both filmstrips.
    void expectShowsModel(int model)
    {
        auto& p = preamp();
        const std::array<Id, 3> plates{Id::preamp_model_plate_m0, Id::preamp_model_plate_m1, Id::preamp_model_plate_m2};
        const std::array<Id, 3> trims{Id::preamp_trim_strip_m0, Id::preamp_trim_strip_m1, Id::preamp_trim_strip_m2};
        const std::array<Id, 3> drives{Id::preamp_drive_strip_m0, Id::preamp_drive_strip_m1, Id::preamp_drive_strip_m2};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(p.preampSelectButton->toggles[(size_t)i]->getToggleState(), i == model) << "toggle " << i;
        // selectedState counts from 1, so model 0 must report 1.
        EXPECT_EQ(p.preampSelectButton->selectedState(), model + 1);
        // Compares the shown image against the image fetched for this model's plate.
        EXPECT_TRUE(p.modelPlate->getImage() == fetchImage(plates[(size_t)model])) << "plate of model " << model;
        EXPECT_TRUE(p.trimKnob->knobImage == fetchImage(trims[(size_t)model])) << "Trim strip of model " << model;
        EXPECT_TRUE(p.preampKnob->knobImage == fetchImage(drives[(size_t)model])) << "Preamp strip of model " << model;
    }

    juce::UndoManager& undo() { return processor->undoManager; }

    // A point in window coordinates where the preamp column picture is the topmost picture: no hover label, no
    // control and no other panel lies over it.
    juce::Point<int> pointOnColumnPictureOnly()
    {
        auto& p = preamp();
        const auto decor = p.panelDecor->getBounds();
        // Scans the decor's bounds on a 4-pixel grid starting 2 pixels in. The hit test runs in
        // strip coordinates, and the first hit on the decor or the background label is converted
        // to window coordinates, because the window's pointer moves are given there.
        for (int y = decor.getY() + 2; y < decor.getBottom(); y += 4)
            for (int x = decor.getX() + 2; x < decor.getRight(); x += 4)
            {
                const auto inStrip = strip->getLocalPoint(&p, juce::Point<int>(x, y));
                auto* hit = strip->getComponentAt(inStrip);
                if (hit == p.panelDecor.get() || hit == p.backgroundLabel.get())
                    return window->window().getLocalPoint(strip.get(), inStrip);
            }
        // Gives a non-fatal failure and a default point, so the calling test still runs on.
        ADD_FAILURE() << "the column picture is covered everywhere";
        return {};
    }
};

TEST_F(Preamp_Panel, clicking_the_current_model_opens_no_transaction_and_changes_no_parameter)
{
    openStrip();
    // Clears the history after opening, so only the click's own effect can show up in it.
    undo().clearUndoHistory();
    click(*preamp().preampSelectButton->toggles[0]);
    // Pumps messages for 50 ms, so any asynchronously recorded transaction would have arrived
    // before canUndo is checked.
    corvane_test::Control_Test_Window::pump(std::chrono::milliseconds(50));

    EXPECT_EQ(choiceIndex(*processor, ParamId::Preamp_Select), 0);
    EXPECT_FALSE(undo().canUndo()) << "nothing was recorded";
    expectShowsModel(0);
    // The flag is set even though the click changed no parameter value.
    EXPECT_TRUE(processor->controlTouched) << "a click of the user still counts as touching a control";
}

TEST_F(Preamp_Panel, clicking_another_model_is_one_undo_step_and_undo_brings_back_the_pictures)
{
    openStrip();
    undo().clearUndoHistory();
    click(*preamp().preampSelectButton->toggles[2]);
    expectShowsModel(2);
    EXPECT_EQ(choiceIndex(*processor, ParamId::Preamp_Select), 2);
    // The parameter tree records the change from its timer.
    ASSERT_TRUE(corvane_test::runMessagesUntil([this] { return undo().canUndo(); }));
    EXPECT_EQ(undo().getUndoDescription(), "AAA");

    // One undo must return the parameter and every picture to model 0.
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(choiceIndex(*processor, ParamId::Preamp_Select), 0);
    EXPECT_FALSE(undo().canUndo()) << "the model change was a single step";
    expectShowsModel(0);
}

TEST_F(Preamp_Panel, a_model_set_from_outside_changes_the_pictures_at_once_without_audio_running)
{
    openStrip();
    // Each step is a real change, the three steps visit every model, and the last leaves model 0
    // again.
    for (int model : {1, 2, 0})
    {
        setFromOutside(*processor, ParamId::Preamp_Select, (float)model);
        // No message loop, no processBlock: the audio thread's copy of the model has not moved.
        expectShowsModel(model);
    }
}

struct Line_Mic_Case
{
    const char* name;
    bool mono;
    bool mic;
    Id plate; // Id::preamp_linemic_plate_stereo_line is member 29 of the image set
    // Whether the stereo overlay is visible; in the table below this is true for the stereo
    // layouts only.
    bool overlayShown;
};

// The table covers all four combinations of stereo or mono layout with LINE or MIC.
const Line_Mic_Case lineMicCases[] = {
    {"stereo_line", false, false, Id::preamp_linemic_plate_stereo_line, true},
    {"stereo_mic", false, true, Id::preamp_linemic_plate_stereo_mic, true},
    {"mono_line", true, false, Id::preamp_linemic_plate_mono_line, false},
    {"mono_mic", true, true, Id::preamp_linemic_plate_mono_mic, false},
};

class Line_Mic_Plate : public corvane_test::Strip_Test, public ::testing::WithParamInterface<Line_Mic_Case>
{
};

TEST_P(Line_Mic_Plate, follows_the_input_layout_and_the_parameter)
{
    const auto& c = GetParam();
    // With mono set, the bus layout is changed before the strip is built, so the panel starts out
    // with that layout.
    openStrip(c.mono);
    setFromOutside(*processor, ParamId::Line_Mic, c.mic ? 1.0f : 0.0f);
    // Called directly, so the check does not depend on the message loop delivering the parameter
    // change.
    preamp().updateLineMicPlate();

    EXPECT_TRUE(preamp().lineMicPlate->getImage() == fetchImage(c.plate));
    EXPECT_EQ(preamp().lineMicButton->toggle1->getToggleState(), !c.mic);
    EXPECT_EQ(preamp().lineMicButton->toggle2->getToggleState(), c.mic);
    EXPECT_EQ(preamp().stereoOverlay->isVisible(), c.overlayShown);
    if (c.overlayShown)
    {
        // The overlay of the current model for LINE (members 30..32) or MIC (33..35).
        setFromOutside(*processor, ParamId::Preamp_Select, 2.0f);
        // Model 2 takes the last member of each triple: 32 for LINE and 35 for MIC.
        EXPECT_TRUE(preamp().stereoOverlay->getImage() == preamp().imageSet[c.mic ? 35 : 32]);
    }
}

// Each case's name field becomes the test name's suffix, for example
// Layouts/Line_Mic_Plate.follows_the_input_layout_and_the_parameter/mono_mic.
INSTANTIATE_TEST_SUITE_P(Layouts, Line_Mic_Plate, ::testing::ValuesIn(lineMicCases),
                         [](const ::testing::TestParamInfo<Line_Mic_Case>& c) { return std::string(c.param.name); });

TEST_F(Preamp_Panel, line_mic_clicks_record_only_real_changes_and_always_refresh_the_plate)
{
    openStrip();
    undo().clearUndoHistory();
    // From the default LINE, this click on MIC is a real change, so it is recorded from the
    // message loop.
    click(*preamp().lineMicButton->toggle2);
    ASSERT_TRUE(corvane_test::runMessagesUntil([this] { return undo().canUndo(); }));
    EXPECT_EQ(choiceIndex(*processor, ParamId::Line_Mic), 1);
    EXPECT_TRUE(preamp().lineMicPlate->getImage() == fetchImage(Id::preamp_linemic_plate_stereo_mic));
    EXPECT_EQ(undo().getUndoDescription(), "AAA");

    undo().clearUndoHistory();
    // Clears the flag so the second click's refresh can be seen on its own.
    processor->lineMicChanged = false;
    // Clicks MIC again while MIC is already chosen: nothing is recorded, yet the picture refresh
    // is still requested.
    click(*preamp().lineMicButton->toggle2);
    corvane_test::Control_Test_Window::pump(std::chrono::milliseconds(50));
    EXPECT_FALSE(undo().canUndo()) << "MIC was already chosen";
    EXPECT_EQ(choiceIndex(*processor, ParamId::Line_Mic), 1);
    EXPECT_TRUE(processor->lineMicChanged.load()) << "the background's LINE/MIC picture is refreshed all the same";
    EXPECT_TRUE(preamp().lineMicButton->toggle2->getToggleState());
    EXPECT_FALSE(preamp().lineMicButton->toggle1->getToggleState());
}

TEST_F(Preamp_Panel, pressing_the_current_model_hides_the_stereo_overlay_until_release)
{
    openStrip();
    auto& toggle = *preamp().preampSelectButton->toggles[0];
    const auto at = window->centreOf(toggle);
    window->moveTo(at);
    window->press(at);
    // The overlay is hidden while the toggle is held down and shown again on release.
    EXPECT_FALSE(preamp().stereoOverlay->isVisible());
    window->release(at);
    EXPECT_TRUE(preamp().stereoOverlay->isVisible());
}

TEST_F(Preamp_Panel, a_released_knob_gives_up_its_value_label_once_the_pointer_reaches_a_gap)
{
    openStrip();
    auto& trim = *preamp().trimKnob;
    const auto start = window->centreOf(trim);
    window->moveTo(start);
    window->press(start);
    // Drags 20 pixels up and releases there, leaving the knob in its released state with the value
    // label showing.
    window->dragTo(start.translated(0, -20));
    window->release(start.translated(0, -20));
    corvane_test::Control_Test_Window::pump(std::chrono::milliseconds(30));
    // The observed states are 1 after a release and 3 once a hide has been served by a paint.
    ASSERT_EQ(trim.labelHideState, 1) << "the knob marks its release";
    ASSERT_TRUE(trim.valueLabel->isVisible());

    // The column picture is not a gap: the label stays while the pointer rests on it.
    const auto column = pointOnColumnPictureOnly();
    window->moveTo(column);
    corvane_test::Control_Test_Window::pump(std::chrono::milliseconds(100));
    // A paint serves any hide request the move made.
    strip->createComponentSnapshot(strip->getLocalBounds());
    EXPECT_EQ(trim.labelHideState, 1) << "at " << column.toString();
    EXPECT_TRUE(trim.valueLabel->isVisible());

    // Hover label 4 lies left of the Trim knob, in the gap above the model plate. The next paint of the panel serves
    // the hide request the move made.
    window->moveTo(window->centreOf(*preamp().hoverLabels[4]));
    corvane_test::Control_Test_Window::pump(std::chrono::milliseconds(100));
    strip->createComponentSnapshot(strip->getLocalBounds());
    ASSERT_EQ(trim.labelHideState, 3);
    EXPECT_FALSE(trim.valueLabel->isVisible());
    // The Preamp knob, which was never touched, also reaches state 3 from the same paint.
    EXPECT_EQ(preamp().preampKnob->labelHideState, 3) << "every knob of the panel is served together";
}
} // namespace

namespace
{
// The three routes by which the test reaches model 2.
enum class Way
{
    Click,
    Undo,
    Automation
};

class Model_Change_Audio : public corvane_test::Strip_Test, public ::testing::WithParamInterface<Way>
{
  protected:
    // Samples per block for every run in this suite.
    static constexpr int block = 256;

    // Two channels of zeros, each blocks × 256 samples long. For example, silence(376) gives 96256
    // samples, about 2.005 s at 48 kHz.
    static std::vector<std::vector<double>> silence(int blocks)
    {
        return std::vector<std::vector<double>>(2, std::vector<double>((size_t)(blocks * block)));
    }

    // Two channels of 4096 samples, 16 blocks of 256, each channel a sine of its own amplitude and
    // step.
    static std::vector<std::vector<double>> tone()
    {
        std::vector<std::vector<double>> signal(2, std::vector<double>(4096));
        for (size_t i = 0; i < signal[0].size(); ++i)
        {
            signal[0][i] = 0.4 * std::sin(0.031 * (double)i);
            signal[1][i] = 0.3 * std::sin(0.017 * (double)i);
        }
        return signal;
    }

    // Prepared, seeded, one block played: a host that is already running.
    static void startPlaying(Kavo_Plugin_Template& p)
    {
        corvane_test::prepare(p, 48000.0, block);
        p.seedRandomSources(7);
        corvane_test::run(p, silence(1), block);
    }
};

TEST_P(Model_Change_Audio, a_model_reached_with_the_editor_open_sounds_like_a_fresh_instance_restored_with_it)
{
    openStrip();
    startPlaying(*processor);
    switch (GetParam())
    {
    case Way::Click:
        click(*preamp().preampSelectButton->toggles[2]);
        break;
    // Goes to model 2 and clears the history, then goes to model 1. The single undo therefore
    // brings back model 2 through the undo manager.
    case Way::Undo:
        click(*preamp().preampSelectButton->toggles[2]);
        ASSERT_TRUE(corvane_test::runMessagesUntil([this] { return processor->undoManager.canUndo(); }));
        processor->undoManager.clearUndoHistory();
        click(*preamp().preampSelectButton->toggles[1]);
        ASSERT_TRUE(corvane_test::runMessagesUntil([this] { return processor->undoManager.canUndo(); }));
        ASSERT_TRUE(processor->undoManager.undo());
        break;
    case Way::Automation:
    {
        // From a thread of the host's, as automation arrives.
        std::thread host([this] { setFromOutside(*processor, ParamId::Preamp_Select, 2.0f); });
        // Joins the thread before the message loop runs, so the change has been made before the
        // wait begins.
        host.join();
        // The change came from another thread, so the panel is given message-loop time until it
        // shows model 2.
        ASSERT_TRUE(corvane_test::runMessagesUntil([this] { return preamp().currentModel() == 2; }));
        break;
    }
    }
    ASSERT_EQ(choiceIndex(*processor, ParamId::Preamp_Select), 2);
    EXPECT_EQ(preamp().currentModel(), 2);
    EXPECT_TRUE(preamp().modelPlate->getImage() == fetchImage(Id::preamp_model_plate_m2));

    // Two seconds of silence let the switch fade and the new model's gain glides settle before the comparison.
    corvane_test::run(*processor, silence(376), block);
    const auto live = corvane_test::run(*processor, tone(), block);

    juce::MemoryBlock state;
    // The live processor's state is restored into a new instance. That instance then goes through
    // the same start, the same silence and the same tone.
    processor->getStateInformation(state);
    auto fresh = corvane_test::makeProcessor();
    fresh->setStateInformation(state.getData(), (int)state.getSize());
    startPlaying(*fresh);
    corvane_test::run(*fresh, silence(376), block);
    const auto restored = corvane_test::run(*fresh, tone(), block);

    // Takes the largest absolute sample difference over both channels, which must stay below 1e-6.
    double worst = 0.0;
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < live[ch].size(); ++i)
            worst = std::max(worst, std::abs(live[ch][i] - restored[ch][i]));
    EXPECT_LT(worst, 1e-6);
    processor->releaseResources();
    fresh->releaseResources();
}

INSTANTIATE_TEST_SUITE_P(Ways, Model_Change_Audio, ::testing::Values(Way::Click, Way::Undo, Way::Automation),
                         [](const ::testing::TestParamInfo<Way>& c)
                         {
                             // Test names are click, undo and automation.
                             return c.param == Way::Click  ? std::string("click")
                                    : c.param == Way::Undo ? std::string("undo")
                                                           : std::string("automation");
                         });
} // namespace

namespace
{
TEST_F(Preamp_Panel, the_step_option_makes_the_preamp_knob_move_in_five_db_steps_and_back)
{
    openStrip();
    auto& knob = *preamp().preampKnob->knob;
    // With steps on, the range stays -20 to 80. The grid runs from -20 in 5 dB steps, so 12.3 lies
    // between 10 and 15 and is nearer 10.
    strip->setPreampKnobSteps(true);
    EXPECT_DOUBLE_EQ(knob.getMinimum(), -20.0);
    EXPECT_DOUBLE_EQ(knob.getMaximum(), 80.0);
    knob.setValue(12.3, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ(knob.getValue(), 10.0);
    // The parameter receives the snapped value, not the asked-for value.
    EXPECT_NEAR(processor->valueTreeState.getRawParameterValue(ParamId::Preamp)->load(), 10.0f, 1e-4f);

    // With steps off, the asked-for value is kept unchanged.
    strip->setPreampKnobSteps(false);
    knob.setValue(12.3, juce::sendNotificationSync);
    EXPECT_NEAR(knob.getValue(), 12.3, 1e-9);
}
} // namespace
