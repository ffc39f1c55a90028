/*
 * Drives each block, keeps an undriven dry copy, shapes it with a numbered curve (positive model,
 * through two Wave_Shaper instances) or one of fourteen sub-models (negative model), then zeroes
 * non-finite samples, skews left against right and blends dry with wet. lastDrive, lastWetGain and
 * lastDryAmount carry over between blocks, so a changed drive or mix ramps across the next block
 * rather than jumping. prepare() must run before process(), since it sizes the dry buffer and
 * prepares sub-models 11 to 14, and setModel() and setBias() set what the next process() uses.
 * Four-lane paths and two-lane SSE2 loops repeat the scalar arithmetic in the same order, and each
 * returns how far it got so a narrower loop finishes the rest.
 */
#include "dsp/Saturation_Unit.h"

#include "dsp/Buffer_View.h"
#include "dsp/Steady_Gain.h"
#include "dsp/Wide_Math.h"

#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// Zero and NaN both give 0, because NaN fails both comparisons.
double sign(double x)
{
    return x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : 0.0);
}

// A NaN input comes out as -1: std::max returns its first argument when the comparison fails, and
// std::min then keeps that -1.
double clamp1(double x)
{
    return std::min(1.0, std::max(-1.0, x));
}

// The guard against non-finite samples: they become +0.
inline double finiteOrZero(double v) noexcept
{
    return std::isfinite(v) ? v : 0.0;
}

#if defined(__SSE2__)
// Clearing the sign bit gives the magnitude, and the compare mask is all ones only when it is
// below infinity; NaN and ±inf fail it, so the AND yields +0, as the scalar overload does.
inline __m128d finiteOrZero(__m128d v) noexcept
{
    const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), v);
    return _mm_and_pd(v, _mm_cmplt_pd(magnitude, _mm_set1_pd(std::numeric_limits<double>::infinity())));
}
#endif

// The unused second argument picks the overload by the sample's type, so one generic lambda can
// read a double or a two-lane pair from a parallel array.
inline double load(const double* p, double) noexcept
{
    return *p;
}

inline void store(double* p, double v) noexcept
{
    *p = v;
}

inline double add(double a, double b) noexcept
{
    return a + b;
}

inline double mul(double a, double b) noexcept
{
    return a * b;
}

#if defined(__SSE2__)
// Unaligned load, as buffer pointers plus any offset carry no alignment promise.
inline __m128d load(const double* p, __m128d) noexcept
{
    return _mm_loadu_pd(p);
}

inline void store(double* p, __m128d v) noexcept
{
    _mm_storeu_pd(p, v);
}

inline __m128d add(__m128d a, __m128d b) noexcept
{
    return _mm_add_pd(a, b);
}

inline __m128d mul(__m128d a, __m128d b) noexcept
{
    return _mm_mul_pd(a, b);
}
#endif

// step(x) over n samples of data, two at a time where SSE2 is there; step takes a double or an __m128d.
template <typename Step> void forEachSample(double* data, int n, Step&& step)
{
    // i carries over from the pair loop, so the scalar loop finishes only the odd sample left;
    // step's index is relative to data so it can address a parallel array at the same offset.
    int i = 0;
#if defined(__SSE2__)
    // With n of 0 or less neither loop runs; an odd n leaves exactly one sample for the scalar
    // loop.
    for (; i + 2 <= n; i += 2)
        _mm_storeu_pd(data + i, step(_mm_loadu_pd(data + i), i));
#endif
    for (; i < n; ++i)
        data[i] = step(data[i], i);
}
#if CORVANE_WIDE_LANES
// The steady mix of mixChannel() on four samples at a time; returns the number of samples done.
CORVANE_WIDE_TARGET int mixWide(double* data, const double* dry, int n, bool guard, double preGain, double wet,
                                double dryAmount, double postGain) noexcept
{
    const wide_math::Wide_Gain pre(preGain), wetGain(wet), dryGain(dryAmount), post(postGain);
    int i = 0;
    // Up to three samples past the last multiple of four are left for the caller's narrower loops.
    for (; i + 4 <= n; i += 4)
    {
        __m256d x = _mm256_loadu_pd(data + i);
        // The guard comes before the pre gain, so a non-finite sample enters the mix as 0.
        if (guard)
            x = wide_math::finiteOrZero(x);
        // Same grouping as mixChannel's scalar lambda: post((wet × pre(x)) + dry × d).
        _mm256_storeu_pd(data + i, post(_mm256_add_pd(wetGain(pre(x)), dryGain(_mm256_loadu_pd(dry + i)))));
    }
    return i;
}

// The guard and the skew of Saturation_Unit::process() on four samples at a time; returns the number done.
CORVANE_WIDE_TARGET int guardWide(double* data, int n, double skew) noexcept
{
    const wide_math::Wide_Gain gain(skew);
    int i = 0;
    for (; i + 4 <= n; i += 4)
        _mm256_storeu_pd(data + i, gain(wide_math::finiteOrZero(_mm256_loadu_pd(data + i))));
    return i;
}

// The dry copy and the steady drive of Saturation_Unit::process() on four samples at a time; returns the number done.
CORVANE_WIDE_TARGET int copyAndDriveWide(double* data, double* dry, int n, double drive) noexcept
{
    const wide_math::Wide_Gain gain(drive);
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const __m256d x = _mm256_loadu_pd(data + i);
        // The dry copy holds the sample before drive.
        _mm256_storeu_pd(dry + i, x);
        _mm256_storeu_pd(data + i, gain(x));
    }
    return i;
}

// mixRamped() on four samples of one channel at a time: a ramped gain (wetGains or dryGains given) multiplies by
// its sequence, a steady one applies as Steady_Gain. Returns the number of samples done.
CORVANE_WIDE_TARGET int mixRampedWide(double* data, const double* dry, int n, const double* wetGains,
                                      const double* dryGains, double wetSteady, double drySteady,
                                      double postGain) noexcept
{
    const wide_math::Wide_Gain wetGain(wetSteady), dryGain(drySteady), post(postGain);
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const __m256d x = _mm256_loadu_pd(data + i), d = _mm256_loadu_pd(dry + i);
        // A null table means that gain did not move this block, so the steady gain applies
        // instead.
        const __m256d w = wetGains != nullptr ? _mm256_mul_pd(x, _mm256_loadu_pd(wetGains + i)) : wetGain(x);
        const __m256d e = dryGains != nullptr ? _mm256_mul_pd(d, _mm256_loadu_pd(dryGains + i)) : dryGain(d);
        _mm256_storeu_pd(data + i, post(_mm256_add_pd(w, e)));
    }
    return i;
}

using Lane_Factors = std::array<double, 2>;

// A left and a right factor for two frames: (left, right, left, right).
CORVANE_WIDE_TARGET inline __m256d lanes(Lane_Factors f) noexcept
{
    // _mm256_set_pd takes the highest lane first, so in memory order the lanes read f[0], f[1],
    // f[0], f[1], matching interleaved left/right frames.
    return _mm256_set_pd(f[1], f[0], f[1], f[0]);
}

// The arctangent curve of shapeCurves() on the frame pairs within the first n frames, each lane with the two-lane
// loop's operations in its order. Returns the number of frames done.
CORVANE_WIDE_TARGET int arcTangentCurveWide(double* left, double* right, int n, Lane_Factors drive, Lane_Factors scale,
                                            Lane_Factors bias, Lane_Factors channel, Lane_Factors skew) noexcept
{
    const __m256d driveV = lanes(drive), scaleV = lanes(scale), biasV = lanes(bias), channelV = lanes(channel),
                  skewV = lanes(skew);
    int i = 0;
    // Only whole frame pairs are done here; the caller passes one frame fewer than it has, so the
    // last frame always falls to its scalar loop.
    for (; i + 2 <= n; i += 2)
    {
        __m256d y = _mm256_mul_pd(driveV, wide_math::interleaveFrames(left + i, right + i));
        // When the four-lane arctangent returns false, the lanes are spilled and redone two at a
        // time with the scalar pair routine.
        if (!wide_math::accurateArcTangentFour(y, y))
        {
            // The 32-byte alignment is required by the aligned _mm256_store_pd and _mm256_load_pd
            // used on this array.
            alignas(32) double v[4];
            _mm256_store_pd(v, y);
            saturation::accurateArcTangentPair(v[0], v[1]);
            saturation::accurateArcTangentPair(v[2], v[3]);
            y = _mm256_load_pd(v);
        }
        // (y × scale) × bias, the order of the scalar loop's yl × atanScale × outputBias.
        const __m256d shaped = _mm256_mul_pd(_mm256_mul_pd(y, scaleV), biasV);
        // channel × shaped × skew, the scalar loop's leftScale × lastOutput × (1 − stereoSkew).
        wide_math::storeFrames(_mm256_mul_pd(_mm256_mul_pd(channelV, shaped), skewV), left + i, right + i);
    }
    return i;
}
#endif
} // namespace

// Wave_Shaper ----------------------------------------------------------------------------------------------------

double Wave_Shaper::arcTangent(double v) const noexcept
{
    // exactArcTangent, set through setExactMath(), picks std::atan over the saturation routine.
    return exactArcTangent ? std::atan(v) : saturation::accurateArcTangent(v);
}

// Maps one sample through the curve numbered type; 0 or any number outside 1 to 31 hits the
// default and passes x through unchanged, and every call records its input and output.
double Wave_Shaper::shape(double x)
{
    // The scale constants are single-precision values widened to double; they are part of each curve's voicing.
    const double k = shapeFactor;
    double y = x;
    switch (type)
    {
    // The clamp values equal the cubic at ±1, so the curve is continuous: at x = 1, (1 −
    // 0.33333333) × 0.6 ≈ 0.4, as is 0.66666667 × 0.6.
    case 1:
        y = x < -1.0  ? -0.66666667 * 0.6000000238418579
            : x > 1.0 ? 0.66666667 * 0.6000000238418579
                      : (x - 0.33333333 * x * x * x) * 0.6000000238418579;
        break;
    case 2:
        // shapeFactor scales the input here and in cases 4, 19, 22 and 26 to 31.
        y = arcTangent(k * x) * 0.6366197723675814;
        break;
    case 3:
        y = clamp1(x) * 0.550000011920929;
        break;
    case 4:
    {
        const double b = 0.6 * k * x;
        y = (1.5 * b - 0.5 * b * b * b) * 0.4000000059604645;
        break;
    }
    case 5:
    {
        const double t = 0.15000000596046448 * x * x;
        y = (x - t - x * t) * 0.7;
        break;
    }
    case 6:
    {
        const double h = 3.0 * 0.686306 * x;
        y = (std::exp(h) - std::exp(-h * (1.0 + std::exp(-0.75 * std::sqrt(std::abs(h)))))) /
            (std::exp(-h) + std::exp(h)) * 0.51;
        break;
    }
    case 7:
        y = clamp1(x) * 0.6800000071525574;
        break;
    case 8:
        y = (x >= -1.0 && x <= 1.0 ? x : arcTangent(x)) * 0.800000011920929;
        break;
    case 9:
        y = std::abs(x) < 3.141592653589793 ? std::sin(x) * 0.9 : sign(x) * 0.9;
        break;
    case 10:
        y = (2.0 / (1.0 + std::exp(-2.0 * x)) - 1.0) * 0.9;
        break;
    case 11:
        y = sign(x) * std::min(std::abs(x), 1.0) * 0.85;
        break;
    case 12:
        y = std::tanh(0.95 * x) * 0.78;
        break;
    case 13:
    {
        const double x2 = x * x;
        // Continuous at the 1.25 limit: 1.25⁵ ≈ 3.0518, times 0.08192 is 0.25, so the polynomial
        // gives 1.25 − 0.25 = 1.0, the same as sign(x).
        y = std::abs(x) < 1.25 ? (x - 0.08192 * x2 * x2 * x) * 0.8 : sign(x) * 0.8;
        break;
    }
    case 14:
        // Continuous at 1.5: 1.5³ = 3.375 and 3.375 × 0.148148148 ≈ 0.5, so the cubic reaches 1.0
        // there, as sign(x) does.
        y = std::abs(x) < 1.5 ? (x - 0.148148148 * x * x * x) * 0.92 : sign(x) * 0.92;
        break;
    case 15:
        y = x / std::sqrt(x * x + 1.2);
        break;
    case 16:
        // The only curve that reads the per-channel biases setBias() sets, plus atanDrive and
        // atanScale.
        y = arcTangent(atanDrive * inputBias * x) * atanScale * outputBias;
        break;
    case 17:
        // x(2 − |x|) reaches ±1 at x = ±1, meeting the clamped values.
        y = x > 1.0    ? 0.5299999713897705
            : x < -1.0 ? -0.5299999713897705
                       : x * (2.0 - std::abs(x)) * 0.5299999713897705;
        break;
    case 18:
        y = (1.0 - 0.5 * std::abs(x)) * 2.0 * x * 0.5799999833106995;
        break;
    case 19:
        y = x < 0.0 ? (std::exp(k * x) - 1.0) * 0.85 : (1.0 - std::exp(-k * x)) * 0.85;
        break;
    case 20:
        y = 5.0 * x / (25.0 * x * x * 0.28 + 1.0) * 0.2 * 2.7;
        break;
    case 21:
        // For |x| ≤ 0.5 this is 4x × 0.4 = 1.6x; beyond that the two magnitudes differ by 2,
        // giving ±0.8.
        y = (std::abs(2.0 * x + 1.0) - std::abs(2.0 * x - 1.0)) * 0.4;
        break;
    case 22:
    {
        const double u = k * x;
        // Negative inputs get a further factor of 0.1, so the curve is asymmetric.
        y = u >= 0.0 ? arcTangent(u) / 1.5707963267948966 * 0.65 : arcTangent(u) / 1.5707963267948966 * 0.1 * 0.65;
        break;
    }
    case 23:
        // Within ±1 each half is a quarter circle through 0 and ±1; outside, the input passes on
        // linearly.
        if (x > 0.0 && x <= 1.0)
            y = std::sqrt(1.0 - (x - 1.0) * (x - 1.0)) * 0.3499999940395355;
        else if (x >= -1.0 && x <= 0.0)
            y = -std::sqrt(1.0 - (x + 1.0) * (x + 1.0)) * 0.3499999940395355;
        else
            y = x * 0.3499999940395355;
        break;
    case 24:
        // Negative inputs are floored at −0.2; positives above 1 go through the arctangent.
        y = (x > 1.0 ? arcTangent(x) : std::max(x, -0.2)) * 0.800000011920929;
        break;
    case 25:
    {
        // Inputs beyond ±0.4 fold back into ±0.4: x = 0.6 gives fmod(0.2, 1.6) = 0.2, |0.2 − 0.8|
        // = 0.6, minus 0.4 is 0.2.
        const double folded = std::abs(x) > 0.4 ? std::abs(std::abs(std::fmod(x - 0.4, 1.6)) - 0.8) - 0.4 : x;
        y = folded * 0.800000011920929;
        break;
    }
    case 26:
    {
        const double v = 15.0 * k + 50.0;
        double u = 1.0 - 0.00729927 * v;
        // An exactly zero u would make x / (x·x + u) divide by zero at x = 0; only an exact zero
        // is replaced.
        if (u == 0.0)
            u = 0.1;
        y = x / (x * x + u) * (1.0 / (0.025 * v)) * 1.25 * 0.6000000238418579;
        break;
    }
    case 27:
    {
        const double c = 24.0 * k + 40.0;
        double b = 1.0 - 0.01 * c;
        // b becomes zero at c = 100, that is k = 2.5, and w / b would then divide by zero; only an
        // exact zero is replaced.
        if (b == 0.0)
            b = 0.1;
        const double w = x >= 0.0 ? std::min(x, b) : std::max(x, -b);
        y = (1.0 / (0.025 * c)) * (w / b) * 0.699999988079071 * 0.800000011920929;
        break;
    }
    case 28:
    {
        const double d = 24.0 * k * x * 0.0625;
        y = (d > 0.5 ? 0.5 : d < -0.5 ? -0.5 : d) * 0.6800000071525574;
        break;
    }
    case 29:
    {
        const double v = 15.0 * k + 50.0;
        double f = 1.0 - 0.00729927 * v;
        // f is the denominator at x = 0; only an exact zero is replaced by 0.1.
        if (f == 0.0)
            f = 0.1;
        y = x / (std::abs(x) + f) * (1.0 / (0.025 * v)) * 1.25;
        break;
    }
    case 30:
        y = 24.0 * k * 0.1 * x * x * 0.75;
        break;
    case 31:
        y = (k * x * x + x) * 1.100000023841858;
        break;
    default:
        break;
    }

    // Kept for every type; shapeCurves' arctangent loop sets the same fields itself.
    lastInput = x;
    lastOutput = y;
    return y;
}

// Saturation_Unit ------------------------------------------------------------------------------------------------

Saturation_Unit::Saturation_Unit()
{
    // Every shaper and sub-model exists from construction on; visitSubModel, setModel, setBias and
    // the other setters dereference them without checks.
    shapers[0] = std::make_unique<Wave_Shaper>();
    shapers[1] = std::make_unique<Wave_Shaper>();
    model1 = std::make_unique<Sat_Model_1>();
    model2 = std::make_unique<Sat_Model_2>();
    model3 = std::make_unique<Sat_Model_3>();
    model4 = std::make_unique<Sat_Model_4>();
    model5 = std::make_unique<Sat_Model_5>();
    model6 = std::make_unique<Sat_Model_6>();
    model7 = std::make_unique<Sat_Model_7>();
    model8 = std::make_unique<Sat_Model_8>();
    model9 = std::make_unique<Sat_Model_9>();
    model10 = std::make_unique<Sat_Model_10>();
    model11 = std::make_unique<Sat_Model_11>();
    model12 = std::make_unique<Sat_Model_12>();
    model13 = std::make_unique<Sat_Model_13>();
    model14 = std::make_unique<Sat_Model_14>();
}

// clang-format off
template <typename Visitor>
bool Saturation_Unit::visitSubModel(int number, Visitor&& visit)
{
    // Only −1 to −14 reach a sub-model; any other number visits nothing and returns false, so
    // shapeSubModel then leaves the block untouched. The template lets the visitor call each
    // model's own type.
    switch (number)
    {
    case -1: visit(*model1); return true;
    case -2: visit(*model2); return true;
    case -3: visit(*model3); return true;
    case -4: visit(*model4); return true;
    case -5: visit(*model5); return true;
    case -6: visit(*model6); return true;
    case -7: visit(*model7); return true;
    case -8: visit(*model8); return true;
    case -9: visit(*model9); return true;
    case -10: visit(*model10); return true;
    case -11: visit(*model11); return true;
    case -12: visit(*model12); return true;
    case -13: visit(*model13); return true;
    case -14: visit(*model14); return true;
    default: return false;
    }
}
// clang-format on

void Saturation_Unit::prepare(double sampleRate, int maxBlock, int channels)
{
    // Read by shapeCurves, shapeSubModel and the guard loop of process() to choose mono, stereo or
    // no shaping.
    numChannels = channels;
    // Room for the oversampled region's blocks, whatever the rate later set.
    dryBuffer.setSize(juce::jmax(2, channels), 2 * juce::jmax(1, maxBlock), false, false, true);

    // In this order: sub-models 11 to 14 draw their noise words from rand(), two each. Only here: a rate change keeps
    // them.
    model11->prepare(sampleRate);
    model12->prepare(sampleRate);
    model13->prepare(sampleRate);
    model14->prepare(sampleRate);
    // setRate() reaches sub-models 2 to 14; sub-model 1 is given no rate.
    setRate(sampleRate);
}

void Saturation_Unit::setRate(double sampleRate)
{
    // Rate only; unlike prepare(), this does not prepare models 11 to 14 again.
    model2->setRate(sampleRate);
    model3->setRate(sampleRate);
    model4->setRate(sampleRate);
    model5->setRate(sampleRate);
    model6->setRate(sampleRate);
    model7->setRate(sampleRate);
    model8->setRate(sampleRate);
    model9->setRate(sampleRate);
    model10->setRate(sampleRate);
    model11->setRate(sampleRate);
    model12->setRate(sampleRate);
    model13->setRate(sampleRate);
    model14->setRate(sampleRate);
}

void Saturation_Unit::setModel(int newModel, double newDrive, double parameter, double newMix, double newPostGain,
                               bool postOn)
{
    // drive is read by the next process(); a change from lastDrive becomes a ramp over that block.
    model = newModel;
    drive = newDrive;
    // Held as float, so the mix comparisons against lastWetGain and lastDryAmount see the
    // float-rounded value.
    mix = static_cast<float>(newMix);
    postGainOn = postOn;
    // With post gain off, 1.0 is stored, so later multiplications by postGain leave the signal as
    // it is.
    postGain = postOn ? newPostGain : 1.0;

    // The parameter reaches only the sub-models listed; −2, −3, −4, −11, −12 and positive curves
    // ignore it.
    switch (newModel)
    {
    case -1:
        model1->setParameter(parameter);
        break;
    case -5:
        model5->setParameter(parameter);
        break;
    case -6:
        model6->setParameter(parameter);
        break;
    case -7:
        model7->setParameter(parameter);
        break;
    case -8:
        // Truncation maps a parameter from 0 to 1 onto curve types 0 to 2: 0.5 gives 1.4995, so 1,
        // and 1.0 gives 2.999, so 2.
        model8->curveType = static_cast<int>(parameter * 2.999);
        break;
    case -9:
        model9->setParameter(parameter);
        break;
    case -10:
        model10->setParameter(parameter);
        break;
    case -13:
        // A parameter from 0 to 1 gives a clip level from 1.57 to 2.16.
        model13->clipLevel = parameter * 0.59 + 1.57;
        break;
    case -14:
        model14->clipLevel = parameter * 0.59 + 1.57;
        break;
    default:
        break;
    }
}

void Saturation_Unit::setBias(double bias, double skew)
{
    // The two shapers get mirrored factors: bias 0.5 gives the left an input factor of 0.74 and an
    // output factor of 1.26, the right 1.26 and 0.74.
    biasAmount = 0.2 * bias;
    shapers[0]->inputBias = 1.0 - 0.52 * bias;
    shapers[0]->outputBias = 1.0 + 0.52 * bias;
    shapers[1]->inputBias = 1.0 + 0.52 * bias;
    shapers[1]->outputBias = 1.0 - 0.52 * bias;

    // Only the model in use takes the new factors; one selected later keeps its own until the next call.
    switch (model)
    {
    case -5:
        model5->setBias(biasAmount);
        break;
    case -6:
        model6->setBias(biasAmount);
        break;
    case -8:
        model8->setBias(biasAmount);
        break;
    case -11:
        model11->setBias(biasAmount);
        break;
    case -12:
        model12->setBias(biasAmount);
        break;
    case -13:
        model13->setBias(biasAmount);
        break;
    case -14:
        model14->setBias(biasAmount);
        break;
    default:
        break;
    }
    stereoSkew = skew;
}

// Also read by shapeCurves: the paired arctangent path runs only when both shapers have this off.
void Saturation_Unit::setExactMath(bool exact)
{
    for (auto& shaper : shapers)
        shaper->exactArcTangent = exact;
    model13->exactLibrarySine = exact;
    model14->exactLibrarySine = exact;
}

void Saturation_Unit::shapeCurves(juce::AudioBuffer<double>& buffer, int n)
{
    // Mono shapes channel 0 only; stereo needs a buffer with two channels and shapes only channels
    // 0 and 1. With any other layout no sample is shaped, yet the post gain below still applies.
    if (numChannels == 1)
    {
        shapers[0]->type = model;
        auto* data = buffer.getWritePointer(0);
        for (int i = 0; i < n; ++i)
            data[i] = shapers[0]->shape(data[i]);
    }
    else if (buffer.getNumChannels() >= 2)
    {
        shapers[0]->type = model;
        shapers[1]->type = model;
        auto* left = buffer.getWritePointer(0);
        auto* right = buffer.getWritePointer(1);
        // biasAmount 0.1 gives 0.98 on the left and 1.02 on the right.
        const double leftScale = (1.0 - 0.2 * biasAmount), rightScale = (1.0 + 0.2 * biasAmount);
        auto& l = *shapers[0];
        auto& r = *shapers[1];
        // The paired path for curve 16; with exact arctangent on either side, the general loop
        // calls shape() per sample.
        if (model == 16 && !l.exactArcTangent && !r.exactArcTangent && n > 0)
        {
            // The shipped arctangent curve takes both channels' arctangents at once, with shape()'s arithmetic.
            const double driveLeft = l.atanDrive * l.inputBias, driveRight = r.atanDrive * r.inputBias;
            int i = 0;
#if CORVANE_WIDE_LANES
            // Two frames at a time in four lanes; the last frame or two take the loop below, which also leaves the
            // shapers' last input and output as they were.
            if (lane_width::wide())
                i = arcTangentCurveWide(left, right, n - 1, {driveLeft, driveRight}, {l.atanScale, r.atanScale},
                                        {l.outputBias, r.outputBias}, {leftScale, rightScale},
                                        {1.0 - stereoSkew, 1.0 + stereoSkew});
#endif
            for (; i < n; ++i)
            {
                // The same products as shape() case 16, with both arctangents taken by one pair
                // call.
                double yl = driveLeft * left[i], yr = driveRight * right[i];
                saturation::accurateArcTangentPair(yl, yr);
                l.lastInput = left[i];
                r.lastInput = right[i];
                l.lastOutput = yl * l.atanScale * l.outputBias;
                r.lastOutput = yr * r.atanScale * r.outputBias;
                left[i] = leftScale * l.lastOutput * (1.0 - stereoSkew);
                right[i] = rightScale * r.lastOutput * (1.0 + stereoSkew);
            }
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                left[i] = leftScale * l.shape(left[i]) * (1.0 - stereoSkew);
                right[i] = rightScale * r.shape(right[i]) * (1.0 + stereoSkew);
            }
        }
    }

    // The whole buffer, every channel; for positive models this is the only place the post gain
    // applies, as mixChannel and applyGainsAndMix apply it for sub-models only.
    if (postGainOn)
        buffer.applyGain(postGain);
}

void Saturation_Unit::shapeSubModel(juce::AudioBuffer<double>& buffer, int n)
{
    // Mono or exactly two channels; any other channel count leaves the block unshaped.
    if (numChannels == 1)
        visitSubModel(model, [&](auto& m) { m.processMono(buffer.getWritePointer(0), n); });
    else if (numChannels == 2 && buffer.getNumChannels() >= 2)
        visitSubModel(model,
                      [&](auto& m) { m.processStereo(buffer.getWritePointer(0), buffer.getWritePointer(1), n); });
}

void Saturation_Unit::process(juce::AudioBuffer<double>& buffer, bool mixOutside)
{
    const int n = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();

    // applyGainRamp and applyGain skip a buffer marked clear, as JUCE defines them.
    const bool driveRamps = lastDrive != drive || std::isnan(lastDrive) || std::isnan(drive);
    // The fused copy-and-drive pass needs a dry copy, a steady drive and a buffer not marked
    // clear.
    if (!mixOutside && !driveRamps && !buffer.hasBeenCleared())
    {
        // The dry copy and the steady drive in one pass over the input.
        dryBuffer.setSize(channels, n, false, false, true);
        const Steady_Gain gain(drive);
        [[maybe_unused]] const bool wide = lane_width::wide();
        for (int ch = 0; ch < channels; ++ch)
        {
            auto* dry = dryBuffer.getWritePointer(ch);
            auto* data = buffer.getWritePointer(ch);
            int done = 0;
#if CORVANE_WIDE_LANES
            if (wide)
                done = copyAndDriveWide(data, dry, n, drive);
#endif
            // Advancing dry by done lets the lambda's relative index address the same sample as
            // data + done.
            dry += done;
            forEachSample(data + done, n - done,
                          [&](auto x, int i)
                          {
                              // The dry copy takes the sample before the drive gain.
                              store(dry + i, x);
                              return gain(x);
                          });
        }
    }
    else
    {
        if (!mixOutside)
            copyIntoWorkBuffer(dryBuffer, buffer);

        if (driveRamps)
        {
            // Ramps from the previous block's drive to the new one across the block, then records
            // it so the next block is steady.
            buffer.applyGainRamp(0, n, lastDrive, drive);
            lastDrive = drive;
        }
        else
        {
            buffer.applyGain(drive);
        }
    }

    // Both meters read the driven signal before shaping, taking the larger of channels 0 and 1 in
    // stereo.
    if (measurePeak)
        peakLevel = numChannels == 1 || channels < 2
                        ? buffer.getMagnitude(0, 0, n)
                        : juce::jmax(buffer.getMagnitude(0, 0, n), buffer.getMagnitude(1, 0, n));
    if (measureRms)
        rmsLevel = numChannels == 1 || channels < 2
                       ? buffer.getRMSLevel(0, 0, n)
                       : juce::jmax(buffer.getRMSLevel(1, 0, n), buffer.getRMSLevel(0, 0, n));

    // Positive models use the Wave_Shaper curves, negative ones the sub-models, and 0 leaves the
    // driven signal unshaped.
    if (model > 0)
    {
        shapeCurves(buffer, n);
    }
    else if (model < 0)
    {
        if (channels > 0)
            buffer.getWritePointer(0); // marks the block as holding data
        shapeSubModel(buffer, n);
    }

    // The guard against non-finite samples, the left/right skew and, unless the caller mixes, the dry/wet mix: one
    // pass over each channel, with the operations of the separate passes in their order.
    const bool skewed = numChannels == 2 && model < 0 && stereoSkew != 0.0 && channels >= 2;
    const bool mixHere = !mixOutside && mixesInOnePass(buffer, dryBuffer);
    // Channels beyond numChannels are neither guarded nor skewed.
    for (int ch = 0; ch < juce::jmin(numChannels, channels); ++ch)
    {
        const double skew = !skewed ? 1.0 : ch == 0 ? 1.0 - stereoSkew : ch == 1 ? 1.0 + stereoSkew : 1.0;
        auto* data = buffer.getWritePointer(ch);
        if (mixHere)
        {
            // The skew is passed as mixChannel's pre gain, so guard, skew, mix and post gain all
            // happen in one pass.
            mixChannel(data, dryBuffer.getReadPointer(ch), n, true, skew);
            continue;
        }
        const Steady_Gain gain(skew);
        int done = 0;
#if CORVANE_WIDE_LANES
        if (lane_width::wide())
            done = guardWide(data, n, skew);
#endif
        // The guard runs before the skew; a NaN or infinite sample leaves as +0.
        forEachSample(data + done, n - done, [&](auto x, int) { return gain(finiteOrZero(x)); });
    }

    // The separate passes run when the one-pass mix does not apply, for instance after the mix
    // moved or with a cleared buffer.
    if (!mixOutside && !mixHere)
        applyGainsAndMix(buffer, dryBuffer);
}

// True only when neither the wet nor the dry gain will ramp and both buffers hold data of matching
// shape.
bool Saturation_Unit::mixesInOnePass(const juce::AudioBuffer<double>& buffer,
                                     const juce::AudioBuffer<double>& dry) const noexcept
{
    // The steady mix of buffers holding data, channel for channel; ramps and cleared buffers take the general path.
    const double wet = static_cast<double>(mix);
    const int channels = buffer.getNumChannels();
    return lastWetGain == wet && lastDryAmount == wet && !buffer.hasBeenCleared() && !dry.hasBeenCleared() &&
           channels <= numChannels && dry.getNumChannels() == channels && dry.getNumSamples() == buffer.getNumSamples();
}

void Saturation_Unit::mixChannel(double* data, const double* dry, int n, bool guard, double preGain) const noexcept
{
    const double wet = static_cast<double>(mix);
    // wet 0.25 gives wet gain 0.25 and dry gain 0.75. The post gain applies only for sub-models,
    // since shapeCurves applies it for positive curves.
    const Steady_Gain pre(preGain), wetGain(wet), dryGain(1.0 - wet), post(model < 0 && postGainOn ? postGain : 1.0);
    // Generic over double and the SSE2 pair, so forEachSample's two loops share one formula.
    const auto mixed = [&](auto x, auto d) { return post(add(wetGain(pre(x)), dryGain(d))); };
    int done = 0;
#if CORVANE_WIDE_LANES
    if (lane_width::wide())
        done = mixWide(data, dry, n, guard, preGain, wet, 1.0 - wet, post.gain);
#endif
    // After the four-lane pass the pointers and count move past the done samples, so the narrower
    // loops index from zero.
    data += done;
    dry += done;
    n -= done;
    if (guard)
        forEachSample(data, n, [&](auto x, int i) { return mixed(finiteOrZero(x), load(dry + i, x)); });
    else
        forEachSample(data, n, [&](auto x, int i) { return mixed(x, load(dry + i, x)); });
}

// Tries the steady one-pass mix, then the ramped one-pass mix, and only otherwise falls back to
// separate JUCE passes.
void Saturation_Unit::applyGainsAndMix(juce::AudioBuffer<double>& buffer, juce::AudioBuffer<double>& dry)
{
    const int n = buffer.getNumSamples();
    const double wet = static_cast<double>(mix);

    if (mixesInOnePass(buffer, dry))
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            mixChannel(buffer.getWritePointer(ch), dry.getReadPointer(ch), n, false, 1.0);
        return;
    }
    if (rampsInOnePass(buffer, dry))
    {
        mixRamped(buffer, dry);
        return;
    }

    if (lastWetGain != wet)
    {
        // A moved mix ramps the wet gain across the block from its previous value.
        buffer.applyGainRamp(0, n, lastWetGain, wet);
        lastWetGain = wet;
    }
    else
    {
        buffer.applyGain(wet);
    }

    if (lastDryAmount != wet)
    {
        // The dry gain ramps from 1 − previous mix to 1 − new mix over no more samples than both
        // buffers hold.
        dry.applyGainRamp(0, juce::jmin(n, dry.getNumSamples()), 1.0 - lastDryAmount, 1.0 - wet);
        lastDryAmount = wet;
    }
    else
    {
        dry.applyGain(1.0 - wet);
    }

    // The sum reaches only channels present in all three counts.
    const int channels = juce::jmin(numChannels, buffer.getNumChannels(), dry.getNumChannels());
    for (int ch = 0; ch < channels; ++ch)
        buffer.addFrom(ch, 0, dry, ch, 0, juce::jmin(n, dry.getNumSamples()));

    if (model < 0 && postGainOn)
        buffer.applyGain(postGain);
}

// Unlike mixesInOnePass, the dry buffer may be longer than the block; only its first n samples are
// read.
bool Saturation_Unit::rampsInOnePass(const juce::AudioBuffer<double>& buffer,
                                     const juce::AudioBuffer<double>& dry) const noexcept
{
    // Buffers holding data, channel for channel, the dry one at least as long: then the ramps, the sum and the post
    // gain reach exactly the samples the separate passes reach.
    const int channels = buffer.getNumChannels();
    return !buffer.hasBeenCleared() && !dry.hasBeenCleared() && channels <= numChannels &&
           dry.getNumChannels() == channels && dry.getNumSamples() >= buffer.getNumSamples();
}

void Saturation_Unit::mixRamped(juce::AudioBuffer<double>& buffer, const juce::AudioBuffer<double>& dry) noexcept
{
    // The wet and dry gains of a block in which the mix moved, in one pass: each gain follows the sequence that
    // applyGainRamp steps through (start, then start plus the increment again and again) or stays as applyGain
    // leaves it, the same for every channel, so a chunk of them is worked out once and applied to each channel.
    const int n = buffer.getNumSamples();
    const double wet = static_cast<double>(mix);
    // n is rounded through float before the division, the count used by the sequence described
    // above; below 2²⁴ samples it is exact.
    const double count = static_cast<double>(static_cast<float>(n));
    const bool wetRamps = lastWetGain != wet;
    const double dryStart = 1.0 - lastDryAmount, dryEnd = 1.0 - wet;
    // Also steady when the mix moved but both values give the same 1 − value, for instance two mix
    // values below the spacing of doubles near 1.
    const bool dryRamps = lastDryAmount != wet && !(dryStart == dryEnd);
    const double wetIncrement = (wet - lastWetGain) / count, dryIncrement = (dryEnd - dryStart) / count;
    const Steady_Gain wetSteady(wet), drySteady(lastDryAmount != wet ? dryStart : dryEnd),
        post(model < 0 && postGainOn ? postGain : 1.0);

    // Gain tables for 64 samples at a time, aligned to 32 bytes for the four-lane loads.
    constexpr int Chunk = 64;
    alignas(32) double wetGains[Chunk], dryGains[Chunk];
    [[maybe_unused]] const bool wide = lane_width::wide();
    // Gains build up by repeated addition across chunks rather than start + i × increment, so
    // rounding follows the stepped sequence.
    double wetGain = lastWetGain, dryGain = dryStart;
    for (int start = 0; start < n; start += Chunk)
    {
        const int frames = juce::jmin(Chunk, n - start);
        for (int i = 0; i < frames; ++i)
        {
            wetGains[i] = wetGain;
            dryGains[i] = dryGain;
            wetGain += wetIncrement;
            dryGain += dryIncrement;
        }
        // Every channel reuses the same chunk of gains.
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            int done = 0;
#if CORVANE_WIDE_LANES
            if (wide)
                done = mixRampedWide(buffer.getWritePointer(ch) + start, dry.getReadPointer(ch) + start, frames,
                                     wetRamps ? wetGains : nullptr, dryRamps ? dryGains : nullptr, wetSteady.gain,
                                     drySteady.gain, post.gain);
#endif
            double* data = buffer.getWritePointer(ch) + start + done;
            const double* d = dry.getReadPointer(ch) + start + done;
            // The tables are offset by done as well, so a table entry lines up with its sample
            // after the four-lane pass.
            const double *wetOfChunk = wetGains + done, *dryOfChunk = dryGains + done;
            const auto wetOf = [&](auto x, int i) { return wetRamps ? mul(x, load(wetOfChunk + i, x)) : wetSteady(x); };
            const auto dryOf = [&](auto x, int i) { return dryRamps ? mul(x, load(dryOfChunk + i, x)) : drySteady(x); };
            forEachSample(data, frames - done,
                          [&](auto x, int i) { return post(add(wetOf(x, i), dryOf(load(d + i, x), i))); });
        }
    }
    // Both gains now rest at the new mix, so the next block with the same mix takes the steady
    // path.
    lastWetGain = wet;
    lastDryAmount = wet;
}
