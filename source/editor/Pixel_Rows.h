// Rows of pixels copied and blended as JUCE's software renderer does it pixel by pixel, several pixels at a time. The
// pictures the editor puts on screen unscaled and at full opacity (nearly all of them) pass through these two: the
// background's opaque picture copied into the window's, and every control's picture blended over it, about 30 times a
// second for each one that moves. Each gives
// exactly the bytes JUCE's own pixel loop gives (tests compare them on every value). Header only: JUCE's renderer is
// compiled in targets that do not link the rest of our code.
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#define CORVANE_PIXEL_ROWS_X86 1
#endif

namespace corvane::pixel_rows
{
// A picture drawn onto itself is drawn pixel after pixel as JUCE draws it: a step of several pixels would read some
// before the step before it had written them.
template <typename Dest, typename Src> bool apart(const Dest* dest, const Src* src, int pixels) noexcept
{
    const auto d = reinterpret_cast<std::uintptr_t>(dest), s = reinterpret_cast<std::uintptr_t>(src);
    return d + sizeof(Dest) * (std::size_t)pixels <= s || s + sizeof(Src) * (std::size_t)pixels <= d;
}

#if CORVANE_PIXEL_ROWS_X86
inline bool hasSsse3() noexcept
{
    static const bool has = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return has;
}

// Four pixels a step. Each step reads 16 bytes from where its four start, so it steps only while six pixels are left:
// the last two to five (or a row shorter than six) are left to the caller.
__attribute__((target("ssse3"))) inline int opaqueRgbIntoArgbSsse3(juce::uint8* dest, const juce::uint8* src,
                                                                   int pixels) noexcept
{
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32((int)0xff000000u);
    int i = 0;
    for (; i + 6 <= pixels; i += 4)
    {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + 4 * i), _mm_or_si128(_mm_shuffle_epi8(in, spread), opaque));
    }
    return i;
}
#endif

// `pixels` RGB pixels (b, g, r in memory) written over ARGB ones (b, g, r, a) at full opacity, as PixelARGB::set
// writes an opaque pixel. Returns how many it wrote from the start; the caller writes the rest.
inline int opaqueRgbIntoArgb(juce::uint8* dest, const juce::uint8* src, int pixels) noexcept
{
#if CORVANE_PIXEL_ROWS_X86
    if (hasSsse3())
        return opaqueRgbIntoArgbSsse3(dest, src, pixels);
#endif
    juce::ignoreUnused(dest, src, pixels);
    return 0;
}

// `pixels` premultiplied ARGB pixels blended over others, as PixelARGB::blend does each: every byte of the result is
// the source's plus the destination's times (256 - the source's alpha), divided by 256 and cut to a whole number, the
// sum held at 255. Returns how many it blended from the start; the caller blends the rest.
inline int blendArgbOverArgb(juce::uint8* dest, const juce::uint8* src, int pixels) noexcept
{
#if CORVANE_PIXEL_ROWS_X86
    // Each sum stays within 16 bits: 255 * 256 before the division, 510 after the addition.
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(256);
    const auto blendTwo = [&](__m128i s, __m128i d)
    {
        // Each pixel's alpha (its fourth 16-bit word) in all four of its words.
        const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xff), 0xff);
        return _mm_add_epi16(s, _mm_srli_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(full, alpha)), 8));
    };
    int i = 0;
    for (; i + 4 <= pixels; i += 4)
    {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest + 4 * i));
        const __m128i low = blendTwo(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
        const __m128i high = blendTwo(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + 4 * i), _mm_packus_epi16(low, high));
    }
    return i;
#else
    juce::ignoreUnused(dest, src, pixels);
    return 0;
#endif
}
} // namespace corvane::pixel_rows
