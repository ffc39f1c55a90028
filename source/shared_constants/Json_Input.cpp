#include "shared_constants/Json_Input.h"

namespace corvane
{
bool jsonNestingWithin(const juce::String& text, int maxNesting)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;

    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }

        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
        {
            if (++depth > maxNesting)
                return false;
        }
        else if ((c == ']' || c == '}') && depth > 0)
            --depth;
    }
    return true;
}

juce::var parseOutsideJson(const juce::String& text)
{
    if (!jsonNestingWithin(text))
        return {};

    juce::var parsed;
    if (juce::JSON::parse(text, parsed).failed())
        return {};
    return parsed;
}
} // namespace corvane
