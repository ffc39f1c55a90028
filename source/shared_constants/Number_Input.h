// Numbers that arrive as text from outside: preset and bank values written as strings, the options file, the update
// server's version, the plug-in state a host restores and text a host or the user types. JUCE's own reader takes the
// leading part of any text and overflows a signed integer on an exponent of many digits, so none of these reach it.
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>

namespace corvane
{
// The blanks that may stand around a number written as text: space, tab, CR and LF, as hand-edited files, other
// programs and hosts leave them. Nothing else counts as a blank (no vertical tab, form feed or non-ASCII space).
inline constexpr char Number_Blanks[] = " \t\r\n";

// `text` without Number_Blanks at either end: what every reader of numbers and words in text compares.
juce::String withoutNumberBlanks(const juce::String& text);

// The finite number that the whole text, blanks at either end aside, spells in the classic decimal form
// std::from_chars reads ("0.5", "-0", "1e-3", " 12\n"), with one optional leading '+'; nothing for anything else:
// blanks alone or inside, a second sign, trailing characters, a decimal comma, hexadecimal, "nan", "inf", or a value
// past double's range either way ("1e9999999999", "1e-400"). Any thread; whatever the locale.
std::optional<double> readNumber(const char* text, size_t size);
std::optional<double> readNumber(const juce::String& text);

// Text typed into a value field: readNumber's number, optionally followed by `unit` (in any case, with or without
// blanks before it), so that a shown value ("-3.5dB", "50.0%") can be typed back as well as a bare number.
std::optional<double> readTypedNumber(const juce::String& typed, const juce::String& unit = {});
} // namespace corvane
