// Two doubles in one SSE2 register, as the filter sections, the saturators and the stereo stage run them side by side
// (left and right, or two consecutive samples). Lane 0 holds the first (left) value. Each helper is the bare
// intrinsic, so code written with them gives exactly the results of the scalar code it mirrors.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>

namespace two_lanes
{
inline __m128d make(double lane0, double lane1) noexcept
{
    return _mm_set_pd(lane1, lane0);
}

inline __m128d splat(double value) noexcept
{
    return _mm_set1_pd(value);
}

inline double lane0(__m128d v) noexcept
{
    return _mm_cvtsd_f64(v);
}

inline double lane1(__m128d v) noexcept
{
    return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v));
}
} // namespace two_lanes
#endif
