#include "presets/Archive_Reading.h"

#include "presets/Preset_Document.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace corvane
{
namespace
{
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

int unpackArchive(juce::ZipFile& zip, const juce::File& target, const Archive_Limits& limits,
                  const std::function<bool(const juce::String&, const juce::MemoryBlock&)>& accept, int* failures)
{
    int written = 0;
    int failed = 0;
    const auto count = juce::jmin(zip.getNumEntries(), limits.maxEntries);

    for (int index = 0; index < count; ++index)
    {
        const auto* entry = zip.getEntry(index);
        if (entry == nullptr || entry->isSymbolicLink)
            continue;

        const auto name = safeEntryName(entry->filename);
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

        if (entry->uncompressedSize > limits.maxEntryBytes)
            continue;

        std::unique_ptr<juce::InputStream> in(zip.createStreamForEntry(index));
        if (in == nullptr)
        {
            ++failed;
            continue;
        }

        juce::MemoryBlock bytes;
        in->readIntoMemoryBlock(bytes, static_cast<ssize_t>(limits.maxEntryBytes + 1));
        if (static_cast<juce::int64>(bytes.getSize()) > limits.maxEntryBytes)
            continue;
        if (accept && !accept(name, bytes))
            continue;

        juce::Array<juce::File> made;
        if (!makeFolderInside(destination.getParentDirectory(), target, &made))
        {
            ++failed;
            continue;
        }
        if (destination.isDirectory())
            continue;

        if (replaceFileWithBytes(destination, bytes.getData(), bytes.getSize()))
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
