// The drawing side of the image generator. Each manifest entry is drawn frame by frame by one routine: the finished
// art where Art_Table.cpp names a routine for the entry, the stand-in otherwise. A routine only draws: the generator
// owns the canvas, the frame layout, the frame tags and the PNG encoding, so replacing a routine changes neither the
// manifest, nor the embedding, nor the tests.
#pragma once

#include "Image_Manifest.h"

#include <juce_graphics/juce_graphics.h>

namespace Image_Art
{
// The embedded fonts, loaded from resources/fonts so that the pictures use the plug-in's own type.
struct Fonts
{
    juce::Typeface::Ptr robotoMono, baloo2Bold, baloo2SemiBold, adventorBold;

    // Loads the four fonts from `folder`; false when one is missing.
    bool load(const juce::File& folder);

    static juce::Font make(const juce::Typeface::Ptr& face, float height)
    {
        return juce::Font(face).withHeight(height);
    }
};

// Draws frame `frame` (0 to entry.frames - 1) of `entry`. The context's origin is the frame's top-left corner and its
// clip is the frame, entry.width x entry.frameHeight pixels. The canvas starts fully transparent. Must be
// deterministic: no clock, no system random source, no state kept between calls.
using Draw_Frame = void (*)(juce::Graphics& g, const Image_Manifest::Entry& entry, int frame, const Fonts& fonts);

// The stand-in: neutral colours, the image's name, its size, the frame number and, on filmstrips, a pointer that
// turns with the frame.
void drawStandIn(juce::Graphics& g, const Image_Manifest::Entry& entry, int frame, const Fonts& fonts);

// The routine for `entry`: its finished art when Art_Table.cpp has one, the stand-in otherwise.
Draw_Frame routineFor(const Image_Manifest::Entry& entry);
} // namespace Image_Art
