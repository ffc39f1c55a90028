// Decoding the embedded PNG pictures straight into juce's pixel layout, row by row.
//
// juce's own loader first decodes a whole picture into a buffer of four bytes a pixel and then copies it into the
// image: for a large strip that buffer is as big as the picture, and once freed it stays in the allocator's pools,
// so every picture decoded that way leaves the host's resident memory larger than what it holds.
#pragma once

#include "Corvane_Images.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <memory>

namespace corvane
{
// Embedded PNG bytes as libpng reads them.
struct Png_Bytes
{
    const unsigned char* bytes;
    size_t size, position;
};

// An 8-bit RGB or RGBA PNG without interlacing, read one row at a time in the byte order of juce::PixelRGB or of a
// premultiplied juce::PixelARGB, exactly as juce's loader would give them. These are the only kinds the image
// generator writes. Any other kind of PNG, or a damaged one, is refused (open or readRow returns false); every libpng
// error comes back through our own jump, never through a handler that returns.
class Png_Rows
{
  public:
    Png_Rows(const void* bytes, size_t size);
    ~Png_Rows();
    Png_Rows(const Png_Rows&) = delete;
    Png_Rows& operator=(const Png_Rows&) = delete;

    // Reads the header. False for a PNG this reader does not take.
    bool open();
    int width() const { return (int)pictureWidth; }
    int height() const { return (int)pictureHeight; }
    bool hasAlpha() const { return alpha; }
    // Bytes a pixel: 3 (RGB) or 4 (ARGB).
    int pixelBytes() const { return alpha ? 4 : 3; }
    // The next row into `row` (width() x pixelBytes() bytes). False once the data turns out to be damaged.
    bool readRow(std::uint8_t* row);

  private:
    Png_Bytes source;
    void* png = nullptr;  // png_structp
    void* info = nullptr; // png_infop
    std::uint32_t pictureWidth = 0, pictureHeight = 0;
    bool alpha = false, opened = false;
};

// A picture decoded through Png_Rows into its juce::Image (RGB for an opaque picture, premultiplied ARGB otherwise);
// an invalid image when Png_Rows refuses it, which the components draw as nothing. Never handed to juce's PNG loader:
// its libpng error handler returns instead of jumping, so a truncated picture would crash the host. Any thread.
juce::Image decodePicture(const CorvaneImages::Data& data);
} // namespace corvane
