// The input stage's soft clip.
#pragma once

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// x is halved, limited to +-1.2, bent by the asymmetry k and doubled again. A NaN sample gives 0: limiting it with
// min/max would turn it into the clip's full-scale value, a +7 dBFS spike.
inline double softClip(double x, double k) noexcept
{
    if (x != x)
        return 0.0;

    double c = std::min(1.2, x * 0.5);
    c = std::max(-1.2, c);
    return (c - k * c * c) * 2.0;
}

// softClip() over a channel, two samples at a time in the lanes of one register where SSE2 is there: the same
// operations in the same order (min and max pick as std::min and std::max do for numbers), so the result is
// bit-identical to calling it sample by sample.
inline void softClipChannel(double* data, int n, double k) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    const __m128d half = _mm_set1_pd(0.5), ceiling = _mm_set1_pd(1.2), floor = _mm_set1_pd(-1.2);
    const __m128d kV = _mm_set1_pd(k), two = _mm_set1_pd(2.0);
    for (; i + 2 <= n; i += 2)
    {
        const __m128d x = _mm_loadu_pd(data + i);
        const __m128d c = _mm_max_pd(_mm_min_pd(_mm_mul_pd(x, half), ceiling), floor);
        const __m128d y = _mm_mul_pd(_mm_sub_pd(c, _mm_mul_pd(_mm_mul_pd(kV, c), c)), two);
        _mm_storeu_pd(data + i, _mm_and_pd(y, _mm_cmpord_pd(x, x)));
    }
#endif
    for (; i < n; ++i)
        data[i] = softClip(data[i], k);
}
