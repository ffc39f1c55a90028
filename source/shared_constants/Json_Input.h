// Parsing JSON that arrives from outside (files a user or another program can touch, replies from the network).
#pragma once

#include "shared_constants/Known_Names.h"

#include <juce_core/juce_core.h>

namespace corvane
{
// Our own documents nest a few levels and hold a few hundred values at most. The limits are enforced by the parser
// while it reads, so a hostile document is refused at the first value past them, whatever it holds further on.
inline constexpr int Json_Max_Nesting = 32;
inline constexpr int Json_Max_Values = 100000;

// Parses UTF-8 JSON (a leading byte-order mark is skipped) into a var: objects as DynamicObjects, arrays as arrays,
// integers as int or int64 where they fit and as double otherwise. Returns a void var when the bytes are not strict
// JSON, nest deeper than Json_Max_Nesting, hold more than Json_Max_Values values, a number past double's range
// (1e999: a refusal of the whole document, never a value that is not finite), a NUL byte anywhere, or a key or text
// that decodes to one ("\u0000"), which a JUCE string cannot hold; an empty key is refused too.
// The parser keeps its own stack, so no input can exhaust the calling thread's.
// Only members whose names are among `names` are kept, at any level; any other member is read past with whatever it
// holds (still within the limits above) and its name never becomes a JUCE string.
juce::var parseOutsideJson(const void* data, size_t size, const Known_Names& names);
juce::var parseOutsideJson(const juce::String& text, const Known_Names& names);
} // namespace corvane
