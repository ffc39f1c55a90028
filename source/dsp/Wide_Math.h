// accurateSine() and accurateArcTangent() of four values at once in one AVX register, with their operations in
// their order: bit-identical to them lane by lane, so a stage may run them on two channels times two samples where
// the two-lane path runs two channels. Call only after lane_width::wide() said yes.
#pragma once

#include "dsp/Lane_Width.h"
#include "dsp/Saturation_Models.h"

#if CORVANE_WIDE_LANES
#include <immintrin.h>

#include <limits>

namespace wide_math
{
// False, computing nothing, where a lane is infinite or not a number: the caller then takes the scalar function.
CORVANE_WIDE_TARGET inline bool accurateArcTangentFour(__m256d v, __m256d& result) noexcept
{
    const __m256d signBit = _mm256_set1_pd(-0.0), one = _mm256_set1_pd(1.0);
    const __m256d a = _mm256_andnot_pd(signBit, v);
    if (_mm256_movemask_pd(_mm256_cmp_pd(a, _mm256_set1_pd(std::numeric_limits<double>::infinity()), _CMP_LT_OS)) != 15)
        return false;
    const __m256d inverted = _mm256_cmp_pd(a, one, _CMP_GT_OS);
    const __m256d t = _mm256_or_pd(_mm256_and_pd(inverted, _mm256_div_pd(one, a)), _mm256_andnot_pd(inverted, a));
    const __m128i k = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(t, _mm256_set1_pd(8.0)), _mm256_set1_pd(0.5)));
    const __m256d c = _mm256_mul_pd(_mm256_cvtepi32_pd(k), _mm256_set1_pd(0.125));
    const __m256d u = _mm256_div_pd(_mm256_sub_pd(t, c), _mm256_add_pd(one, _mm256_mul_pd(t, c)));
    const __m256d u2 = _mm256_mul_pd(u, u);
    const auto& q = saturation::arcTangentSeries;
    __m256d p = _mm256_mul_pd(u2, _mm256_set1_pd(q[5]));
    for (int j = 4; j >= 0; --j)
        p = _mm256_mul_pd(u2, _mm256_add_pd(_mm256_set1_pd(q[j]), p));
    p = _mm256_mul_pd(u, _mm256_add_pd(one, p));
    alignas(16) int index[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(index), k);
    const auto& anchor = saturation::eighthArcTangents;
    const __m256d base = _mm256_set_pd(anchor[static_cast<size_t>(index[3])], anchor[static_cast<size_t>(index[2])],
                                       anchor[static_cast<size_t>(index[1])], anchor[static_cast<size_t>(index[0])]);
    const __m256d r = _mm256_add_pd(base, p);
    const __m256d folded = _mm256_or_pd(_mm256_and_pd(inverted, _mm256_sub_pd(_mm256_set1_pd(1.5707963267948966), r)),
                                        _mm256_andnot_pd(inverted, r));
    result = _mm256_or_pd(_mm256_andnot_pd(signBit, folded), _mm256_and_pd(signBit, v));
    return true;
}

// False, computing nothing, where a lane lies beyond pi (or is not a number).
CORVANE_WIDE_TARGET inline bool accurateSineFour(__m256d v, __m256d& result) noexcept
{
    const __m256d signBit = _mm256_set1_pd(-0.0), pi = _mm256_set1_pd(3.141592653589793);
    const __m256d a = _mm256_andnot_pd(signBit, v);
    if (_mm256_movemask_pd(_mm256_cmp_pd(a, pi, _CMP_LE_OS)) != 15)
        return false;
    const __m256d reflect = _mm256_cmp_pd(a, _mm256_set1_pd(1.5707963267948966), _CMP_GT_OS);
    const __m256d r = _mm256_or_pd(_mm256_and_pd(reflect, _mm256_sub_pd(pi, a)), _mm256_andnot_pd(reflect, a));
    const __m256d r2 = _mm256_mul_pd(r, r);
    const auto& c = saturation::sineSeries;
    __m256d p = _mm256_mul_pd(r2, _mm256_set1_pd(c[9]));
    for (int k = 8; k >= 0; --k)
        p = _mm256_mul_pd(r2, _mm256_add_pd(_mm256_set1_pd(c[k]), p));
    p = _mm256_mul_pd(r, _mm256_add_pd(_mm256_set1_pd(1.0), p));
    result = _mm256_or_pd(_mm256_andnot_pd(signBit, p), _mm256_and_pd(signBit, v));
    return true;
}

// Steady_Gain, and the units' guard against non-finite samples, on four lanes: each lane gets the two-lane
// operations (0 clears to +0; a non-finite sample becomes +0).
struct Wide_Gain
{
    CORVANE_WIDE_TARGET explicit Wide_Gain(double g) noexcept
        : factor(_mm256_set1_pd(g)), keep(g == 0.0 ? _mm256_setzero_pd() : _mm256_castsi256_pd(_mm256_set1_epi64x(-1)))
    {
    }
    CORVANE_WIDE_TARGET __m256d operator()(__m256d v) const noexcept
    {
        return _mm256_and_pd(_mm256_mul_pd(v, factor), keep);
    }
    __m256d factor, keep;
};

CORVANE_WIDE_TARGET inline __m256d finiteOrZero(__m256d v) noexcept
{
    const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), v);
    return _mm256_and_pd(v,
                         _mm256_cmp_pd(magnitude, _mm256_set1_pd(std::numeric_limits<double>::infinity()), _CMP_LT_OS));
}

// (left[i], right[i], left[i + 1], right[i + 1]) from two channels, and back.
CORVANE_WIDE_TARGET inline __m256d interleaveFrames(const double* left, const double* right) noexcept
{
    const __m128d l = _mm_loadu_pd(left), r = _mm_loadu_pd(right);
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_unpacklo_pd(l, r)), _mm_unpackhi_pd(l, r), 1);
}

CORVANE_WIDE_TARGET inline void storeFrames(__m256d frames, double* left, double* right) noexcept
{
    const __m128d first = _mm256_castpd256_pd128(frames), second = _mm256_extractf128_pd(frames, 1);
    _mm_storeu_pd(left, _mm_unpacklo_pd(first, second));
    _mm_storeu_pd(right, _mm_unpackhi_pd(first, second));
}
} // namespace wide_math
#endif
