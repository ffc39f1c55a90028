// Decoding text that may be ill-formed: the one rule by which bytes (UTF-8) and wider code units (UTF-16, UTF-32,
// wchar_t) become text, shared by JUCE's String (the configure-time copy of juce_String.cpp includes this header,
// cmake/CorvaneJuceStringPatch.cmake) and our own conversion of outside text (Utf8_String.h). Each ill-formed UTF-8
// subsequence becomes U+FFFD, one per maximal subpart as Unicode recommends: a lead byte and the continuation bytes
// that could still have completed it, or a single byte that can never start or continue a character (a lone
// continuation byte, C0, C1, F5-FF). Overlong forms, surrogates and values past U+10FFFF are ill-formed by the same
// table, so they are refused at their second byte. A UTF-16 surrogate without its partner and a UTF-32 value that is
// a surrogate or past U+10FFFF each become one U+FFFD.
//
// Counting and writing walk the input with the same routine, so a buffer sized by the count is never overrun. A zero
// unit ends the text, as it ends a JUCE String. No JUCE here: the header is included outside JUCE's namespace.
// Any thread; no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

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

    const unsigned char* first() const noexcept { return bytes; }
    bool atEnd(const unsigned char* p) const noexcept { return (end != nullptr && p >= end) || (nulEnds && *p == 0); }
};

inline Input input(const char* begin, const char* end) noexcept
{
    return {reinterpret_cast<const unsigned char*>(begin), reinterpret_cast<const unsigned char*>(end)};
}

// At most `maxBytes` bytes from `begin`, fewer where a NUL comes first. A limit that reaches past the end of the
// address space (a caller's "no limit") leaves the NUL alone to end the text, rather than forming an end pointer that
// wraps around.
inline Input inputOfAtMost(const char* begin, std::size_t maxBytes) noexcept
{
    const auto address = reinterpret_cast<std::uintptr_t>(begin);
    if (begin == nullptr || maxBytes > std::numeric_limits<std::uintptr_t>::max() - address)
        return input(begin, nullptr);
    return input(begin, begin + maxBytes);
}

inline constexpr bool isScalarValue(char32_t c) noexcept
{
    return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF);
}

// A character a program hands over by its value: itself when it is one, U+FFFD otherwise.
inline constexpr char32_t scalarOrReplacement(char32_t c) noexcept
{
    return isScalarValue(c) ? c : Replacement_Character;
}

// Code units of UTF-16 (two bytes) or UTF-32 (four bytes), signed or not, from `units` up to `end` or the first zero
// unit, whichever comes first (with a null `end`, up to the zero unit, which is never read past).
template <typename Unit> struct Units_Input
{
    static_assert(std::is_integral_v<Unit> && (sizeof(Unit) == 2 || sizeof(Unit) == 4));
    const Unit* units;
    const Unit* end;

    const Unit* first() const noexcept { return units; }
    bool atEnd(const Unit* p) const noexcept { return (end != nullptr && p >= end) || *p == 0; }
};

// The character at `p` (not at the end of `in`) and the number of units it takes: a surrogate pair is one
// character; a surrogate without its partner, or a UTF-32 value that is no character, is Ill_Formed.
template <typename Unit> std::size_t decodeOne(const Units_Input<Unit>& in, const Unit* p, char32_t& out) noexcept
{
    using Unsigned = std::make_unsigned_t<Unit>;
    const char32_t unit = static_cast<Unsigned>(p[0]);
    if constexpr (sizeof(Unit) == 4)
    {
        out = isScalarValue(unit) ? unit : Ill_Formed;
        return 1;
    }
    else
    {
        out = unit;
        if (unit < 0xD800 || unit > 0xDFFF)
            return 1;
        out = Ill_Formed;
        // The partner is read only when the text goes on: a high surrogate last in a range is alone.
        if (unit > 0xDBFF || in.atEnd(p + 1))
            return 1;
        const char32_t next = static_cast<Unsigned>(p[1]);
        if (next < 0xDC00 || next > 0xDFFF)
            return 1;
        out = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
        return 2;
    }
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

// Calls `visit(character)` for the characters of `in` (an Input or a Units_Input), U+FFFD for each ill-formed
// subsequence, at most maxChars of them; returns the number of input bytes or units taken.
template <typename In, typename Visit> std::size_t forEachCharacter(const In& in, std::size_t maxChars, Visit&& visit)
{
    const auto* p = in.first();
    if (p == nullptr)
        return 0;
    for (std::size_t count = 0; count < maxChars && !in.atEnd(p); ++count)
    {
        char32_t c = 0;
        p += decodeOne(in, p, c);
        visit(c == Ill_Formed ? Replacement_Character : c);
    }
    return static_cast<std::size_t>(p - in.first());
}

// The number of bytes the well-formed UTF-8 text of `in` takes (no terminating NUL).
template <typename In> std::size_t measure(const In& in, std::size_t maxChars = No_Char_Limit) noexcept
{
    std::size_t bytes = 0;
    forEachCharacter(in, maxChars, [&bytes](char32_t c) { bytes += encodedLength(c); });
    return bytes;
}

// Writes the well-formed UTF-8 text of `in` to `dest`, never more than `capacity` bytes (a character that would not
// fit ends the text), and no terminating NUL. Returns the number of bytes written: measure()'s count when capacity is
// at least that.
template <typename In>
std::size_t write(const In& in, char* dest, std::size_t capacity, std::size_t maxChars = No_Char_Limit) noexcept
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
