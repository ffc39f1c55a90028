/*
 * Per-sample saturation curves, Sat_Model_1 to Sat_Model_14, built on shared helpers at the top:
 * polynomial and series sines, a table-assisted arctangent, an xorshift noise word and near-zero
 * substitution. Each model's processMono and processStereo run a shape over the block in place and
 * keep filter, slew, history and gain state in members, so one instance must see its blocks in
 * order. setRate recomputes rate-dependent coefficients, setParameter and setBias change the
 * voicing and the left/right skew, and prepare, where present, also seeds the noise words.
 * Sat_Model_10 and Sat_Model_14 add two- and four-lane vector stereo paths that keep the scalar
 * order of operations.
 */
#include "dsp/Saturation_Models.h"
#include "dsp/Lane_Width.h"
#include "dsp/Two_Lanes.h"
#include "dsp/Wide_Math.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#if CORVANE_WIDE_LANES
#include <immintrin.h>
#endif

namespace saturation
{
// Odd fifth-order polynomial in u. At u = 1.5708 it gives about 1.000, so callers cap their
// argument there to get a sine-like clip that peaks at 1.
double sinePoly5(double u) noexcept
{
    const double u2 = u * u;
    return u * (1.0 + u2 * (0.00761000020429492 * u2 - 0.1660500019788742));
}

// Sine from a Taylor series in r. |v| is folded into [0, pi/2] and the sign is restored by
// copysign. For example, v = -2.0 gives r = 1.1416 and returns -sin(1.1416).
double accurateSine(double v) noexcept
{
    constexpr double pi = 3.141592653589793, halfPi = 1.5707963267948966;
    const double a = std::abs(v);
    // The negated test also sends NaN here, since every comparison with NaN is false.
    if (!(a <= pi))
        return std::sin(v);
    // sin(pi - a) = sin(a), so the series is only ever evaluated on [0, pi/2].
    const double r = a > halfPi ? pi - a : a;
    const double r2 = r * r;
    // 1 / n! for the odd n from 3 to 21, alternating.
    const double p =
        r * (1.0 + r2 * (-1.6666666666666666e-1 +
                         r2 * (8.3333333333333332e-3 +
                               r2 * (-1.9841269841269841e-4 +
                                     r2 * (2.7557319223985893e-6 +
                                           r2 * (-2.5052108385441720e-8 +
                                                 r2 * (1.6059043836821613e-10 +
                                                       r2 * (-7.6471637318198164e-13 +
                                                             r2 * (2.8114572543455206e-15 +
                                                                   r2 * (-8.2206352466243295e-18 +
                                                                         r2 * 1.9572941063391263e-20))))))))));
    return std::copysign(p, v);
}

// atan(k/8) for k = 0 to 8, filled once at static initialisation. The rounded k of the arctangent
// functions indexes it and stays within 0..8 because t never exceeds 1.
const std::array<double, 9> eighthArcTangents = []
{
    std::array<double, 9> values{};
    for (size_t k = 0; k < values.size(); ++k)
        values[k] = std::atan(static_cast<double>(k) * 0.125);
    return values;
}();

// Arctangent by argument reduction. |v| above 1 is inverted, t is split around the nearest
// multiple c of 1/8, and the remainder's atan comes from a short series added to the table entry.
// For example, v = 0.3 gives k = 2, c = 0.25, u = 0.05 / 1.075 = 0.0465, and the result is
// atan(0.25) + atan(0.0465).
double accurateArcTangent(double v) noexcept
{
    constexpr double halfPi = 1.5707963267948966;
    const double a = std::abs(v);
    // Infinity and NaN fail this test and take std::atan.
    if (!(a < std::numeric_limits<double>::infinity()))
        return std::atan(v);
    // For |v| > 1 the result is pi/2 - atan(1/|v|), folded back at the end.
    const bool inverted = a > 1.0;
    const double t = inverted ? 1.0 / a : a;
    // Adding 0.5 before truncation rounds t·8 to the nearest integer. t = 1 gives k = 8, the last
    // table entry.
    const int k = static_cast<int>(t * 8.0 + 0.5);
    const double c = static_cast<double>(k) * 0.125;
    // atan(t) = atan(c) + atan(u), |u| <= 1/16.
    const double u = (t - c) / (1.0 + t * c);
    const double u2 = u * u;
    const double p =
        u *
        (1.0 + u2 * (-1.0 / 3.0 +
                     u2 * (1.0 / 5.0 + u2 * (-1.0 / 7.0 + u2 * (1.0 / 9.0 + u2 * (-1.0 / 11.0 + u2 * (1.0 / 13.0)))))));
    const double r = eighthArcTangents[static_cast<size_t>(k)] + p;
    return std::copysign(inverted ? halfPi - r : r, v);
}

// Both arguments in the two SSE2 lanes, with the reduction and table of accurateArcTangent. The
// vector path runs only when both lanes are finite; otherwise each value goes through the scalar
// function. Results are written back through the references.
void accurateArcTangentPair(double& first, double& second) noexcept
{
#if defined(__SSE2__)
    using namespace two_lanes;
    const __m128d v = make(first, second);
    const __m128d signBit = splat(-0.0), one = splat(1.0);
    const __m128d a = _mm_andnot_pd(signBit, v);
    // Movemask 3 means both lanes compare below infinity. A NaN or infinite lane sends the whole
    // pair to the scalar path.
    if (_mm_movemask_pd(_mm_cmplt_pd(a, splat(std::numeric_limits<double>::infinity()))) == 3)
    {
        const __m128d inverted = _mm_cmpgt_pd(a, one);
        // Mask select: t is 1/a in lanes where a > 1 and a elsewhere. The division runs in both
        // lanes, and lanes that do not need it discard the result.
        const __m128d t = _mm_or_pd(_mm_and_pd(inverted, _mm_div_pd(one, a)), _mm_andnot_pd(inverted, a));
        const __m128i k = _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(t, splat(8.0)), splat(0.5)));
        const __m128d c = _mm_mul_pd(_mm_cvtepi32_pd(k), splat(0.125));
        const __m128d u = _mm_div_pd(_mm_sub_pd(t, c), _mm_add_pd(one, _mm_mul_pd(t, c)));
        const __m128d u2 = _mm_mul_pd(u, u);
        // Horner's scheme over the six coefficients of arcTangentSeries from q[5] down, then 1 is
        // added and the sum multiplied by u. This is the nesting of accurateArcTangent's series.
        const auto& q = saturation::arcTangentSeries;
        __m128d p = _mm_mul_pd(u2, splat(q[5]));
        for (int j = 4; j >= 0; --j)
            p = _mm_mul_pd(u2, _mm_add_pd(splat(q[j]), p));
        p = _mm_mul_pd(u, _mm_add_pd(one, p));
        // k holds two 32-bit indices in its low two slots, and each is extracted for the scalar
        // table lookup.
        const auto k0 = static_cast<size_t>(_mm_cvtsi128_si32(k));
        const auto k1 = static_cast<size_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(k, 1)));
        const __m128d r = _mm_add_pd(make(eighthArcTangents[k0], eighthArcTangents[k1]), p);
        const __m128d folded =
            _mm_or_pd(_mm_and_pd(inverted, _mm_sub_pd(splat(1.5707963267948966), r)), _mm_andnot_pd(inverted, r));
        // Magnitude from folded, sign bit from the original v, as copysign does in the scalar
        // version.
        const __m128d result = _mm_or_pd(_mm_andnot_pd(signBit, folded), _mm_and_pd(signBit, v));
        first = lane0(result);
        second = lane1(result);
        return;
    }
#endif
    first = accurateArcTangent(first);
    second = accurateArcTangent(second);
}

// Odd polynomial up to u^11, longer than sinePoly5; polynomial(false) selects it.
double sinePoly11(double u) noexcept
{
    const double u2 = u * u;
    return u * (1.0 +
                u2 * (u2 * (u2 * (u2 * (-2.3900000201138027e-8 * u2 + 2.7526000394573202e-6) - 0.00019840900495182723) +
                            0.008333331905305386) -
                      0.1666666716337204));
}

// The 13/17/5 xorshift step, applied to the word in place. A zero word maps to zero and stays
// there, so a word must be nonzero to produce noise.
void xorshift32(std::uint32_t& word) noexcept
{
    word ^= word << 13;
    word ^= word >> 17;
    word ^= word << 5;
}

// 0u - rand() wraps to 2^32 minus the draw, so a draw of 5 becomes 4294967291. A word below 16386,
// as a draw of 0 gives, is redrawn. The result depends on the position in std::rand's shared
// sequence.
std::uint32_t seedNoiseWord() noexcept
{
    std::uint32_t word = 0;
    do
        word = 0u - static_cast<std::uint32_t>(std::rand());
    while (word < 16386u);
    return word;
}

// A sample whose magnitude is under threshold is replaced by the positive value word·scale, so
// near-zero input becomes tiny noise. For example, word 2^31 with scale 1.18e-17 gives about
// 2.5e-8. Other samples pass unchanged.
double substituteNearZero(double x, std::uint32_t word, double threshold, double scale) noexcept
{
    return std::abs(x) < threshold ? static_cast<double>(word) * scale : x;
}

// 44100 / sampleRate, since the multiplier is 1/44100: 44100 Hz gives 1 and 96000 Hz about 0.459.
// Per-sample coefficients multiplied by it shrink as the rate rises.
double rateFactor(double sampleRate) noexcept
{
    return 1.0 / (sampleRate * 0.000022675736961451248);
}
} // namespace saturation

using namespace saturation;

namespace
{
// Limits v to [-limit, limit]. NaN comes out as -limit, because std::max returns its first
// argument when the comparison fails.
double clampTo(double v, double limit)
{
    return std::min(limit, std::max(-limit, v));
}

// Applies the sign of v to magnitude. v = 0 and NaN count as not positive and get -magnitude.
double signedBy(double magnitude, double v)
{
    return v > 0.0 ? magnitude : -magnitude;
}

// |e|, or 1 where e is 0, as the square-law sine shapers divide by it.
double divisor(double e)
{
    const double a = std::abs(e);
    return a == 0.0 ? 1.0 : a;
}

// Chooses the short (sinePoly5) or long (sinePoly11) polynomial. The models that use it read their
// shortPolynomial flag on every sample.
auto polynomial(bool shortForm)
{
    return shortForm ? &sinePoly5 : &sinePoly11;
}

// Threshold and scale of the near-zero substitution in Sat_Model_11 and the noise-word models 12
// to 14. Sat_Model_10 uses 1.18e-43 for both instead.
constexpr double Small_Threshold = 1.18e-23;
constexpr double Small_Scale = 1.18e-17;
} // namespace

// Sat_Model_1 ----------------------------------------------------------------------------------------------------

void Sat_Model_1::setParameter(double p)
{
    // The parameter truncates to an integer. 0 allows gains from 0.3 to 2.0, 1 allows 0.3 to 1.0,
    // and any other value keeps the previous range.
    const auto t = static_cast<int>(p);
    if (t == 0)
    {
        gainFloor = 0.3;
        gainCeiling = 2.0;
    }
    else if (t == 1)
    {
        gainFloor = 0.3;
        gainCeiling = 1.0;
    }
}

// Returns the clipped output and passes back, through correction, sinePoly11(h)·v^4, which the
// process loops add to the gain state for the next sample. h is |4v| up to 1 and becomes 4 above
// it. The output is 2v clamped to ±0.9999 and scaled by 0.67, so it never passes ±0.66993.
double Sat_Model_1::shape(double x, double g, double& correction) const
{
    // Exact zeros and tiny magnitudes become a fixed small positive value before the gain is
    // applied.
    if (std::abs(x) < 1.18e-43)
        x = 17.0 * 1.18e-43;
    const double v = x * g;
    double h = std::abs(4.0 * v);
    if (h > 1.0)
        h = 4.0;
    const double v2 = v * v;
    correction = sinePoly11(h) * v2 * v2;
    return clampTo(2.0 * v, 0.9999) * 0.67;
}

void Sat_Model_1::processMono(double* channel, int n)
{
    for (int i = 0; i < n; ++i)
    {
        // The gain state is clamped to [gainFloor, gainCeiling] each time it is read, so feedback
        // can carry gainState outside that range only until the next sample.
        const double g = std::min(std::max(gainState, gainFloor), gainCeiling);
        channel[i] = shape(channel[i], g, lastCorrectionLeft);
        gainState = g + lastCorrectionLeft;
        lastLeft = channel[i];
    }
}

void Sat_Model_1::processStereo(double* left, double* right, int n)
{
    for (int i = 0; i < n; ++i)
    {
        const double g = std::min(std::max(gainState, gainFloor), gainCeiling);
        left[i] = shape(left[i], g, lastCorrectionLeft);
        right[i] = shape(right[i], g, lastCorrectionRight);
        // One gain state serves both channels and takes both corrections, so a loud channel also
        // moves the other channel's gain.
        gainState = g + lastCorrectionLeft + lastCorrectionRight;
        lastLeft = left[i];
        lastRight = right[i];
    }
}

// Sat_Model_2 ----------------------------------------------------------------------------------------------------

void Sat_Model_2::setRate(double fs)
{
    sampleRate = fs;
    rate = rateFactor(fs);
}

// A one-pole lowpass with coefficient 0.005832·rateFactor is subtracted from x to leave the high
// part h. h then goes through the odd curve 2.56·poly(1.5708·|h|) - 1.56·|h|, a slew limit of
// 0.33362176 per sample and a 0.54 output gain. At |h| = 1 the curve gives about 2.56 - 1.56 = 1.
// Beyond that the sine term holds at 1 and the curve falls again.
double Sat_Model_2::shape(double x, double& stateA, double& stateB, double& previous) const
{
    constexpr double slewLimit = 0.33362176;
    const double c = rate * 0.005832;
    // toggle picks one of two lowpass states per sample, so each state filters every other sample.
    // The process loops flip toggle once per frame, after both channels.
    double& lp = toggle ? stateA : stateB;
    lp = (1.0 - c) * lp + c * x;
    const double h = x - lp;

    const double u = 1.57079633 * std::abs(h);
    double s = u > 1.57079633 ? 1.0 : polynomial(shortPolynomial)(u);
    s = 2.5600000000000005 * s;
    const double unlimited = h > 0.0 ? s - 1.5600000000000005 * h : -1.5600000000000005 * h - s;

    double y = unlimited;
    // The step from the previous output is held within ±slewLimit. previous stores the limited
    // value, so the limit carries across samples and blocks.
    if (unlimited - previous > slewLimit)
        y = previous + slewLimit;
    if (previous - unlimited > slewLimit)
        y = previous - slewLimit;
    previous = y;
    return 0.54 * y;
}

void Sat_Model_2::processMono(double* channel, int n)
{
    for (int i = 0; i < n; ++i)
    {
        channel[i] = shape(channel[i], leftA, leftB, previousLeft);
        toggle = !toggle;
        lastLeft = channel[i];
    }
}

void Sat_Model_2::processStereo(double* left, double* right, int n)
{
    for (int i = 0; i < n; ++i)
    {
        left[i] = shape(left[i], leftA, leftB, previousLeft);
        right[i] = shape(right[i], rightA, rightB, previousRight);
        toggle = !toggle;
        lastLeft = left[i];
        lastRight = right[i];
    }
}

// Sat_Model_3 ----------------------------------------------------------------------------------------------------

namespace
{
struct Tap
{
    int delay;
    double weight;
};

// The history taps and their weights, before the final division by 128.
constexpr std::array<Tap, 32> model3Taps{{
    {86, 1.0 / 16},  {92, 1.0 / 16},  {100, 1.0 / 16}, {104, 1.0 / 16}, {106, 1.0 / 16}, {110, 1.0 / 16},
    {112, 1.0 / 16}, {116, 1.0 / 16}, {130, 1.0 / 16}, {32, 1.0 / 8},   {34, 1.0 / 8},   {40, 1.0 / 8},
    {44, 1.0 / 8},   {46, 1.0 / 8},   {50, 1.0 / 8},   {56, 1.0 / 8},   {62, 1.0 / 8},   {64, 1.0 / 8},
    {70, 1.0 / 8},   {74, 1.0 / 8},   {76, 1.0 / 8},   {82, 1.0 / 8},   {14, 1.0 / 4},   {16, 1.0 / 4},
    {20, 1.0 / 4},   {22, 1.0 / 4},   {26, 1.0 / 4},   {6, 1.0 / 2},    {8, 1.0 / 2},    {10, 1.0 / 2},
    {4, 1.0},        {5, 1.0},
}};
} // namespace

// Derives every coefficient from the default sampleRate and voicing, so they hold values before
// any setRate call.
Sat_Model_3::Sat_Model_3()
{
    setRate(sampleRate);
}

// T grows with voicing^4: voicing 0 gives T = 1.65 and voicing 1 gives 165. c, W and A are divided
// by l = fs/44100 and u is multiplied by it, so at 88200 Hz c is half its 44100 Hz value. L and M
// are the leak factors of the two integrators in shape(), and R rescales their difference. The
// coefficients follow voicing as it stands at this call.
void Sat_Model_3::setRate(double fs)
{
    sampleRate = fs;
    l = fs * 0.000022675736961451248;
    const double v2 = voicing * voicing;
    T = (v2 * v2 * 148.5 + 1.5) * 1.1;
    // With voicing beyond about ±1.05, T passes 200 and falls back to 33.
    if (T < 1.0 || T > 200.0)
        T = 33.0;
    c = 0.00232558 * T;
    double W = 0.06666667 * T;
    double A = 2.0 / (T * T);
    double u = 5.0 / T;
    // l is zero only at a zero rate; the scaling is skipped then.
    if (l != 0.0)
    {
        c = c / l;
        W = W / l;
        A = A / l;
        u = u * l;
    }
    L = 1.0 / (W + 1.0);
    M = 1.0 / (A + 1.0);
    R = 1.0 / u;
}

// The high part h (the toggled one-pole lowpass subtracted, as in Sat_Model_2), after an optional
// preGain and a first sineClip, enters the history ring as s. F is a weighted sum of 32 past
// values of s at delays 4 to 130, divided by 128. Two leaky integrators accumulate s and F. L·(i1
// - M·i2)·R then goes through a second sineClip and an optional postGain.
double Sat_Model_3::shape(double x, Channel& channel) const
{
    const auto poly = polynomial(shortPolynomial);
    double& lp = toggle ? channel.stateA : channel.stateB;
    lp = (1.0 - c) * lp + c * x;
    double h = x - lp;
    if (preGain != 1.0)
        h *= preGain;

    const double s = sineClip(h, poly);
    channel.history[static_cast<size_t>(writePosition)] = s;

    double F = 0.0;
    for (const auto& tap : model3Taps)
        F += tap.weight * channel.history[static_cast<size_t>((writePosition - tap.delay) & (History_Size - 1))];
    F /= 128.0;

    // The integrators toggle between A and B states like the lowpass, so each state integrates
    // alternate samples.
    double& i1 = toggle ? channel.firstA : channel.firstB;
    double& i2 = toggle ? channel.secondA : channel.secondB;
    i1 = L * i1 + s;
    i2 = M * i2 + F;

    const double v = L * (i1 - M * i2) * R;
    double y = sineClip(v, poly);
    if (postGain != 1.0)
        y *= postGain;
    return y;
}

void Sat_Model_3::processMono(double* channel, int n)
{
    for (int i = 0; i < n; ++i)
    {
        channel[i] = shape(channel[i], channels[0]);
        // The write position advances once per frame, after every channel has been shaped. The
        // stereo channels therefore share one position over their separate histories.
        writePosition = (writePosition + 1) & (History_Size - 1);
        toggle = !toggle;
    }
}

void Sat_Model_3::processStereo(double* left, double* right, int n)
{
    for (int i = 0; i < n; ++i)
    {
        left[i] = shape(left[i], channels[0]);
        right[i] = shape(right[i], channels[1]);
        writePosition = (writePosition + 1) & (History_Size - 1);
        toggle = !toggle;
    }
}

// Sat_Model_4 ----------------------------------------------------------------------------------------------------

void Sat_Model_4::setRate(double fs)
{
    sampleRate = fs;
}

// The input is clamped to ±1.259. Its change from the previous clamped input, through poly and
// scaled, gives d, a slew-dependent term added into the shaping passes. e starts at 1.4884, so the
// loop runs twice: first with G = 2, then with G = (0.96·0.557079633 + 1)·0.4884 ≈ 0.7496.
// Positive and negative samples use G - f and G + f, so the curve is asymmetric. The result is
// scaled by 0.98.
double Sat_Model_4::shape(double x, double& previous) const
{
    constexpr double stages = 1.4884, f = 0.0254647908, w = 0.96;
    const auto poly = polynomial(shortPolynomial);

    double a = clampTo(x, 1.259);
    const double delta = a - previous;
    previous = a;

    // poly sees |delta| capped at 3.1415926, and signedBy gives the result delta's sign; a zero
    // delta gives -poly(0).
    const double s = signedBy(poly(std::min(std::abs(delta), 3.1415926)), delta);
    const double d = s * 0.1162389262 * a * 1.557079633;

    for (double e = stages; e > 0.0; e -= 1.0)
    {
        const double G = e > 1.0 ? 2.0 : (w * 0.557079633 + 1.0) * e;
        const double q = std::min(std::abs(a) + d, 1.57079633);
        const double r = std::min(poly(q) * G + d, 1.57079633);
        const double o = poly(r);
        if (a > 0.0)
            a = (1.0 - (G - f) + d) * a + (d + (G - f)) * o;
        else
            a = (1.0 - (G + f) + d) * a - (d + (G + f)) * o;
    }
    return 0.98 * a;
}

void Sat_Model_4::processMono(double* channel, int n)
{
    for (int i = 0; i < n; ++i)
        lastLeft = channel[i] = shape(channel[i], previousLeft);
}

void Sat_Model_4::processStereo(double* left, double* right, int n)
{
    for (int i = 0; i < n; ++i)
    {
        lastLeft = left[i] = shape(left[i], previousLeft);
        lastRight = right[i] = shape(right[i], previousRight);
    }
}

// Sat_Model_5 ----------------------------------------------------------------------------------------------------

void Sat_Model_5::setRate(double fs)
{
    // Stores the rate and reapplies the parameter. The curve has no coefficient that depends on
    // the rate.
    sampleRate = fs;
    setParameter(parameter);
}

// powerCount truncates (1 - p)·9 + 1: p = 1 gives 1, p = 0.5 gives 5 and p = 0 gives 10. With 5,
// inversePower is 0.2, normaliser 1.2 and inversePowerPlusOne 1/6, and oddPower raises to the
// sixth power.
void Sat_Model_5::setParameter(double p)
{
    parameter = p;
    powerCount = static_cast<int>((1.0 - p) * 9.0 + 1.0);
    powerCountDouble = powerCount;
    inversePower = 1.0 / powerCountDouble;
    normaliser = inversePower + 1.0;
    inversePowerPlusOne = 1.0 / (powerCountDouble + 1.0);
}

// Six factors around 1 that skew left against right in processStereo. beta = 0 makes all of them
// 1, and each channel then follows processMono's arithmetic.
void Sat_Model_5::setBias(double beta)
{
    bias = {1.0 + 0.05 * beta, 1.0 - 0.05 * beta, 1.0 + 0.1 * beta,
            1.0 - 0.1 * beta,  1.0 - 0.15 * beta, 1.0 + 0.15 * beta};
}

double Sat_Model_5::oddPower(double d) const
{
    // d^(n+1) by repeated multiplication; with n odd the power is even, and the result keeps the sign of d.
    double e = d;
    for (int i = 0; i < powerCount; ++i)
        e *= d;
    if (powerCount % 2 == 1 && d != 0.0)
        e = std::abs(d) * (e / d);
    return e;
}

// The input is clamped to ±1, scaled by 0.17/powerCount and softened by a square-root term. It is
// then expanded by powerCount and shaped as d - d^(n+1)/(n+1), and a second square-root term
// rounds it. g is clamped to ±0.52, and 0.52 × 1.923076923076923 is 1, so the output peaks at
// ±1.5.
void Sat_Model_5::processMono(double* channel, int n)
{
    for (int i = 0; i < n; ++i)
    {
        const double a = clampTo(channel[i], 1.0);
        const double b = 0.17 * a * inversePower;
        // The square root always gets a non-negative argument: -b when b is negative, b otherwise.
        const double c = -b > 0.0 ? 1.0 + std::sqrt(-b) : 1.0 - std::sqrt(b);
        const double d = (b - std::abs(b) * b * c * 0.25) * powerCountDouble;
        const double e = oddPower(d);
        double g = (d - e * inversePowerPlusOne) * normaliser;
        const double lift = -g > 0.0 ? 1.0 + 0.5 * std::sqrt(-g) : 1.0 - 0.5 * std::sqrt(g);
        g = g - std::abs(g) * g * lift * inversePowerPlusOne;
        g = clampTo(g, 0.52);
        lastLeft = channel[i] = 1.5 * g * 1.923076923076923;
    }
}

// Each channel runs processMono's arithmetic with a bias factor at each step. The left chain takes
// F[0] to F[5] in order, and the right takes them pairwise swapped (F[1], F[0], F[3], F[2], F[5],
// F[4]), so the channels drift apart as beta grows.
void Sat_Model_5::processStereo(double* left, double* right, int n)
{
    const auto& F = bias;
    for (int i = 0; i < n; ++i)
    {
        const double aL = clampTo(left[i], 1.0), aR = clampTo(right[i], 1.0);
        const double bL = 0.17 * aL * F[0] * inversePower, bR = 0.17 * aR * F[1] * inversePower;
        const double cL = -bL > 0.0 ? 1.0 + std::sqrt(-bL) : 1.0 - std::sqrt(bL);
        const double cR = -bR > 0.0 ? 1.0 + std::sqrt(-bR) : 1.0 - std::sqrt(bR);
        const double dL = (bL - std::abs(bL) * bL * cL * 0.25) * F[1] * powerCountDouble;
        const double dR = (bR - std::abs(bR) * bR * cR * 0.25) * powerCountDouble * F[0];
        const double eL = oddPower(dL) * F[2], eR = oddPower(dR) * F[3];
        double gL = (dL - eL * inversePowerPlusOne) * F[3] * normaliser;
        double gR = (dR - eR * inversePowerPlusOne) * normaliser * F[2];
        const double lL = -gL > 0.0 ? 1.0 + 0.5 * std::sqrt(-gL) : 1.0 - 0.5 * std::sqrt(gL);
        const double lR = -gR > 0.0 ? 1.0 + 0.5 * std::sqrt(-gR) : 1.0 - 0.5 * std::sqrt(gR);
        gL = clampTo(gL - std::abs(gL) * gL * lL * F[4] * inversePowerPlusOne, 0.52);
        gR = clampTo(gR - std::abs(gR) * gR * lR * F[5] * inversePowerPlusOne, 0.52);
        lastLeft = left[i] = 1.5 * F[5] * 1.923076923076923 * gL;
        lastRight = right[i] = 1.5 * F[4] * 1.923076923076923 * gR;
    }
}

// Sat_Model_6 ----------------------------------------------------------------------------------------------------

void Sat_Model_6::setRate(double fs)
{
    // Clears the four lowpass states and toggle, then recomputes c for the new rate.
    sampleRate = fs;
    leftA = leftB = rightA = rightB = 0.0;
    toggle = false;
    setParameter(parameter);
}

// D = fs·2.268e-5, close to fs/44100, and c = (0.5p + 0.01)/D + 0.02·p·D. For example, p = 0.5 at
// 44100 Hz gives about 0.26 + 0.01 = 0.27.
void Sat_Model_6::setParameter(double p)
{
    parameter = p;
    const double D = sampleRate * 2.268e-5;
    c = (0.5 * p + 0.01) / D + D * p * 0.02;
}

void Sat_Model_6::setBias(double beta)
{
    bias = {1.0 + 0.3 * beta,  1.0 - 0.3 * beta,  1.0 - 0.24 * beta,
            1.0 + 0.24 * beta, 1.0 + 0.03 * beta, 1.0 - 0.03 * beta};
}

// Splits each sample into the toggled one-pole lowpass lp and the rest x - lp, clips each part,
// then clips their sum.
void Sat_Model_6::processMono(double* channel, int n)
{
    for (int i = 0; i < n; ++i)
    {
        const double x = channel[i];
        double& lp = toggle ? leftB : leftA;
        lp = (1.0 - c) * lp + c * x;
        toggle = !toggle;
        const double lo = sineClip(lp, sinePoly5);
        const double hi = sineClip(x - lp, sinePoly5);
        lastLeft = channel[i] = sineClip(lo + hi, sinePoly5);
    }
}

void Sat_Model_6::processStereo(double* left, double* right, int n)
{
    // S is a scaled sine clip: |v|·fin capped at 1.57079633, through sinePoly5, times fout, with
    // v's sign. Both halves of a channel use that channel's own factors. The final stage takes
    // F[4] in and F[5] out on the left, and the reverse on the right.
    const auto S = [](double v, double fin, double fout)
    { return signedBy(fout * sinePoly5(std::min(std::abs(v) * fin, 1.57079633)), v); };
    const auto& F = bias;

    for (int i = 0; i < n; ++i)
    {
        const double xL = left[i], xR = right[i];
        double& lpL = toggle ? leftB : leftA;
        double& lpR = toggle ? rightB : rightA;
        lpL = (1.0 - c) * lpL + c * xL;
        lpR = (1.0 - c) * lpR + c * xR;
        toggle = !toggle;

        const double loL = S(lpL, F[0], F[2]), hiL = S(xL - lpL, F[0], F[2]);
        const double loR = S(lpR, F[1], F[3]), hiR = S(xR - lpR, F[1], F[3]);
        lastLeft = left[i] = S(loL + hiL, F[4], F[5]);
        lastRight = right[i] = S(hiR + loR, F[5], F[4]);
    }
}

// Sat_Model_7 ----------------------------------------------------------------------------------------------------

void Sat_Model_7::setRate(double fs)
{
    sampleRate = fs;
    for (auto& ch : channels)
        ch.y = 0.0;
    setParameter(parameter);
}

// Resets both channels' adaptive limits to 0.766 and -0.966. It sets k = 0.5p / (fs/44100),
// clamped to [0, 1], so p = 1 gives 0.5 at 44100 Hz and 0.25 at 88200 Hz.
void Sat_Model_7::setParameter(double p)
{
    parameter = p;
    for (auto& ch : channels)
    {
        ch.upper = 0.766;
        ch.lower = -0.966;
    }
    k = 0.5 * p;
    const double scale = sampleRate * 0.000022675736961451248;
    if (scale > 0.0)
        k = k / scale;
    k = std::min(1.0, std::max(0.0, k));
    oneMinusK = 1.0 - k;
}

// A two-sided clipper with memory, applied to 0.8x. While a sample exceeds the current upper
// limit, the output is (1 - k)·0.766 + k·(previous output), and that value becomes the limit for
// the next sample. A sample under the limit resets it to 0.766. The lower side works the same way
// around -0.966. For example, k = 0.5, previous 0.5 and x = 1.5 give v = 1.2, over 0.766, so v =
// 0.383 + 0.25 = 0.633.
double Sat_Model_7::shape(double x, Channel& ch) const
{
    double v = 0.8 * x;
    if (v > ch.upper)
    {
        v = oneMinusK * 0.766 + k * ch.y;
        ch.upper = v;
    }
    else
    {
        ch.upper = 0.766;
    }

    // The lower test sees v after the upper branch may have replaced it.
    if (v < ch.lower)
    {
        v = oneMinusK * -0.966 + k * ch.y;
        ch.lower = v;
    }
    else
    {
        ch.lower = -0.966;
    }

    ch.y = v;
    return v;
}

void Sat_Model_7::processMono(double* channel, int n)
{
    for (int i = 0; i < n; ++i)
        lastLeft = channel[i] = shape(channel[i], channels[0]);
}

void Sat_Model_7::processStereo(double* left, double* right, int n)
{
    for (int i = 0; i < n; ++i)
    {
        lastLeft = left[i] = shape(left[i], channels[0]);
        lastRight = right[i] = shape(right[i], channels[1]);
    }
}

// Sat_Model_8 ----------------------------------------------------------------------------------------------------

void Sat_Model_8::setRate(double fs)
{
    sampleRate = fs;
}

// Six factors around 1. processStereo uses F[4] and F[5] as the left and right input gains, F[0]
// and F[1] as the inner factors and F[2] and F[3] as the outer factors of the curve.
void Sat_Model_8::setBias(double beta)
{
    bias = {1.0 + 0.3 * beta,  1.0 - 0.3 * beta,  1.0 - 0.04 * beta,
            1.0 + 0.04 * beta, 1.0 - 0.23 * beta, 1.0 + 0.23 * beta};
}

// curveType 0 is sinePoly5 of x clamped to ±1.5708, times fin and then fout. With fin = fout = 1,
// type 1 is 1.5·(c - 0.36c³), so c = 1 gives 0.96. Type 2 is sinePoly5(|c·fin|·c) divided by |c|;
// 1.2533141373155 squared is about 1.5708, so with fin = 1 the argument stays within ±1.5708. Any
// other type returns x unchanged.
double Sat_Model_8::shape(double x, double fin, double fout) const
{
    switch (curveType)
    {
    case 0:
        return sinePoly5(clampTo(x, 1.570796326794897) * fin) * fout;
    case 1:
    {
        const double c = clampTo(x, 1.0);
        return 1.5 * (c - 0.6 * std::abs(c * fin) * c * 0.6 * std::abs(c * fout));
    }
    case 2:
    {
        const double c = clampTo(x, 1.2533141373155);
        return sinePoly5(std::abs(c * fin) * c) / divisor(c) * fout;
    }
    default:
        return x;
    }
}

void Sat_Model_8::processMono(double* channel, int n)
{
    for (int i = 0; i < n; ++i)
        lastLeft = channel[i] = shape(channel[i], 1.0, 1.0);
}

void Sat_Model_8::processStereo(double* left, double* right, int n)
{
    const auto& F = bias;
    for (int i = 0; i < n; ++i)
    {
        lastLeft = left[i] = shape(left[i] * F[4], F[0], F[2]);
        lastRight = right[i] = shape(right[i] * F[5], F[1], F[3]);
    }
}

// Sat_Model_9 ----------------------------------------------------------------------------------------------------

void Sat_Model_9::setRate(double fs)
{
    // Clears the lowpass states and toggle, restores baseCoefficient and recomputes the derived
    // values for the new rate.
    sampleRate = fs;
    leftA = rightA = leftB = rightB = 0.0;
    toggle = false;
    baseCoefficient = 0.005832;
    setParameter(parameter);
}

// c is 0.005832 scaled by 44100/fs, and s = p + 1 sets the blend. p = -1 leaves the raw high part,
// p = 0 gives only the square-law curve and p = 1 only the sine curve. dividerOffset, 5 - min(s,
// 1), feeds the level-dependent filter rate in shape().
void Sat_Model_9::setParameter(double p)
{
    parameter = p;
    c = baseCoefficient / (sampleRate * 0.000022675736961451248);
    const double s = (0.5 * p + 0.5) * 2.0;
    blendA = std::min(s, 1.0);
    blendB = std::max(s - 1.0, 0.0);
    dividerOffset = 5.0 - std::min(s, 1.0);
    dividerScale = 1.0 / dividerOffset;
}

// The lowpass moves at c·k, where k = |2 - (b + off)/off| = |1 - b/off|, so its speed depends on
// the signal. For off = 4 and b = 0.67, k is 0.8325. Both curves see h clamped to ±1, but the
// blend with blendA below 1 mixes in the unclamped h.
double Sat_Model_9::shape(double x, double& state) const
{
    const double b = 0.67 * x;
    const double k = std::abs(2.0 - (b + dividerOffset) * dividerScale);
    state = (1.0 - c * k) * state + b * c * k;
    const double h = b - state;

    const double d = clampTo(h, 1.0);
    const double e = 1.2533141373155 * d;
    const double sine = sinePoly5(1.57079633 * d);
    const double square = sinePoly5(e * std::abs(e)) / divisor(e);

    double y = square;
    if (blendA < 1.0)
        y = (1.0 - blendA) * h + blendA * y;
    if (blendB > 0.0)
        y = (1.0 - blendB) * y + blendB * sine;
    return y;
}

void Sat_Model_9::processMono(double* channel, int n)
{
    for (int i = 0; i < n; ++i)
    {
        lastLeft = channel[i] = shape(channel[i], toggle ? leftB : leftA);
        toggle = !toggle;
    }
}

void Sat_Model_9::processStereo(double* left, double* right, int n)
{
    for (int i = 0; i < n; ++i)
    {
        lastLeft = left[i] = shape(left[i], toggle ? leftB : leftA);
        lastRight = right[i] = shape(right[i], toggle ? rightB : rightA);
        toggle = !toggle;
    }
}

// Sat_Model_10 ---------------------------------------------------------------------------------------------------

void Sat_Model_10::setRate(double fs)
{
    sampleRate = fs;
    rate = rateFactor(fs);
    recompute();
}

void Sat_Model_10::setParameter(double p)
{
    parameter = p;
    recompute();
}

// threshold = 0.05p + 0.05, and both steps are 8·threshold·rateFactor. For example, p = 0.5 at
// 44100 Hz gives threshold 0.075 and steps of 0.6, halved at 88200 Hz.
void Sat_Model_10::recompute()
{
    threshold = 0.05 * parameter + 0.05;
    downStep = upStep = 8.0 * threshold * rate;
}

// Six odd Chebyshev polynomials, T3 to T13, of a = 0.135x clamped to ±1.8. Each has an
// alternating-sign weight and is clamped to ±1.8. A term that moved less than threshold since the
// last sample raises its gain by upStep; otherwise its gain falls by downStep. The output is the
// gain-weighted sum, with NaN turned into 0.
double Sat_Model_10::shape(double x, Channel& ch) const
{
    x = substituteNearZero(x, ch.word, 1.18e-43, 1.18e-43);
    const double a = clampTo(0.135 * x, 1.8);
    const double a2 = a * a, a3 = a2 * a, a5 = a3 * a2, a7 = a5 * a2, a9 = a7 * a2, a11 = a9 * a2, a13 = a11 * a2;

    const std::array<double, 6> h{
        clampTo(-0.36 * (4 * a3 - 3 * a), 1.8),
        clampTo(0.2025 * (16 * a5 - 20 * a3 + 5 * a), 1.8),
        clampTo(-0.1444 * (64 * a7 - 112 * a5 + 56 * a3 - 7 * a), 1.8),
        clampTo(0.1225 * (256 * a9 - 576 * a7 + 432 * a5 - 120 * a3 + 9 * a), 1.8),
        clampTo(-0.1024 * (1024 * a11 - 2816 * a9 + 2816 * a7 - 1232 * a5 + 220 * a3 - 11 * a), 1.8),
        clampTo(0.09 * (4096 * a13 - 13312 * a11 + 16640 * a9 - 9984 * a7 + 2912 * a5 - 364 * a3 + 13 * a), 1.8),
    };

    auto& g = ch.gains;
    for (size_t k = 0; k < 6; ++k)
    {
        // The test is strict, and a NaN difference fails it, so that term's gain falls.
        if (threshold > std::abs(h[k] - ch.previous[k]))
            g[k] += upStep;
        else
            g[k] -= downStep;
        ch.previous[k] = h[k];
    }
    // A gain above 1 sets itself and every lower gain to 1, so after this pass a gain is 1
    // whenever any gain at or above it exceeded 1.
    for (size_t k = 0; k < 6; ++k)
        if (g[k] > 1.0)
            std::fill(g.begin(), g.begin() + static_cast<long>(k) + 1, 1.0);
    // Runs after the upper pass, so a negative gain below a term that exceeded 1 has already
    // become 1 and zeroes nothing. Otherwise the first negative gain zeroes itself and every
    // higher gain.
    for (size_t k = 0; k < 6; ++k)
        if (g[k] < 0.0)
            std::fill(g.begin() + static_cast<long>(k), g.end(), 0.0);

    double y = 0.0;
    for (size_t k = 0; k < 6; ++k)
        y += g[k] * h[k];
    return std::isnan(y) ? 0.0 : y;
}

void Sat_Model_10::processMono(double* channel, int n)
{
    for (int i = 0; i < n; ++i)
    {
        lastLeft = channel[i] = shape(channel[i], channels[0]);
        xorshift32(channels[0].word);
    }
}

#if defined(__SSE2__)
namespace
{
// The six clamped Chebyshev terms of one (left, right) pair, the same operations in the same order as shape().
inline void chebyshevTerms(__m128d x, __m128d* h) noexcept
{
    const __m128d limit = _mm_set1_pd(1.8), negLimit = _mm_set1_pd(-1.8);
    const auto clamp = [&](__m128d v) { return _mm_min_pd(_mm_max_pd(v, negLimit), limit); };
    const auto mul = [](__m128d a, double c) { return _mm_mul_pd(_mm_set1_pd(c), a); };
    const auto add = [](__m128d p, __m128d q) { return _mm_add_pd(p, q); };
    const auto sub = [](__m128d p, __m128d q) { return _mm_sub_pd(p, q); };
    const __m128d a = clamp(mul(x, 0.135));
    const __m128d a2 = _mm_mul_pd(a, a), a3 = _mm_mul_pd(a2, a), a5 = _mm_mul_pd(a3, a2), a7 = _mm_mul_pd(a5, a2),
                  a9 = _mm_mul_pd(a7, a2), a11 = _mm_mul_pd(a9, a2), a13 = _mm_mul_pd(a11, a2);
    // The additions and subtractions nest left to right, as the scalar expression groups them, so
    // each lane rounds exactly as shape() does.
    h[0] = clamp(mul(sub(mul(a3, 4), mul(a, 3)), -0.36));
    h[1] = clamp(mul(add(sub(mul(a5, 16), mul(a3, 20)), mul(a, 5)), 0.2025));
    h[2] = clamp(mul(sub(add(sub(mul(a7, 64), mul(a5, 112)), mul(a3, 56)), mul(a, 7)), -0.1444));
    h[3] = clamp(mul(add(sub(add(sub(mul(a9, 256), mul(a7, 576)), mul(a5, 432)), mul(a3, 120)), mul(a, 9)), 0.1225));
    h[4] = clamp(mul(
        sub(add(sub(add(sub(mul(a11, 1024), mul(a9, 2816)), mul(a7, 2816)), mul(a5, 1232)), mul(a3, 220)), mul(a, 11)),
        -0.1024));
    h[5] = clamp(
        mul(add(sub(add(sub(add(sub(mul(a13, 4096), mul(a11, 13312)), mul(a9, 16640)), mul(a7, 9984)), mul(a5, 2912)),
                    mul(a3, 364)),
                mul(a, 13)),
            0.09));
}

// The part of Sat_Model_10 that depends on the previous sample: each term's gain creeps up while the term moves less
// than the threshold per sample and falls otherwise; the output is the gain-weighted sum of the terms.
struct Harmonic_Gains
{
    // previous holds each term's last value and gains its gain, with left in lane 0 and right in
    // lane 1. down is stored negated, so a single add applies either step.
    __m128d previous[6], gains[6];
    __m128d threshold, up, down;

    // Loads both channels' state into lanes. storeTo writes it back, so the Channel members carry
    // the state between blocks.
    Harmonic_Gains(const Sat_Model_10::Channel& l, const Sat_Model_10::Channel& r, double limit, double upStep,
                   double downStep) noexcept
        : threshold(_mm_set1_pd(limit)), up(_mm_set1_pd(upStep)), down(_mm_set1_pd(-downStep))
    {
        for (size_t k = 0; k < 6; ++k)
        {
            previous[k] = two_lanes::make(l.previous[k], r.previous[k]);
            gains[k] = two_lanes::make(l.gains[k], r.gains[k]);
        }
    }

    void storeTo(Sat_Model_10::Channel& l, Sat_Model_10::Channel& r) const noexcept
    {
        for (size_t k = 0; k < 6; ++k)
        {
            l.previous[k] = two_lanes::lane0(previous[k]);
            r.previous[k] = two_lanes::lane1(previous[k]);
            l.gains[k] = two_lanes::lane0(gains[k]);
            r.gains[k] = two_lanes::lane1(gains[k]);
        }
    }

    __m128d step(const __m128d* h) noexcept
    {
        const __m128d one = _mm_set1_pd(1.0), zero = _mm_setzero_pd(), signBit = _mm_set1_pd(-0.0);
        for (size_t k = 0; k < 6; ++k)
        {
            const __m128d distance = _mm_andnot_pd(signBit, _mm_sub_pd(h[k], previous[k]));
            // A NaN distance compares false and takes the down step, as the scalar test does.
            const __m128d near = _mm_cmplt_pd(distance, threshold);
            gains[k] = _mm_add_pd(gains[k], _mm_or_pd(_mm_and_pd(near, up), _mm_andnot_pd(near, down)));
            previous[k] = h[k];
        }
        // A gain above 1 sets itself and every lower one to 1; then a gain below 0 zeroes itself and every higher one.
        __m128d above = _mm_cmpgt_pd(gains[5], one);
        // above carries whether any gain from k + 1 upward exceeded 1. Each gain is read before it
        // is overwritten, which gives the same result as the scalar fills.
        for (size_t k = 5; k-- > 0;)
        {
            gains[k + 1] = _mm_or_pd(_mm_and_pd(above, one), _mm_andnot_pd(above, gains[k + 1]));
            above = _mm_or_pd(above, _mm_cmpgt_pd(gains[k], one));
        }
        gains[0] = _mm_or_pd(_mm_and_pd(above, one), _mm_andnot_pd(above, gains[0]));
        __m128d below = _mm_setzero_pd();
        for (size_t k = 0; k < 6; ++k)
        {
            below = _mm_or_pd(below, _mm_cmplt_pd(gains[k], zero));
            gains[k] = _mm_andnot_pd(below, gains[k]);
        }

        __m128d y = zero;
        for (size_t k = 0; k < 6; ++k)
            y = _mm_add_pd(y, _mm_mul_pd(gains[k], h[k]));
        // cmpunord is true only for NaN, so andnot turns a NaN sum into +0, matching shape()'s
        // 0.0.
        return _mm_andnot_pd(_mm_cmpunord_pd(y, y), y);
    }
};

#if CORVANE_WIDE_LANES
CORVANE_WIDE_TARGET inline __m256d clampWide(__m256d v) noexcept
{
    return _mm256_min_pd(_mm256_max_pd(v, _mm256_set1_pd(-1.8)), _mm256_set1_pd(1.8));
}

CORVANE_WIDE_TARGET inline __m256d mulWide(__m256d a, double c) noexcept
{
    return _mm256_mul_pd(_mm256_set1_pd(c), a);
}

CORVANE_WIDE_TARGET inline __m256d addWide(__m256d p, __m256d q) noexcept
{
    return _mm256_add_pd(p, q);
}

CORVANE_WIDE_TARGET inline __m256d subWide(__m256d p, __m256d q) noexcept
{
    return _mm256_sub_pd(p, q);
}

// The six terms of two frames in four lanes (left i, right i, left i + 1, right i + 1); each lane sees the operations
// of chebyshevTerms().
CORVANE_WIDE_TARGET inline void chebyshevTermsWide(__m256d x, __m256d* h) noexcept
{
    const __m256d a = clampWide(mulWide(x, 0.135));
    const __m256d a2 = _mm256_mul_pd(a, a), a3 = _mm256_mul_pd(a2, a), a5 = _mm256_mul_pd(a3, a2),
                  a7 = _mm256_mul_pd(a5, a2), a9 = _mm256_mul_pd(a7, a2), a11 = _mm256_mul_pd(a9, a2),
                  a13 = _mm256_mul_pd(a11, a2);
    h[0] = clampWide(mulWide(subWide(mulWide(a3, 4), mulWide(a, 3)), -0.36));
    h[1] = clampWide(mulWide(addWide(subWide(mulWide(a5, 16), mulWide(a3, 20)), mulWide(a, 5)), 0.2025));
    h[2] = clampWide(
        mulWide(subWide(addWide(subWide(mulWide(a7, 64), mulWide(a5, 112)), mulWide(a3, 56)), mulWide(a, 7)), -0.1444));
    h[3] = clampWide(mulWide(
        addWide(subWide(addWide(subWide(mulWide(a9, 256), mulWide(a7, 576)), mulWide(a5, 432)), mulWide(a3, 120)),
                mulWide(a, 9)),
        0.1225));
    h[4] = clampWide(
        mulWide(subWide(addWide(subWide(addWide(subWide(mulWide(a11, 1024), mulWide(a9, 2816)), mulWide(a7, 2816)),
                                        mulWide(a5, 1232)),
                                mulWide(a3, 220)),
                        mulWide(a, 11)),
                -0.1024));
    h[5] = clampWide(mulWide(
        addWide(subWide(addWide(subWide(addWide(subWide(mulWide(a13, 4096), mulWide(a11, 13312)), mulWide(a9, 16640)),
                                        mulWide(a7, 9984)),
                                mulWide(a5, 2912)),
                        mulWide(a3, 364)),
                mulWide(a, 13)),
        0.09));
}

// Wide-register frames for a chunk: the terms and, as they depend on the previous frame's terms only, the step each
// gain takes (up while the term moved less than the threshold, down otherwise), both as terms[pair][term][lane].
struct Harmonic_Chunk
{
    // 64 frames per chunk. x holds them interleaved left, right, and each row of terms and steps
    // holds one pair of frames. Together that is 1664 doubles, 13312 bytes of stack.
    static constexpr int Frames = 64;
    alignas(32) double x[2 * Frames];
    alignas(32) double terms[Frames / 2][6][4];
    alignas(32) double steps[Frames / 2][6][4];
};

// First pass over a chunk: the terms of each pair of frames in four lanes, and each gain's step
// from comparing a frame's terms with the frame before. Only the chunk's first frame is compared
// with state.previous.
CORVANE_WIDE_TARGET void harmonicTermsAndSteps(Harmonic_Chunk& chunk, int pairs, Harmonic_Gains& state) noexcept
{
    const __m256d signBit = _mm256_set1_pd(-0.0);
    const __m256d threshold = _mm256_set1_pd(two_lanes::lane0(state.threshold));
    const __m256d up = _mm256_set1_pd(two_lanes::lane0(state.up)), down = _mm256_set1_pd(two_lanes::lane0(state.down));
    // The frame before the pair, in the upper half.
    __m256d before[6];
    for (size_t k = 0; k < 6; ++k)
        before[k] = _mm256_insertf128_pd(_mm256_setzero_pd(), state.previous[k], 1);
    for (int p = 0; p < pairs; ++p)
    {
        __m256d h[6];
        chebyshevTermsWide(_mm256_load_pd(chunk.x + 4 * p), h);
        for (size_t k = 0; k < 6; ++k)
        {
            // Selector 0x21 takes before's upper half (the previous pair's second frame, or
            // state.previous at the start) as the low half, and h's low half as the high half.
            // Frame i + 1 is thus compared with frame i, and frame i with frame i - 1.
            const __m256d previous = _mm256_permute2f128_pd(before[k], h[k], 0x21);
            const __m256d distance = _mm256_andnot_pd(signBit, _mm256_sub_pd(h[k], previous));
            const __m256d near = _mm256_cmp_pd(distance, threshold, _CMP_LT_OS);
            _mm256_store_pd(chunk.terms[p][k], h[k]);
            // Mask arithmetic rather than a blend: GCC turns a blend of two splats into a branch per lane.
            _mm256_store_pd(chunk.steps[p][k], _mm256_or_pd(_mm256_and_pd(near, up), _mm256_andnot_pd(near, down)));
            before[k] = h[k];
        }
    }
}

// Sat_Model_10's recursion on one frame of a chunk, from its precomputed terms and steps: the steps taken, the gains
// held within [0, 1] as step() holds them, the weighted sum. Blends select what step()'s masks select.
CORVANE_WIDE_TARGET inline __m128d settleWide(__m128d (&gains)[6], const double* h, const double* stepOf) noexcept
{
    const __m128d one = _mm_set1_pd(1.0), zero = _mm_setzero_pd();
    // stepOf + 4·k walks the term index, since each term's row holds four lanes. The caller's
    // offset of 0 or 2 picks the frame within the pair.
    for (size_t k = 0; k < 6; ++k)
        gains[k] = _mm_add_pd(gains[k], _mm_load_pd(stepOf + 4 * k));
    __m128d above = _mm_cmpgt_pd(gains[5], one);
    for (size_t k = 5; k-- > 0;)
    {
        gains[k + 1] = _mm_blendv_pd(gains[k + 1], one, above);
        above = _mm_or_pd(above, _mm_cmpgt_pd(gains[k], one));
    }
    gains[0] = _mm_blendv_pd(gains[0], one, above);
    __m128d below = _mm_setzero_pd();
    for (size_t k = 0; k < 6; ++k)
    {
        below = _mm_or_pd(below, _mm_cmplt_pd(gains[k], zero));
        gains[k] = _mm_andnot_pd(below, gains[k]);
    }
    __m128d y = zero;
    for (size_t k = 0; k < 6; ++k)
        y = _mm_add_pd(y, _mm_mul_pd(gains[k], _mm_load_pd(h + 4 * k)));
    return _mm_andnot_pd(_mm_cmpunord_pd(y, y), y);
}

// The terms do not depend on the previous sample, only their gains do: a first pass computes them (and the steps of
// their gains) for a chunk of frames in four lanes, then the gain recursion runs on them frame by frame. The chunk
// lives on the stack, so the unit needs no scratch of its own.
CORVANE_WIDE_TARGET void processHarmonicsWide(Harmonic_Gains& state, Sat_Model_10::Channel& l, Sat_Model_10::Channel& r,
                                              double* left, double* right, int n) noexcept
{
    Harmonic_Chunk chunk;
    // A copy the compiler can keep in registers: the chunk's loads cannot reach it.
    __m128d gains[6];
    std::copy(std::begin(state.gains), std::end(state.gains), gains);
    // Each chunk of up to 64 frames goes through substitution into chunk.x, the wide first pass
    // and the frame-by-frame settle. Then state.previous takes the chunk's last real frame, so the
    // next chunk's first comparison is right.
    for (int start = 0; start < n; start += Harmonic_Chunk::Frames)
    {
        const int count = std::min(Harmonic_Chunk::Frames, n - start);
        // Near-zero substitution in frame order: the noise words advance once per frame. The words are never seeded,
        // and a zero word stays zero and substitutes +0: then the frames take it in four lanes.
        int i = 0;
        if (l.word == 0 && r.word == 0)
        {
            const __m256d signBit = _mm256_set1_pd(-0.0), threshold = _mm256_set1_pd(1.18e-43);
            for (; i + 2 <= count; i += 2)
            {
                const __m256d v = wide_math::interleaveFrames(left + start + i, right + start + i);
                const __m256d small = _mm256_cmp_pd(_mm256_andnot_pd(signBit, v), threshold, _CMP_LT_OS);
                _mm256_store_pd(chunk.x + 2 * i, _mm256_andnot_pd(small, v));
            }
        }
        // The remaining frames, or every frame when a word is nonzero, get scalar substitution and
        // a word advance per frame, as in processStereo's two-lane loop.
        for (; i < count; ++i)
        {
            chunk.x[2 * i] = substituteNearZero(left[start + i], l.word, 1.18e-43, 1.18e-43);
            chunk.x[2 * i + 1] = substituteNearZero(right[start + i], r.word, 1.18e-43, 1.18e-43);
            xorshift32(l.word);
            xorshift32(r.word);
        }
        // An odd count leaves the last pair half filled. Zeroing the spare frame gives the
        // four-lane pass defined input, and its terms are never settled or taken as previous.
        if ((count & 1) != 0)
            chunk.x[2 * count] = chunk.x[2 * count + 1] = 0.0;
        harmonicTermsAndSteps(chunk, (count + 1) / 2, state);
        for (int f = 0; f < count; ++f)
        {
            // Frame f sits in pair f/2, at lane offset 0 for even f and 2 for odd f.
            const int lane = 2 * (f & 1);
            const __m128d y = settleWide(gains, chunk.terms[f / 2][0] + lane, chunk.steps[f / 2][0] + lane);
            left[start + f] = two_lanes::lane0(y);
            right[start + f] = two_lanes::lane1(y);
        }
        const int last = count - 1;
        for (size_t k = 0; k < 6; ++k)
            state.previous[k] = _mm_load_pd(chunk.terms[last / 2][k] + 2 * (last & 1));
    }
    std::copy(std::begin(gains), std::end(gains), state.gains);
}
#endif
} // namespace
#endif

void Sat_Model_10::processStereo(double* left, double* right, int n)
{
#if defined(__SSE2__)
    // Both channels in the two lanes of one register: the same operations in the same order as shape(), so the
    // result is bit-identical to running it on each channel.
    if (n <= 0)
        return;
    auto& l = channels[0];
    auto& r = channels[1];
    // Loads both channels' gains and previous terms into lanes once per block. storeTo writes them
    // back after either path.
    Harmonic_Gains state(l, r, threshold, upStep, downStep);
#if CORVANE_WIDE_LANES
    if (lane_width::wide())
        processHarmonicsWide(state, l, r, left, right, n);
    else
#endif
    {
        for (int i = 0; i < n; ++i)
        {
            const double xl = substituteNearZero(left[i], l.word, 1.18e-43, 1.18e-43);
            const double xr = substituteNearZero(right[i], r.word, 1.18e-43, 1.18e-43);
            __m128d h[6];
            chebyshevTerms(two_lanes::make(xl, xr), h);
            const __m128d y = state.step(h);
            left[i] = two_lanes::lane0(y);
            right[i] = two_lanes::lane1(y);
            xorshift32(l.word);
            xorshift32(r.word);
        }
    }
    state.storeTo(l, r);
    // The early return guarantees n > 0, so left[n - 1] exists.
    lastLeft = left[n - 1];
    lastRight = right[n - 1];
#else
    for (int i = 0; i < n; ++i)
    {
        lastLeft = left[i] = shape(left[i], channels[0]);
        lastRight = right[i] = shape(right[i], channels[1]);
        xorshift32(channels[0].word);
        xorshift32(channels[1].word);
    }
#endif
}

// Sat_Model_11 ---------------------------------------------------------------------------------------------------

void Sat_Model_11::setRate(double fs)
{
    // Sets the window to 549 samples at 44100 Hz, scaled by fs/44100 and held in [1, 2440], so
    // 96000 Hz gives 1195. It also sets the rate-scaled r and q, and the integrator leak Q =
    // 0.0001·44100/fs with P = 1 - Q. Both histories and the write position are cleared; mean,
    // integrator and the slew states are kept.
    sampleRate = fs;
    levelScale = 0.4384938;
    windowBase = 549;
    D = 0.5;
    const double l = fs * 0.000022675736961451248;
    windowLength = std::min(2440, std::max(1, static_cast<int>(windowBase * l)));
    r = 0.02 * l;
    q = 0.105 * l;
    Q = 0.0001 / l;
    P = 1.0 - Q;
    for (auto& ch : channels)
        ch.history.fill(0.0);
    writePosition = 0;
}

// Sets the rate, then draws a fresh noise word for each channel from std::rand.
void Sat_Model_11::prepare(double fs)
{
    setRate(fs);
    for (auto& ch : channels)
        ch.word = seedNoiseWord();
}

void Sat_Model_11::setBias(double beta)
{
    factorLeft = 1.0 + beta;
    factorRight = 1.0 - beta;
}

// A running mean of |a|·levelScale over windowLength samples, minus a 1e-6 leak and held in [0,
// 1], blends the curve. A mean of 0 gives h = 1 and a sine shape, 0.5 gives the straight line a,
// and 1 gives a 1 - cos shape. A mean above 1 first sets the gain g = 2 - mean, floored at 0.5.
// The shaped value then feeds a slew term and a leaky integrator, whose output is sine-clipped and
// scaled by 0.7.
double Sat_Model_11::shape(double x, double factor, Channel& ch) const
{
    x = substituteNearZero(x, ch.word, Small_Threshold, Small_Scale);
    const double a = 1.35 * x * factor;

    const double level = std::abs(a) * levelScale;
    ch.history[static_cast<size_t>(writePosition)] = level;
    // writePosition moves backwards, so the entry windowLength places ahead is the one written
    // windowLength samples ago, now leaving the window. History_Capacity must exceed 2440, the
    // largest windowLength.
    const double leaving = ch.history[static_cast<size_t>((writePosition + windowLength) % History_Capacity)];
    double m = ch.mean + level / windowLength - leaving / windowLength - 0.000001;

    double g = 1.0;
    if (m < 0.0)
        m = 0.0;
    if (m > 1.0)
    {
        g = 2.0 - m;
        m = 1.0;
    }
    if (g < 0.5)
        g = 0.5;
    ch.mean = m;

    const double h = 1.0 - 2.0 * m;
    const double w = std::abs(h);
    const double t = std::min(std::abs(a), 1.57079633);
    const double o = h > 0.0 ? std::sin(t) : 1.0 - std::cos(t);
    const double s = a > 0.0 ? g * (w * o + (1.0 - w) * a) : g * ((1.0 - w) * a - w * o);

    const double delta = s - ch.previousShape;
    ch.previousShape = s;
    const double z = r * std::abs(delta);
    // sin(r·|delta|)/r, with the sine held at 1 once r·|delta| passes 1.5708, bounds the step's
    // contribution. r is 0.02·fs/44100.
    const double sigma = signedBy((z > 1.57079633 ? 1.0 : std::sin(z)) / r, delta);

    const double E = std::min(std::abs(s * a), 1.0);
    ch.integrator = ch.integrator * P + s * Q + sigma;
    const double H = D * (ch.integrator - E * ch.previousSlew * q);
    ch.previousSlew = sigma;

    const double y = signedBy((std::abs(H) > 1.57079633 ? 1.0 : std::sin(std::abs(H))) / D, H);
    return 0.7 * y;
}

// Steps the shared write position back by one, wrapping from 0 to History_Capacity - 1. It is
// called once per frame, after all channels.
void Sat_Model_11::advance()
{
    writePosition = (writePosition - 1 + History_Capacity) % History_Capacity;
}

void Sat_Model_11::processMono(double* channel, int n)
{
    for (int i = 0; i < n; ++i)
    {
        channel[i] = shape(channel[i], 1.0, channels[0]);
        advance();
        xorshift32(channels[0].word);
    }
}

void Sat_Model_11::processStereo(double* left, double* right, int n)
{
    for (int i = 0; i < n; ++i)
    {
        left[i] = shape(left[i], factorLeft, channels[0]);
        right[i] = shape(right[i], factorRight, channels[1]);
        advance();
        xorshift32(channels[0].word);
        xorshift32(channels[1].word);
    }
}

// Sat_Model_12, 13 and 14 --------------------------------------------------------------------------------------------

void Noise_Word_Model::seedWords()
{
    // Left draws before right from std::rand's sequence, so the pair depends on every earlier
    // draw.
    wordLeft = seedNoiseWord();
    wordRight = seedNoiseWord();
}

// beta skews the stereo input gains; beta = 0.1 gives 1.1 on the left and 0.9 on the right. The
// mono loop uses neither factor.
void Noise_Word_Model::setBias(double beta)
{
    factorLeft = 1.0 + beta;
    factorRight = 1.0 - beta;
}

namespace
{
// The shared frame loop of the noise-word models: substitution, the curve, then the words advance.
template <typename Model, typename Curve> void processNoiseWordMono(Model& model, double* channel, int n, Curve curve)
{
    for (int i = 0; i < n; ++i)
    {
        const double x = substituteNearZero(channel[i], model.wordLeft, Small_Threshold, Small_Scale);
        model.lastLeft = channel[i] = curve(x);
        xorshift32(model.wordLeft);
    }
}

template <typename Model, typename Curve>
void processNoiseWordStereo(Model& model, double* left, double* right, int n, Curve curve)
{
    for (int i = 0; i < n; ++i)
    {
        const double xL = substituteNearZero(left[i], model.wordLeft, Small_Threshold, Small_Scale);
        const double xR = substituteNearZero(right[i], model.wordRight, Small_Threshold, Small_Scale);
        // The factors apply after substitution, so a substituted near-zero sample is scaled by the
        // channel's factor too.
        model.lastLeft = left[i] = curve(xL * model.factorLeft);
        model.lastRight = right[i] = curve(xR * model.factorRight);
        xorshift32(model.wordLeft);
        xorshift32(model.wordRight);
    }
}

// Piecewise quadratic clip of u = 0.52x: 1 - (1 - u)² for u in (0, 1], mirrored below zero, and ±1
// beyond. x = 1 gives 0.7696, and the curve is flat from |x| ≈ 1.923. Zero and NaN fail every test
// and give 0.
double quadraticClip(double x)
{
    const double u = 0.52 * x;
    if (u > 1.0)
        return 1.0;
    if (u > 0.0)
        return 1.0 - (1.0 - u) * (1.0 - u);
    if (u < -1.0)
        return -1.0;
    if (u < 0.0)
        return (u + 1.0) * (u + 1.0) - 1.0;
    return 0.0;
}
} // namespace

void Sat_Model_12::setRate(double fs)
{
    sampleRate = fs;
}

// Sets the rate first, then seeds fresh noise words. setRate alone leaves the words unchanged.
void Sat_Model_12::prepare(double fs)
{
    setRate(fs);
    seedWords();
}

void Sat_Model_12::processMono(double* channel, int n)
{
    processNoiseWordMono(*this, channel, n, quadraticClip);
}

void Sat_Model_12::processStereo(double* left, double* right, int n)
{
    processNoiseWordStereo(*this, left, right, n, quadraticClip);
}

void Sat_Model_13::setRate(double fs)
{
    sampleRate = fs;
}

void Sat_Model_13::prepare(double fs)
{
    setRate(fs);
    seedWords();
}

// Two sine stages, each with its input clamped to ±clipLevel; the second shapes the clamped result
// of the first. On each call, S picks std::sin, accurateSine or sinePoly5 from the two flags.
double Sat_Model_13::shape(double x) const
{
    const auto S = [this](double v)
    { return useLibrarySine ? (exactLibrarySine ? std::sin(v) : accurateSine(v)) : sinePoly5(v); };
    const double b = clampTo(S(clampTo(x, clipLevel)), clipLevel);
    return S(b);
}

void Sat_Model_13::processMono(double* channel, int n)
{
    processNoiseWordMono(*this, channel, n, [this](double x) { return shape(x); });
}

void Sat_Model_13::processStereo(double* left, double* right, int n)
{
    processNoiseWordStereo(*this, left, right, n, [this](double x) { return shape(x); });
}

void Sat_Model_14::setRate(double fs)
{
    sampleRate = fs;
}

void Sat_Model_14::prepare(double fs)
{
    setRate(fs);
    seedWords();
}

// One clamped sine stage, with the same choice of sine as Sat_Model_13.
double Sat_Model_14::shape(double x) const
{
    const double c = clampTo(x, clipLevel);
    return useLibrarySine ? (exactLibrarySine ? std::sin(c) : accurateSine(c)) : sinePoly5(c);
}

void Sat_Model_14::processMono(double* channel, int n)
{
    processNoiseWordMono(*this, channel, n, [this](double x) { return shape(x); });
}

namespace
{
#if defined(__SSE2__)
// accurateSine() of both lanes at once, with its operations in its order: bit-identical to it lane by lane. False,
// computing nothing, where a lane lies beyond pi (or is not a number): the caller then takes accurateSine() itself.
bool accurateSineTwo(__m128d v, __m128d& result) noexcept
{
    using namespace two_lanes;
    const __m128d signBit = splat(-0.0), pi = splat(3.141592653589793);
    const __m128d a = _mm_andnot_pd(signBit, v);
    if (_mm_movemask_pd(_mm_cmple_pd(a, pi)) != 3)
        return false;
    const __m128d reflect = _mm_cmpgt_pd(a, splat(1.5707963267948966));
    const __m128d r = _mm_or_pd(_mm_and_pd(reflect, _mm_sub_pd(pi, a)), _mm_andnot_pd(reflect, a));
    const __m128d r2 = _mm_mul_pd(r, r);
    const auto& c = saturation::sineSeries;
    __m128d p = _mm_mul_pd(r2, splat(c[9]));
    for (int k = 8; k >= 0; --k)
        p = _mm_mul_pd(r2, _mm_add_pd(splat(c[k]), p));
    p = _mm_mul_pd(r, _mm_add_pd(splat(1.0), p));
    result = _mm_or_pd(_mm_andnot_pd(signBit, p), _mm_and_pd(signBit, v));
    return true;
}

#if CORVANE_WIDE_LANES
// The shipped curve on two frames at a time in four lanes (left i, right i, left i + 1, right i + 1), each lane with
// the two-lane loop's operations; the noise words advance frame by frame. Returns the number of frames done.
CORVANE_WIDE_TARGET int sineClipWide(Sat_Model_14& model, double* left, double* right, int n) noexcept
{
    // _mm256_set_pd lists lanes from highest to lowest, so lanes 0 and 2 get factorLeft and lanes
    // 1 and 3 get factorRight, matching the left, right, left, right layout.
    const __m256d factors = _mm256_set_pd(model.factorRight, model.factorLeft, model.factorRight, model.factorLeft);
    const __m256d limit = _mm256_set1_pd(model.clipLevel), negLimit = _mm256_set1_pd(-model.clipLevel);
    const __m256d signBit = _mm256_set1_pd(-0.0), threshold = _mm256_set1_pd(Small_Threshold);
    int i = 0;
    for (; i + 2 <= n; i += 2)
    {
        // Near-zero samples are rare: the four are checked at once, and only a pair holding one substitutes sample by
        // sample. The words advance frame by frame either way.
        __m256d substituted = wide_math::interleaveFrames(left + i, right + i);
        const __m256d small = _mm256_cmp_pd(_mm256_andnot_pd(signBit, substituted), threshold, _CMP_LT_OS);
        if (_mm256_movemask_pd(small) != 0)
        {
            alignas(32) double x[4];
            _mm256_store_pd(x, substituted);
            // Substitution works on copies of the words, advanced per frame. The model's words
            // then take the same two steps below, so the next pair starts where these copies
            // ended.
            std::uint32_t wordLeft = model.wordLeft, wordRight = model.wordRight;
            for (int f = 0; f < 2; ++f)
            {
                x[2 * f] = substituteNearZero(x[2 * f], wordLeft, Small_Threshold, Small_Scale);
                x[2 * f + 1] = substituteNearZero(x[2 * f + 1], wordRight, Small_Threshold, Small_Scale);
                xorshift32(wordLeft);
                xorshift32(wordRight);
            }
            substituted = _mm256_load_pd(x);
        }
        for (int f = 0; f < 2; ++f)
        {
            xorshift32(model.wordLeft);
            xorshift32(model.wordRight);
        }
        const __m256d c = _mm256_min_pd(_mm256_max_pd(_mm256_mul_pd(substituted, factors), negLimit), limit);
        __m256d y;
        // Where the four-lane sine reports false, every lane of the pair goes through scalar
        // accurateSine.
        if (!wide_math::accurateSineFour(c, y))
        {
            alignas(32) double x[4];
            _mm256_store_pd(x, c);
            for (double& lane : x)
                lane = accurateSine(lane);
            y = _mm256_load_pd(x);
        }
        wide_math::storeFrames(y, left + i, right + i);
    }
    // lastLeft and lastRight are set only when at least one pair ran. An odd last frame is left to
    // the caller's two-lane loop.
    if (i > 0)
    {
        model.lastLeft = left[i - 1];
        model.lastRight = right[i - 1];
    }
    return i;
}
#endif
#endif
} // namespace

// Only the default curve (accurateSine) takes the vector paths; std::sin and sinePoly5 run through
// the shared template loop. The wide path handles whole pairs and returns how many frames it did,
// and the two-lane loop finishes the rest, or all of them without wide lanes.
void Sat_Model_14::processStereo(double* left, double* right, int n)
{
#if defined(__SSE2__)
    // The shipped curve (accurateSine) runs both channels in the two lanes of one register.
    if (useLibrarySine && !exactLibrarySine)
    {
        int i = 0;
#if CORVANE_WIDE_LANES
        if (lane_width::wide())
            i = sineClipWide(*this, left, right, n);
#endif
        for (; i < n; ++i)
        {
            const double xL = substituteNearZero(left[i], wordLeft, Small_Threshold, Small_Scale);
            const double xR = substituteNearZero(right[i], wordRight, Small_Threshold, Small_Scale);
            // Substitute, scale by the channel factor, then clamp, in the order of
            // processNoiseWordStereo and shape().
            const double cL = clampTo(xL * factorLeft, clipLevel), cR = clampTo(xR * factorRight, clipLevel);
            __m128d y;
            if (accurateSineTwo(two_lanes::make(cL, cR), y))
            {
                lastLeft = left[i] = two_lanes::lane0(y);
                lastRight = right[i] = two_lanes::lane1(y);
            }
            else
            {
                lastLeft = left[i] = accurateSine(cL);
                lastRight = right[i] = accurateSine(cR);
            }
            xorshift32(wordLeft);
            xorshift32(wordRight);
        }
        return;
    }
#endif
    processNoiseWordStereo(*this, left, right, n, [this](double x) { return shape(x); });
}
