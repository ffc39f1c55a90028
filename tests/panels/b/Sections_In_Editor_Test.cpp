// The compressor, EQ and master sections inside the editor: a model change from outside reaches the pictures and
// the editor's meter layer at the next paint, without audio; and pictures of the editor with each model, written to
// the build tree for people to look at.
#include "Panel_Test_Fixture.h"
#include "editor/Editor_Test_Helpers.h"
#include "panels/Knob2_Comp.h"
#include "panels/Knob3_EQ.h"
#include "panels/Knob4_Mas.h"
#include "panels/KnobMaster.h"
#include "processor/Parameters.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using corvane_test::Editor_Fixture;

// Writes a picture as a PNG into the snapshot folder, creating the folder if needed. The old file
// is deleted first because juce::FileOutputStream appends to a file that already exists, which
// would leave the new PNG bytes behind the old ones.
void writeSnapshot(const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::File(CORVANE_SNAPSHOT_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile(name);
    file.deleteFile();
    juce::FileOutputStream out(file);
    // An ASSERT here returns only from this helper, so the test goes on running after a failed
    // open, with the failure recorded.
    ASSERT_TRUE(out.openedOk());
    EXPECT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
}

// Converts the plain value to the parameter's 0 to 1 range and sets it with host notification, the
// way a host's automation or a preset would.
void setFromOutside(Kavo_Plugin_Template& processor, const char* id, float plainValue)
{
    auto& p = corvane_test::parameter(processor, id);
    p.setValueNotifyingHost(p.convertTo0to1(plainValue));
}

class Sections_In_Editor : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The options are reset both before and after each test, so no test sees options left by
        // another.
        corvane_test::resetOptionsWorld();
        corvane_test::skipUnlessScreenHoldsDesignSize();
        if (IsSkipped() || HasFatalFailure())
            return;
    }
    void TearDown() override { corvane_test::resetOptionsWorld(); }

    // The real editor, its meter layer replaced by one that records the calls it receives.
    KnobMaster& open(Editor_Fixture& f)
    {
        // The lambda captures this and hands the recording layer a reference to `log`; the log is
        // a fixture member and so outlives the editor, which the test body's Editor_Fixture
        // destroys first.
        auto parts = corvane::Editor_Parts::standard();
        parts.meterMaster = [this](Kavo_Plugin_Template&)
        { return std::unique_ptr<corvane::Meter_Layer>(std::make_unique<corvane_test::Recording_Meter_Layer>(log)); };
        f.editor = std::make_unique<Kavo_Plugin_Template_Editor>(*f.processor, parts);
        corvane::updateCheckOnOff = false;
        f.waitForTimer();
        f.paint();
        // A throw rather than an ASSERT, because gtest's ASSERT macros can only be used in
        // functions that return void, and this one returns a reference.
        auto* strip = dynamic_cast<KnobMaster*>(&f.editor->mainContent().panels());
        if (strip == nullptr)
            throw std::runtime_error("the editor's main content holds no KnobMaster");
        return *strip;
    }

    // True only when a call string matches an entry exactly, style number included.
    bool logged(const std::string& call) const
    {
        return std::find(log.calls.begin(), log.calls.end(), call) != log.calls.end();
    }

    corvane_test::Call_Log log;
};

// The model goes to 1 and then back to 0, so both directions of the change are checked. The
// expected meter style is the model plus one: model 1 must log "master.loadMeterImages 2".
TEST_F(Sections_In_Editor, a_compressor_model_from_outside_brings_its_meter_style_at_the_next_paint)
{
    Editor_Fixture f;
    auto& strip = open(f);
    const auto opened = f.paint();
    writeSnapshot(opened, "panels_comp_model0.png");
    writeSnapshot(opened.getClippedImage({1070, 120, 200, 702}), "panels_master_section.png");

    for (const int model : {1, 0})
    {
        // Cleared each round so that a call logged under the previous model cannot satisfy this
        // round's check.
        log.clear();
        setFromOutside(*f.processor, ParamId::Comp_Select, (float)model);
        // The panel's model is checked before any paint, while the meter calls are looked for only
        // after the paint that follows.
        EXPECT_EQ(strip.compPanel->currentModel(), model);
        const auto picture = f.paint();
        const auto style = std::to_string(model + 1);
        EXPECT_TRUE(logged("master.loadMeterImages " + style)) << "model " << model;
        EXPECT_TRUE(logged("master.applyMeterImages " + style)) << "model " << model;
        if (model == 1)
            writeSnapshot(picture, "panels_comp_model1.png");
    }
}

// Each overlay's alpha must reach the condition in hundredths, within one 8-bit step: a condition
// of 20 needs an alpha within 1/255 of 0.2.
TEST_F(Sections_In_Editor, condition_moved_from_outside_ages_the_meter_frame_and_the_panels)
{
    Editor_Fixture f;
    auto& strip = open(f);
    for (const float condition : {20.0f, 90.0f})
    {
        setFromOutside(*f.processor, ParamId::Condition, condition);
        const auto follows = [&](const juce::Component& overlay)
        { return std::abs(overlay.getAlpha() - condition * 0.01f) < 1.0f / 255.0f; };
        // The overlays follow asynchronously, so the message loop is run until both of them match.
        EXPECT_TRUE(corvane_test::runMessagesUntil(
            [&] {
                return follows(*strip.compPanel->meterAgeingOverlay) && follows(f.editor->backgroundLayer().overlay());
            }));
        f.paint();
    }
}

TEST_F(Sections_In_Editor, the_editor_shows_each_eq_model)
{
    Editor_Fixture f;
    auto& strip = open(f);
    // Starts out as an invalid image, so the first model has nothing to be compared with.
    juce::Image previous;
    for (const int model : {0, 1, 2})
    {
        setFromOutside(*f.processor, ParamId::Eq_Select, (float)model);
        EXPECT_EQ(strip.eqPanel->currentModel(), model);
        const auto picture = f.paint();
        writeSnapshot(picture, "panels_eq_model" + juce::String(model) + ".png");
        // The section's area changes with the model.
        if (previous.isValid())
        {
            // The same section area is cut from both pictures, and more than 1% of its pixels must
            // differ between one model and the next.
            const auto area = juce::Rectangle<int>(720, 120, 365, 702);
            EXPECT_GT(corvane_test::differingShare(previous.getClippedImage(area), picture.getClippedImage(area)), 0.01)
                << "model " << model;
        }
        previous = picture;
    }
}
} // namespace
