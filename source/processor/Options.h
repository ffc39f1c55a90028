// The user's options: process-wide values shared by every Corvane instance in one host process, and the reader of
// the options file (<user application data>/Kelmora/Corvane/Preference/Def.Corvane_Setup).
//
// All of these are read and written on the message thread. The update check's own outcome is not among them: it is
// published whole by the checker (update/Latest_Version_Checker.h).
#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstddef>
#include <vector>

class Kavo_Plugin_Template;

namespace corvane
{
inline double sliderWeight = 1.0;    // drag weight of every knob, 0.4 .. 2.2
inline float meterScale = 0.0f;      // top of the level meters in dB, -20 .. 20
inline bool materialClick = false;   // a single click chooses in the Analog Flavor selector
inline bool animeOnOff = false;      // pop-ups appear and disappear without animation
inline bool step1OnOff = false;      // the "Preamp" knob moves in steps of 5
inline bool step2OnOff = false;      // "Threshold" and "Gain Makeup" move in steps of 2
inline bool updateCheckOnOff = true; // check for a newer version when an editor opens

inline bool updateCheckPending = true;
inline bool updateResultPending = true;
inline bool updateAvailable = false;

// The options file's keys, each spelled here only. One table in Options.cpp pairs each with its value: the writer
// writes the table in its order, which is optionKeys()'s, and the reader knows its names and no others (stored files
// rely on every one of them: never rename a key).
namespace Option_Keys
{
inline constexpr const char* Resize_Scale = "Option_Resize_Scale";
inline constexpr const char* Slider_Weight = "Option_Slider_Weight";
inline constexpr const char* Meter_Scale = "Option_Meter_Scale";
inline constexpr const char* Material_Click = "Option_Material_Click";
inline constexpr const char* Anime_OnOff = "Option_Anime_OnOff";
inline constexpr const char* Step1_OnOff = "Option_Step1_OnOff";
inline constexpr const char* Step2_OnOff = "Option_Step2_OnOff";
inline constexpr const char* Update_Check_OnOff = "Option_Update_Check_OnOff";
inline constexpr const char* Change_Meter = "Option_Change_Meter";
inline constexpr const char* Lock_Check = "Lock_Check";
} // namespace Option_Keys

// The preset locks the file keeps: the first entries of Preset_Lock_Table, by their options keys.
inline constexpr size_t Options_Lock_Count = 7;

// Every key of the options file in the order the writer writes them: the keys above up to Change_Meter, the preset
// locks' keys, then Lock_Check.
const std::vector<const char*>& optionKeys();

// The options file; its folder is created by the writer, not by the reader.
juce::File optionsFolder();
juce::File optionsFile();

// The options file's text for the processor's values and the process-wide ones: one JSON object, keys in the order of
// optionKeys(), two-space indent, CRLF line ends. Slider weight and meter scale are written as strings ("1.2").
juce::String optionsFileText(const Kavo_Plugin_Template& processor);

// Writes that text through a temporary file, so a failed write leaves the previous file whole. False on failure.
bool writeOptionsFile(const Kavo_Plugin_Template& processor);

// Options files are a few hundred bytes; anything far larger is not ours and is treated like a syntax error.
inline constexpr juce::int64 Options_File_Max_Bytes = 1 << 20;
} // namespace corvane
