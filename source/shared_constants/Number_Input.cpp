#include "shared_constants/Number_Input.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace corvane
{
namespace
{
bool isNumberBlank(char c)
{
    // The array's terminating zero is not a blank: a NUL in the text ends nothing and is refused.
    return std::memchr(Number_Blanks, c, sizeof(Number_Blanks) - 1) != nullptr;
}
} // namespace

juce::String withoutNumberBlanks(const juce::String& text)
{
    return text.trimCharactersAtStart(Number_Blanks).trimCharactersAtEnd(Number_Blanks);
}

std::optional<double> readNumber(const char* text, size_t size)
{
    if (text == nullptr)
        return std::nullopt;

    const char* first = text;
    const char* end = text + size;
    while (first != end && isNumberBlank(*first))
        ++first;
    while (end != first && isNumberBlank(*(end - 1)))
        --end;
    if (first == end)
        return std::nullopt;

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
    auto text = withoutNumberBlanks(typed);
    if (unit.isNotEmpty() && text.endsWithIgnoreCase(unit))
        text = text.dropLastCharacters(unit.length());
    return readNumber(text);
}
} // namespace corvane
