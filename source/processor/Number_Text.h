// Locale-independent number text for values that must read back exactly (A/B snapshot, preset files).
#pragma once

#include <juce_core/juce_core.h>

namespace corvane
{
// The shortest decimal text that reads back (with juce::String::getDoubleValue) as exactly the same double, or, for a
// widened float that JUCE's parser cannot read back exactly, the shortest text that reads back as the same float. An
// integral value keeps one decimal ("1.0"), trailing zeros are dropped otherwise ("0.5"). Non-finite values give "0.0".
juce::String serialiseDouble(double value);
} // namespace corvane
