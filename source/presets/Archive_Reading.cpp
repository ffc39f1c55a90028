#include "presets/Archive_Reading.h"

#include "presets/Preset_Document.h"
#include "shared_constants/Bounded_Read.h"
#include "shared_constants/Utf8_String.h"

#include <minizip/unzip.h>
#include <zlib.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <new>
#include <optional>
#include <vector>

namespace corvane
{
namespace
{
// minizip reads through these callbacks from a JUCE stream, so that banks are read from the descriptor that was
// checked to be a regular file, and embedded archives straight from memory.
struct Minizip_Archive
{
    explicit Minizip_Archive(juce::InputStream& streamIn) : stream(streamIn) {}
    ~Minizip_Archive()
    {
        if (handle != nullptr)
            unzClose(handle);
    }
    Minizip_Archive(const Minizip_Archive&) = delete;
    Minizip_Archive& operator=(const Minizip_Archive&) = delete;

    bool open()
    {
        zlib_filefunc64_def functions{};
        functions.zopen64_file = [](voidpf opaque, const void*, int) -> voidpf { return opaque; };
        functions.zread_file = [](voidpf, voidpf s, void* buffer, uLong size) -> uLong
        {
            auto& in = *static_cast<juce::InputStream*>(s);
            uLong total = 0;
            while (total < size)
            {
                const auto chunk = static_cast<int>(juce::jmin<uLong>(size - total, 1 << 20));
                const auto n = in.read(static_cast<char*>(buffer) + total, chunk);
                if (n <= 0)
                    break;
                total += static_cast<uLong>(n);
            }
            return total;
        };
        functions.zwrite_file = [](voidpf, voidpf, const void*, uLong) -> uLong { return 0; };
        functions.ztell64_file = [](voidpf, voidpf s) -> ZPOS64_T
        { return static_cast<ZPOS64_T>(static_cast<juce::InputStream*>(s)->getPosition()); };
        functions.zseek64_file = [](voidpf, voidpf s, ZPOS64_T offset, int origin) -> long
        {
            auto& in = *static_cast<juce::InputStream*>(s);
            const auto length = in.getTotalLength();
            juce::int64 base = 0;
            if (origin == ZLIB_FILEFUNC_SEEK_CUR)
                base = in.getPosition();
            else if (origin == ZLIB_FILEFUNC_SEEK_END)
                base = length;
            else if (origin != ZLIB_FILEFUNC_SEEK_SET)
                return -1;
            if (length < 0 || offset > static_cast<ZPOS64_T>(length) ||
                base > length - static_cast<juce::int64>(offset))
                return -1;
            return in.setPosition(base + static_cast<juce::int64>(offset)) ? 0 : -1;
        };
        functions.zclose_file = [](voidpf, voidpf) -> int { return 0; };
        functions.zerror_file = [](voidpf, voidpf) -> int { return 0; };
        functions.opaque = &stream;

        if (stream.getTotalLength() <= 0 || !stream.setPosition(0))
            return false;
        handle = unzOpen2_64("archive", &functions);
        return handle != nullptr;
    }

    juce::InputStream& stream;
    unzFile handle = nullptr;
};

// The current entry, stored or deflated, read whole: exactly the size its header gives (at most maxBytes) and the
// checksum its header gives, or nothing. Any other method is refused before it is opened: minizip would hand such an
// entry (bzip2) over still compressed, without checking its checksum. The block grows with what the entry really
// holds, never to the size its header claims, and an allocation that fails refuses the entry.
std::optional<juce::MemoryBlock> readCurrentEntry(unzFile zip, const unz_file_info64& info, juce::int64 maxBytes)
{
    constexpr uLong stored = 0;
    if ((info.compression_method != stored && info.compression_method != Z_DEFLATED) ||
        info.uncompressed_size > static_cast<ZPOS64_T>(maxBytes))
        return std::nullopt;
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return std::nullopt;

    constexpr size_t chunk = 64 * 1024;
    const auto expected = static_cast<size_t>(info.uncompressed_size);
    juce::MemoryBlock bytes;
    size_t total = 0;
    bool ok = true;
    uLong crc = crc32(0L, Z_NULL, 0);
    try
    {
        // minizip hands over no more than the declared size.
        while (total < expected)
        {
            const auto wanted = juce::jmin(chunk, expected - total);
            // Doubling keeps the copies few; the declared size bounds the block.
            if (bytes.getSize() < total + wanted)
                bytes.ensureSize(juce::jmin(expected, juce::jmax(total + wanted, bytes.getSize() * 2)));
            auto* destination = static_cast<char*>(bytes.getData()) + total;
            const auto n = unzReadCurrentFile(zip, destination, static_cast<unsigned>(wanted));
            if (n < 0)
                ok = false;
            if (n <= 0)
                break;
            crc = crc32(crc, reinterpret_cast<const Bytef*>(destination), static_cast<uInt>(n));
            total += static_cast<size_t>(n);
        }
    }
    catch (const std::bad_alloc&)
    {
        ok = false;
    }
    // minizip checks the checksum only when it was asked for exactly the declared size; it is checked here whatever
    // happened.
    const auto closed = unzCloseCurrentFile(zip);
    if (!ok || closed != UNZ_OK || total != expected || crc != info.crc)
        return std::nullopt;
    bytes.setSize(total);
    return bytes;
}

juce::String realPath(const juce::File& file)
{
    char resolved[PATH_MAX];
    if (::realpath(file.getFullPathName().toRawUTF8(), resolved) == nullptr)
        return {};
    // A link may lead into a folder whose name is not UTF-8: no String names it, so nothing is taken to lie inside it.
    return pathFromOutsideBytes(resolved).value_or(juce::String());
}
} // namespace

void removeMadeFolders(const juce::Array<juce::File>& made)
{
    for (int index = made.size(); --index >= 0;)
        ::rmdir(made.getReference(index).getFullPathName().toRawUTF8());
}

bool makeFolderInside(const juce::File& folder, const juce::File& target, juce::Array<juce::File>* made)
{
    // The deepest folder that already exists must resolve inside the target, or creating the rest would create it
    // wherever a symlink on the way points.
    juce::Array<juce::File> missing;
    auto existing = folder;
    while (!existing.isDirectory() && existing != target && existing.getParentDirectory() != existing)
    {
        missing.insert(0, existing);
        existing = existing.getParentDirectory();
    }
    if (!resolvesInside(existing.getChildFile("x"), target))
        return false;

    // One level at a time, so that a level that cannot be made (a name too long for the file system, a full disk)
    // leaves nothing of the levels above it.
    juce::Array<juce::File> createdHere;
    for (const auto& level : missing)
    {
        if (::mkdir(level.getFullPathName().toRawUTF8(), 0777) != 0)
        {
            removeMadeFolders(createdHere);
            return false;
        }
        createdHere.add(level);
    }

    if (!folder.isDirectory() || !resolvesInside(folder.getChildFile("x"), target))
    {
        removeMadeFolders(createdHere);
        return false;
    }
    if (made != nullptr)
        made->addArray(createdHere);
    return true;
}

juce::String safeEntryName(const juce::String& entryName)
{
    const auto name = entryName.replaceCharacter('\\', '/');
    if (name.isEmpty() || name.startsWithChar('/') || name.containsChar(':'))
        return {};

    juce::StringArray parts;
    parts.addTokens(name, "/", {});
    parts.removeEmptyStrings();
    if (parts.isEmpty())
        return {};

    for (const auto& part : parts)
    {
        if (part == "." || part == ".." || part.startsWithChar('~'))
            return {};
        for (auto p = part.getCharPointer(); !p.isEmpty(); ++p)
            if (*p < 0x20 || *p == 0x7F)
                return {};
    }
    return parts.joinIntoString("/") + (name.endsWithChar('/') ? "/" : "");
}

bool resolvesInside(const juce::File& file, const juce::File& folder)
{
    const auto realFolder = realPath(folder);
    const auto realParent = realPath(file.getParentDirectory());
    if (realFolder.isEmpty() || realParent.isEmpty())
        return false;
    return realParent == realFolder || realParent.startsWith(realFolder + "/");
}

int unpackArchive(juce::InputStream& archive, const juce::File& target, const Archive_Limits& limits,
                  const std::function<bool(const juce::String&, const juce::MemoryBlock&)>& accept, int* failures)
{
    if (failures != nullptr)
        *failures = 0;

    Minizip_Archive zip(archive);
    if (!zip.open() || unzGoToFirstFile(zip.handle) != UNZ_OK)
        return -1;

    int written = 0;
    int failed = 0;
    // ZIP names are at most 65,535 bytes.
    std::vector<char> nameBytes(65536);

    for (int index = 0; index < limits.maxEntries; ++index)
    {
        if (index > 0 && unzGoToNextFile(zip.handle) != UNZ_OK)
            break;

        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip.handle, &info, nameBytes.data(), static_cast<uLong>(nameBytes.size()), nullptr,
                                    0, nullptr, 0) != UNZ_OK)
            break;

        // The high half of the external attributes holds the Unix mode of archives made on Unix.
        if (((info.external_fa >> 28) & 0xF) == 0xA)
            continue;

        const auto nameLength = juce::jmin<size_t>(info.size_filename, nameBytes.size() - 1);
        if (!isValidUtf8(nameBytes.data(), nameLength))
            continue;
        const auto name = safeEntryName(juce::String::fromUTF8(nameBytes.data(), static_cast<int>(nameLength)));
        if (name.isEmpty())
            continue;

        const auto destination = target.getChildFile(name);
        if (!destination.isAChildOf(target))
            continue;

        if (name.endsWithChar('/'))
        {
            if (limits.createFolderEntries && !makeFolderInside(destination, target))
                ++failed;
            continue;
        }

        if (info.uncompressed_size > static_cast<ZPOS64_T>(limits.maxEntryBytes))
            continue;

        // The size in the header is a claim: no more is inflated, and the entry must hold exactly it.
        const auto bytes = readCurrentEntry(zip.handle, info, limits.maxEntryBytes);
        if (!bytes)
        {
            ++failed;
            continue;
        }
        if (accept && !accept(name, *bytes))
            continue;

        juce::Array<juce::File> made;
        if (!makeFolderInside(destination.getParentDirectory(), target, &made))
        {
            ++failed;
            continue;
        }
        if (destination.isDirectory())
            continue;

        if (replaceFileWithBytes(destination, bytes->getData(), bytes->getSize()))
            ++written;
        else
        {
            ++failed;
            removeMadeFolders(made);
        }
    }

    if (failures != nullptr)
        *failures = failed;
    return written;
}
} // namespace corvane
