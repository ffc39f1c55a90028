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
    default:
        runNarrow<Hp, 3>(sections, s1, s2, srcL, srcR, hpOut, shapedOut, numSamples);
        break;
    }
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
    Lane_Section sections[4];
    __m128d s1[4], s2[4];
    for (int k = 0; k < count; ++k)
    {
        const auto& l = (*pairs[k])[0];
        const auto& r = (*pairs[k])[1];
        sections[k] = {make(l.b0, r.b0), make(l.b1, r.b1), make(l.b2, r.b2), make(l.a1, r.a1), make(l.a2, r.a2)};
        s1[k] = make(l.s1, r.s1);
        s2[k] = make(l.s2, r.s2);
    }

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
