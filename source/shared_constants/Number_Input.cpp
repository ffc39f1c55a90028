#include "shared_constants/Number_Input.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace corvane
{
std::optional<double> readNumber(const char* text, size_t size)
{
    if (text == nullptr || size == 0)
        return std::nullopt;

    const char* first = text;
    const char* const end = text + size;
    // from_chars knows only the minus sign; a plus is how people and some programs write a positive number, but never
    // in front of another sign.
    if (*first == '+')
    {
        ++first;
        if (first == end || *first == '-')
            return std::nullopt;
    }

    double value = 0.0;
    const auto [stop, error] = std::from_chars(first, end, value);
    if (error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> readNumber(const juce::String& text)
{
    return readNumber(text.toRawUTF8(), text.getNumBytesAsUTF8());
}

std::optional<double> readTypedNumber(const juce::String& typed, const juce::String& unit)
{
    auto text = typed.trim();
    if (unit.isNotEmpty() && text.endsWithIgnoreCase(unit))
        text = text.dropLastCharacters(unit.length()).trimEnd();
    return readNumber(text);
}
} // namespace corvane
