// The user's options: process-wide values shared by every Corvane instance in one host process, and the reader of
// the options file (<user application data>/Kelmora/Corvane/Preference/Def.Corvane_Setup).
//
// All of these are read and written on the message thread, except updateCheckStatus, which the update-check thread
// publishes (release) and the editor reads (acquire).
#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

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
inline std::atomic<int> updateCheckStatus{0}; // 0 none yet, 1 newer version, 2 no usable reply, 3 up to date

// The options file; its folder is created by the writer, not by the reader.
juce::File optionsFolder();
juce::File optionsFile();

// Options files are a few hundred bytes; anything far larger is not ours and is treated like a syntax error.
inline constexpr juce::int64 Options_File_Max_Bytes = 1 << 20;
} // namespace corvane
