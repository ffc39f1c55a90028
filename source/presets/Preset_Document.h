// The preset file's text: building it from parameter values and reading values back from a file on disk.
//
// Needs juce_core only, so that the factory-preset generator in tools/ writes its files with the same code as the
// plug-in. Every function here may run on any thread; none keeps state.
#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace corvane
{
// One member of a preset's "settings": a parameter ID and its normalised value.
struct Preset_Setting
{
    juce::String id;
    double value = 0.0;
};

using Preset_Settings = std::vector<Preset_Setting>;

// Preset files are small; anything larger than this is not one of ours and is not read.
inline constexpr juce::int64 Preset_Max_File_Bytes = 64 * 1024;

// The preset document's member names, each spelled here only: the writer writes them, and the reader knows them and
// presetSettingIds() and no other names (stored files rely on every one of them: never rename a member).
namespace Preset_Keys
{
inline constexpr const char* Info = "Info";
inline constexpr const char* Version = "Corvane";
inline constexpr const char* Settings = "settings";
} // namespace Preset_Keys

// The IDs the plug-in writes in "settings", in the order it writes them: every parameter's, the tree's in host order
// and then the "Gain Reduction" meter's.
const std::vector<const char*>& presetSettingIds();

// "Preset Name" followed by the name, with no separator: the value of the member "Info".
juce::String makePresetInfoText(const juce::String& name);

// "Version " followed by the program version: the value of the member "Corvane".
juce::String makePresetVersionText(const juce::String& version);

// The preset document: members "Info", "Corvane" and "settings" in this order, laid out by juce::JSON's multi-line
// writer, every line break CR LF, no break after the closing brace.
juce::String makePresetText(const juce::String& name, const juce::String& versionText, const Preset_Settings& settings);

// Replaces the content of `target` with `text` (every bare LF written as CR LF) through a hidden temporary file beside
// it; the target is replaced only after the whole text was written and flushed. False on any failure (the target's
// folder must exist), in which case the target is unchanged.
bool replaceFileWithCrLfText(const juce::File& target, const juce::String& text);

// Replaces the content of `target` with `bytes` the same way (temporary file beside it, checked write and flush).
bool replaceFileWithBytes(const juce::File& target, const void* bytes, size_t size);

// Reads the "settings" of a preset file from disk, treating the file as outside input: only a regular file (a
// symlink is followed only to a regular file) of at most Preset_Max_File_Bytes, nesting and size checked while parsing,
// a root object with an object-valued "settings". Of its members only finite numbers, numeric strings and booleans
// are taken (true 1, false 0), clamped to 0..1; anything else is skipped. Empty optional when the file is refused.
std::optional<Preset_Settings> readPresetSettings(const juce::File& file);

// The same checks on bytes or text already in memory (bank import reads from archives). A leading byte-order mark is
// skipped.
std::optional<Preset_Settings> parsePresetSettings(const void* data, size_t size);
std::optional<Preset_Settings> parsePresetSettings(const juce::String& text);
} // namespace corvane
