#include "processor/Number_Text.h"

#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

namespace corvane
{
juce::String serialiseDouble(double value)
{
    if (!std::isfinite(value))
        return "0.0";

    // JUCE's own parser is not exact for every 17-digit text, so the exact read-back is checked with it. A value
    // that is a widened float (every normalised parameter value) must at least come back as the same float.
    const bool isWidenedFloat = static_cast<double>(static_cast<float>(value)) == value;
    std::string text, sameFloat;
    for (int precision = 1; precision <= 17; ++precision)
    {
        std::ostringstream out;
        out.imbue(std::locale::classic());
        out << std::setprecision(precision) << value;
        const auto candidate = out.str();
        const auto parsed = juce::String(candidate).getDoubleValue();

        if (parsed == value)
        {
            text = candidate;
            break;
        }
        if (sameFloat.empty() && isWidenedFloat && static_cast<float>(parsed) == static_cast<float>(value))
            sameFloat = candidate;
        text = candidate;
    }

    if (!sameFloat.empty() && juce::String(text).getDoubleValue() != value)
        text = sameFloat;

    // General format never leaves trailing zeros; an integral value would otherwise read as an integer.
    if (text.find_first_of(".eE") == std::string::npos)
        text += ".0";

    return juce::String(text);
}
} // namespace corvane
