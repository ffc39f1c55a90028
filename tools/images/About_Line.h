// The line printed under the product's name on the about panel, one picture per calendar year (menu_year_<year>). It
// names the maker, the company the plug-in's folders and bundle carry; the tests compare it with that name.
#pragma once

#include <juce_core/juce_core.h>

namespace About_Line
{
inline constexpr const char* maker = "Kelmora";

inline juce::String forYear(int year)
{
    return juce::String::fromUTF8("\xc2\xa9 ") + juce::String(year) + " " + maker;
}
} // namespace About_Line
