// The legends printed on the knob plates sit where the panels put the knobs: every choice text inside its step
// button, every scale number inside the knob's bounds, all of them on their plate and legible, and every knob drawn
// inside its filmstrip frame. The art draws exactly the boxes Legend_Placement gives, from the panels' own layout rows.
#include "Legend_Placement.h"
#include "images/Image_Test_Helpers.h"

#include <gtest/gtest.h>

namespace
{
using Panel_Layouts::Box;

juce::Typeface::Ptr legendFace()
{
    juce::MemoryBlock data;
    juce::File(CORVANE_FONT_DIR).getChildFile("RobotoMono_700Bold.ttf").loadFileAsData(data);
    return data.getSize() > 0 ? juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize()) : nullptr;
}

// Design-unit rectangle of a legend printed on a plate drawn from `plateAt`.
juce::Rectangle<float> inDesign(Panel_Layouts::Point plateAt, juce::Rectangle<float> box)
{
    const float f = Panel_Layouts::imageFraction;
    return {plateAt.x + box.getX() * f, plateAt.y + box.getY() * f, box.getWidth() * f, box.getHeight() * f};
}

bool inside(juce::Rectangle<float> r, const Box& b)
{
    constexpr float slack = 0.01f;
    return r.getX() >= b.x - slack && r.getY() >= b.y - slack && r.getRight() <= b.right() + slack &&
           r.getBottom() <= b.bottom() + slack;
}

// The manifest entries a layout row names (a '*' covers every model).
std::vector<Image_Manifest::Entry> matching(const std::vector<Image_Manifest::Entry>& manifest, const char* pattern)
{
    std::vector<Image_Manifest::Entry> found;
    for (auto& e : manifest)
        if (e.name.matchesWildcard(pattern, false))
            found.push_back(e);
    return found;
}

// Readable at the smallest size class: no legend under 7 pixels, none squeezed past the fitting limit.
void expectLegible(const Legend_Placement::Legend& legend, const juce::String& where)
{
    EXPECT_GE(legend.fontHeight, 7.0f) << where << " '" << legend.text << "'";
    EXPECT_GE(legend.horizontalScale, 0.78f) << where << " '" << legend.text << "'";
}

void expectApart(const std::vector<Legend_Placement::Legend>& legends, const juce::String& where)
{
    for (size_t i = 0; i < legends.size(); ++i)
        for (size_t j = i + 1; j < legends.size(); ++j)
            EXPECT_FALSE(legends[i].box.intersects(legends[j].box))
                << where << ": '" << legends[i].text << "' overlaps '" << legends[j].text << "'";
}

TEST(Legend_Placement, every_choice_text_lies_inside_its_step_button_on_every_model)
{
    const auto manifest = loadManifest();
    const auto face = legendFace();
    ASSERT_NE(face, nullptr);
    for (auto& knob : Panel_Layouts::steppedKnobs)
    {
        const auto plates = matching(manifest, knob.plate);
        ASSERT_FALSE(plates.empty()) << knob.plate;
        for (auto& plate : plates)
        {
            const auto area = juce::Rectangle<float>((float)plate.width, (float)plate.height);
            const auto legends = Legend_Placement::steppedLegends(knob, area, face);
            ASSERT_EQ((int)legends.size(), knob.steps) << plate.name;
            for (int i = 0; i < knob.steps; ++i)
            {
                const auto& legend = legends[(size_t)i];
                EXPECT_EQ(legend.text, juce::String(knob.texts[(size_t)i])) << plate.name;
                expectLegible(legend, plate.name);
                EXPECT_TRUE(area.contains(legend.box)) << plate.name << " '" << legend.text << "'";
                EXPECT_TRUE(inside(inDesign(knob.plateAt, legend.box), knob.buttons[i]))
                    << plate.name << " '" << legend.text << "' leaves step button " << i;
            }
            expectApart(legends, plate.name);
        }
    }
}

TEST(Legend_Placement, every_scale_number_lies_inside_its_knob_and_on_its_plate)
{
    const auto manifest = loadManifest();
    const auto face = legendFace();
    ASSERT_NE(face, nullptr);
    for (auto& knob : Panel_Layouts::scaledKnobs)
    {
        const auto plates = matching(manifest, knob.plate);
        ASSERT_FALSE(plates.empty()) << knob.plate;
        const auto legends = Legend_Placement::scaledLegends(knob, face);
        ASSERT_FALSE(legends.empty()) << knob.plate;
        expectApart(legends, knob.plate);
        for (auto& plate : plates)
            for (auto& legend : legends)
            {
                expectLegible(legend, plate.name);
                EXPECT_TRUE(juce::Rectangle<float>((float)plate.width, (float)plate.height).contains(legend.box))
                    << plate.name << " '" << legend.text << "' leaves the plate";
                EXPECT_TRUE(inside(inDesign(knob.plateAt, legend.box), knob.control))
                    << plate.name << " '" << legend.text << "' leaves the knob's bounds";
            }
    }
}

// A knob drawn past its frame would be cut off by the filmstrip; one whose axis is off the printed scale's centre
// would point between the marks.
TEST(Legend_Placement, every_knob_fits_its_filmstrip_frame_around_the_scale_centre)
{
    const auto manifest = loadManifest();
    auto check =
        [&](const char* strip, Panel_Layouts::Point knobAt, float scale, Panel_Layouts::Point centre, float radius)
    {
        const auto strips = matching(manifest, strip);
        ASSERT_FALSE(strips.empty()) << strip;
        for (auto& e : strips)
        {
            const float cx = (centre.x - knobAt.x) / scale, cy = (centre.y - knobAt.y) / scale, r = radius / scale;
            EXPECT_GE(cx - r, 0.0f) << e.name;
            EXPECT_GE(cy - r, 0.0f) << e.name;
            EXPECT_LE(cx + r, (float)e.width) << e.name;
            EXPECT_LE(cy + r, (float)e.frameHeight) << e.name;
        }
    };
    for (auto& knob : Panel_Layouts::scaledKnobs)
        check(knob.strip, knob.knobAt, knob.knobScale, knob.centre, knob.radius);
    for (auto& knob : Panel_Layouts::steppedKnobs)
    {
        const auto frames = matching(manifest, knob.strip);
        ASSERT_FALSE(frames.empty()) << knob.strip;
        EXPECT_EQ(frames.front().frames, knob.steps) << knob.strip;
        check(knob.strip, knob.knobAt, Panel_Layouts::imageFraction, knob.centre,
              Legend_Placement::steppedRadius(knob));
    }
}
} // namespace
