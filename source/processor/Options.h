// The user's options: process-wide values shared by every Corvane instance in one host process, and the reader of
// the options file (<user application data>/Kelmora/Corvane/Preference/Def.Corvane_Setup).
//
// All of these are read and written on the message thread. The update check's own outcome is not among them: it is
// published whole by the checker (update/Latest_Version_Checker.h).
#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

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

// The options file; its folder is created by the writer, not by the reader.
juce::File optionsFolder();
juce::File optionsFile();

// The options file's text for the processor's values and the process-wide ones: one JSON object, keys in the order the
// reader lists them, two-space indent, CRLF line ends. Slider weight and meter scale are written as strings ("1.2").
juce::String optionsFileText(const Kavo_Plugin_Template& processor);

// Writes that text through a temporary file, so a failed write leaves the previous file whole. False on failure.
bool writeOptionsFile(const Kavo_Plugin_Template& processor);

// Options files are a few hundred bytes; anything far larger is not ours and is treated like a syntax error.
inline constexpr juce::int64 Options_File_Max_Bytes = 1 << 20;
} // namespace corvane
