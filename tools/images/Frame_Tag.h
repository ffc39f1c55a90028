// Every frame the image generator writes carries its own index in its top-left corner, so a test can check that a
// component cutting a filmstrip lands on the frame it asked for. The tag is four pixels of black at alpha 8 to 15:
// three carry three bits of the index each (indices 0 to 511), the fourth a check value. At that alpha the tag is
// invisible against any picture, and the alpha channel survives PNG encoding and JUCE's premultiplied decoding
// exactly, which the colour channels of translucent pixels would not.
// A picture that covers every pixel is written without alpha (JUCE then holds it in 3 bytes a pixel instead of 4), so
// there the tag lives in the colour: four near-black greys, 8 to 15 on every channel, which an opaque picture keeps
// exactly through PNG and decoding. The generator tucks the corner under a bezel or plate where it is opaque.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Frame_Tag
{
inline constexpr int pixels = 4;
inline constexpr int maxIndex = 511;

inline int checkValue(int index)
{
    return ((index & 7) + ((index >> 3) & 7) * 3 + ((index >> 6) & 7) * 5 + 1) & 7;
}

// Writes the tag of frame `index` at (x, y): in the alpha channel of an ARGB image, in the grey of an opaque one. The
// image must be at least `pixels` wide.
inline void stamp(juce::Image& image, int x, int y, int index)
{
    jassert(index >= 0 && index <= maxIndex);
    const int values[pixels] = {index & 7, (index >> 3) & 7, (index >> 6) & 7, checkValue(index)};
    const bool alpha = image.hasAlphaChannel();
    for (int i = 0; i < pixels; ++i)
    {
        const auto level = (juce::uint8)(8 + values[i]);
        image.setPixelAt(x + i, y, alpha ? juce::Colour::fromRGBA(0, 0, 0, level) : juce::Colour(level, level, level));
    }
}

// Reads the tag at (x, y): the frame index, or -1 when no valid tag is there.
inline int read(const juce::Image& image, int x, int y)
{
    if (!image.isValid() || x < 0 || y < 0 || x + pixels > image.getWidth() || y >= image.getHeight())
        return -1;
    int values[pixels];
    const bool alpha = image.hasAlphaChannel();
    for (int i = 0; i < pixels; ++i)
    {
        const auto c = image.getPixelAt(x + i, y);
        const int level = alpha ? (int)c.getAlpha() : (int)c.getRed();
        if (level < 8 || level > 15 || (!alpha && (c.getGreen() != c.getRed() || c.getBlue() != c.getRed())))
            return -1;
        values[i] = level - 8;
    }
    const int index = values[0] | (values[1] << 3) | (values[2] << 6);
    return values[3] == checkValue(index) ? index : -1;
}
} // namespace Frame_Tag
