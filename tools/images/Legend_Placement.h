// Where the legends of the knob plates are printed: the choice texts of the stepped knobs inside their step buttons,
// the numbers of the continuous knobs around their travel. The art draws exactly these boxes and the tests check them
// against the panels' layout, so both read the rows of Panel_Layouts.h through this one function.
#pragma once

#include "panels/Panel_Layouts.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <vector>

namespace Legend_Placement
{
struct Legend
{
    juce::String text;
    juce::Rectangle<float> box; // in the plate's pixels
    float fontHeight = 0.0f;
    float horizontalScale = 1.0f;
};

// Plate pixels of a design point `p` of the panel, for a plate drawn from `plateAt` at the image fraction.
inline juce::Point<float> toPlate(Panel_Layouts::Point plateAt, float x, float y)
{
    return {(x - plateAt.x) / Panel_Layouts::imageFraction, (y - plateAt.y) / Panel_Layouts::imageFraction};
}

// The font of every printed legend, `height` pixels high and squeezed sideways by `horizontalScale`.
inline juce::Font legendFont(const juce::Typeface::Ptr& face, float height, float horizontalScale)
{
    return juce::Font(face).withHeight(height).withHorizontalScale(horizontalScale);
}

// The largest legend of at most `maxHeight` pixels that fits `area`, squeezed down to 0.78 of its width if needed.
inline Legend fitted(const juce::String& text, juce::Rectangle<float> area, const juce::Typeface::Ptr& face,
                     float maxHeight)
{
    for (float height = maxHeight; height > 5.0f; height -= 0.25f)
    {
        if (height > area.getHeight())
            continue;
        const float width = legendFont(face, height, 1.0f).getStringWidthFloat(text);
        const float scale = juce::jmin(1.0f, area.getWidth() / juce::jmax(1.0f, width));
        if (scale >= 0.78f)
            return {text, area.withSizeKeepingCentre(width * scale, height), height, scale};
    }
    return {text, area.withSizeKeepingCentre(0.0f, 0.0f), 0.0f, 1.0f};
}

// The pointer's angle at step `step`, in radians clockwise from straight up: towards the step button's centre.
inline float stepAngle(const Panel_Layouts::Stepped_Knob& knob, int step)
{
    const auto& b = knob.buttons[step];
    return std::atan2(b.centreX() - knob.centre.x, -(b.centreY() - knob.centre.y));
}

// The knob's radius in design units: clear of every step button by a small gap.
inline float steppedRadius(const Panel_Layouts::Stepped_Knob& knob)
{
    float nearest = 1.0e9f;
    for (int i = 0; i < knob.steps; ++i)
    {
        const auto& b = knob.buttons[i];
        const float dx = juce::jmax(b.x - knob.centre.x, 0.0f, knob.centre.x - b.right());
        const float dy = juce::jmax(b.y - knob.centre.y, 0.0f, knob.centre.y - b.bottom());
        nearest = juce::jmin(nearest, std::hypot(dx, dy));
    }
    return nearest - 6.0f;
}

// One legend per choice, inside the part of its step button that lies on the plate.
inline std::vector<Legend> steppedLegends(const Panel_Layouts::Stepped_Knob& knob, juce::Rectangle<float> plate,
                                          const juce::Typeface::Ptr& face)
{
    std::vector<Legend> legends;
    for (int i = 0; i < knob.steps; ++i)
    {
        const auto& b = knob.buttons[i];
        const auto a = toPlate(knob.plateAt, b.x, b.y), z = toPlate(knob.plateAt, b.right(), b.bottom());
        const auto area = juce::Rectangle<float>(a, z).getIntersection(plate).reduced(1.5f, 2.0f);
        legends.push_back(fitted(knob.texts[(size_t)i], area, face, 15.0f));
    }
    return legends;
}

// The numbers of a continuous knob, just outside its radius at the angles of their values.
inline std::vector<Legend> scaledLegends(const Panel_Layouts::Scaled_Knob& knob, const juce::Typeface::Ptr& face)
{
    std::vector<Legend> legends;
    const auto centre = toPlate(knob.plateAt, knob.centre.x, knob.centre.y);
    const float radius = knob.radius / Panel_Layouts::imageFraction;
    const float height = juce::jlimit(11.0f, 14.0f, radius * 0.42f);
    for (auto& mark : knob.marks)
    {
        if (mark.text == nullptr)
            break;
        const float angle = juce::degreesToRadians(Panel_Layouts::degreesFor(knob, mark.value));
        const float width = legendFont(face, height, 1.0f).getStringWidthFloat(mark.text);
        const float s = std::sin(angle), c = -std::cos(angle);
        const float distance = radius + 9.0f + 0.5f * (std::abs(s) * width + std::abs(c) * height);
        const juce::Point<float> at(centre.x + s * distance, centre.y + c * distance);
        legends.push_back({mark.text, juce::Rectangle<float>(width, height).withCentre(at), height, 1.0f});
    }
    return legends;
}

// The row of Panel_Layouts that draws `name` (a strip or a plate), or null.
template <typename Row, size_t N>
const Row* rowFor(const std::array<Row, N>& rows, const juce::String& name, bool plate)
{
    for (auto& row : rows)
        if (name.matchesWildcard(plate ? row.plate : row.strip, false))
            return &row;
    return nullptr;
}
} // namespace Legend_Placement
