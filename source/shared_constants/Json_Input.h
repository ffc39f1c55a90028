// Parsing JSON that arrives from outside (files a user or another program can touch, replies from the network).
#pragma once

#include <juce_core/juce_core.h>

namespace corvane
{
// juce::JSON::parse recurses once per nested array or object, so a hostile document of a few kilobytes of
// brackets would exhaust the stack of whichever thread parses it. Our own documents nest a few levels at most.
inline constexpr int Json_Max_Nesting = 32;

// True when no array or object in `text` opens deeper than `maxNesting` levels. Brackets inside strings (with
// their escapes) do not count; the text need not be valid JSON, the parser judges that afterwards.
bool jsonNestingWithin(const juce::String& text, int maxNesting = Json_Max_Nesting);

// Parses `text` when its nesting is within the limit; otherwise, or when it is not JSON, returns a void var.
juce::var parseOutsideJson(const juce::String& text);
} // namespace corvane
