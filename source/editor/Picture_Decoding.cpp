#include "editor/Picture_Decoding.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>

namespace corvane
{
namespace
{
png_structp asPng(void* p)
{
    return static_cast<png_structp>(p);
}

png_infop asInfo(void* p)
{
    return static_cast<png_infop>(p);
}

// Only plain functions with trivially destructible locals run between setjmp and a possible longjmp.
bool readHeader(png_structp png, png_infop info, png_uint_32& width, png_uint_32& height, bool& alpha)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    if (depth != 8 || (colour != PNG_COLOR_TYPE_RGB && colour != PNG_COLOR_TYPE_RGB_ALPHA) ||
        interlace != PNG_INTERLACE_NONE || png_get_valid(png, info, PNG_INFO_tRNS) != 0)
        return false;
    alpha = colour == PNG_COLOR_TYPE_RGB_ALPHA;
    // juce::PixelRGB lies in memory as blue, green, red, and juce::PixelARGB as blue, green, red, alpha.
    png_set_bgr(png);
    png_read_update_info(png, info);
    return true;
}

bool readOneRow(png_structp png, png_bytep row)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_row(png, row, nullptr);
    return true;
}

// A damaged picture is refused quietly: libpng's own handlers would print to the host's standard error.
[[noreturn]] void quietError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void quietWarning(png_structp, png_const_charp) {}

void readPngBytes(png_structp png, png_bytep out, png_size_t count)
{
    auto& source = *static_cast<Png_Bytes*>(png_get_io_ptr(png));
    if (count > source.size - source.position)
        png_error(png, "truncated");
    std::memcpy(out, source.bytes + source.position, count);
    source.position += count;
}
} // namespace

Png_Rows::Png_Rows(const void* bytes, size_t size) : source{static_cast<const unsigned char*>(bytes), size, 0} {}

Png_Rows::~Png_Rows()
{
    if (png != nullptr)
    {
        auto p = asPng(png);
        auto i = asInfo(info);
        png_destroy_read_struct(&p, i != nullptr ? &i : nullptr, nullptr);
    }
}

bool Png_Rows::open()
{
    if (png != nullptr || source.bytes == nullptr)
        return false;
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning);
    if (png == nullptr)
        return false;
    info = png_create_info_struct(asPng(png));
    if (info == nullptr)
        return false;
    png_set_read_fn(asPng(png), &source, readPngBytes);
    // A header may claim any size; the largest embedded picture (a needle strip) has about 12 million pixels, so a
    // claim far beyond it is damage, refused before anything is allocated for it.
    constexpr std::uint64_t mostPixels = std::uint64_t{1} << 25;
    opened = readHeader(asPng(png), asInfo(info), pictureWidth, pictureHeight, alpha) && pictureWidth > 0 &&
             pictureHeight > 0 && pictureWidth <= 65535 && pictureHeight <= 1000000 &&
             std::uint64_t{pictureWidth} * pictureHeight <= mostPixels;
    return opened;
}

bool Png_Rows::readRow(std::uint8_t* row)
{
    if (!opened || !readOneRow(asPng(png), row))
    {
        opened = false;
        return false;
    }
    if (alpha)
    {
        // The same premultiplication juce's loader applies, pixel for pixel.
        auto* pixels = reinterpret_cast<juce::PixelARGB*>(row);
        for (std::uint32_t x = 0; x < pictureWidth; ++x)
            pixels[x].premultiply();
    }
    return true;
}

juce::Image decodePicture(const CorvaneImages::Data& d)
{
    if (d.size() <= 0)
        return {};
    Png_Rows rows(d.pointer(), (size_t)d.size());
    if (!rows.open())
        return {};

    juce::Image image(rows.hasAlpha() ? juce::Image::ARGB : juce::Image::RGB, rows.width(), rows.height(), false);
    bool complete = false;
    {
        const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
        if (pixels.pixelStride == rows.pixelBytes())
        {
            complete = true;
            for (int y = 0; y < rows.height() && complete; ++y)
                complete = rows.readRow(pixels.getLinePointer(y));
        }
    }
    return complete ? image : juce::Image();
}
} // namespace corvane
