// The renderer's rows taken several pixels at a time give the bytes JUCE's pixel-by-pixel loop gives: each blend for
// every source alpha, source byte and destination byte; each opaque copy for any bytes; and pictures drawn and rows
// filled through juce::Graphics at every start and length of a row (the wide steps and what they leave), so that the
// rows reach the renderer the editor draws with.
#include "editor/Pixel_Rows.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
// A pixel as the four bytes it is in memory (b, g, r, a), read as one little-endian word.
juce::uint32 bytesOf(const juce::PixelARGB& p)
{
    return p.getNativeARGB();
}

juce::PixelARGB pixelOf(juce::uint32 v)
{
    juce::PixelARGB p;
    p.setARGB((juce::uint8)(v >> 24), (juce::uint8)(v >> 16), (juce::uint8)(v >> 8), (juce::uint8)v);
    return p;
}

// Every pixel of an ARGB picture, row after row.
std::vector<juce::uint32> pixelsOf(const juce::Image& image)
{
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    std::vector<juce::uint32> pixels;
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
            pixels.push_back(bytesOf(*reinterpret_cast<const juce::PixelARGB*>(data.getPixelPointer(x, y))));
    return pixels;
}

// Random bytes in a picture's every pixel (premultiplied or not: the arithmetic must agree on any bytes).
void fillRandom(juce::Image& image, std::mt19937& random)
{
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width * data.pixelStride; ++x)
            data.getLinePointer(y)[x] = (juce::uint8)random();
}
} // namespace

TEST(Pixel_Rows, a_blend_gives_juces_bytes_for_every_alpha_and_every_pair_of_bytes)
{
    // Row `d` of each alpha: source pixel x has the bytes x, 255 - x, 7x and the alpha; the destination's are d,
    // 255 - d, 3d and d. Every (alpha, source byte, destination byte) meets in the first byte, every pair of alphas
    // in the fourth.
    std::vector<juce::uint32> src(256), dest(256), expected(256);
    int mismatches = 0;
    for (int alpha = 0; alpha < 256; ++alpha)
        for (int d = 0; d < 256; ++d)
        {
            for (int x = 0; x < 256; ++x)
            {
                const juce::uint32 s = (juce::uint32)x | (juce::uint32)(255 - x) << 8 |
                                       (juce::uint32)((7 * x) & 255) << 16 | (juce::uint32)alpha << 24;
                const juce::uint32 t = (juce::uint32)d | (juce::uint32)(255 - d) << 8 |
                                       (juce::uint32)((3 * d) & 255) << 16 | (juce::uint32)d << 24;
                src[(size_t)x] = s;
                dest[(size_t)x] = t;
                auto p = pixelOf(t);
                p.blend(pixelOf(s));
                expected[(size_t)x] = bytesOf(p);
            }
            const int done = corvane::pixel_rows::blendArgbOverArgb(
                reinterpret_cast<juce::uint8*>(dest.data()), reinterpret_cast<const juce::uint8*>(src.data()), 256);
#if defined(__x86_64__)
            ASSERT_EQ(done, 256);
#endif
            for (int x = 0; x < done; ++x)
                mismatches += dest[(size_t)x] != expected[(size_t)x] ? 1 : 0;
        }
    EXPECT_EQ(mismatches, 0);
}

TEST(Pixel_Rows, pictures_drawn_through_juce_give_its_pixel_by_pixel_bytes_at_every_start_and_length)
{
    std::mt19937 random(1234);
    for (const auto format : {juce::Image::ARGB, juce::Image::RGB})
        for (int width = 1; width <= 40; ++width)
            for (int start = 0; start < 5; ++start)
            {
                juce::Image picture(format, width, 3, false);
                juce::Image target(juce::Image::ARGB, 48, 3, false);
                fillRandom(picture, random);
                fillRandom(target, random);

                // What JUCE's own loop writes: each pixel blended (an opaque one set) over the one under it.
                std::vector<juce::uint32> expected;
                {
                    const juce::Image::BitmapData p(picture, juce::Image::BitmapData::readOnly);
                    const juce::Image::BitmapData t(target, juce::Image::BitmapData::readOnly);
                    for (int y = 0; y < 3; ++y)
                        for (int x = 0; x < 48; ++x)
                        {
                            auto under = *reinterpret_cast<const juce::PixelARGB*>(t.getPixelPointer(x, y));
                            if (x >= start && x < start + width)
                            {
                                if (format == juce::Image::ARGB)
                                    under.blend(
                                        *reinterpret_cast<const juce::PixelARGB*>(p.getPixelPointer(x - start, y)));
                                else
                                    under.blend(
                                        *reinterpret_cast<const juce::PixelRGB*>(p.getPixelPointer(x - start, y)));
                            }
                            expected.push_back(bytesOf(under));
                        }
                }
                {
                    juce::Graphics g(target);
                    g.drawImageAt(picture, start, 0);
                }
                ASSERT_EQ(pixelsOf(target), expected) << (format == juce::Image::ARGB ? "ARGB" : "RGB")
                                                      << " picture of width " << width << " drawn at " << start;
            }
}

TEST(Pixel_Rows, a_row_filled_with_one_colour_gives_juces_bytes_at_every_start_and_length)
{
    std::mt19937 random(99);
    const juce::Colour colours[] = {juce::Colours::transparentBlack, juce::Colour(0xff102030),
                                    juce::Colour(0x80ff4020)};
    for (const auto colour : colours)
        for (const bool clear : {true, false})
            for (int width = 1; width <= 40; ++width)
                for (int start = 0; start < 5; ++start)
                {
                    juce::Image target(juce::Image::ARGB, 48, 3, false);
                    fillRandom(target, random);
                    const juce::Rectangle<int> area(start, 0, width, 3);

                    // What JUCE's own loop writes: an opaque colour or a clear sets each pixel; a colour with alpha
                    // drawn over is blended into each.
                    std::vector<juce::uint32> expected;
                    {
                        const juce::Image::BitmapData t(target, juce::Image::BitmapData::readOnly);
                        for (int y = 0; y < 3; ++y)
                            for (int x = 0; x < 48; ++x)
                            {
                                auto pixel = *reinterpret_cast<const juce::PixelARGB*>(t.getPixelPointer(x, y));
                                if (area.contains(x, y))
                                {
                                    if (clear || colour.isOpaque())
                                        pixel.set(colour.getPixelARGB());
                                    else
                                        pixel.blend(colour.getPixelARGB());
                                }
                                expected.push_back(bytesOf(pixel));
                            }
                    }
                    if (clear)
                    {
                        target.clear(area, colour);
                    }
                    else
                    {
                        juce::Graphics g(target);
                        g.setColour(colour);
                        g.fillRect(area);
                    }
                    ASSERT_EQ(pixelsOf(target), expected) << colour.toString() << (clear ? " clear" : " fill")
                                                          << " of width " << width << " at " << start;
                }
}
