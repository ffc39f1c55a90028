// JUCE's software renderer draws an untransformed picture at full opacity row by row, through ImageFill::copyRow, and
// fills a row with one colour through SolidColour::replaceLine, one pixel at a time. These specialisations take the
// rows the editor fills (an opaque picture into the window's, pictures with alpha over it, the clear before each
// paint) several pixels at a time, through Pixel_Rows.h, with the same bytes.
//
// Included by the copy of juce_graphics' unit that every target compiles (cmake/CorvaneFontListPatch.cmake), after
// the module's header and before the renderer that uses them. A file of ours that makes JUCE's renderer draw in its
// own unit (a class derived from LowLevelGraphicsSoftwareRenderer) includes this too, so that every unit sees the
// same rows.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include "editor/Pixel_Rows.h"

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
    int done = 0;
    if (width > 0 && destData.pixelStride == (int)sizeof(PixelARGB) && srcData.pixelStride == (int)sizeof(PixelRGB) &&
        corvane::pixel_rows::apart(dest, src, width))
        done = corvane::pixel_rows::opaqueRgbIntoArgb(reinterpret_cast<uint8*>(dest),
                                                      reinterpret_cast<const uint8*>(src), width);
    if (done > 0 && done == width)
        return;
    dest = addBytesToPointer(dest, done * destData.pixelStride);
    src = addBytesToPointer(src, done * srcData.pixelStride);
    width -= done;
    do
    {
        dest->blend(*src);
        dest = addBytesToPointer(dest, destData.pixelStride);
        src = addBytesToPointer(src, srcData.pixelStride);
    } while (--width > 0);
}

template <>
inline void ImageFill<PixelARGB, PixelARGB, false>::copyRow(PixelARGB* dest, PixelARGB const* src,
                                                            int width) const noexcept
{
    int done = 0;
    if (width > 0 && destData.pixelStride == (int)sizeof(PixelARGB) && srcData.pixelStride == (int)sizeof(PixelARGB) &&
        corvane::pixel_rows::apart(dest, src, width))
        done = corvane::pixel_rows::blendArgbOverArgb(reinterpret_cast<uint8*>(dest),
                                                      reinterpret_cast<const uint8*>(src), width);
    if (done > 0 && done == width)
        return;
    dest = addBytesToPointer(dest, done * destData.pixelStride);
    src = addBytesToPointer(src, done * srcData.pixelStride);
    width -= done;
    do
    {
        dest->blend(*src);
        dest = addBytesToPointer(dest, destData.pixelStride);
        src = addBytesToPointer(src, srcData.pixelStride);
    } while (--width > 0);
}

// A row filled with one colour that replaces what was there (the window's repainted areas are cleared this way before
// each paint, and opaque colours fill this way): the same pixel written along the row, which the compiler writes
// several at a time once the row is known to be contiguous.
template <>
inline void SolidColour<PixelARGB, true>::replaceLine(PixelARGB* dest, const PixelARGB colour, int width) const noexcept
{
    if (width > 0 && destData.pixelStride == (int)sizeof(PixelARGB))
    {
        for (int i = 0; i < width; ++i)
            dest[i] = colour;
        return;
    }
    JUCE_PERFORM_PIXEL_OP_LOOP(set(colour))
}

template <>
inline void SolidColour<PixelARGB, false>::replaceLine(PixelARGB* dest, const PixelARGB colour,
                                                       int width) const noexcept
{
    if (width > 0 && destData.pixelStride == (int)sizeof(PixelARGB))
    {
        for (int i = 0; i < width; ++i)
            dest[i] = colour;
        return;
    }
    JUCE_PERFORM_PIXEL_OP_LOOP(set(colour))
}
} // namespace juce::RenderingHelpers::EdgeTableFillers
