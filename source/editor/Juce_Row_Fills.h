// JUCE's software renderer draws an untransformed picture at full opacity row by row, through ImageFill::copyRow, and
// fills a row with one colour through SolidColour::replaceLine, one pixel at a time. These specialisations take the
// rows the editor fills (an opaque picture into the window's, pictures with alpha over it, the clear before each
// paint) several pixels at a time, through Pixel_Rows.h, with the same bytes.
//
// Included by the copy of juce_graphics' unit that every target compiles (cmake/CorvaneGraphicsPatch.cmake), after
// the module's header and before the renderer that uses them. A file of ours that makes JUCE's renderer draw in its
// own unit (a class derived from LowLevelGraphicsSoftwareRenderer) includes this too, so that every unit sees the
// same rows.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include "editor/Pixel_Rows.h"

namespace corvane::pixel_rows
{
// A row of `src` over `dest` as JUCE's copyRow writes it: `wide` takes as much of it as it can where both pictures
// are whole pixels side by side and lie apart, and JUCE's own loop writes what is left (and, as JUCE's does, one
// pixel of a row it is given as empty).
template <typename Dest, typename Src>
inline void copyRowBy(int (*wide)(juce::uint8*, const juce::uint8*, int), Dest* dest, const Src* src, int width,
                      int destStride, int srcStride) noexcept
{
    int done = 0;
    if (width > 0 && destStride == (int)sizeof(Dest) && srcStride == (int)sizeof(Src) && apart(dest, src, width))
        done = wide(reinterpret_cast<juce::uint8*>(dest), reinterpret_cast<const juce::uint8*>(src), width);
    if (done > 0 && done == width)
        return;
    dest = juce::addBytesToPointer(dest, done * destStride);
    src = juce::addBytesToPointer(src, done * srcStride);
    width -= done;
    do
    {
        dest->blend(*src);
        dest = juce::addBytesToPointer(dest, destStride);
        src = juce::addBytesToPointer(src, srcStride);
    } while (--width > 0);
}

// A row filled with one colour that replaces what was there (the window's repainted areas are cleared this way before
// each paint, and opaque colours fill this way): the same pixel written along the row, which the compiler writes
// several at a time once the row is known to be contiguous.
inline void fillRowWith(juce::PixelARGB* dest, const juce::PixelARGB colour, int width, int destStride) noexcept
{
    if (width > 0 && destStride == (int)sizeof(juce::PixelARGB))
    {
        for (int i = 0; i < width; ++i)
            dest[i] = colour;
        return;
    }
    do
    {
        dest->set(colour);
        dest = juce::addBytesToPointer(dest, destStride);
    } while (--width > 0);
}
} // namespace corvane::pixel_rows

namespace juce::RenderingHelpers::EdgeTableFillers
{
// Pixel_Rows.h works on the bytes as they lie: b, g, r (and a) from the lowest address.
static_assert(PixelRGB::indexB == 0 && PixelRGB::indexG == 1 && PixelRGB::indexR == 2 && sizeof(PixelRGB) == 3,
              "Pixel_Rows.h expects JUCE's RGB pixels as b, g, r");
static_assert(PixelARGB::indexB == 0 && PixelARGB::indexG == 1 && PixelARGB::indexR == 2 && PixelARGB::indexA == 3 &&
                  sizeof(PixelARGB) == 4,
              "Pixel_Rows.h expects JUCE's ARGB pixels as b, g, r, a");

template <>
inline void ImageFill<PixelARGB, PixelRGB, false>::copyRow(PixelARGB* dest, PixelRGB const* src,
                                                           int width) const noexcept
{
    corvane::pixel_rows::copyRowBy(corvane::pixel_rows::opaqueRgbIntoArgb, dest, src, width, destData.pixelStride,
                                   srcData.pixelStride);
}

template <>
inline void ImageFill<PixelARGB, PixelARGB, false>::copyRow(PixelARGB* dest, PixelARGB const* src,
                                                            int width) const noexcept
{
    corvane::pixel_rows::copyRowBy(corvane::pixel_rows::blendArgbOverArgb, dest, src, width, destData.pixelStride,
                                   srcData.pixelStride);
}

template <>
inline void SolidColour<PixelARGB, true>::replaceLine(PixelARGB* dest, const PixelARGB colour, int width) const noexcept
{
    corvane::pixel_rows::fillRowWith(dest, colour, width, destData.pixelStride);
}

template <>
inline void SolidColour<PixelARGB, false>::replaceLine(PixelARGB* dest, const PixelARGB colour,
                                                       int width) const noexcept
{
    corvane::pixel_rows::fillRowWith(dest, colour, width, destData.pixelStride);
}
} // namespace juce::RenderingHelpers::EdgeTableFillers
