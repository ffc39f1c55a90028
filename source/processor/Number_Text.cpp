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

    std::string text;
    for (int precision = 1; precision <= 17; ++precision)
    {
        std::ostringstream out;
        out.imbue(std::locale::classic());
        out << std::setprecision(precision) << value;
        text = out.str();

        if (juce::String(text).getDoubleValue() == value)
            break;
    }

    // General format never leaves trailing zeros; an integral value would otherwise read as an integer.
    if (text.find_first_of(".eE") == std::string::npos)
        text += ".0";

    return juce::String(text);
}
} // namespace corvane
