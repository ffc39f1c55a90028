// A constant gain applied as juce::AudioBuffer::applyGain applies it, for passes that fold a buffer-wide gain into a
// loop of their own and must stay bit-identical to the separate pass: 0 clears to +0 (where a product could give -0
// or NaN); any other gain multiplies, and 1 leaves a sample bit for bit. Works on one sample or, with SSE2, on the two
// lanes of a register.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

struct Steady_Gain
{
    explicit Steady_Gain(double g) noexcept : gain(g)
    {
#if defined(__SSE2__)
        factor = _mm_set1_pd(g);
        keep = g == 0.0 ? _mm_setzero_pd() : _mm_castsi128_pd(_mm_set1_epi32(-1));
#endif
    }

    double operator()(double v) const noexcept
    {
        return gain == 0.0 ? 0.0 : v * gain;
    }
#if defined(__SSE2__)
    __m128d operator()(__m128d v) const noexcept
    {
        return _mm_and_pd(_mm_mul_pd(v, factor), keep);
    }
    __m128d factor, keep;
#endif
    double gain;
};
