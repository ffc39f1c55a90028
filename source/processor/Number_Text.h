// Locale-independent number text for values that must read back exactly (A/B snapshot, preset files).
#pragma once

#include <juce_core/juce_core.h>

namespace corvane
{
// The shortest decimal text that reads back (with juce::String::getDoubleValue) as exactly the same double; an
// integral value keeps one decimal ("1.0"), trailing zeros are dropped otherwise ("0.5"). Non-finite values give "0.0".
juce::String serialiseDouble(double value);
} // namespace corvane
