// Where the Analog Flavor pop-up's backdrop prints its title, in the backdrop picture's pixels (556 x 391).
//
// The pop-up draws the picture at 0.8 of its size from design position (948, 178) and lays its top row of plates from
// design y 212.25 (source/panels/AF_Anime.cpp): the plates begin (212.25 - 178) / 0.8 = 42.8 pixels down the picture
// and cover it nearly from edge to edge below that. The title has only the strip above them, so the face reaches up
// to the picture's top edge there, and the title sits on that band clear of the plates. The panel tests check these
// rectangles against the pop-up as laid out.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Flavor_Backdrop
{
inline constexpr int width = 556, height = 391;
inline constexpr float platesTop = (212.25f - 178.0f) / 0.8f;
inline constexpr float corner = 14.0f;

// The raised face: a margin for its shadow on three sides, almost none at the top.
inline juce::Rectangle<float> face()
{
    return {10.0f, 3.0f, (float)width - 20.0f, (float)height - 13.0f};
}

// The band the title stands on: the face's full width between its rounded corners, from its top lip down to just
// above the plates. Every pixel of it is opaque.
inline juce::Rectangle<float> titleBand()
{
    const auto f = face();
    return {f.getX() + corner, f.getY() + 2.0f, f.getWidth() - 2.0f * corner, platesTop - 2.0f - (f.getY() + 2.0f)};
}

// The title's lettering is drawn inside this box.
inline juce::Rectangle<float> titleBox()
{
    const auto band = titleBand();
    return band.withSizeKeepingCentre(330.0f, band.getHeight() - 8.0f);
}
} // namespace Flavor_Backdrop
