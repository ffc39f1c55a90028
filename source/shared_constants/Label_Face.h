// The size of the labels' face (TeX Gyre Adventor Bold: the knob value labels and the legends printed in the
// editor's pictures). Header only: the image generator, which links none of the plug-in's code, uses it too.
#pragma once

namespace corvane
{
// JUCE takes a face's line, ascender to descender, for a font's height. This face's line spans 0.924 em (739 and 185
// units of 1000), while the labels' sizes are given in ems, as the face they were laid out with had a line of exactly
// one em; a size in ems times this factor is the JUCE height that draws the glyphs at that size.
inline constexpr float Label_Face_Height_Per_Em = 0.924f;

constexpr float labelFaceHeight(float ems)
{
    return ems * Label_Face_Height_Per_Em;
}
} // namespace corvane
