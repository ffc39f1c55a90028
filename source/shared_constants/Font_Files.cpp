#include "shared_constants/Font_Files.h"

#include "shared_constants/Folder_Listing.h"

#include FT_MODULE_H
#include FT_SYSTEM_H

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace corvane
{
namespace
{
// The stream a face reads from: a read-only mapping, which FreeType reads in place because the stream has no read
// function (a read function would make it copy each table it loads). FreeType calls close when the face is done, and
// also when FT_Open_Face fails after taking the stream; it never frees a stream it was handed, so the face's stream
// frees itself on close.
struct Mapped_Stream
{
    FT_StreamRec rec{};
    void* mapping = MAP_FAILED;
    size_t mappedBytes = 0;
    bool ownedByFace = false; // set once FT_Open_Face has succeeded, on the thread that opened it

    ~Mapped_Stream() { unmap(); }

    void unmap()
    {
        if (mapping != MAP_FAILED)
            ::munmap(mapping, mappedBytes);
        mapping = MAP_FAILED;
        rec.base = nullptr;
    }
};

void closeStream(FT_Stream stream)
{
    auto* owner = static_cast<Mapped_Stream*>(stream->descriptor.pointer);
    owner->unmap();
    if (owner->ownedByFace)
        delete owner;
}

// Bytes FreeType may still allocate while this thread opens a face, in a library from newFontLibrary; no limit while
// no face is being opened (glyphs loaded later, other libraries' faces).
thread_local bool openingFace = false;
thread_local size_t openBytesLeft = 0;

bool spend(long bytes)
{
    if (bytes < 0)
        return false;
    if (!openingFace)
        return true;
    if (static_cast<unsigned long>(bytes) > openBytesLeft)
        return false;
    openBytesLeft -= static_cast<size_t>(bytes);
    return true;
}

void* allocate(FT_Memory, long bytes)
{
    return spend(bytes) ? std::malloc(static_cast<size_t>(bytes)) : nullptr;
}

void release(FT_Memory, void* block)
{
    std::free(block);
}

// A growing array is copied whole: the new size is what it costs.
void* reallocate(FT_Memory, long, long bytes, void* block)
{
    return spend(bytes) ? std::realloc(block, static_cast<size_t>(bytes)) : nullptr;
}

struct Open_Budget
{
    Open_Budget()
    {
        openingFace = true;
        openBytesLeft = Font_Max_Open_Bytes;
    }
    ~Open_Budget() { openingFace = false; }
    Open_Budget(const Open_Budget&) = delete;
    Open_Budget& operator=(const Open_Budget&) = delete;
};

juce::uint32 bigEndian(const unsigned char* bytes, int count)
{
    juce::uint32 value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

// The bytes FreeType checks of the cmap subtable at `at`, which ends the table at `end` at the latest: the length the
// subtable gives for itself. A format FreeType does not know it skips.
juce::uint64 cmapSubtableBytes(const unsigned char* data, juce::uint64 at, juce::uint64 end)
{
    juce::uint64 declared = 0;
    if (at + 8 <= end)
    {
        switch (bigEndian(data + at, 2))
        {
        case 0:
        case 2:
        case 4:
        case 6:
            declared = bigEndian(data + at + 2, 2);
            break;
        case 8:
        case 10:
        case 12:
        case 13:
            declared = bigEndian(data + at + 4, 4);
            break;
        case 14:
            declared = bigEndian(data + at + 2, 4);
            break;
        default:
            break;
        }
    }
    return std::min(declared, end - at);
}

// Whether FreeType's work on the cmap of the face whose table directory starts at `directory` stays within
// Font_Max_Cmap_Work: it checks the subtable of every encoding record in turn, the same subtable as often as records
// name it.
bool cmapWithinBound(const unsigned char* data, size_t size, juce::uint64 directory)
{
    const auto holds = [size](juce::uint64 offset, juce::uint64 bytes)
    { return offset <= size && bytes <= size - offset; };
    if (!holds(directory, 12))
        return true; // too short for FreeType to open
    const auto tables = bigEndian(data + directory + 4, 2);
    for (juce::uint64 t = 0; t < tables && holds(directory + 12 + 16 * t, 16); ++t)
    {
        const auto* entry = data + directory + 12 + 16 * t;
        if (bigEndian(entry, 4) != 0x636D6170) // "cmap"
            continue;
        const juce::uint64 offset = bigEndian(entry + 8, 4);
        if (!holds(offset, 4))
            continue;
        const auto end = offset + std::min<juce::uint64>(bigEndian(entry + 12, 4), size - offset);
        // FreeType reads as many 8-byte records, after the 4-byte header, as the table holds.
        const auto records = std::min<juce::uint64>(bigEndian(data + offset + 2, 2), (end - offset - 4) / 8);
        juce::uint64 work = 0;
        for (juce::uint64 r = 0; r < records; ++r)
        {
            const auto subtable = offset + bigEndian(data + offset + 4 + 8 * r + 4, 4);
            work += 8 + (subtable < end ? cmapSubtableBytes(data, subtable, end) : 0);
            if (work > Font_Max_Cmap_Work)
                return false;
        }
    }
    return true;
}

// Whether FreeType may open face `faceIndex` of these bytes at a bounded cost. FreeType tries every format it knows on
// a file, and some of its readers work without allocating: a PostScript font is searched through in place, and the
// subtable of each encoding record of a cmap is checked in turn. So only what a font folder's .ttf, .otf and .pfb
// files hold is opened: sfnt fonts and collections, whose cmap is bounded here, and Type 1 fonts of at most
// Font_Max_PostScript_Bytes. A WOFF font or a Mac resource, which FreeType would unpack in memory out of this check's
// sight, is not.
bool faceWithinBounds(const unsigned char* data, size_t size, FT_Long faceIndex)
{
    if (size < 4)
        return false;
    if ((data[0] == 0x80 && data[1] == 0x01) || (data[0] == '%' && data[1] == '!')) // PFB segment, PostScript text
        return size <= static_cast<size_t>(Font_Max_PostScript_Bytes);

    const auto signature = bigEndian(data, 4);
    if (signature == 0x74746366) // "ttcf"
    {
        // The low 16 bits pick the face; the bits above, a named instance of it.
        const auto entry = 12 + 4 * juce::uint64(faceIndex < 0 ? 0 : faceIndex & 0xFFFF);
        return entry + 4 > size || cmapWithinBound(data, size, bigEndian(data + entry, 4));
    }
    const bool sfnt = signature == 0x00010000 || signature == 0x4F54544F || signature == 0x74727565 ||
                      signature == 0x74797031; // TrueType, "OTTO", "true", "typ1"
    return sfnt && cmapWithinBound(data, size, 0);
}

// Maps the regular file of 1..maxBytes bytes that `path` names, judged on the one descriptor it is opened with;
// MAP_FAILED for anything else. The mapping outlives the descriptor.
void* mapFontFile(const juce::String& path, juce::int64 maxBytes, size_t& mappedBytes)
{
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer forever.
    const auto fd = ::open(path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return MAP_FAILED;

    struct stat info
    {
    };
    void* mapping = MAP_FAILED;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 && info.st_size <= maxBytes)
    {
        mappedBytes = static_cast<size_t>(info.st_size);
        mapping = ::mmap(nullptr, mappedBytes, PROT_READ, MAP_PRIVATE, fd, 0);
    }
    ::close(fd);
    return mapping;
}
} // namespace

FT_Error newFontLibrary(FT_Library* library)
{
    *library = nullptr;
    // FT_Done_FreeType frees the record with its own free function, as FT_Init_FreeType's.
    auto* memory = static_cast<FT_Memory>(std::calloc(1, sizeof(FT_MemoryRec_)));
    if (memory == nullptr)
        return FT_Err_Out_Of_Memory;
    memory->alloc = allocate;
    memory->free = release;
    memory->realloc = reallocate;

    const auto error = FT_New_Library(memory, library);
    if (error != 0)
    {
        std::free(memory);
        *library = nullptr;
        return error;
    }
    FT_Add_Default_Modules(*library);
    FT_Set_Default_Properties(*library);
    return 0;
}

FT_Error openFontFace(FT_Library library, const juce::File& file, FT_Long faceIndex, FT_Face* face,
                      juce::int64 maxBytes)
{
    *face = nullptr;
    const auto path = file.getFullPathName();
    if (!juce::File::isAbsolutePath(path))
        return FT_Err_Cannot_Open_Resource;

    auto stream = std::make_unique<Mapped_Stream>();
    stream->mapping = mapFontFile(path, maxBytes, stream->mappedBytes);
    if (stream->mapping == MAP_FAILED)
        return FT_Err_Cannot_Open_Resource;

    if (!faceWithinBounds(static_cast<const unsigned char*>(stream->mapping), stream->mappedBytes, faceIndex))
        return FT_Err_Unknown_File_Format;

    stream->rec.base = static_cast<unsigned char*>(stream->mapping);
    stream->rec.size = static_cast<unsigned long>(stream->mappedBytes);
    stream->rec.descriptor.pointer = stream.get();
    stream->rec.read = nullptr;
    stream->rec.close = closeStream;

    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = &stream->rec;
    const auto error = [&]
    {
        const Open_Budget budget;
        return FT_Open_Face(library, &args, faceIndex, face);
    }();
    if (error != 0)
    {
        *face = nullptr;
        return error; // the stream, closed by FreeType or not, is freed here
    }
    stream.release()->ownedByFace = true;
    return 0;
}

juce::Array<juce::File> Font_Folder_Scan::filesBelow(const juce::File& folder)
{
    struct stat info
    {
    };
    if (::stat(folder.getFullPathName().toRawUTF8(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        !walked.emplace(info.st_dev, info.st_ino).second)
        return {};
    return listFilesBelow(folder, "*");
}
} // namespace corvane
