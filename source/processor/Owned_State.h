// What a saved state may hold: the parameter tree's root with the 13 browser properties, and one "PARAM" element per
// parameter with its "id" and "value". A restore keeps only that, and so does a save, so that whatever a host hands
// us and we accept saves to a blob the reader accepts again: text our writer escapes (a '"' becomes six bytes) can no
// longer grow an accepted state past the reader's limits. Needs the parameter IDs only; any thread; no state.
#pragma once

#include "shared_constants/Known_Names.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace corvane
{
// A preset name is a file name (at most 255 bytes) or a word of the browser's; four times that is room enough.
inline constexpr size_t Max_Browser_Name_Bytes = 1024;
// Rows, slots and flags are short numbers; the text of a row may move from slot B to slot A as it is.
inline constexpr size_t Max_Browser_Number_Bytes = 32;

// The names of the parameters' elements in a state, as JUCE's parameter tree writes them.
inline constexpr const char* State_Param_Tag = "PARAM";
inline constexpr const char* State_Param_Id = "id";
inline constexpr const char* State_Param_Value = "value";

// A copy of `xml` (its tag kept) with only the browser properties within their length (in UTF-8 bytes) and the first
// "PARAM" child of each parameter ID, with its "id" and its "value" when it has one. Attributes and children keep their
// order, so a state we saved passes unchanged.
std::unique_ptr<juce::XmlElement> ownedStateXml(const juce::XmlElement& xml);

// Every tag and attribute name such a state holds (its root and "PARAM", the browser properties, "id" and "value"):
// what the state reader keeps.
const Known_Names& stateNames();
} // namespace corvane
