// KnobMaster: where it puts the sections, the preset bar, the flavor button and the preamp knobs at two scales, and
// the drag weight it gives every section knob.
#include "panels/a/Strip_Fixture.h"

#include "controls/Knob_Kavo_Mod.h"
#include "panels/Knob2_Comp.h"
#include "panels/Knob3_EQ.h"
#include "panels/Knob4_Mas.h"
#include "processor/Options.h"

namespace
{
using R = juce::Rectangle<int>;

// Expected bounds of the strip's parts at one UI scale, compared exactly against getBounds().
struct Layout_Case
{
    float scale;
    R preampSection, compSection, eqSection, masterSection;
    // At 1.25, 1095 * 1.25 = 1368.75 rounds to 1369 for the flavor button, while 822 * 1.25 =
    // 1027.5 truncates to 1027 for the preamp section.
    R presetPlate, flavorButton, trimKnob, preampKnob;
};

// Worked out by hand from the design units (T truncates, R rounds), not with the code's own helpers.
const Layout_Case layoutCases[] = {
    {1.0f,
     {0, 0, 380, 822},
     {370, 120, 365, 702},
     {720, 120, 365, 702},
     {1070, 120, 200, 702},
     {564, 58, 318, 72},
     {1095, 323, 149, 45},
     {242, 433, 90, 95},
     {220, 524, 148, 145}},
    {1.25f,
     {0, 0, 475, 1027},
     {462, 150, 456, 877},
     {900, 150, 456, 877},
     {1337, 150, 250, 877},
     {705, 72, 398, 90},
     {1369, 404, 186, 56},
     {303, 541, 113, 119},
     {275, 654, 185, 181}},
};

class Master_Panel_Layout : public ::testing::TestWithParam<Layout_Case>
{
};

TEST_P(Master_Panel_Layout, sections_preset_plate_flavor_button_and_preamp_knobs_lie_at_their_design_bounds)
{
    const auto& c = GetParam();
    // Called again at the end of these tests, so option globals set here do not carry into the
    // next test.
    corvane_test::resetOptionsWorld();
    auto processor = corvane_test::makeProcessor();
    processor->uiScale = c.scale;
    KnobMaster strip(*processor);
    // The cast truncates: 1456 * 1.25 = 1820 and 832 * 1.25 = 1040, the top_layer size in the
    // manifest test.
    strip.setBounds(0, 0, (int)(1456 * c.scale), (int)(832 * c.scale));

    EXPECT_EQ(strip.preampPanel->getBounds(), c.preampSection);
    EXPECT_EQ(strip.compPanel->getBounds(), c.compSection);
    EXPECT_EQ(strip.eqPanel->getBounds(), c.eqSection);
    EXPECT_EQ(strip.masterSectionPanel->getBounds(), c.masterSection);
    EXPECT_EQ(strip.presetPlate->getBounds(), c.presetPlate);
    // The step overlay shares the preset plate's bounds, so its hover and press pictures line up
    // with the plate beneath.
    EXPECT_EQ(strip.stepPlate->getBounds(), c.presetPlate) << "the step overlay lies exactly on the preset plate";
    EXPECT_EQ(strip.flavorButton->getBounds(), c.flavorButton);
    // The preamp panel sits at the strip's origin, so its knobs' bounds are the strip's.
    EXPECT_EQ(strip.preampPanel->trimKnob->getBounds(), c.trimKnob);
    EXPECT_EQ(strip.preampPanel->preampKnob->getBounds(), c.preampKnob);
    EXPECT_EQ(strip.flavorSelector->getBounds(), strip.getLocalBounds()) << "the pop-up covers the whole strip";
}

// Test names come from the scale times 100, giving scale_100 and scale_125.
INSTANTIATE_TEST_SUITE_P(Scales, Master_Panel_Layout, ::testing::ValuesIn(layoutCases),
                         [](const ::testing::TestParamInfo<Layout_Case>& c)
                         { return "scale_" + std::to_string((int)(c.param.scale * 100)); });

// Gathers the weightedSliders() of all four section panels into one list. Each knob's sensitivity
// at weight 2 must be double its own sensitivity at weight 1, so differing drag factors are
// allowed but must all scale together.
TEST(Master_Panel, slider_weight_reaches_all_seventeen_section_knobs_with_their_own_drag_factors)
{
    corvane_test::resetOptionsWorld();
    auto processor = corvane_test::makeProcessor();
    KnobMaster strip(*processor);
    std::vector<juce::Slider*> sliders;
    for (auto* s : strip.preampPanel->weightedSliders())
        sliders.push_back(s);
    for (auto* s : strip.compPanel->weightedSliders())
        sliders.push_back(s);
    for (auto* s : strip.eqPanel->weightedSliders())
        sliders.push_back(s);
    for (auto* s : strip.masterSectionPanel->weightedSliders())
        sliders.push_back(s);
    ASSERT_EQ(sliders.size(), 17u);

    corvane::sliderWeight = 1.0;
    // Weight 1 gives the baseline; the test compares ratios, not absolute values, except for the
    // two preamp knobs checked below.
    strip.applySliderWeight();
    std::vector<int> atOne;
    for (auto* s : sliders)
        atOne.push_back(s->getMouseDragSensitivity());

    corvane::sliderWeight = 2.0;
    strip.applySliderWeight();
    EXPECT_EQ(strip.preampPanel->trimKnob->knob->getMouseDragSensitivity(), 600);
    EXPECT_EQ(strip.preampPanel->preampKnob->knob->getMouseDragSensitivity(), 800);
    for (size_t i = 0; i < sliders.size(); ++i)
        EXPECT_EQ(sliders[i]->getMouseDragSensitivity(), 2 * atOne[i]) << "section knob " << i;
    corvane_test::resetOptionsWorld();
}

TEST(Master_Panel, an_update_found_before_opening_shows_the_badge_at_once_and_one_found_later_at_the_next_paint)
{
    corvane_test::resetOptionsWorld();
    auto processor = corvane_test::makeProcessor();
    {
        corvane::updateAvailable = true;
        KnobMaster strip(*processor);
        EXPECT_TRUE(strip.updateBadge->isVisible());
        EXPECT_TRUE(strip.optionsButtons[2]->isVisible());
        // While an update is flagged, options button 2 is a child of the strip; without a flag it
        // has no parent at all.
        EXPECT_EQ(strip.optionsButtons[2]->getParentComponent(), &strip);
    }
    corvane::updateAvailable = false;
    KnobMaster strip(*processor);
    strip.setBounds(0, 0, 1456, 832);
    EXPECT_FALSE(strip.updateBadge->isVisible());
    EXPECT_EQ(strip.optionsButtons[2]->getParentComponent(), nullptr);
    // Setting the flag after construction changes nothing by itself. The badge and button appear
    // only once paintEntireComponent runs.
    corvane::updateAvailable = true;
    juce::Image canvas(juce::Image::ARGB, 1456, 832, true);
    juce::Graphics g(canvas);
    strip.paintEntireComponent(g, false);
    EXPECT_TRUE(strip.updateBadge->isVisible());
    EXPECT_EQ(strip.optionsButtons[2]->getParentComponent(), &strip);
    corvane_test::resetOptionsWorld();
}
} // namespace

namespace
{
class Preset_Bar : public corvane_test::Strip_Test
{
  protected:
    // A picture counts as shown when the component's image equals the image set member of that
    // number.
    bool shows(const juce::ImageComponent& c, int member) { return c.getImage() == strip->imageSet[member]; }
};

TEST_F(Preset_Bar, overlay_pictures_follow_hover_press_click_and_leaving)
{
    openStrip();
    // A point away from every preset button, used to end hover states.
    const auto away = window->centreOf(*strip->hoverLabels[7]);

    const auto previous = window->centreOf(*strip->previousButton);
    window->moveTo(previous);
    EXPECT_TRUE(shows(*strip->stepPlate, 15)) << "hover over previous";
    window->press(previous);
    EXPECT_TRUE(shows(*strip->stepPlate, 13)) << "previous held down";
    window->release(previous);
    // After release the pointer is still over the button, so the hover picture returns rather than
    // the resting one.
    EXPECT_TRUE(shows(*strip->stepPlate, 15)) << "previous clicked";
    window->moveTo(away);
    EXPECT_TRUE(shows(*strip->stepPlate, 12)) << "pointer gone";

    const auto copy = window->centreOf(*strip->copyButton);
    window->moveTo(copy);
    window->press(copy);
    EXPECT_TRUE(shows(*strip->copySaveImage, 24));
    window->release(copy);
    EXPECT_TRUE(shows(*strip->copySaveImage, 23)) << "a click over the button restores the plate";

    const auto save = window->centreOf(*strip->savePanelButton);
    window->moveTo(save);
    window->press(save);
    EXPECT_TRUE(shows(*strip->copySaveImage, 25));
    // The press starts on save but the release lands away. The plate is restored to 23 only after
    // a further move confirms the pointer has left.
    window->dragTo(away);
    window->release(away);
    window->moveTo(away.translated(5, 0));
    EXPECT_TRUE(shows(*strip->copySaveImage, 23)) << "a release elsewhere restores it once the pointer has left";

    const auto options = window->centreOf(*strip->optionsButtons[0]);
    // A click leaves the pointer on the options button, which keeps picture 27 until the pointer
    // moves away.
    window->click(options);
    EXPECT_TRUE(shows(*strip->optionsImage, 27));
    window->moveTo(away);
    EXPECT_TRUE(shows(*strip->optionsImage, 26));
}
} // namespace
