// Listing folders that users or other programs can write (the preset folders, a bank being exported). JUCE's own
// directory iterator turns every name into a String unchecked, and its UTF-8 conversion writes past its buffer on a
// name that is not valid UTF-8; it also recurses without bound and through symlinked folders. Here names are read with
// readdir and checked before any String is made, names that are not UTF-8 are skipped, and the number of names read
// and the depth of a walk are bounded. Any thread; no state.
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace corvane
{
enum class Entry_Kind
{
    files,  // everything that is not a folder, as JUCE's findFiles counts it
    folders // folders, a symlink to a folder included
};

// More names than any preset folder holds; a folder flooded with names is listed up to here and not read further.
inline constexpr size_t Folder_Max_Names = 65536;
// Folders below a bank are a handful of levels deep; a deeper walk stops there.
inline constexpr int Folder_Max_Depth = 8;

// The children of `folder` of the given kind whose names match `wildcard`, in the order the file system gives them.
// Matching is JUCE's for one folder: one pattern is matched without regard to case; several, split by ";" or ",",
// each with regard to case. "." and ".." (and any name of dots only) are never listed; hidden names are. At most
// maxNames names are read. An unreadable or missing folder lists nothing.
juce::Array<juce::File> listFolder(const juce::File& folder, Entry_Kind kind, const juce::String& wildcard = "*",
                                   size_t maxNames = Folder_Max_Names);

// What a walk passed over, for telling the user: paths relative to the walked folder, folders with a trailing "/".
struct Walk_Skips
{
    // Names that are not UTF-8 (made readable with readableText): folders, and files that match the wildcard.
    juce::StringArray notUtf8;
    // Folders at the depth limit, not entered.
    juce::StringArray tooDeep;
    // Folders that could not be opened (a symlinked folder, which is never entered, among them).
    juce::StringArray notEntered;
    // The budget of names ran out before the walk's end.
    bool namesRanOut = false;
};

// Every file below `folder` whose name matches `wildcard` (each pattern with regard to case, as JUCE's recursive
// search does), walked depth first in the file system's order: a folder's files and the files of its subfolders as
// they come. Subfolders are entered at most maxDepth levels deep and never through a symlink; at most maxNames names
// are read over the whole walk. What the limits and the UTF-8 check left out goes to `skips` when given.
juce::Array<juce::File> listFilesBelow(const juce::File& folder, const juce::String& wildcard,
                                       int maxDepth = Folder_Max_Depth, size_t maxNames = Folder_Max_Names,
                                       Walk_Skips* skips = nullptr);
} // namespace corvane
