// Every frame the image generator writes carries its own index in its top-left corner, so a test can check that a
// component cutting a filmstrip lands on the frame it asked for. The tag is four pixels of black at alpha 8 to 15:
// three carry three bits of the index each (indices 0 to 511), the fourth a check value. At that alpha the tag is
// invisible against any picture, and the alpha channel survives PNG encoding and JUCE's premultiplied decoding
// exactly, which the colour channels of translucent pixels would not.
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

// Writes the tag of frame `index` at (x, y). The image must be ARGB and at least `pixels` wide.
inline void stamp(juce::Image& image, int x, int y, int index)
{
    jassert(index >= 0 && index <= maxIndex);
    const int values[pixels] = {index & 7, (index >> 3) & 7, (index >> 6) & 7, checkValue(index)};
    for (int i = 0; i < pixels; ++i)
        image.setPixelAt(x + i, y, juce::Colour::fromRGBA(0, 0, 0, (juce::uint8)(8 + values[i])));
}

// Reads the tag at (x, y): the frame index, or -1 when no valid tag is there.
inline int read(const juce::Image& image, int x, int y)
{
    if (!image.isValid() || x < 0 || y < 0 || x + pixels > image.getWidth() || y >= image.getHeight())
        return -1;
    int values[pixels];
    for (int i = 0; i < pixels; ++i)
    {
        const auto alpha = (int)image.getPixelAt(x + i, y).getAlpha();
        if (alpha < 8 || alpha > 15)
            return -1;
        values[i] = alpha - 8;
    }
    const int index = values[0] | (values[1] << 3) | (values[2] << 6);
    return values[3] == checkValue(index) ? index : -1;
}
} // namespace Frame_Tag
