#include "dsp/Side_Chain_Filters.h"

#include "dsp/Lane_Width.h"
#include "dsp/Two_Lanes.h"

#include <limits>

#if CORVANE_WIDE_LANES
#include <immintrin.h>
#endif

namespace side_chain
{
namespace
{
#if defined(__SSE2__)
// A settled section, left and right in the two lanes of its registers.
struct Lane_Section
{
    __m128d b0, b1, b2, a1, a2;
};

inline __m128d flushed(__m128d s)
{
    // Kept where finite and beyond the threshold either side; NaN fails both comparisons.
    const __m128d magnitude = _mm_andnot_pd(two_lanes::splat(-0.0), s);
    return _mm_and_pd(s,
                      _mm_and_pd(_mm_cmpgt_pd(magnitude, two_lanes::splat(filter_kit::Flush_Threshold)),
                                 _mm_cmplt_pd(magnitude, two_lanes::splat(std::numeric_limits<double>::infinity()))));
}

inline __m128d sectionStep(const Lane_Section& c, __m128d x, __m128d& s1, __m128d& s2)
{
    const __m128d y = _mm_add_pd(_mm_mul_pd(c.b0, x), s1);
    s1 = flushed(_mm_add_pd(_mm_sub_pd(_mm_mul_pd(c.b1, x), _mm_mul_pd(c.a1, y)), s2));
    s2 = flushed(_mm_sub_pd(_mm_mul_pd(c.b2, x), _mm_mul_pd(c.a2, y)));
    return y;
}

// All sections in one loop over the samples: the high pass (Hp of them, 0 or 1), then Eq shaping sections. The
// samples stay in registers from section to section, and one section's recursion overlaps the next one's.
template <int Hp, int Eq>
void runNarrow(const Lane_Section* sections, __m128d* s1, __m128d* s2, const double* srcL, const double* srcR,
               double* hpOut, double* shapedOut, int numSamples)
{
    constexpr int count = Hp + Eq;
    __m128d t1[count > 0 ? count : 1], t2[count > 0 ? count : 1];
    for (int k = 0; k < count; ++k)
        t1[k] = s1[k], t2[k] = s2[k];
    for (int i = 0; i < numSamples; ++i)
    {
        __m128d x = two_lanes::make(srcL[i], srcR[i]);
        for (int k = 0; k < count; ++k)
        {
            x = sectionStep(sections[k], x, t1[k], t2[k]);
            if (k == Hp - 1)
                _mm_storeu_pd(hpOut + 2 * i, x);
        }
        if constexpr (Hp == 0)
            _mm_storeu_pd(hpOut + 2 * i, two_lanes::make(srcL[i], srcR[i]));
        _mm_storeu_pd(shapedOut + 2 * i, x);
    }
    for (int k = 0; k < count; ++k)
        s1[k] = t1[k], s2[k] = t2[k];
}

template <int Hp>
void runNarrowShaped(int eq, const Lane_Section* sections, __m128d* s1, __m128d* s2, const double* srcL,
                     const double* srcR, double* hpOut, double* shapedOut, int numSamples)
{
    switch (eq)
    {
    case 0:
        runNarrow<Hp, 0>(sections, s1, s2, srcL, srcR, hpOut, shapedOut, numSamples);
        break;
    case 1:
        runNarrow<Hp, 1>(sections, s1, s2, srcL, srcR, hpOut, shapedOut, numSamples);
        break;
    case 2:
        runNarrow<Hp, 2>(sections, s1, s2, srcL, srcR, hpOut, shapedOut, numSamples);
        break;
    case 3:
        runNarrow<Hp, 3>(sections, s1, s2, srcL, srcR, hpOut, shapedOut, numSamples);
        break;
    default:
        runNarrow<Hp, 4 - Hp>(sections, s1, s2, srcL, srcR, hpOut, shapedOut, numSamples);
        break;
    }
}
#endif

#if CORVANE_WIDE_LANES && defined(__SSE2__)
// Two consecutive sections in the four lanes of one AVX register, one sample apart: the lower half runs the first
// section on sample i while the upper half runs the second on sample i - 1, the first's output of the step before.
// Each lane does the narrow path's operations in its order, so the bits are the same.
CORVANE_WIDE_TARGET inline __m256d joined(__m128d lower, __m128d upper)
{
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(lower), upper, 1);
}

CORVANE_WIDE_TARGET inline __m256d flushedWide(__m256d s)
{
    const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), s);
    const __m256d above = _mm256_cmp_pd(magnitude, _mm256_set1_pd(filter_kit::Flush_Threshold), _CMP_GT_OS);
    const __m256d finite =
        _mm256_cmp_pd(magnitude, _mm256_set1_pd(std::numeric_limits<double>::infinity()), _CMP_LT_OS);
    return _mm256_and_pd(s, _mm256_and_pd(above, finite));
}

// The narrow step, compiled with the VEX encoding so the function does not switch register widths.
CORVANE_WIDE_TARGET inline __m128d sectionStepVex(const Lane_Section& c, __m128d x, __m128d& s1, __m128d& s2)
{
    const auto flushedHalf = [](__m128d s) CORVANE_WIDE_TARGET
    {
        const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), s);
        return _mm_and_pd(
            s, _mm_and_pd(_mm_cmp_pd(magnitude, _mm_set1_pd(filter_kit::Flush_Threshold), _CMP_GT_OS),
                          _mm_cmp_pd(magnitude, _mm_set1_pd(std::numeric_limits<double>::infinity()), _CMP_LT_OS)));
    };
    const __m128d y = _mm_add_pd(_mm_mul_pd(c.b0, x), s1);
    s1 = flushedHalf(_mm_add_pd(_mm_sub_pd(_mm_mul_pd(c.b1, x), _mm_mul_pd(c.a1, y)), s2));
    s2 = flushedHalf(_mm_sub_pd(_mm_mul_pd(c.b2, x), _mm_mul_pd(c.a2, y)));
    return y;
}

// Sections a and b over the run; input from two channel arrays (Separate) or interleaved lanes (in-place allowed:
// sample i is read before sample i - 1 is written). firstOut, when StoreFirst, gets section a's output.
template <bool Separate, bool StoreFirst>
CORVANE_WIDE_TARGET void runWidePair(const Lane_Section& a, const Lane_Section& b, __m128d& a1s, __m128d& a2s,
                                     __m128d& b1s, __m128d& b2s, const double* inL, const double* inR,
                                     const double* inLanes, double* firstOut, double* out, int numSamples)
{
    if (numSamples <= 0)
        return;
    const auto load = [&](int i) CORVANE_WIDE_TARGET
    { return Separate ? _mm_set_pd(inR[i], inL[i]) : _mm_loadu_pd(inLanes + 2 * i); };

    __m128d previous = sectionStepVex(a, load(0), a1s, a2s);
    if constexpr (StoreFirst)
        _mm_storeu_pd(firstOut, previous);

    const __m256d b0 = joined(a.b0, b.b0), b1 = joined(a.b1, b.b1), b2 = joined(a.b2, b.b2);
    const __m256d a1 = joined(a.a1, b.a1), a2 = joined(a.a2, b.a2);
    __m256d s1 = joined(a1s, b1s), s2 = joined(a2s, b2s);
    for (int i = 1; i < numSamples; ++i)
    {
        const __m256d x = joined(load(i), previous);
        const __m256d y = _mm256_add_pd(_mm256_mul_pd(b0, x), s1);
        s1 = flushedWide(_mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(b1, x), _mm256_mul_pd(a1, y)), s2));
        s2 = flushedWide(_mm256_sub_pd(_mm256_mul_pd(b2, x), _mm256_mul_pd(a2, y)));
        previous = _mm256_castpd256_pd128(y);
        if constexpr (StoreFirst)
            _mm_storeu_pd(firstOut + 2 * i, previous);
        _mm_storeu_pd(out + 2 * (i - 1), _mm256_extractf128_pd(y, 1));
    }
    a1s = _mm256_castpd256_pd128(s1);
    a2s = _mm256_castpd256_pd128(s2);
    b1s = _mm256_extractf128_pd(s1, 1);
    b2s = _mm256_extractf128_pd(s2, 1);
    _mm_storeu_pd(out + 2 * (numSamples - 1), sectionStepVex(b, previous, b1s, b2s));
}

// The high pass and three shaping sections in one loop: two pairs as in runWidePair, the second pair a sample
// behind the first (section k works on sample i - k / 2 ... as each pair's upper half runs one sample late).
struct Wide_Pair
{
    __m256d b0, b1, b2, a1, a2, s1, s2;
};

CORVANE_WIDE_TARGET inline Wide_Pair widePair(const Lane_Section& a, const Lane_Section& b, __m128d a1s, __m128d a2s,
                                              __m128d b1s, __m128d b2s)
{
    return {joined(a.b0, b.b0), joined(a.b1, b.b1), joined(a.b2, b.b2), joined(a.a1, b.a1),
            joined(a.a2, b.a2), joined(a1s, b1s),   joined(a2s, b2s)};
}

CORVANE_WIDE_TARGET inline __m256d widePairStep(Wide_Pair& p, __m256d x)
{
    const __m256d y = _mm256_add_pd(_mm256_mul_pd(p.b0, x), p.s1);
    p.s1 = flushedWide(_mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(p.b1, x), _mm256_mul_pd(p.a1, y)), p.s2));
    p.s2 = flushedWide(_mm256_sub_pd(_mm256_mul_pd(p.b2, x), _mm256_mul_pd(p.a2, y)));
    return y;
}

CORVANE_WIDE_TARGET void runWideFour(const Lane_Section* c, __m128d* s1, __m128d* s2, const double* srcL,
                                     const double* srcR, double* hpOut, double* shapedOut, int numSamples)
{
    // Sample 0 through section 0, sample 1 through the first pair and sample 0 on through section 2.
    __m128d y0 = sectionStepVex(c[0], _mm_set_pd(srcR[0], srcL[0]), s1[0], s2[0]);
    _mm_storeu_pd(hpOut, y0);
    Wide_Pair first = widePair(c[0], c[1], s1[0], s2[0], s1[1], s2[1]);
    __m256d y = widePairStep(first, joined(_mm_set_pd(srcR[1], srcL[1]), y0));
    y0 = _mm256_castpd256_pd128(y);
    _mm_storeu_pd(hpOut + 2, y0);
    __m128d y2 = sectionStepVex(c[2], _mm256_extractf128_pd(y, 1), s1[2], s2[2]);
    Wide_Pair second = widePair(c[2], c[3], s1[2], s2[2], s1[3], s2[3]);

    for (int i = 2; i < numSamples; ++i)
    {
        y = widePairStep(first, joined(_mm_set_pd(srcR[i], srcL[i]), y0));
        y0 = _mm256_castpd256_pd128(y);
        _mm_storeu_pd(hpOut + 2 * i, y0);
        const __m256d z = widePairStep(second, joined(_mm256_extractf128_pd(y, 1), y2));
        y2 = _mm256_castpd256_pd128(z);
        _mm_storeu_pd(shapedOut + 2 * (i - 2), _mm256_extractf128_pd(z, 1));
    }

    // The last sample through section 1, then the pair behind catches up.
    s1[0] = _mm256_castpd256_pd128(first.s1), s2[0] = _mm256_castpd256_pd128(first.s2);
    s1[1] = _mm256_extractf128_pd(first.s1, 1), s2[1] = _mm256_extractf128_pd(first.s2, 1);
    const __m128d y1 = sectionStepVex(c[1], y0, s1[1], s2[1]);
    const __m256d z = widePairStep(second, joined(y1, y2));
    _mm_storeu_pd(shapedOut + 2 * (numSamples - 2), _mm256_extractf128_pd(z, 1));
    s1[2] = _mm256_castpd256_pd128(second.s1), s2[2] = _mm256_castpd256_pd128(second.s2);
    s1[3] = _mm256_extractf128_pd(second.s1, 1), s2[3] = _mm256_extractf128_pd(second.s2, 1);
    _mm_storeu_pd(shapedOut + 2 * (numSamples - 1), sectionStepVex(c[3], _mm256_castpd256_pd128(z), s1[3], s2[3]));
}

// Two or more sections, pairs in the wide registers (an odd last one in the narrow ones). Each pair is one pass
// over the run; the passes after the first work in place on the shaped lanes.
CORVANE_WIDE_TARGET void runWide(const Lane_Section* sections, __m128d* s1, __m128d* s2, int count, bool hasHighPass,
                                 const double* srcL, const double* srcR, double* hpOut, double* shapedOut,
                                 int numSamples)
{
    if (count == 4 && hasHighPass && numSamples >= 2)
    {
        runWideFour(sections, s1, s2, srcL, srcR, hpOut, shapedOut, numSamples);
        return;
    }
    if (hasHighPass)
        runWidePair<true, true>(sections[0], sections[1], s1[0], s2[0], s1[1], s2[1], srcL, srcR, nullptr, hpOut,
                                shapedOut, numSamples);
    else
    {
        for (int i = 0; i < numSamples; ++i)
            _mm_storeu_pd(hpOut + 2 * i, _mm_set_pd(srcR[i], srcL[i]));
        runWidePair<false, false>(sections[0], sections[1], s1[0], s2[0], s1[1], s2[1], nullptr, nullptr, hpOut,
                                  nullptr, shapedOut, numSamples);
    }
    if (count == 4)
        runWidePair<false, false>(sections[2], sections[3], s1[2], s2[2], s1[3], s2[3], nullptr, nullptr, shapedOut,
                                  nullptr, shapedOut, numSamples);
    else if (count == 3)
        for (int i = 0; i < numSamples; ++i)
            _mm_storeu_pd(shapedOut + 2 * i,
                          sectionStepVex(sections[2], _mm_loadu_pd(shapedOut + 2 * i), s1[2], s2[2]));
}
#endif
} // namespace

bool runSettled(std::array<Biquad_Filter, 2>* const* pairs, int count, bool hasHighPass, const double* srcL,
                const double* srcR, double* hpOut, double* shapedOut, int numSamples)
{
#if defined(__SSE2__)
    if (count > 4)
        return false;
    for (int k = 0; k < count; ++k)
        if ((*pairs[k])[0].ramping || (*pairs[k])[1].ramping)
            return false;

    using two_lanes::make;
    Lane_Section sections[4]{};
    __m128d s1[4]{}, s2[4]{};
    for (int k = 0; k < count; ++k)
    {
        const auto& l = (*pairs[k])[0];
        const auto& r = (*pairs[k])[1];
        sections[k] = {make(l.b0, r.b0), make(l.b1, r.b1), make(l.b2, r.b2), make(l.a1, r.a1), make(l.a2, r.a2)};
        s1[k] = make(l.s1, r.s1);
        s2[k] = make(l.s2, r.s2);
    }

#if CORVANE_WIDE_LANES
    if (count >= 2 && lane_width::wide())
        runWide(sections, s1, s2, count, hasHighPass, srcL, srcR, hpOut, shapedOut, numSamples);
    else
#endif
        if (hasHighPass)
        runNarrowShaped<1>(count - 1, sections, s1, s2, srcL, srcR, hpOut, shapedOut, numSamples);
    else
        runNarrowShaped<0>(count, sections, s1, s2, srcL, srcR, hpOut, shapedOut, numSamples);

    for (int k = 0; k < count; ++k)
    {
        (*pairs[k])[0].s1 = two_lanes::lane0(s1[k]);
        (*pairs[k])[1].s1 = two_lanes::lane1(s1[k]);
        (*pairs[k])[0].s2 = two_lanes::lane0(s2[k]);
        (*pairs[k])[1].s2 = two_lanes::lane1(s2[k]);
    }
    return true;
#else
    juce::ignoreUnused(pairs, count, hasHighPass, srcL, srcR, hpOut, shapedOut, numSamples);
    return false;
#endif
}
} // namespace side_chain
