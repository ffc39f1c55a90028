// Decoding UTF-8 that may be ill-formed: the one rule by which bytes become text, shared by JUCE's String (the
// configure-time copy of juce_String.cpp includes this header, cmake/CorvaneJuceStringPatch.cmake) and our own
// conversion of outside text (Utf8_String.h). Each ill-formed subsequence becomes U+FFFD, one per maximal subpart as
// Unicode recommends: a lead byte and the continuation bytes that could still have completed it, or a single byte that
// can never start or continue a character (a lone continuation byte, C0, C1, F5-FF). Overlong forms, surrogates and
// values past U+10FFFF are ill-formed by the same table, so they are refused at their second byte.
//
// Counting and writing walk the input with the same routine, so a buffer sized by the count is never overrun. A NUL
// byte ends the text, as it ends a JUCE String. No JUCE here: the header is included outside JUCE's namespace.
// Any thread; no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

namespace corvane::utf8
{
inline constexpr char32_t Replacement_Character = 0xFFFD;
// What decodeOne() reports for an ill-formed subsequence: no character has this value.
inline constexpr char32_t Ill_Formed = 0x110000;
inline constexpr std::size_t No_Char_Limit = std::numeric_limits<std::size_t>::max();

// Bytes from `bytes` up to `end` (with a null `end`, up to the first NUL byte, which is never read past). Where
// `nulEnds`, a NUL byte before `end` ends the text too.
struct Input
{
    const unsigned char* bytes;
    const unsigned char* end;
    bool nulEnds = true;

    bool atEnd(const unsigned char* p) const noexcept { return (end != nullptr && p >= end) || (nulEnds && *p == 0); }
};

inline Input input(const char* begin, const char* end) noexcept
{
    return {reinterpret_cast<const unsigned char*>(begin), reinterpret_cast<const unsigned char*>(end)};
}

// The character at `p` (not at the end of `in`) and the number of bytes it takes, at least 1: a well-formed
// character, or Ill_Formed for the maximal subpart of an ill-formed sequence.
inline std::size_t decodeOne(const Input& in, const unsigned char* p, char32_t& out) noexcept
{
    const auto lead = p[0];
    if (lead < 0x80)
    {
        out = lead;
        return 1;
    }

    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the second byte's allowed range
    char32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        length = 2;
        value = lead & 0x1Fu;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        value = lead & 0x0Fu;
        if (lead == 0xE0)
            low = 0xA0; // overlong
        else if (lead == 0xED)
            high = 0x9F; // surrogates
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        value = lead & 0x07u;
        if (lead == 0xF0)
            low = 0x90; // overlong
        else if (lead == 0xF4)
            high = 0x8F; // past U+10FFFF
    }
    else
    {
        out = Ill_Formed;
        return 1;
    }

    for (std::size_t k = 1; k < length; ++k)
    {
        // The end is checked before each byte is read: a sequence cut short by it is one maximal subpart.
        if (in.atEnd(p + k))
        {
            out = Ill_Formed;
            return k;
        }
        const auto next = p[k];
        const auto lowest = k == 1 ? low : static_cast<unsigned char>(0x80);
        const auto highest = k == 1 ? high : static_cast<unsigned char>(0xBF);
        if (next < lowest || next > highest)
        {
            out = Ill_Formed;
            return k;
        }
        value = (value << 6) | (next & 0x3Fu);
    }
    out = value;
    return length;
}

inline std::size_t encodedLength(char32_t c) noexcept
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// Writes `c` (a Unicode scalar value) at `dest`, returns the byte after it.
inline char* encode(char32_t c, char* dest) noexcept
{
    const auto n = encodedLength(c);
    if (n == 1)
    {
        *dest++ = static_cast<char>(c);
        return dest;
    }
    static constexpr unsigned char leads[] = {0, 0, 0xC0, 0xE0, 0xF0};
    for (auto k = n - 1; k > 0; --k)
    {
        dest[k] = static_cast<char>(0x80u | (c & 0x3Fu));
        c >>= 6;
    }
    dest[0] = static_cast<char>(leads[n] | c);
    return dest + n;
}

// Calls `visit(character)` for the characters of `in`, U+FFFD for each ill-formed subsequence, at most maxChars of
// them; returns the number of input bytes taken.
template <typename Visit> std::size_t forEachCharacter(const Input& in, std::size_t maxChars, Visit&& visit)
{
    const auto* p = in.bytes;
    if (p == nullptr)
        return 0;
    for (std::size_t count = 0; count < maxChars && !in.atEnd(p); ++count)
    {
        char32_t c = 0;
        p += decodeOne(in, p, c);
        visit(c == Ill_Formed ? Replacement_Character : c);
    }
    return static_cast<std::size_t>(p - in.bytes);
}

// The number of bytes the well-formed text of `in` takes (no terminating NUL).
inline std::size_t measure(const Input& in, std::size_t maxChars = No_Char_Limit) noexcept
{
    std::size_t bytes = 0;
    forEachCharacter(in, maxChars, [&bytes](char32_t c) { bytes += encodedLength(c); });
    return bytes;
}

// Writes the well-formed text of `in` to `dest`, never more than `capacity` bytes (a character that would not fit
// ends the text), and no terminating NUL. Returns the number of bytes written: measure()'s count when capacity is
// at least that.
inline std::size_t write(const Input& in, char* dest, std::size_t capacity,
                         std::size_t maxChars = No_Char_Limit) noexcept
{
    std::size_t written = 0;
    bool full = false;
    forEachCharacter(in, maxChars,
                     [&](char32_t c)
                     {
                         if (full || encodedLength(c) > capacity - written)
                         {
                             full = true;
                             return;
                         }
                         written = static_cast<std::size_t>(encode(c, dest + written) - dest);
                     });
    return written;
}

// True when all `size` bytes are well-formed UTF-8 (a NUL byte is U+0000, well-formed like any other character).
inline bool isWellFormed(const char* bytes, std::size_t size) noexcept
{
    if (bytes == nullptr)
        return size == 0;
    auto in = input(bytes, bytes + size);
    in.nulEnds = false;
    for (const auto* p = in.bytes; p < in.end;)
    {
        char32_t c = 0;
        p += decodeOne(in, p, c);
        if (c == Ill_Formed)
            return false;
    }
    return true;
}
} // namespace corvane::utf8
