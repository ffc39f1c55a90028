// Installs the embedded factory presets and user guides into the user's folders, and opens a guide.
//
// Message thread only; the functions block while they unpack (the guides are a few megabytes).
#pragma once

#include <juce_core/juce_core.h>

namespace corvane
{
// Unpacks an archive held in memory into `target` (created when missing): folder entries as folders, each file
// replacing its installed copy only once the new copy is completely written; other files in the folders stay.
// Symlink entries and unsafe names are skipped. False when the target is unusable, the data is no archive or any
// file could not be written.
bool installArchive(const void* data, size_t size, const juce::File& target);

// The embedded factory presets into <Documents>/Kelmora/Corvane/Preset (landing in FactoryPreset_v1_0), creating
// missing folders. Does nothing and returns false when the platform names no documents folder or the folder that
// should hold it (the home folder) does not exist.
bool installFactoryPresets();

// The embedded user-guide archive. It is defined beside the archive's data (tools/guides/Guide_Archive.cpp), which
// the plug-in and its tests link; the program that draws the guides' pictures is built from this code before the
// guides exist, and links an empty archive instead.
struct Archive_Data
{
    const void* data = nullptr;
    size_t size = 0;
};
Archive_Data userGuideArchive();

// The embedded guides into <application data>/Kelmora/Corvane (landing in Documentation). False as above.
bool installUserGuides();

// The user's language is Japanese: decided by the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty
// ("ja", "ja_JP.UTF-8"); read without changing the process locale.
bool userLanguageIsJapanese();

// The guide for the user's language: <application data>/Kelmora/Corvane/Documentation/... (English or Japanese).
juce::File userGuideFile(bool japanese);

// Opens a document with the desktop's program for it: xdg-open started with an argument vector (no shell) and left to
// the init process, or waited for here when `waitForExit` (tests). False when nothing could be started.
bool launchDocument(const juce::File& document, bool waitForExit = false);

// The options menu's guide button: installs the guides, then opens the one for the user's language when it exists.
// Reports nothing to the user; true when a viewer was started.
bool openUserGuide(bool waitForExit = false);
} // namespace corvane
