// The user's own folders that Corvane writes below: application data (options, guides) and documents (presets).
// Resolved here rather than by juce::File::getSpecialLocation: JUCE opens ~/.config/user-dirs.dirs blocking and reads
// it without a size limit (a FIFO there hangs the caller, a link to a device reads until memory runs out), and it
// expands a HOME that is not an absolute path ("~") by asking for HOME again, until the stack overflows.
#pragma once

#include <juce_core/juce_core.h>

namespace corvane
{
// The user's home folder: HOME (or, with HOME unset, the password database's entry), only when it is valid UTF-8, an
// absolute path and an existing folder other than the file-system root; otherwise none.
juce::File userHomeFolder();

// The platform's application-data or documents folder, or none when there is no usable home folder or when the
// folder above the one asked for does not exist. The folder itself may be missing, to be created with ours below it;
// nothing above it is ever created, so a host running without a home never makes "/.config" or a new home folder.
// As before: a folder named by XDG_CONFIG_HOME or XDG_DOCUMENTS_DIR in ~/.config/user-dirs.dirs when it exists, else
// ~/.config or ~/Documents. The file is read only when it is a regular file of a few kilobytes.
juce::File userApplicationDataFolder();
juce::File userDocumentsFolder();

// Where the bank file choosers start: XDG_DESKTOP_DIR as above, else ~/Desktop, which need not exist (the chooser then
// starts in the home folder). None when there is no usable home folder.
juce::File userDesktopFolder();

// The folder a line of the given name in user-dirs.dirs content names, with `home` for "$HOME": the first line of the
// form NAME="$HOME/path" or NAME="/path" (quotes optional) that names an existing folder; none when no line does.
// Lines of other forms are ignored.
juce::File folderFromUserDirs(const juce::MemoryBlock& content, const juce::String& name, const juce::File& home);

// A font folder that the system's font configuration names, as a full path, or empty when it cannot be used: "~/..."
// and folders under XDG_DATA_HOME (xdgPrefixed) need a usable home or an absolute, UTF-8 XDG_DATA_HOME; a relative
// path, "~name" and anything built from a home that fails those checks give none. JUCE's own expansion of "~"
// recurses without end when HOME itself starts with "~", so its font list is given these paths instead.
juce::String fontFolderPath(const juce::String& configured, bool xdgPrefixed);

// The font folders the JUCE_FONT_PATH variable lists (separated by ";" or ","), as JUCE's font list reads them; empty
// when the variable is unset or its bytes are not UTF-8, as no String could name those folders again.
juce::String fontPathVariable();

// `relativePath` below `base`, or none when `base` is none (juce::File().getChildFile() would give a path from the
// file-system root).
juce::File childOf(const juce::File& base, const juce::String& relativePath);
} // namespace corvane
