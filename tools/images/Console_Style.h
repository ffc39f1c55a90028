// The console's look in one place: palette, materials (enamel, brushed metal, glass), screws, engraved and printed
// type, knobs, keys and lamps. Every finished picture is drawn from these, so the strip reads as one instrument.
#pragma once

#include "Image_Art.h"

namespace Console_Style
{
// Ink and light.
inline const juce::Colour cream{0xffefe4c8};
inline const juce::Colour creamDim{0xffc8bc9c};
inline const juce::Colour ink{0xff1a1714};
inline const juce::Colour amber{0xffffa53a};
inline const juce::Colour amberDeep{0xffd9661c};
inline const juce::Colour ruby{0xffff4a36};
inline const juce::Colour chassis{0xff1d1c1b};
inline const juce::Colour pewter{0xff3d3b38};
inline const juce::Colour glass{0xff0d0f10};

// The face colour of a section model: the three preamps, the two compressors, the three EQs each have their own.
juce::Colour preampColour(int model);
juce::Colour compColour(int model);
juce::Colour eqColour(int model);

// The model digit of a picture name ending in "_m<d>" (or "_e<d>"), or -1.
int modelOf(const juce::String& name);

// Deterministic noise in [0, 1): per pixel, and smoothly interpolated between integer lattice points.
float hash(int x, int y, int seed);
float smoothNoise(float x, float y, int seed);

enum class Material
{
    enamel,     // painted steel, fine speckle and mottling
    brushed,    // brushed metal, horizontal grain
    smokedGlass // nearly flat
};

// Fills `area` with `material` in `base`, clipped to `shape` when it is not empty.
void fillMaterial(juce::Graphics& g, juce::Rectangle<int> area, juce::Colour base, Material material, int seed,
                  const juce::Path& shape = {});

// A raised face: soft shadow around it, the material, a bevel light on its upper edges and dark on its lower ones.
void raisedFace(juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour base, Material material,
                int seed, float shadow = 6.0f);

// A raised face standing over other content (the Analog Flavor pop-up and its plates), whose material hides whatever
// lies behind the picture. raisedFace's shadow leaves the context at the shadow's translucent colour, at whose opacity
// its material is then drawn, so about a tenth of the background shows through it; the strip's faces were drawn and
// judged that way over the chassis.
void opaqueRaisedFace(juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour base,
                      Material material, int seed, float shadow);

// A recessed well (displays, backdrops): dark inside, inner shadow at the top, a light lip at the bottom.
void recessedWell(juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour inside);

// A slotted screw head of diameter `size`.
void screw(juce::Graphics& g, juce::Point<float> centre, float size, float slotDegrees);

// Text in the house type. Engraved: a dark cut above a light lip. Printed: ink with a faint shadow.
// The geometric face of the legends, `height` in ems.
juce::Font geometric(const Image_Art::Fonts& fonts, float height, float kerning = 0.08f);
juce::Font mono(const Image_Art::Fonts& fonts, float height);
juce::Font rounded(const Image_Art::Fonts& fonts, float height);
void printText(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const juce::Font& font,
               juce::Colour colour, juce::Justification justification = juce::Justification::centred);
void engraveText(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const juce::Font& font,
                 juce::Colour colour, juce::Justification justification = juce::Justification::centred);

// Light: a soft radial glow of `colour`, fading to nothing at `radius`.
void glow(juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour, float strength);
void glowRect(juce::Graphics& g, juce::Rectangle<float> area, float spread, juce::Colour colour, float strength);

// A round knob with a skirt and a cap, its pointer at `angle` (radians clockwise from up). The highlight does not turn.
void roundKnob(juce::Graphics& g, juce::Point<float> centre, float radius, float angle, juce::Colour accent,
               bool large);
// A pointer knob with a tapered blade (stepped switches).
void pointerKnob(juce::Graphics& g, juce::Point<float> centre, float radius, float angle, juce::Colour accent);

// A square illuminated key: lit or dark, pressed (sunk, shadow shortened) or not.
void lampKey(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour light, bool lit, bool pressed,
             const juce::String& legend, const juce::Font& font);
// A round illuminated jewel button.
void jewel(juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour light, bool lit, bool pressed);
} // namespace Console_Style
