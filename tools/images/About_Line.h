// The about panel's own lines. The line printed under the product's name, one picture per calendar year
// (menu_year_<year>), names the maker, the company the plug-in's folders and bundle carry; the tests compare it with
// that name.
#pragma once

#include <juce_core/juce_core.h>

namespace About_Line
{
inline constexpr const char* maker = "Kelmora";

// The licence line under the About column's links. The fonts' licence texts are unpacked with the guides, so the line
// sends the reader to the User Guide above it; the guides' licence line names the files. It is broken by hand, so
// that no licence's name or number is split at a hyphen.
inline constexpr const char* fontLicences = "Font licences: SIL OFL 1.1 and\n"
                                            "GUST Font License,\n"
                                            "unpacked beside the User Guide";

inline juce::String forYear(int year)
{
    return juce::String::fromUTF8("\xc2\xa9 ") + juce::String(year) + " " + maker;
}
} // namespace About_Line
