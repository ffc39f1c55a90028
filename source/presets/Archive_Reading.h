// Unpacking ZIP archives that may come from outside (banks) or from our own resources (factory presets, guides),
// one checked entry at a time. The archive is read by zlib's minizip (Debian's libminizip-dev, linked statically),
// which checks every length against the archive and hands names over as bytes; a name that is not well-formed UTF-8 is
// skipped before it becomes a String. Any thread; no state.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace corvane
{
struct Archive_Limits
{
    int maxEntries = 4096;
    juce::int64 maxEntryBytes = 64 * 1024;
    // Folder entries become folders (the installer's "FactoryPreset_v1_0/"); a bank makes only the folders its
    // preset files need.
    bool createFolderEntries = true;
};

// A relative entry name made of plain components ("a/b/c"), or empty when the name is absolute, climbs with "..",
// holds "." components, control characters or a drive letter. Backslashes count as separators.
juce::String safeEntryName(const juce::String& entryName);

// Unpacks the file entries of the ZIP archive `archive` (a seekable stream) below `target`, folder entries as folders.
// Skipped: symlink entries, unsafe names, entries larger than the limit, names whose folders lead through a symlink or
// outside `target`, and files that `accept` (when given) refuses by their relative name and bytes. Each file replaces
// its earlier copy only once its new content is completely written; an entry that fails leaves no folder behind that
// was made for it. Entries past maxEntries are not looked at. Returns the number of files written, or -1 when the
// stream is not a ZIP archive or holds no entry; `failures` (when given) counts the entries that were wanted but could
// not be written, or that the archive could not give back whole (a damaged stream, a checksum or size that does not
// match its header, a method other than stored or deflate, memory that could not be had).
int unpackArchive(juce::InputStream& archive, const juce::File& target, const Archive_Limits& limits,
                  const std::function<bool(const juce::String&, const juce::MemoryBlock&)>& accept = {},
                  int* failures = nullptr);

// Creates `folder` (with its parents) when it resolves inside `target` on disk, symlinks followed. True when it then
// exists there. On failure every folder it made is removed again; on success the folders it made are appended to
// `made` (when given), outermost first, so that a caller whose next step fails can remove them.
bool makeFolderInside(const juce::File& folder, const juce::File& target, juce::Array<juce::File>* made = nullptr);

// Removes the folders `made` lists, innermost first, where they are empty.
void removeMadeFolders(const juce::Array<juce::File>& made);

// True when `file` lies inside `folder` once every symlink on both paths is resolved (the file need not exist, its
// folder must).
bool resolvesInside(const juce::File& file, const juce::File& folder);
} // namespace corvane
