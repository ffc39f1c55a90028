#include "shared_constants/Font_Files.h"

#include "shared_constants/Folder_Listing.h"

#include FT_MODULE_H
#include FT_SYSTEM_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>

namespace corvane
{
// Who a regular file is and how it stood when it was read: a file changed since has another size, time or inode.
struct File_Identity
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{}, changed{};

    explicit File_Identity(const struct stat& info)
        : device(info.st_dev), inode(info.st_ino), size(info.st_size), modified(info.st_mtim), changed(info.st_ctim)
    {
    }

    bool operator==(const File_Identity& other) const
    {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
               changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

// A font file's bytes, read once from the descriptor they were judged on into memory of our own. FreeType reads a
// face's tables in place from here for as long as the face lives, so nothing done to the file later (truncated,
// rewritten in place, an I/O error on a network home) can reach a face: a mapping of the file would fault.
struct Font_File_Bytes
{
    explicit Font_File_Bytes(const struct stat& info) : identity(info) {}

    File_Identity identity;
    std::unique_ptr<unsigned char[]> bytes;
    size_t size = 0;
};

namespace
{
// The stream a face reads from: memory FreeType reads in place because the stream has no read function (a read
// function would make it copy each table it loads). FreeType calls close when the face is done, and also when
// FT_Open_Face fails after taking the stream; it never frees a stream it was handed, so the face's stream frees itself
// on close. Faces of one collection opened in one scan share the bytes.
struct Memory_Stream
{
    FT_StreamRec rec{};
    std::shared_ptr<const Font_File_Bytes> file;
    bool ownedByFace = false; // set once FT_Open_Face has succeeded, on the thread that opened it
};

void closeStream(FT_Stream stream)
{
    auto* owner = static_cast<Memory_Stream*>(stream->descriptor.pointer);
    owner->rec.base = nullptr;
    owner->file.reset();
    if (owner->ownedByFace)
        delete owner;
}

// Bytes FreeType may still allocate while this thread opens a face, in a library from newFontLibrary; no limit while
// no face is being opened (glyphs loaded later, other libraries' faces).
thread_local bool openingFace = false;
thread_local size_t openBytesLeft = 0;

// The scan running on this thread, which keeps the last file's bytes for its next face.
thread_local Font_Folder_Scan* scanOnThisThread = nullptr;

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

// The one way the checks read a font's bytes: big-endian fields at an offset from a base, within a range of the
// bytes. Offsets and lengths come from the file and can be anything, so every sum is checked before it is used and a
// field that does not lie wholly inside the range is absent; a range is clipped to the bytes it is cut from.
class Font_Reader
{
  public:
    Font_Reader(const unsigned char* bytes, juce::uint64 byteCount) : data(bytes), size(byteCount) {}

    juce::uint64 length() const { return size; }

    // Whether `count` bytes at base + offset lie inside the range.
    bool holds(juce::uint64 base, juce::uint64 offset, juce::uint64 count) const
    {
        juce::uint64 at = 0;
        return !__builtin_add_overflow(base, offset, &at) && at <= size && count <= size - at;
    }

    std::optional<juce::uint32> u16(juce::uint64 base, juce::uint64 offset = 0) const { return field(base, offset, 2); }

    std::optional<juce::uint32> u32(juce::uint64 base, juce::uint64 offset = 0) const { return field(base, offset, 4); }

    // The bytes from `at` for at most `count` bytes, as far as the range reaches: empty when `at` lies past it.
    Font_Reader range(juce::uint64 at, juce::uint64 count) const
    {
        if (at > size)
            return {data, 0};
        return {data + at, std::min(count, size - at)};
    }

  private:
    std::optional<juce::uint32> field(juce::uint64 base, juce::uint64 offset, int bytes) const
    {
        if (!holds(base, offset, juce::uint64(bytes)))
            return std::nullopt;
        juce::uint32 value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | data[base + offset + juce::uint64(i)];
        return value;
    }

    const unsigned char* data;
    juce::uint64 size;
};

// The bytes FreeType checks of the subtable at `at` of a cmap: the length the subtable gives for itself, as far as the
// table reaches. A format FreeType does not know it skips, and so does a subtable too short for its header.
juce::uint64 cmapSubtableBytes(const Font_Reader& cmap, juce::uint64 at)
{
    if (!cmap.holds(at, 0, 8))
        return 0;
    std::optional<juce::uint32> declared;
    switch (cmap.u16(at).value_or(0xFFFF))
    {
    case 0:
    case 2:
    case 4:
    case 6:
        declared = cmap.u16(at, 2);
        break;
    case 8:
    case 10:
    case 12:
    case 13:
        declared = cmap.u32(at, 4);
        break;
    case 14:
        declared = cmap.u32(at, 2);
        break;
    default:
        break;
    }
    return std::min<juce::uint64>(declared.value_or(0), cmap.length() - at);
}

// Whether FreeType's work on the cmap of the face whose table directory starts at `directory` stays within
// Font_Max_Cmap_Work: it checks the subtable of every encoding record in turn, the same subtable as often as records
// name it.
bool cmapWithinBound(const Font_Reader& font, juce::uint64 directory)
{
    const auto tables = font.u16(directory, 4);
    if (!tables || !font.holds(directory, 0, 12))
        return true; // too short for FreeType to open
    for (juce::uint64 t = 0; t < *tables; ++t)
    {
        const auto entry = 12 + 16 * t;
        const auto tag = font.u32(directory, entry);
        const auto offset = font.u32(directory, entry + 8);
        const auto length = font.u32(directory, entry + 12);
        if (!tag || !offset || !length)
            break;
        if (*tag != 0x636D6170) // "cmap"
            continue;
        // FreeType reads as many 8-byte records, after the 4-byte header, as the table holds.
        const auto cmap = font.range(*offset, *length);
        const auto declared = cmap.u16(0, 2);
        if (!declared || cmap.length() < 4)
            continue;
        const auto records = std::min<juce::uint64>(*declared, (cmap.length() - 4) / 8);
        juce::uint64 work = 0;
        for (juce::uint64 r = 0; r < records; ++r)
        {
            const auto subtable = cmap.u32(4 + 8 * r, 4);
            work += 8 + (subtable ? cmapSubtableBytes(cmap, *subtable) : 0);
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
bool faceWithinBounds(const Font_Reader& font, FT_Long faceIndex)
{
    const auto signature = font.u32(0);
    if (!signature)
        return false;
    const auto lead = *signature >> 16;
    if (lead == 0x8001 || lead == 0x2521) // PFB segment, PostScript text ("%!")
        return font.length() <= juce::uint64(Font_Max_PostScript_Bytes);

    if (*signature == 0x74746366) // "ttcf"
    {
        // The low 16 bits pick the face; the bits above, a named instance of it.
        const auto directory = font.u32(12, 4 * juce::uint64(faceIndex < 0 ? 0 : faceIndex & 0xFFFF));
        return !directory || cmapWithinBound(font, *directory);
    }
    const bool sfnt = *signature == 0x00010000 || *signature == 0x4F54544F || *signature == 0x74727565 ||
                      *signature == 0x74797031; // TrueType, "OTTO", "true", "typ1"
    return sfnt && cmapWithinBound(font, 0);
}

// The bytes of the file the open descriptor `fd` reads, of which fstat said `info`: read until its size or the end,
// whichever comes first (a file that shrank meanwhile gives what it still has). Null when nothing could be read or the
// memory could not be had.
std::shared_ptr<const Font_File_Bytes> readFontFile(int fd, const struct stat& info)
{
    const auto expected = static_cast<size_t>(info.st_size);
    auto file = std::make_shared<Font_File_Bytes>(info);
    file->bytes.reset(new (std::nothrow) unsigned char[expected]);
    if (file->bytes == nullptr)
        return nullptr;
    while (file->size < expected)
    {
        const auto got = ::read(fd, file->bytes.get() + file->size, expected - file->size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        file->size += static_cast<size_t>(got);
    }
    return file->size > 0 ? file : nullptr;
}

// The bytes of the regular file of 1..maxBytes bytes that `path` names, judged on the one descriptor it is opened
// with and read from it; null for anything else. A scan running on this thread hands back the bytes it read last when
// the file is still as it was then.
std::shared_ptr<const Font_File_Bytes> loadFontFile(const juce::String& path, juce::int64 maxBytes)
{
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer forever.
    const auto fd = ::open(path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return nullptr;

    struct stat info
    {
    };
    std::shared_ptr<const Font_File_Bytes> file;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 && info.st_size <= maxBytes)
    {
        auto* scan = scanOnThisThread;
        if (scan != nullptr && scan->lastFile != nullptr && scan->lastFile->identity == File_Identity(info))
            file = scan->lastFile;
        else
            file = readFontFile(fd, info);

        if (scan != nullptr && file != nullptr)
            scan->lastFile = file;
    }
    ::close(fd);
    return file;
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

    auto stream = std::make_unique<Memory_Stream>();
    stream->file = loadFontFile(path, maxBytes);
    if (stream->file == nullptr)
        return FT_Err_Cannot_Open_Resource;

    if (!faceWithinBounds(Font_Reader(stream->file->bytes.get(), stream->file->size), faceIndex))
        return FT_Err_Unknown_File_Format;

    stream->rec.base = stream->file->bytes.get();
    stream->rec.size = static_cast<unsigned long>(stream->file->size);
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

Font_Folder_Scan::Font_Folder_Scan() : previousScan(scanOnThisThread)
{
    scanOnThisThread = this;
}

Font_Folder_Scan::~Font_Folder_Scan()
{
    scanOnThisThread = previousScan;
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
