// Outside bytes (file and folder names, links, the environment, network replies, text a host types) become a String
// through these, by the rule of Utf8_Text.h that JUCE's own String follows too. Inline, so that the tools compiling
// JUCE's patched units take them without linking the shared code. Any thread; no state.
#pragma once

#include "shared_constants/Utf8_Text.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

namespace corvane
{
namespace utf8_detail
{
inline juce::String fromWellFormed(const std::string& text)
{
    if (text.empty() || text.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        return {};
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}
} // namespace utf8_detail

// Text to show or parse: each ill-formed subsequence becomes U+FFFD, so what follows finds no number, no address and
// no known name in it. A NUL byte ends the text; a null pointer is empty text.
inline juce::String textFromOutsideBytes(const char* bytes, size_t size)
{
    if (bytes == nullptr || size == 0)
        return {};
    const auto in = utf8::input(bytes, bytes + size);
    std::string text(utf8::measure(in), '\0');
    text.resize(utf8::write(in, text.data(), text.size()));
    return utf8_detail::fromWellFormed(text);
}

inline juce::String textFromOutsideBytes(const char* nulTerminated)
{
    return nulTerminated == nullptr ? juce::String() : textFromOutsideBytes(nulTerminated, std::strlen(nulTerminated));
}

// A path, which must name the same bytes again: nothing unless the bytes are well-formed UTF-8 without a NUL.
inline std::optional<juce::String> pathFromOutsideBytes(const char* bytes, size_t size)
{
    if (bytes == nullptr || std::memchr(bytes, 0, size) != nullptr || !utf8::isWellFormed(bytes, size))
        return std::nullopt;
    return utf8_detail::fromWellFormed(std::string(bytes, size));
}

inline std::optional<juce::String> pathFromOutsideBytes(const char* nulTerminated)
{
    if (nulTerminated == nullptr)
        return std::nullopt;
    return pathFromOutsideBytes(nulTerminated, std::strlen(nulTerminated));
}
} // namespace corvane
