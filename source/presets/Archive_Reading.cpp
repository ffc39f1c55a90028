#include "presets/Archive_Reading.h"

#include "presets/Preset_Document.h"
#include "shared_constants/Bounded_Read.h"

#include <minizip/unzip.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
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

// The current entry inflated, at most maxBytes + 1 bytes of it; nothing when it cannot be read whole or its checksum
// does not match.
std::optional<juce::MemoryBlock> readCurrentEntry(unzFile zip, juce::int64 maxBytes)
{
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return std::nullopt;

    juce::MemoryBlock bytes(static_cast<size_t>(maxBytes + 1));
    size_t total = 0;
    bool ok = true;
    while (total < bytes.getSize())
    {
        const auto n = unzReadCurrentFile(zip, static_cast<char*>(bytes.getData()) + total,
                                          static_cast<unsigned>(juce::jmin<size_t>(bytes.getSize() - total, 1 << 20)));
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        total += static_cast<size_t>(n);
    }
    // Closing checks the checksum once the whole entry was read; an entry cut at the limit is refused by its size.
    const auto closed = unzCloseCurrentFile(zip);
    if (!ok || (total <= static_cast<size_t>(maxBytes) && closed != UNZ_OK))
        return std::nullopt;
    bytes.setSize(total);
    return bytes;
}

juce::String realPath(const juce::File& file)
{
    char resolved[PATH_MAX];
    if (::realpath(file.getFullPathName().toRawUTF8(), resolved) == nullptr)
        return {};
    return juce::String::fromUTF8(resolved);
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

        // The size in the header is a claim: at most one byte past the limit is inflated, whatever it says.
        const auto bytes = readCurrentEntry(zip.handle, limits.maxEntryBytes);
        if (!bytes)
        {
            ++failed;
            continue;
        }
        if (static_cast<juce::int64>(bytes->getSize()) > limits.maxEntryBytes)
            continue;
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
