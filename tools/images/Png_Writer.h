// A small PNG encoder for the image generator: 8-bit RGBA (or RGB for images without alpha), one filter per row
// chosen by the usual minimum-sum heuristic, zlib at a fixed level. JUCE's own writer gives no control over the
// compression level, and the largest filmstrips are encoded on every clean build.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <zlib.h>

#include <cstdlib>
#include <vector>

namespace Png_Writer
{
// zlib's default level. Measured on the stand-ins: level 3 saves a quarter of the time for 11 % more bytes, level 9
// takes four times as long for 4 % fewer.
inline constexpr int compressionLevel = 6;

namespace detail
{
inline void put32(std::vector<unsigned char>& out, juce::uint32 v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back((unsigned char)((v >> shift) & 0xff));
}

inline void chunk(std::vector<unsigned char>& out, const char* type, const unsigned char* data, size_t size)
{
    put32(out, (juce::uint32)size);
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    put32(out, (juce::uint32)crc32(0, out.data() + start, (uInt)(size + 4)));
}
} // namespace detail

// The PNG file of `image`; empty on failure.
inline juce::MemoryBlock encode(const juce::Image& image)
{
    const int width = image.getWidth(), height = image.getHeight();
    const bool alpha = image.hasAlphaChannel();
    const int channels = alpha ? 4 : 3;
    const size_t rowBytes = (size_t)width * (size_t)channels;

    // Unpremultiplied rows, each preceded by its filter type byte.
    std::vector<unsigned char> filtered((rowBytes + 1) * (size_t)height);
    std::vector<unsigned char> previous(rowBytes, 0), current(rowBytes), candidate[3];
    for (auto& c : candidate)
        c.resize(rowBytes);
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const auto c = pixels.getPixelColour(x, y); // unpremultiplied
            auto* p = current.data() + (size_t)x * (size_t)channels;
            p[0] = c.getRed();
            p[1] = c.getGreen();
            p[2] = c.getBlue();
            if (alpha)
                p[3] = c.getAlpha();
        }
        // Filters 0 (none), 1 (sub) and 2 (up); the row whose bytes, read as signed, sum smallest compresses best.
        long best = -1;
        int bestType = 0;
        for (int type = 0; type < 3; ++type)
        {
            long sum = 0;
            for (size_t i = 0; i < rowBytes; ++i)
            {
                int v = current[i];
                if (type == 1)
                    v -= i >= (size_t)channels ? current[i - (size_t)channels] : 0;
                else if (type == 2)
                    v -= previous[i];
                const auto b = (unsigned char)(v & 0xff);
                candidate[type][i] = b;
                sum += b < 128 ? b : 256 - b;
            }
            if (best < 0 || sum < best)
            {
                best = sum;
                bestType = type;
            }
        }
        auto* row = filtered.data() + (size_t)y * (rowBytes + 1);
        row[0] = (unsigned char)bestType;
        std::copy(candidate[bestType].begin(), candidate[bestType].end(), row + 1);
        std::swap(previous, current);
    }

    uLongf packedSize = compressBound((uLong)filtered.size());
    std::vector<unsigned char> packed(packedSize);
    if (compress2(packed.data(), &packedSize, filtered.data(), (uLong)filtered.size(), compressionLevel) != Z_OK)
        return {};

    std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<unsigned char> header;
    detail::put32(header, (juce::uint32)width);
    detail::put32(header, (juce::uint32)height);
    header.insert(header.end(), {8, (unsigned char)(alpha ? 6 : 2), 0, 0, 0});
    detail::chunk(out, "IHDR", header.data(), header.size());
    detail::chunk(out, "IDAT", packed.data(), packedSize);
    detail::chunk(out, "IEND", nullptr, 0);
    return juce::MemoryBlock(out.data(), out.size());
}
} // namespace Png_Writer
