/*
 * Widens or narrows a stereo pair by saturating its side signal. Ms_Saturator splits each sample
 * into m = l + r and s = l - r, bends s through a clamped sine-like curve as many times as drive
 * asks, adds a cosine-based term weighted by mix, can subtract a slow one-pole leak, and rebuilds
 * left as (z + m) / 2 and right as (m - z) / 2. Crossfeed adds or removes a share of the channel
 * difference. Stereo_Stage owns two saturators and a crossfeed; mode picks what the second pass
 * runs, and setModel or followCompressor must run after mode changes, since they are the only code
 * that moves coefficients.
 */
#include "dsp/Stereo_Stage.h"
#include "dsp/Lane_Width.h"
#include "dsp/Steady_Gain.h"
#include "dsp/Two_Lanes.h"
#include "dsp/Wide_Math.h"

#include <algorithm>
#include <cmath>

#if CORVANE_WIDE_LANES
#include <immintrin.h>
#endif

namespace
{
// Zero and NaN both give -1; at zero this only ever multiplies a curve value of zero.
double sgn(double x)
{
    return x > 0.0 ? 1.0 : -1.0;
}

// The unscaled pass: no gain at all, rather than a gain of 1.
struct No_Gain
{
    // process(buffer) passes this for both gains, so run's gain calls compile to nothing.
    double operator()(double v) const noexcept { return v; }
#if defined(__SSE2__)
    __m128d operator()(__m128d v) const noexcept
    {
        return v;
    }
#endif
};

#if CORVANE_WIDE_LANES
// The gains of Ms_Saturator::run on four lanes, as Steady_Gain works them on two; made once per call, so the loop
// holds them in registers.
struct No_Gain_Wide
{
    CORVANE_WIDE_TARGET __m256d operator()(__m256d v) const noexcept { return v; }
};

// The overload matching the caller's gain type picks the four-lane counterpart, so one runFastWide
// serves both process overloads.
CORVANE_WIDE_TARGET inline No_Gain_Wide wideGainOf(const No_Gain&) noexcept
{
    return {};
}

CORVANE_WIDE_TARGET inline wide_math::Wide_Gain wideGainOf(const Steady_Gain& gain) noexcept
{
    return wide_math::Wide_Gain(gain.gain);
}

// The fast-math saturator on four consecutive samples at a time, each lane with the two-lane loop's operations in
// its order; the leak, where on, still runs sample by sample. Returns the number of samples done.
template <typename Gain>
CORVANE_WIDE_TARGET int runFastWide(Ms_Saturator& sat, double* left, double* right, int n, const Gain& pre,
                                    const Gain& post) noexcept
{
    const __m256d one = _mm256_set1_pd(1.0), minusOne = _mm256_set1_pd(-1.0), zero = _mm256_setzero_pd();
    const __m256d halfPiV = _mm256_set1_pd(sat.halfPi), signMask = _mm256_set1_pd(-0.0);
    // Lanes above zero give 1; zero and NaN give -1, as sgn does.
    const auto sign = [&](__m256d v) __attribute__((target("avx")))
    {
        const __m256d positive = _mm256_cmp_pd(v, zero, _CMP_GT_OS);
        return _mm256_or_pd(_mm256_and_pd(positive, one), _mm256_andnot_pd(positive, minusOne));
    };
    const auto shapeOf = [&](__m256d v) __attribute__((target("avx")))
    {
        // The absolute value is taken by clearing the sign bit, then scaled by halfPi and clamped
        // there, so any |v| >= 1 reaches the curve's peak: at a = halfPi the polynomial gives
        // about 1.0000.
        const __m256d a = _mm256_min_pd(_mm256_mul_pd(_mm256_andnot_pd(signMask, v), halfPiV), halfPiV);
        const __m256d a2 = _mm256_mul_pd(a, a);
        const __m256d inner =
            _mm256_sub_pd(_mm256_mul_pd(a2, _mm256_set1_pd(0.00761000020429492)), _mm256_set1_pd(0.1660500019788742));
        return _mm256_mul_pd(a, _mm256_add_pd(one, _mm256_mul_pd(a2, inner)));
    };
    const auto cosineOf = [&](__m256d v) __attribute__((target("avx")))
    {
        // Horner form in u = a * a; at a = halfPi it comes to about 0, so 1 - cosine tops out near
        // 1.
        const __m256d a = _mm256_min_pd(_mm256_mul_pd(_mm256_andnot_pd(signMask, v), halfPiV), halfPiV);
        const __m256d u = _mm256_mul_pd(a, a);
        __m256d t = _mm256_add_pd(_mm256_set1_pd(2.476090048730839e-05),
                                  _mm256_mul_pd(u, _mm256_set1_pd(-2.605000020139414e-07)));
        t = _mm256_add_pd(_mm256_set1_pd(-0.001388839678838849), _mm256_mul_pd(u, t));
        t = _mm256_add_pd(_mm256_set1_pd(0.04166664183139801), _mm256_mul_pd(u, t));
        t = _mm256_add_pd(_mm256_set1_pd(-0.5), _mm256_mul_pd(u, t));
        return _mm256_add_pd(one, _mm256_mul_pd(u, t));
    };
    const __m256d mixV = _mm256_set1_pd(sat.mix), piV = _mm256_set1_pd(sat.pi);
    const __m256d oneMinusMix = _mm256_set1_pd(1.0 - sat.mix), half = _mm256_set1_pd(0.5);
    const double leak = sat.leak;
    const auto preWide = wideGainOf(pre), postWide = wideGainOf(post);
    alignas(32) double zs[4];
    // Only whole groups of four are taken; the returned count lets the two-lane loop and the
    // scalar tail carry on from there.
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const __m256d l = preWide(_mm256_loadu_pd(left + i)), r = preWide(_mm256_loadu_pd(right + i));
        const __m256d m = _mm256_add_pd(l, r);
        __m256d s = _mm256_sub_pd(l, r);

        // Each whole unit of drive above 1 is one full pass through the curve, and the remainder
        // blends. Drive 2.5 runs two full passes, leaving d = 0.5 and y = 0.5 * s + 0.5 * sign(s)
        // * curve; drive 1 runs none and takes the curve fully; drive 0 leaves y = s.
        double d = sat.drive;
        while (d > 1.0)
        {
            s = _mm256_mul_pd(sign(s), shapeOf(s));
            d -= 1.0;
        }

        const __m256d dV = _mm256_set1_pd(d);
        const __m256d y = _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(one, dV), s),
                                        _mm256_mul_pd(_mm256_mul_pd(sign(s), dV), shapeOf(s)));
        // Once |y| >= 1 the cosine term saturates, so z = (1 - mix) * y + sign(y) * mix * pi.
        __m256d z =
            _mm256_add_pd(_mm256_mul_pd(oneMinusMix, y), _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(sign(y), mixV), piV),
                                                                       _mm256_sub_pd(one, cosineOf(y))));

        // leakState depends on the sample before, so the four lanes are spilled and run in sample
        // order.
        if (leak > 0.0)
        {
            _mm256_store_pd(zs, z);
            for (double& v : zs)
            {
                const double w =
                    std::min(1.0, std::max(0.0, 0.666666666666666 - (1.0 - std::abs(v)) * 0.33333333333333)) * leak;
                sat.leakState = (1.0 - w) * sat.leakState + w * v;
                v -= sat.leakState;
            }
            z = _mm256_load_pd(zs);
        }

        // With one channel, right is left and, as in the two-lane loop, the second store is the one that stays.
        _mm256_storeu_pd(left + i, postWide(_mm256_mul_pd(_mm256_add_pd(z, m), half)));
        _mm256_storeu_pd(right + i, postWide(_mm256_mul_pd(_mm256_sub_pd(m, z), half)));
    }
    return i;
}
#endif
} // namespace

// Ms_Saturator ---------------------------------------------------------------------------------------------------

void Ms_Saturator::prepare(double rate, int channels)
{
    numChannels = channels;
    setRate(rate);
}

void Ms_Saturator::setRate(double rate)
{
    sampleRate = rate;
    // The leak follower restarts, and coefficients are recomputed because rateRatio scales with
    // the rate.
    leakState = 0.0;
    updateCoefficients(amount, leakSetting);
}

void Ms_Saturator::updateCoefficients(double newAmount, double newLeakSetting)
{
    amount = newAmount;
    leakSetting = newLeakSetting;
    // Amount is rounded through float before scaling. For example, amount 1 gives drive of about
    // 0.9 * 2.4 = 2.16 and mix = 1 - 1 / 1.216, about 0.178; amount 0 gives drive 0 and mix 0.
    drive = static_cast<double>(static_cast<float>(newAmount * 0.9)) * 2.4;
    mix = 1.0 - 1.0 / (drive * 0.1 + 1.0);
    // At 48000 Hz the exact constant gives rateRatio 1.0. The leak setting is cubed in float and
    // divided by this, so a setting of 0.5 gives leak 0.125 at 48 kHz and half of that at 96 kHz.
    rateRatio = (fastMath ? 2.08333e-05 : 2.0833333333333333e-05) * sampleRate;
    const float ls = static_cast<float>(newLeakSetting);
    leak = static_cast<double>(ls * ls * ls) / rateRatio;
}

double Ms_Saturator::shape(double a) const
{
    // The polynomial matches sine only over the range the callers clamp to, [0, halfPi].
    if (!fastMath)
        return std::sin(a);
    return a * (1.0 + a * a * (a * a * 0.00761000020429492 - 0.1660500019788742));
}

double Ms_Saturator::cosine(double a) const
{
    if (!fastMath)
        return std::cos(a);
    const double u = a * a;
    return 1.0 +
           u * (-0.5 + u * (0.04166664183139801 +
                            u * (-0.001388839678838849 + u * (2.476090048730839e-05 + u * -2.605000020139414e-07))));
}

void Ms_Saturator::process(juce::AudioBuffer<double>& buffer)
{
    run(buffer, No_Gain{}, No_Gain{});
}

void Ms_Saturator::process(juce::AudioBuffer<double>& buffer, double preGain, double postGain)
{
    // applyGain skips a buffer marked clear, reaches channels the saturator leaves alone and scales a channel shared
    // by two pointers twice: those take the separate passes.
    const int expected = numChannels == 2 ? 2 : 1;
    if (buffer.hasBeenCleared() || buffer.getNumChannels() != expected ||
        (expected == 2 && buffer.getReadPointer(0) == buffer.getReadPointer(1)))
    {
        // The three separate passes give the same result the fused loop gives in the plain case.
        buffer.applyGain(preGain);
        process(buffer);
        buffer.applyGain(postGain);
        return;
    }
    run(buffer, Steady_Gain(preGain), Steady_Gain(postGain));
}

template <typename Gain> void Ms_Saturator::run(juce::AudioBuffer<double>& buffer, const Gain& pre, const Gain& post)
{
    if (buffer.getNumChannels() < 1)
        return;
    auto* left = buffer.getWritePointer(0);
    // With right aliasing left, s is zero and z comes out as plus or minus zero, so the second
    // store writes (2l - 0) * 0.5, exactly l after the pre gain, with only the post gain applied.
    auto* right = numChannels == 2 && buffer.getNumChannels() >= 2 ? buffer.getWritePointer(1) : left;
    const int n = buffer.getNumSamples();

    // One index runs through all three loops. With the wide path and n = 7, four samples go
    // four-wide, two go two-lane and one goes scalar.
    int i = 0;
#if defined(__SSE2__)
    // Up to the leak, every sample is worked out on its own: two consecutive samples share the two lanes of one
    // register, with the same operations in the same order, and the leak then runs sample by sample.
    if (fastMath)
    {
#if CORVANE_WIDE_LANES
        if (lane_width::wide())
            i = runFastWide(*this, left, right, n, pre, post);
#endif
        const __m128d one = two_lanes::splat(1.0), minusOne = two_lanes::splat(-1.0), zero = _mm_setzero_pd();
        const __m128d halfPiV = two_lanes::splat(halfPi), signMask = two_lanes::splat(-0.0);
        const auto sign = [&](__m128d v)
        {
            const __m128d positive = _mm_cmpgt_pd(v, zero);
            return _mm_or_pd(_mm_and_pd(positive, one), _mm_andnot_pd(positive, minusOne));
        };
        const auto shapeOf = [&](__m128d v) // shape(min(halfPi, |v| * halfPi))
        {
            const __m128d a = _mm_min_pd(_mm_mul_pd(_mm_andnot_pd(signMask, v), halfPiV), halfPiV);
            const __m128d a2 = _mm_mul_pd(a, a);
            const __m128d inner =
                _mm_sub_pd(_mm_mul_pd(a2, two_lanes::splat(0.00761000020429492)), two_lanes::splat(0.1660500019788742));
            return _mm_mul_pd(a, _mm_add_pd(one, _mm_mul_pd(a2, inner)));
        };
        const auto cosineOf = [&](__m128d v) // cosine(min(halfPi, |v| * halfPi))
        {
            const __m128d a = _mm_min_pd(_mm_mul_pd(_mm_andnot_pd(signMask, v), halfPiV), halfPiV);
            const __m128d u = _mm_mul_pd(a, a);
            __m128d t = _mm_add_pd(two_lanes::splat(2.476090048730839e-05),
                                   _mm_mul_pd(u, two_lanes::splat(-2.605000020139414e-07)));
            t = _mm_add_pd(two_lanes::splat(-0.001388839678838849), _mm_mul_pd(u, t));
            t = _mm_add_pd(two_lanes::splat(0.04166664183139801), _mm_mul_pd(u, t));
            t = _mm_add_pd(two_lanes::splat(-0.5), _mm_mul_pd(u, t));
            return _mm_add_pd(one, _mm_mul_pd(u, t));
        };
        const __m128d mixV = two_lanes::splat(mix), piV = two_lanes::splat(pi);
        const __m128d oneMinusMix = two_lanes::splat(1.0 - mix);
        alignas(16) double zs[2];
        // Needs two samples left; an odd last sample falls to the scalar loop.
        for (; i + 1 < n; i += 2)
        {
            const __m128d l = pre(_mm_loadu_pd(left + i)), r = pre(_mm_loadu_pd(right + i));
            const __m128d m = _mm_add_pd(l, r);
            __m128d s = _mm_sub_pd(l, r);

            double d = drive;
            while (d > 1.0)
            {
                s = _mm_mul_pd(sign(s), shapeOf(s));
                d -= 1.0;
            }

            const __m128d dV = two_lanes::splat(d);
            const __m128d y =
                _mm_add_pd(_mm_mul_pd(_mm_sub_pd(one, dV), s), _mm_mul_pd(_mm_mul_pd(sign(s), dV), shapeOf(s)));
            __m128d z = _mm_add_pd(_mm_mul_pd(oneMinusMix, y), _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(sign(y), mixV), piV),
                                                                          _mm_sub_pd(one, cosineOf(y))));

            if (leak > 0.0)
            {
                _mm_store_pd(zs, z);
                for (double& v : zs)
                {
                    const double w =
                        std::min(1.0, std::max(0.0, 0.666666666666666 - (1.0 - std::abs(v)) * 0.33333333333333)) * leak;
                    leakState = (1.0 - w) * leakState + w * v;
                    v -= leakState;
                }
                z = _mm_load_pd(zs);
            }

            const __m128d half = two_lanes::splat(0.5);
            const __m128d outLeft = _mm_mul_pd(_mm_add_pd(z, m), half);
            const __m128d outRight = _mm_mul_pd(_mm_sub_pd(m, z), half);
            // With one channel, right is left and, as below, the second store is the one that stays.
            _mm_storeu_pd(left + i, post(outLeft));
            _mm_storeu_pd(right + i, post(outRight));
        }
    }
#endif

    // Without SSE2, or with fastMath off (std::sin and std::cos), every sample goes through this
    // loop.
    for (; i < n; ++i)
    {
        const double l = pre(left[i]), r = pre(right[i]);
        const double m = l + r;
        double s = l - r;

        double d = drive;
        while (d > 1.0)
        {
            s = sgn(s) * shape(std::min(halfPi, std::abs(s) * halfPi));
            d -= 1.0;
        }

        const double y = (1.0 - d) * s + sgn(s) * d * shape(std::min(halfPi, std::abs(s) * halfPi));
        double z = (1.0 - mix) * y + sgn(y) * mix * pi * (1.0 - cosine(std::min(halfPi, std::abs(y) * halfPi)));

        if (leak > 0.0)
        {
            const double w =
                std::min(1.0, std::max(0.0, 0.666666666666666 - (1.0 - std::abs(z)) * 0.33333333333333)) * leak;
            leakState = (1.0 - w) * leakState + w * z;
            z -= leakState;
        }

        left[i] = post((z + m) * 0.5);
        right[i] = post((m - z) * 0.5);
    }
}

// Crossfeed ------------------------------------------------------------------------------------------------------

void Crossfeed::prepare(double rate, int channels)
{
    numChannels = channels;
    setRate(rate);
}

void Crossfeed::setRate(double rate)
{
    // The crossfeed's arithmetic does not depend on the rate; the value is only recorded.
    sampleRate = rate;
}

void Crossfeed::process(juce::AudioBuffer<double>& buffer)
{
    if (buffer.getNumChannels() < 1)
        return;
    auto* left = buffer.getWritePointer(0);
    auto* right = numChannels == 2 && buffer.getNumChannels() >= 2 ? buffer.getWritePointer(1) : left;
    // Each channel moves by k times its difference from the other: k = 0.5 with l = 1, r = 0 gives
    // 1.5 and -0.5, and a negative k pulls them together. Aliased mono has no difference and stays
    // unchanged.
    const double k = width;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const double l = left[i], r = right[i];
        const double dL = (l - r) * k;
        const double dR = (r - l) * k;
        left[i] = l + dL;
        right[i] = r + dR;
    }
}

// Stereo_Stage ---------------------------------------------------------------------------------------------------

Stereo_Stage::Stereo_Stage()
    : firstSaturator(std::make_unique<Ms_Saturator>()), secondSaturator(std::make_unique<Ms_Saturator>()),
      crossfeed(std::make_unique<Crossfeed>())
{
    // fastMath must be set before setModel, because updateCoefficients picks its rate constant
    // from it; prepare later recomputes through setRate with the real rate.
    firstSaturator->fastMath = true;
    secondSaturator->fastMath = true;
    // setModel switches on mode, so mode must be set first.
    mode = 0;
    setModel(0.5, 1.0, 1.0);
    amount = 0.5;
}

void Stereo_Stage::prepare(double rate, int channels)
{
    numChannels = channels;
    firstSaturator->prepare(rate, channels);
    secondSaturator->prepare(rate, channels);
    crossfeed->prepare(rate, channels);
    sampleRate = rate;
}

void Stereo_Stage::setRate(double rate)
{
    sampleRate = rate;
    firstSaturator->setRate(rate);
    secondSaturator->setRate(rate);
    crossfeed->setRate(rate);
}

void Stereo_Stage::setModel(double newAmount, double p, double q)
{
    amount = newAmount;
    // The offset keeps some shaping at amount 0. For example, amount 0.5, p = q = 1 in mode 0
    // gives b = 0.625, a first factor of -0.010625 and a second of 0.01.
    const double b = newAmount + 0.125;

    // The leak is off in the stereo stage: the saturators only shape the side signal's level.
    switch (mode)
    {
    case 0:
        firstSaturator->updateCoefficients(b * -0.017 * p, 0.0);
        secondSaturator->updateCoefficients(b * 0.016 * q, 0.0);
        break;
    // Here the crossfeed takes the second pass, and the second saturator keeps whatever
    // coefficients it had.
    case 1:
        firstSaturator->updateCoefficients(b * -0.03 * p, 0.0);
        crossfeed->width = b * 0.016200000000000003 * q;
        break;
    case 2:
        firstSaturator->updateCoefficients(b * -0.002 * p, 0.0);
        secondSaturator->updateCoefficients(b * 0.0027 * q, 0.0);
        break;
    case 3:
        firstSaturator->updateCoefficients(b * -0.0085 * p, 0.0);
        secondSaturator->updateCoefficients(b * 0.008 * q, 0.0);
        break;
    // Other modes leave every coefficient as it was.
    default:
        break;
    }
}

void Stereo_Stage::processFirstPass(juce::AudioBuffer<double>& buffer)
{
    firstSaturator->process(buffer, preGain, postGain);
}

void Stereo_Stage::processSecondPass(juce::AudioBuffer<double>& buffer)
{
    // Mode 3 and any mode outside 0 to 2 run nothing here.
    if (mode == 0 || mode == 2)
    {
        secondSaturator->process(buffer, preGain, postGain);
    }
    else if (mode == 1)
    {
        crossfeed->process(buffer);
    }
}

void Stereo_Stage::followCompressor(double newAmount, Gain_Pair main)
{
    // p is the mean gain times 0.2, and q is (1 - mean gain) * 2.1 + 1. Gains of 1 give p = 0.2, q
    // = 1; gains of 0.5 give p = 0.1, q = 2.05, shifting the weight from the first saturator to
    // the second.
    setModel(newAmount, ((main.right + main.left) * 0.5) * 0.2,
             ((1.0 - main.right) + (1.0 - main.left)) * 0.5 * 2.1 + 1.0);
}
