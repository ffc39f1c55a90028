/*
 * Blends two byte buffers by a weight from 0 to 255: each result byte is from × (255 − weight) +
 * to × weight, divided by 255 and rounded. mixBytes runs the widest path the processor has, and
 * mixBytesBy runs a chosen one. AVX2 takes 32 bytes a step, SSE2 then 16, and a byte loop finishes
 * whatever is left, all with the same arithmetic. Off x86-64 only the byte loop exists.
 */
#include "editor/Pixel_Mix.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define CORVANE_MIX_X86 1
#endif

namespace corvane
{
namespace
{
// Starts at index i, so it serves both as the whole loop on the byte path and as the finish after
// the vector steps.
void mixTail(const juce::uint8* from, const juce::uint8* to, juce::uint8* result, int i, int bytes,
             juce::uint32 weight) noexcept
{
    const juce::uint32 rest = 255u - weight;
    for (; i < bytes; ++i)
    {
        // (v + v / 256) / 256 with v = x + 128 is x / 255 rounded to the nearest, for every x up to 255 * 255.
        const juce::uint32 v = (juce::uint32)from[i] * rest + (juce::uint32)to[i] * weight + 128u;
        // Example with from 200, to 100 and weight 64: v = 38200 + 6400 + 128 = 44728, v >> 8 =
        // 174, (44728 + 174) >> 8 = 175, which is 44600 / 255 ≈ 174.9 rounded.
        result[i] = (juce::uint8)((v + (v >> 8)) >> 8);
    }
}

#if CORVANE_MIX_X86
// Every 16-bit sum stays below 65536: 255 * 255 + 128 + 255.
int mixSse2(const juce::uint8* from, const juce::uint8* to, juce::uint8* result, int bytes,
            juce::uint32 weight) noexcept
{
    // Bytes are widened to 16-bit lanes by interleaving with zero so the products fit. After the
    // final shift every lane is at most 255, so the saturating pack never clips.
    const __m128i zero = _mm_setzero_si128();
    const __m128i wa = _mm_set1_epi16((short)weight), wrest = _mm_set1_epi16((short)(255u - weight)),
                  half = _mm_set1_epi16(128);
    const auto mix = [&](__m128i f, __m128i t)
    {
        const __m128i v = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(f, wrest), _mm_mullo_epi16(t, wa)), half);
        return _mm_srli_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), 8);
    };
    int i = 0;
    // Returns how many bytes it mixed, a multiple of 16, and leaves the rest to the caller.
    for (; i + 16 <= bytes; i += 16)
    {
        const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + i));
        const __m128i low = mix(_mm_unpacklo_epi8(f, zero), _mm_unpacklo_epi8(t, zero));
        const __m128i high = mix(_mm_unpackhi_epi8(f, zero), _mm_unpackhi_epi8(t, zero));
        // low holds bytes 0 to 7 and high bytes 8 to 15, so the pack puts them back in order.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(result + i), _mm_packus_epi16(low, high));
    }
    return i;
}

// The same arithmetic on 32 bytes at a time, for processors that have it; the build targets every x86-64, so it is
// chosen when the program runs. The unpacks and the pack work within each 128-bit half alike, so bytes keep their
// places.
__attribute__((target("avx2"))) int mixAvx2(const juce::uint8* from, const juce::uint8* to, juce::uint8* result,
                                            int bytes, juce::uint32 weight) noexcept
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i wa = _mm256_set1_epi16((short)weight), wrest = _mm256_set1_epi16((short)(255u - weight)),
                  half = _mm256_set1_epi16(128);
    int i = 0;
    for (; i + 32 <= bytes; i += 32)
    {
        const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
        const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(to + i));
        __m256i low = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(f, zero), wrest),
                                                        _mm256_mullo_epi16(_mm256_unpacklo_epi8(t, zero), wa)),
                                       half);
        __m256i high = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(f, zero), wrest),
                                                         _mm256_mullo_epi16(_mm256_unpackhi_epi8(t, zero), wa)),
                                        half);
        low = _mm256_srli_epi16(_mm256_add_epi16(low, _mm256_srli_epi16(low, 8)), 8);
        high = _mm256_srli_epi16(_mm256_add_epi16(high, _mm256_srli_epi16(high, 8)), 8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(result + i), _mm256_packus_epi16(low, high));
    }
    return i;
}

bool hasAvx2() noexcept
{
    // A function-local static, so the processor query runs once and its initialisation is
    // thread-safe.
    static const bool has = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}
#endif
} // namespace

void mixBytes(const juce::uint8* from, const juce::uint8* to, juce::uint8* result, int bytes,
              juce::uint32 weight) noexcept
{
    mixBytesBy(mixPathAvailable(Mix_Path::avx2)   ? Mix_Path::avx2
               : mixPathAvailable(Mix_Path::sse2) ? Mix_Path::sse2
                                                  : Mix_Path::bytes,
               from, to, result, bytes, weight);
}

bool mixPathAvailable(Mix_Path path) noexcept
{
#if CORVANE_MIX_X86
    // SSE2 belongs to every x86-64 processor, so only AVX2 needs the check made when the program
    // runs.
    return path != Mix_Path::avx2 || hasAvx2();
#else
    return path == Mix_Path::bytes;
#endif
}

void mixBytesBy(Mix_Path path, const juce::uint8* from, const juce::uint8* to, juce::uint8* result, int bytes,
                juce::uint32 weight) noexcept
{
    jassert(weight <= 255u);
    // For an unavailable path nothing is written and result keeps its old bytes.
    if (!mixPathAvailable(path))
        return;
    int done = 0;
#if CORVANE_MIX_X86
    // What the wide steps leave takes the narrower ones.
    if (path == Mix_Path::avx2)
        done = mixAvx2(from, to, result, bytes, weight);
    // After AVX2, done is a multiple of 32 and SSE2 goes on from there. On the byte path done
    // stays 0.
    if (path != Mix_Path::bytes)
        done += mixSse2(from + done, to + done, result + done, bytes - done, weight);
#endif
    // Example with 70 bytes on AVX2: 64 by AVX2, none by SSE2 since 6 is under 16, and the last 6
    // here.
    mixTail(from, to, result, done, bytes, weight);
}
} // namespace corvane
