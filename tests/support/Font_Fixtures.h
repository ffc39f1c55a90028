// Font files made by the tests from our embedded fonts: collections whose header lists many faces, sparse files, small
// on disk, whose table directory claims a table spanning hundreds of megabytes, and a cmap of endless records.
#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace corvane_test
{
inline std::string fileBytes(const juce::File& file)
{
    juce::MemoryBlock block;
    if (!file.loadFileAsData(block))
        return {};
    return std::string(static_cast<const char*>(block.getData()), block.getSize());
}

inline std::uint32_t readBigEndian32(const std::string& bytes, size_t at)
{
    return (std::uint32_t(std::uint8_t(bytes[at])) << 24) | (std::uint32_t(std::uint8_t(bytes[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(bytes[at + 2])) << 8) | std::uint32_t(std::uint8_t(bytes[at + 3]));
}

inline void writeBigEndian32(std::string& bytes, size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = char((value >> (24 - 8 * i)) & 0xFF);
}

// A TrueType collection whose header lists `faces` faces, every one the single-face font `font`, sharing its one
// table directory. Its table offsets count from the start of the file, so they move by the header's size. When
// `spanningTag` is given, that table (or, when the font has none, the font's STAT table renamed to it) is made to run
// to the end of a file of totalBytes bytes. FreeType takes a count only from a file of at least 32 bytes a face, so
// the bytes are padded to that; the caller makes the file longer still with ftruncate (writeSparseFontFile).
inline std::string collectionOf(const std::string& font, std::uint32_t faces, const char* spanningTag = nullptr,
                                std::uint32_t totalBytes = 0)
{
    const auto headerSize = std::uint32_t(12 + 4 * size_t(faces));
    std::string bytes(headerSize, '\0');
    bytes.replace(0, 4, "ttcf");
    writeBigEndian32(bytes, 4, 0x00010000);
    writeBigEndian32(bytes, 8, faces);
    for (std::uint32_t i = 0; i < faces; ++i)
        writeBigEndian32(bytes, 12 + 4 * size_t(i), headerSize);

    auto moved = font;
    const auto tables = (size_t(std::uint8_t(font[4])) << 8) | std::uint8_t(font[5]);
    bool hasTag = false;
    for (size_t t = 0; t < tables && spanningTag != nullptr; ++t)
        hasTag = hasTag || std::memcmp(font.data() + 12 + 16 * t, spanningTag, 4) == 0;
    for (size_t t = 0; t < tables; ++t)
    {
        const auto entry = 12 + 16 * t;
        const auto offset = readBigEndian32(font, entry + 8) + headerSize;
        writeBigEndian32(moved, entry + 8, offset);
        if (spanningTag == nullptr)
            continue;
        if (!hasTag && moved.compare(entry, 4, "STAT") == 0)
            moved.replace(entry, 4, spanningTag, 4);
        if (moved.compare(entry, 4, spanningTag, 4) == 0)
            writeBigEndian32(moved, entry + 12, totalBytes - offset);
    }
    bytes += moved;
    bytes.resize(std::max(bytes.size(), 32 * size_t(faces)), '\0');
    return bytes;
}

// The single-face font `font` with its cmap replaced by one of `records` encoding records, every one naming the
// font's own first subtable: a small file that has FreeType check that subtable `records` times.
inline std::string withRepeatedCmapRecords(const std::string& font, std::uint32_t records)
{
    const auto tables = (size_t(std::uint8_t(font[4])) << 8) | std::uint8_t(font[5]);
    auto bytes = font;
    bytes.resize((bytes.size() + 3) & ~size_t(3), '\0');
    for (size_t t = 0; t < tables; ++t)
    {
        const auto entry = 12 + 16 * t;
        if (font.compare(entry, 4, "cmap") != 0)
            continue;
        const auto offset = readBigEndian32(font, entry + 8);
        const auto length = readBigEndian32(font, entry + 12);
        const auto first = readBigEndian32(font, offset + 8);
        const auto subtable = font.substr(offset + first, length - first);
        std::string cmap(4 + 8 * size_t(records), '\0');
        cmap[2] = char(records >> 8);
        cmap[3] = char(records & 0xFF);
        for (size_t r = 0; r < records; ++r)
        {
            cmap[4 + 8 * r + 1] = 3; // Windows, Unicode BMP
            cmap[4 + 8 * r + 3] = 1;
            writeBigEndian32(cmap, 4 + 8 * r + 4, std::uint32_t(cmap.size()));
        }
        cmap += subtable;
        writeBigEndian32(bytes, entry + 8, std::uint32_t(bytes.size()));
        writeBigEndian32(bytes, entry + 12, std::uint32_t(cmap.size()));
        bytes += cmap;
    }
    return bytes;
}

// The single-face font `font` with its cmap replaced by one of `records` encoding records, every one naming one
// format 12 subtable that maps 'A' to 'Z' and says it is `subtableBytes` long (zeros after its groups): FreeType checks
// only its groups, but each record names that many bytes.
inline std::string withLongCmapSubtable(const std::string& font, std::uint32_t records, std::uint32_t subtableBytes)
{
    const auto tables = (size_t(std::uint8_t(font[4])) << 8) | std::uint8_t(font[5]);
    auto bytes = font;
    bytes.resize((bytes.size() + 3) & ~size_t(3), '\0');
    std::string cmap(4 + 8 * size_t(records), '\0');
    cmap[2] = char(records >> 8);
    cmap[3] = char(records & 0xFF);
    for (size_t r = 0; r < records; ++r)
    {
        cmap[4 + 8 * r + 1] = 3; // Windows, Unicode full repertoire
        cmap[4 + 8 * r + 3] = 10;
        writeBigEndian32(cmap, 4 + 8 * r + 4, std::uint32_t(cmap.size()));
    }
    std::string subtable(std::max<size_t>(subtableBytes, 28), '\0');
    subtable[1] = 12;
    writeBigEndian32(subtable, 4, std::uint32_t(subtable.size()));
    writeBigEndian32(subtable, 12, 1);
    writeBigEndian32(subtable, 16, 'A');
    writeBigEndian32(subtable, 20, 'Z');
    writeBigEndian32(subtable, 24, 1);
    cmap += subtable;
    for (size_t t = 0; t < tables; ++t)
    {
        const auto entry = 12 + 16 * t;
        if (font.compare(entry, 4, "cmap") != 0)
            continue;
        writeBigEndian32(bytes, entry + 8, std::uint32_t(bytes.size()));
        writeBigEndian32(bytes, entry + 12, std::uint32_t(cmap.size()));
    }
    return bytes + cmap;
}

// Writes `bytes` to `file` and extends it to totalBytes with a hole: it reads as zeros and takes no room on disk.
inline bool writeSparseFontFile(const juce::File& file, const std::string& bytes, juce::int64 totalBytes)
{
    const auto fd = ::open(file.getFullPathName().toRawUTF8(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const auto ok =
        ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) && ::ftruncate(fd, off_t(totalBytes)) == 0;
    return ::close(fd) == 0 && ok;
}
} // namespace corvane_test
