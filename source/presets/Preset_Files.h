// Preset files of the user's preset folders: where they live, naming, saving, exporting, loading with the load locks,
// and deleting. The browser's panes call these; nothing here draws.
//
// Message thread only (the loader sets parameters with setValueNotifyingHost; the writers read live values).
#pragma once

#include "presets/Preset_Document.h"

#include <juce_audio_processors/juce_audio_processors.h>

class Kavo_Plugin_Template;

namespace corvane
{
// <Documents>/Kelmora/Corvane, created (with its parents) when missing. Every call checks again.
juce::File getPresetRootFolder();
// <Documents>/Kelmora/Corvane/Preset/UserPreset and .../Preset/FactoryPreset_v1_0 (not created here).
juce::File getUserPresetFolder();
juce::File getFactoryPresetFolder();

// The display name of a preset, list row or file: the file name without folder and extension.
juce::String presetDisplayName(const juce::String& path);

// A typed preset name made safe as a file name: the browser's substitution table (yen sign -> "%", "/" -> "-",
// ":" -> ";", "*" -> "#", "?" -> "!", '"' -> "'", "<" -> "(", ">" -> ")", "|" -> "-"), then backslashes and control
// characters -> "-", leading "." and "~" stripped, a typed ".Corvane_Preset" dropped. Empty when nothing usable is
// left ("", ".", "..") or the file name would exceed 255 bytes.
juce::String sanitisePresetName(const juce::String& typedName);

// The name the save panel offers for the current preset name: empty for "Default" and "*Default"; a name that starts
// with "*" (changed since loading) without any "*"; any other name as it is.
juce::String offeredPresetName(const juce::String& currentName);

// The user preset file for a typed name: the sanitised name with the preset extension appended (a dot in the name
// stays part of it), inside the user preset folder. An empty File when the name is refused.
juce::File userPresetFileFor(const juce::String& typedName);

// The settings of the parameters presetSettingIds() names, in its order, with their live normalised values.
Preset_Settings currentPresetSettings(juce::AudioProcessor& processor);

// Saves the live values as a user preset named by the typed name. Returns the file written, or an empty File when the
// name was refused or the write failed (nothing then is to be announced).
juce::File savePreset(juce::AudioProcessor& processor, const juce::String& typedName);

// "Export Preset": the chosen file with its extension replaced by the preset extension ("mix.txt" and "mix" give
// "mix.Corvane_Preset"); the name in "Info" is that file's name without extension.
juce::File exportTargetFor(const juce::File& chosen);
// Writes the live values to exportTargetFor(chosen). False when the folder is missing or the write fails.
bool writePresetFile(juce::AudioProcessor& processor, const juce::File& chosen);

// What the preset pane remembers about the last preset loaded.
struct Preset_Info
{
    juce::String patchName;  // "patch_name": file name without folder and extension
    juce::String folderName; // "folder_name": the name of the folder that holds the file
    bool loadedFromFile = false;
};

// Applies a preset file: every parameter named in its "settings" is set (values clamped to 0..1), except those whose
// preset-load lock is set and those absent from the file; members that name no parameter are ignored. On success
// `info` is filled and true returned; a refused or damaged file changes nothing and returns false.
bool loadPresetFile(Kavo_Plugin_Template& processor, const juce::File& file, bool fromChooser, Preset_Info& info);

// Deletes one preset file of the user folder `within` (defaults to the preset root): it must exist as a regular file
// (not a symlink, not a folder) with the preset extension, inside `within`. True only when it is gone.
bool deletePresetFile(const juce::File& file, const juce::File& within = {});
} // namespace corvane
