/*
 * Implements the filter sections the equaliser is built from and the code that runs them: bilinear
 * biquads of nine design kinds, a peaking design with its own direct-form state, a cosine-term
 * peaking biquad, a one-pole high-pass, a state-variable low-pass and a bank of JUCE IIR filters,
 * each held in left/right pairs by Multi_Filter. Multi_Filter maps its type and subMode to one
 * topology, pushes frequency, Q and gain (scaled per channel) into the matching sections and runs
 * them. Biquad and peak sections glide their coefficients toward new targets. With SSE2, stereo
 * pairs and whole cascades of those sections run both channels in the two lanes of one register,
 * splitting a block into stretches that end where a glide ends.
 */
#include "dsp/Filter_Kit.h"
#include "dsp/Two_Lanes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;
constexpr double sqrt2 = juce::MathConstants<double>::sqrt2;

// One glide step for a set of coefficients: the same rule for every gliding topology.
template <typename Section> void startGlide(Section& section, const std::array<double, 5>& target)
{
    // Every call restarts the glide from wherever current stands, so a new target arriving
    // mid-glide bends the path from there rather than jumping.
    section.rampLength = filter_kit::Glide_Length;
    section.rampPosition = 0;
    section.ramping = true;
    // The step is measured from the current coefficients, not from the previous targets, so the
    // glide approaches the newest target from the last values actually used.
    for (size_t i = 0; i < 5; ++i)
        section.rampStep[i] = (target[i] - section.current[i]) * filter_kit::Glide_Scale;
}

// Advances a running glide by one sample and returns the coefficients to use for that sample.
template <typename Section> const std::array<double, 5>& glideStep(Section& section)
{
    // The step is added before the coefficients are used, so the first sample of a glide already
    // runs one step away from the old values.
    for (size_t i = 0; i < 5; ++i)
        section.current[i] += section.rampStep[i];
    return section.current;
}

template <typename Section> void finishGlideSample(Section& section, const std::array<double, 5>& target)
{
    // On the last step current is set to the targets outright, so the rounding that repeated
    // additions pile up never stays in the coefficients once the glide has ended.
    if (++section.rampPosition >= section.rampLength)
    {
        section.current = target;
        section.ramping = false;
    }
}

bool sameBits(double a, double b)
{
    // Compares bit patterns rather than values, so 0.0 and -0.0 count as different, and a NaN
    // matches only an identical NaN. The design caches below rely on this to repeat a design only
    // when every input is exactly the same.
    std::uint64_t x = 0, y = 0;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

// The coefficients a section uses for every sample of a block of numSamples, when they stay fixed over it: the
// targets when it is settled, or the current ones when it glides but each step is too small to move any of them
// (as owners that redesign every block leave it, still short of the targets) and the glide does not end within the
// block. Returns false when they change within the block.
template <typename Section>
bool steadyCoefficients(const Section& section, int numSamples, std::array<double, 5>& coefficients)
{
    if (!section.ramping)
    {
        coefficients = {section.b0, section.b1, section.b2, section.a1, section.a2};
        return true;
    }
    // A glide that ends inside the block has to snap to its targets on a particular sample, so it
    // needs the per-sample path. For example, at rampPosition 60 of rampLength 64, a 128-sample
    // block leaves 4 <= 128 and returns false.
    if (section.rampLength - section.rampPosition <= numSamples)
        return false;
    // A step too small to change current in floating point leaves the coefficients fixed for the
    // whole block, so it can be run like a settled section; one coefficient that would move is
    // enough to rule that out.
    for (size_t i = 0; i < 5; ++i)
        if (!sameBits(section.current[i] + section.rampStep[i], section.current[i]))
            return false;
    coefficients = section.current;
    return true;
}

// What the glide's per-sample bookkeeping amounts to over a block in which steadyCoefficients held.
template <typename Section> void advanceHeldGlide(Section& section, int numSamples)
{
    // Only the position advances; current stays as it is, which matches what per-sample steps too
    // small to change it would have left.
    if (section.ramping)
        section.rampPosition += numSamples;
}

// Samples until a section's running glide takes its last step (a very large number when it is settled).
template <typename Section> int samplesToGlideEnd(const Section& section)
{
    // Returning the int maximum lets callers take std::min over sections without special-casing
    // the settled ones.
    return section.ramping ? section.rampLength - section.rampPosition : std::numeric_limits<int>::max();
}

// Per-sample coefficients of a section as a start value and a step: a running glide adds its step to the current
// coefficients before every sample, exactly as glideStep does; a settled section keeps its targets, and its step of
// -0.0 leaves every value, signed zeros included, as it is.
template <typename Section>
void laneCoefficients(const Section& section, std::array<double, 5>& start, std::array<double, 5>& step)
{
    // A settled section's targets are the coefficients it filters with, which is what the steady
    // path of process() uses as well.
    if (!section.ramping)
    {
        start = {section.b0, section.b1, section.b2, section.a1, section.a2};
        // Adding -0.0 changes no value: +0.0 + -0.0 stays +0.0 and -0.0 + -0.0 stays -0.0, whereas
        // a step of +0.0 would turn -0.0 into +0.0. The lanes therefore match the scalar path bit
        // for bit.
        step.fill(-0.0);
        return;
    }
    start = section.current;
    step = section.rampStep;
}

#if defined(__SSE2__)
// Coefficients for two channels packed into the two lanes of SSE2 registers (left in the low lane,
// right in the high lane), each with its per-sample step.
struct Lane_Coefficients
{
    __m128d c[5];
    __m128d step[5];
    // Settled sections' steps are -0.0, which changes nothing: their coefficients need no per-sample addition.
    bool gliding = false;

    Lane_Coefficients() = default;

    template <typename Section>
    Lane_Coefficients(const Section& left, const Section& right) : gliding(left.ramping || right.ramping)
    {
        std::array<double, 5> lc{}, ls{}, rc{}, rs{};
        laneCoefficients(left, lc, ls);
        laneCoefficients(right, rc, rs);
        for (size_t k = 0; k < 5; ++k)
        {
            c[k] = two_lanes::make(lc[k], rc[k]);
            step[k] = two_lanes::make(ls[k], rs[k]);
        }
    }

    void advance()
    {
        // With both lanes settled the adds are skipped, since they would change nothing.
        if (!gliding)
            return;
        for (size_t k = 0; k < 5; ++k)
            c[k] = _mm_add_pd(c[k], step[k]);
    }

    // After a stretch of numSamples: the glides' bookkeeping, and a glide whose last step fell on the stretch's last
    // sample snaps to its targets, as finishGlideSample does.
    template <typename Section>
    static void finishStretch(Section& section, const __m128d* c, bool upper, int numSamples)
    {
        // A settled section has no glide state to write back; its coefficients are its targets.
        if (!section.ramping)
            return;
        for (size_t k = 0; k < 5; ++k)
            section.current[k] = upper ? two_lanes::lane1(c[k]) : two_lanes::lane0(c[k]);
        // Callers end stretches no later than the earliest glide end, so rampPosition reaches
        // rampLength exactly on a stretch's last sample, never past it.
        section.rampPosition += numSamples;
        if (section.rampPosition >= section.rampLength)
        {
            section.current = {section.b0, section.b1, section.b2, section.a1, section.a2};
            section.ramping = false;
        }
    }

    template <typename Section> void finish(Section& left, Section& right, int numSamples) const
    {
        finishStretch(left, c, false, numSamples);
        finishStretch(right, c, true, numSamples);
    }
};

using two_lanes::lane0;
using two_lanes::lane1;

// One stereo section of a cascade: peaking (direct form I; its input made finite first, as Peak_Biquad::process
// does) or biquad (transposed direct form II), both channels in the two lanes of a register.
struct Lane_Section
{
    bool peak = false;
    Peak_Biquad* peakL = nullptr;
    Peak_Biquad* peakR = nullptr;
    Biquad_Filter* biquadL = nullptr;
    Biquad_Filter* biquadR = nullptr;

    int samplesToEnd() const
    {
        // The stretch length for a stereo section is the sooner of its two channels' glide ends,
        // so a new stretch begins whenever either glide snaps.
        return peak ? std::min(samplesToGlideEnd(*peakL), samplesToGlideEnd(*peakR))
                    : std::min(samplesToGlideEnd(*biquadL), samplesToGlideEnd(*biquadR));
    }

    Lane_Coefficients coefficients() const
    {
        return peak ? Lane_Coefficients(*peakL, *peakR) : Lane_Coefficients(*biquadL, *biquadR);
    }

    void finish(const Lane_Coefficients& c, int numSamples) const
    {
        if (peak)
            c.finish(*peakL, *peakR, numSamples);
        else
            c.finish(*biquadL, *biquadR, numSamples);
    }

    // States: peak x1, x2, y1, y2; biquad s1, s2.
    void load(__m128d* state) const
    {
        if (peak)
        {
            state[0] = two_lanes::make(peakL->x1, peakR->x1);
            state[1] = two_lanes::make(peakL->x2, peakR->x2);
            state[2] = two_lanes::make(peakL->y1, peakR->y1);
            state[3] = two_lanes::make(peakL->y2, peakR->y2);
        }
        else
        {
            state[0] = two_lanes::make(biquadL->s1, biquadR->s1);
            state[1] = two_lanes::make(biquadL->s2, biquadR->s2);
            // The transposed form keeps only two states; lanes 2 and 3 are zeroed and ignored by
            // laneStep<false>.
            state[2] = state[3] = _mm_setzero_pd();
        }
    }

    // As each section's process() leaves its states at the end of a block.
    void store(const __m128d* state) const
    {
        if (peak)
        {
            // x1 and y1 go through flushed while x2 and y2 go through finiteOrZero, the same
            // treatment Peak_Biquad::process gives its states at the end of a block, so the lane
            // path leaves identical state.
            peakL->x1 = filter_kit::flushed(lane0(state[0]));
            peakL->y1 = filter_kit::flushed(lane0(state[2]));
            peakL->x2 = filter_kit::finiteOrZero(lane0(state[1]));
            peakL->y2 = filter_kit::finiteOrZero(lane0(state[3]));
            peakR->x1 = filter_kit::flushed(lane1(state[0]));
            peakR->y1 = filter_kit::flushed(lane1(state[2]));
            peakR->x2 = filter_kit::finiteOrZero(lane1(state[1]));
            peakR->y2 = filter_kit::finiteOrZero(lane1(state[3]));
        }
        else
        {
            biquadL->s1 = filter_kit::flushed(lane0(state[0]));
            biquadL->s2 = filter_kit::flushed(lane0(state[1]));
            biquadR->s1 = filter_kit::flushed(lane1(state[0]));
            biquadR->s2 = filter_kit::flushed(lane1(state[1]));
        }
    }
};

template <bool Peak>
inline __m128d laneStep(__m128d x, const Lane_Coefficients& c, __m128d& st0, __m128d& st1, __m128d& st2, __m128d& st3)
{
    if constexpr (Peak)
    {
        // Clearing the sign bit gives |x|; |x| <= DBL_MAX is false for both infinity and NaN,
        // since any comparison with NaN is false. The all-zero mask then turns such input into
        // 0.0, matching process()'s isfinite check.
        const __m128d finite = _mm_cmple_pd(_mm_andnot_pd(two_lanes::splat(-0.0), x),
                                            two_lanes::splat(std::numeric_limits<double>::max()));
        x = _mm_and_pd(finite, x);
        // Direct form I: y = b0·x + b1·x1 + b2·x2 − a1·y1 − a2·y2, with st0..st3 holding x1, x2,
        // y1, y2 for both channels at once.
        __m128d y = _mm_add_pd(_mm_mul_pd(c.c[0], x), _mm_mul_pd(c.c[1], st0));
        y = _mm_add_pd(y, _mm_mul_pd(c.c[2], st1));
        y = _mm_sub_pd(y, _mm_mul_pd(c.c[3], st2));
        y = _mm_sub_pd(y, _mm_mul_pd(c.c[4], st3));
        // States shift only after y is computed, because the formula above needs the previous x1
        // and y1.
        st1 = st0;
        st0 = x;
        st3 = st2;
        st2 = y;
        return y;
    }
    else
    {
        juce::ignoreUnused(st2, st3);
        // Transposed direct form II, the same recurrence as Biquad_Filter::process, with st0 and
        // st1 as s1 and s2.
        const __m128d y = _mm_add_pd(_mm_mul_pd(c.c[0], x), st0);
        st0 = _mm_add_pd(_mm_sub_pd(_mm_mul_pd(c.c[1], x), _mm_mul_pd(c.c[3], y)), st1);
        st1 = _mm_sub_pd(_mm_mul_pd(c.c[2], x), _mm_mul_pd(c.c[4], y));
        return y;
    }
}

// Two sections in one loop over [start, end), their states in registers: the second section's recursion runs
// alongside the first's.
template <bool PeakA, bool PeakB>
void runLanePair(double* l, double* r, int start, int end, Lane_Coefficients& a, Lane_Coefficients& b, __m128d* sa,
                 __m128d* sb)
{
    // States are copied into locals for the loop so that they can stay in registers, and are
    // written back once at the end.
    __m128d a0 = sa[0], a1 = sa[1], a2 = sa[2], a3 = sa[3];
    __m128d b0 = sb[0], b1 = sb[1], b2 = sb[2], b3 = sb[3];
    for (int i = start; i < end; ++i)
    {
        // Both sets advance before the sample, as glideStep does in the scalar path.
        a.advance();
        b.advance();
        const __m128d x = two_lanes::make(l[i], r[i]);
        // Section a's output goes straight into section b on the same sample, which gives the same
        // result as running a over the whole block and then b.
        const __m128d y = laneStep<PeakB>(laneStep<PeakA>(x, a, a0, a1, a2, a3), b, b0, b1, b2, b3);
        // The low lane goes back to the left channel and the high lane to the right.
        _mm_storel_pd(l + i, y);
        _mm_storeh_pd(r + i, y);
    }
    sa[0] = a0, sa[1] = a1, sa[2] = a2, sa[3] = a3;
    sb[0] = b0, sb[1] = b1, sb[2] = b2, sb[3] = b3;
}

// One section over a block, in stretches that end where its glides end.
template <bool Peak> void runLaneSection(const Lane_Section& section, double* l, double* r, int numSamples)
{
    __m128d st[4];
    section.load(st);
    for (int done = 0; done < numSamples;)
    {
        // Within a stretch no glide snaps mid-way, so the coefficients can be rebuilt from the
        // sections once per stretch instead of once per sample. For example, with a glide 40
        // samples from its end and a 256-sample block, the stretches are 40 and then 216.
        const int stretch = std::min(numSamples - done, section.samplesToEnd());
        auto c = section.coefficients();
        for (int i = done; i < done + stretch; ++i)
        {
            c.advance();
            const __m128d y = laneStep<Peak>(two_lanes::make(l[i], r[i]), c, st[0], st[1], st[2], st[3]);
            _mm_storel_pd(l + i, y);
            _mm_storeh_pd(r + i, y);
        }
        // Writing the glide state back before the next stretch lets coefficients() rebuild from
        // where this stretch left off, and lets a glide that has just ended start the next stretch
        // settled.
        section.finish(c, stretch);
        done += stretch;
    }
    section.store(st);
}
#endif

// Used only to clear NaN coefficients before a design check.
double zeroIfNaN(double x)
{
    return std::isnan(x) ? 0.0 : x;
}
} // namespace

// Biquad_Filter --------------------------------------------------------------------------------------------------

void Biquad_Filter::set(int designKind, double normalisedFrequency, double Q, double gain)
{
    // k = tan(π·fn), where fn is frequency divided by sample rate; for fn = 0.25, k = tan(π/4) =
    // 1.
    kind = designKind;
    invQ = 1.0 / Q;
    // Maps Q to a shelf width: Q = 0.2 gives 1/0.2 = 5, and Q = 12 gives 1/((11.8/11.8) + 0.2) =
    // 1/1.2 ≈ 0.833. A higher Q therefore means a narrower shelf transition.
    shelfSlope = 1.0 / ((Q - 0.2) / 11.8 + 0.2);
    k = std::tan(normalisedFrequency * pi);
    setGain(gain);
}

void Biquad_Filter::setGain(double gain)
{
    // A NaN coefficient is replaced by 0.0, which can no longer match the NaN recorded by the last
    // design, so design() runs a fresh design instead of keeping a NaN result.
    b0 = zeroIfNaN(b0);
    b1 = zeroIfNaN(b1);
    b2 = zeroIfNaN(b2);
    a1 = zeroIfNaN(a1);
    a2 = zeroIfNaN(a2);
    gainDb = gain;
    design();
}

void Biquad_Filter::design()
{
    // The gain is set again every block by some owners; the same inputs over the coefficients the last design left
    // give those coefficients again (each kind writes its coefficients from the inputs alone), so that design holds.
    const std::array<double, 4> inputs{k, gainDb, invQ, shelfSlope};
    const std::array<double, 5> now{b0, b1, b2, a1, a2};
    // The design is skipped only when the kind, all four inputs and all five present coefficients
    // match bit for bit what the last design recorded; anything else, including coefficients
    // changed from outside, forces designFresh().
    bool same = kind == designedKind;
    for (size_t i = 0; same && i < inputs.size(); ++i)
        same = sameBits(inputs[i], designedFor[i]);
    for (size_t i = 0; same && i < now.size(); ++i)
        same = sameBits(now[i], designed[i]);
    if (same)
        return;
    designFresh();
    designedKind = kind;
    designedFor = inputs;
    designed = {b0, b1, b2, a1, a2};
}

void Biquad_Filter::designFresh()
{
    const double K = k;
    const double K2 = K * K;
    // V is the linear amplitude of |gain|, e.g. 6 dB gives 10^0.3 ≈ 1.995. The sign only chooses
    // the boost or cut formula, so a cut is the exact inverse of the boost of the same size.
    const double V = std::pow(10.0, std::abs(gainDb) * 0.05);
    const bool boost = gainDb >= 0.0; // a NaN gain counts as a cut

    switch (kind)
    {
    // Kinds 0 to 3 share a denominator and poles and ignore the gain: 0 low-pass, 1 high-pass, 2
    // band-pass (skirt gain K/Q), 3 notch. All of them are normalised so that a0 is 1.
    case 0:
    case 1:
    case 2:
    case 3:
    {
        const double n = 1.0 / (1.0 + K * invQ + K2);
        a1 = 2.0 * (K2 - 1.0) * n;
        a2 = (1.0 - K * invQ + K2) * n;
        if (kind == 0)
        {
            b0 = K2 * n;
            b1 = 2.0 * K2 * n;
            b2 = K2 * n;
        }
        else if (kind == 1)
        {
            b0 = n;
            b1 = -2.0 * n;
            b2 = n;
        }
        else if (kind == 2)
        {
            b0 = K * invQ * n;
            b1 = 0.0;
            b2 = -K * invQ * n;
        }
        else
        {
            b0 = (1.0 + K2) * n;
            b1 = 2.0 * (K2 - 1.0) * n;
            b2 = (1.0 + K2) * n;
        }
        break;
    }
    case 4:
        // Kind 4 is a peak. A boost puts V into the zeros; a cut puts it into the poles with the
        // same expression, so the two responses mirror each other. At 0 dB, V = 1 and numerator
        // and denominator agree, giving a flat response.
        if (boost)
        {
            const double n = 1.0 / (1.0 + K * invQ + K2);
            b0 = (1.0 + V * K * invQ + K2) * n;
            b1 = 2.0 * (K2 - 1.0) * n;
            b2 = (1.0 - V * K * invQ + K2) * n;
            a1 = 2.0 * (K2 - 1.0) * n;
            a2 = (1.0 - K * invQ + K2) * n;
        }
        else
        {
            const double n = 1.0 / (1.0 + V * K * invQ + K2);
            b0 = (1.0 + K * invQ + K2) * n;
            b1 = 2.0 * (K2 - 1.0) * n;
            b2 = (1.0 - K * invQ + K2) * n;
            a1 = 2.0 * (K2 - 1.0) * n;
            a2 = (1.0 - V * K * invQ + K2) * n;
        }
        break;
    case 5:
    case 6:
    case 7:
    case 8:
    {
        // Kinds 5 and 6 take their width from shelfSlope and kinds 7 and 8 from 1/Q; 5 and 7 are
        // low shelves, 6 and 8 high shelves.
        const double w = (kind == 5 || kind == 6) ? shelfSlope : invQ;
        const double J = sqrt2 * K * w;
        const double M = std::sqrt(2.0 * V) * K * w;
        const bool low = kind == 5 || kind == 7;

        // As with the peak, a boost scales the numerator by V and a cut places the same terms in
        // the denominator, so each shelf's cut inverts its boost.
        if (low && boost)
        {
            const double n = 1.0 / (1.0 + J + K2);
            b0 = (1.0 + M + V * K2) * n;
            b1 = 2.0 * (V * K2 - 1.0) * n;
            b2 = (1.0 - M + V * K2) * n;
            a1 = 2.0 * (K2 - 1.0) * n;
            a2 = (1.0 - J + K2) * n;
        }
        else if (low)
        {
            const double n = 1.0 / (1.0 + M + V * K2);
            b0 = (1.0 + J + K2) * n;
            b1 = 2.0 * (K2 - 1.0) * n;
            b2 = (1.0 - J + K2) * n;
            a1 = 2.0 * (V * K2 - 1.0) * n;
            a2 = (1.0 - M + V * K2) * n;
        }
        else if (boost)
        {
            const double n = 1.0 / (1.0 + J + K2);
            b0 = (V + M + K2) * n;
            b1 = 2.0 * (K2 - V) * n;
            b2 = (V - M + K2) * n;
            a1 = 2.0 * (K2 - 1.0) * n;
            a2 = (1.0 - J + K2) * n;
        }
        else
        {
            const double n = 1.0 / (V + M + K2);
            b0 = (1.0 + J + K2) * n;
            b1 = 2.0 * (K2 - 1.0) * n;
            b2 = (1.0 - J + K2) * n;
            a1 = 2.0 * (K2 - V) * n;
            a2 = (V - M + K2) * n;
        }
        break;
    }
    // An unknown kind writes nothing, so the previous coefficients stay as they are.
    default:
        break;
    }
}

void Biquad_Filter::startRamp()
{
    // The glide starts from the current coefficients toward the targets just designed.
    startGlide(*this, {b0, b1, b2, a1, a2});
}

void Biquad_Filter::finishGlide() noexcept
{
    current = {b0, b1, b2, a1, a2};
    // Jumps to the targets with no glide, leaving the position at the end so that
    // samplesToGlideEnd reports the section as settled.
    rampPosition = rampLength;
    ramping = false;
}

void Biquad_Filter::process(double* samples, int numSamples)
{
    std::array<double, 5> steady{};
    // A fixed coefficient set lets the loop keep the five values in locals, instead of checking
    // ramping and reading through a reference on every sample.
    if (steadyCoefficients(*this, numSamples, steady))
    {
        const double cb0 = steady[0], cb1 = steady[1], cb2 = steady[2], ca1 = steady[3], ca2 = steady[4];
        for (int i = 0; i < numSamples; ++i)
        {
            const double x = samples[i];
            const double y = cb0 * x + s1;
            s1 = cb1 * x - ca1 * y + s2;
            s2 = cb2 * x - ca2 * y;
            samples[i] = y;
        }
        advanceHeldGlide(*this, numSamples);
    }
    else
    {
        const std::array<double, 5> target{b0, b1, b2, a1, a2};
        for (int i = 0; i < numSamples; ++i)
        {
            // Once finishGlideSample ends the glide mid-block, the remaining samples use the
            // targets directly.
            const auto& c = ramping ? glideStep(*this) : target;
            const double x = samples[i];
            const double y = c[0] * x + s1;
            s1 = c[1] * x - c[3] * y + s2;
            s2 = c[2] * x - c[4] * y;
            samples[i] = y;
            if (ramping)
                finishGlideSample(*this, target);
        }
    }

    // States leave every block through flushed, which the lane path's store() repeats.
    s1 = filter_kit::flushed(s1);
    s2 = filter_kit::flushed(s2);
}

bool Biquad_Filter::processPair(Biquad_Filter& left, Biquad_Filter& right, double* l, double* r, int numSamples)
{
#if defined(__SSE2__)
    // Under SSE2 this always handles the pair, whether the sections glide or not, because
    // runLaneSection splits the block at glide ends. Without SSE2 it returns false so that the
    // caller runs each channel on its own.
    Lane_Section section;
    section.biquadL = &left;
    section.biquadR = &right;
    runLaneSection<false>(section, l, r, numSamples);
    return true;
#else
    juce::ignoreUnused(left, right, l, r, numSamples);
    return false;
#endif
}

// Biquad_Wrapper -------------------------------------------------------------------------------------------------

void Biquad_Wrapper::set(float frequency, float Q, float gain, int designKind)
{
    filter.kind = designKind;
    // These fields are written directly, so frequency is normalised by invSampleRate, which
    // Multi_Filter::setRate keeps current.
    filter.invQ = 1.0 / static_cast<double>(Q);
    filter.shelfSlope = 1.0 / ((static_cast<double>(Q) - 0.2) / 11.8 + 0.2);
    filter.k = std::tan(static_cast<double>(frequency) * invSampleRate * pi);
    filter.setGain(static_cast<double>(gain));
    // The glide restarts on every set, even when design() kept the previous coefficients. The
    // steps are then zero, and steadyCoefficients can still take the fixed path whenever the glide
    // does not end inside the block.
    filter.startRamp();
}

void Biquad_Wrapper::process(juce::AudioBuffer<double>& buffer, int channel)
{
    filter.process(buffer.getWritePointer(channel), buffer.getNumSamples());
}

// Peak_Biquad ----------------------------------------------------------------------------------------------------

void Peak_Biquad::set(int subMode, float frequency, float Q, float gain)
{
    // Owners set the same values block after block; the glide restarts each time, but the design is the same.
    const std::array<double, 4> inputs{static_cast<double>(frequency), static_cast<double>(Q),
                                       static_cast<double>(gain), sampleRate};
    // sampleRate is among the cached inputs, so a rate change applied through prepare() forces a
    // redesign at the next set().
    bool same = subMode == designedSubMode;
    for (size_t i = 0; same && i < inputs.size(); ++i)
        same = sameBits(inputs[i], designedFor[i]);
    if (same)
    {
        // The targets are restored from the cache so that coefficients changed since the last
        // design are overwritten too.
        b0 = designed[0];
        b1 = designed[1];
        b2 = designed[2];
        a1 = designed[3];
        a2 = designed[4];
        startGlide(*this, designed);
        return;
    }

    const double g = static_cast<double>(gain);
    double q = static_cast<double>(Q);
    // In subMode 1 the width follows the gain: Q 1 at ±10 dB becomes 1 · 0.3 · 10 = 3, so larger
    // boosts or cuts are narrower. At 0 dB Q is left alone.
    if (subMode == 1 && g != 0.0)
        q *= 0.3 * std::abs(g);

    // Gains at or below -100 dB give a linear value of exactly 0; GB is the band-edge gain, taken
    // at g/√2 dB.
    const double G = g > -100.0 ? std::pow(10.0, g * 0.05) : 0.0;
    const double gb = g / sqrt2;
    const double GB = gb > -100.0 ? std::pow(10.0, gb * 0.05) : 0.0;
    // w0 is the centre frequency in radians per sample; dw, sin(w0)/(2q), is the bandwidth the
    // design is fitted to.
    const double w0 = 2.0 * pi * static_cast<double>(frequency) / sampleRate;
    const double dw = std::sin(w0) / (2.0 * q);
    constexpr double G0 = 1.0;

    // With G equal to GB, which happens at 0 dB where both are 1, the formulas below would divide
    // by F = 0, so the section stays at the pass-through set {1, 0, 0, 0, 0}.
    std::array<double, 5> target{1.0, 0.0, 0.0, 0.0, 0.0};
    if (G != GB)
    {
        const double F = std::abs(G * G - GB * GB);
        const double G00 = std::abs(G * G - G0 * G0);
        const double F00 = std::abs(GB * GB - G0 * G0);
        const double u = (w0 * w0 - pi * pi) * (w0 * w0 - pi * pi);
        // G1 is the gain the design gives at the Nyquist frequency. The remaining terms place the
        // poles and zeros so that the response reaches G at w0 and GB at the band edges.
        const double G1 =
            std::sqrt((G0 * G0 * u + G * G * F00 * pi * pi * dw * dw / F) / (u + F00 * pi * pi * dw * dw / F));
        const double G01 = std::abs(G * G - G0 * G1);
        const double G11 = std::abs(G * G - G1 * G1);
        const double F01 = std::abs(GB * GB - G0 * G1);
        const double F11 = std::abs(GB * GB - G1 * G1);
        const double tanHalf = std::tan(w0 / 2.0);
        const double W2 = std::sqrt(G11 / G00) * tanHalf * tanHalf;
        const double DW = (1.0 + std::sqrt(F00 / F11) * W2) * std::tan(dw / 2.0);
        const double C = F11 * DW * DW - 2.0 * W2 * (F01 - std::sqrt(F00 * F11));
        const double D = 2.0 * W2 * (G01 - std::sqrt(G00 * G11));
        const double A = std::sqrt((C + D) / F);
        const double B = std::sqrt((G * G * C + GB * GB * D) / F);
        // den normalises so that a0 is 1, and the sign convention matches process(), which
        // subtracts a1·y1 and a2·y2.
        const double den = 1.0 + W2 + A;
        target = {(G1 + G0 * W2 + B) / den, -2.0 * (G1 - G0 * W2) / den, (G1 - B + G0 * W2) / den,
                  -2.0 * (1.0 - W2) / den, (1.0 + W2 - A) / den};
    }

    b0 = target[0];
    b1 = target[1];
    b2 = target[2];
    a1 = target[3];
    a2 = target[4];
    // The design is recorded only after success, so the cache check above can reuse these targets
    // when the same inputs come again.
    designedSubMode = subMode;
    designedFor = inputs;
    designed = target;
    startGlide(*this, target);
}

void Peak_Biquad::prepare(double rate)
{
    // Only the rate is stored and the states cleared; the coefficients change at the next set(),
    // whose cache key includes the rate.
    sampleRate = rate;
    x1 = x2 = y1 = y2 = 0.0;
}

void Peak_Biquad::process(double* samples, int numSamples)
{
    // Infinite input is treated like NaN: either would otherwise stay in the states for good.
    for (int i = 0; i < numSamples; ++i)
        if (!std::isfinite(samples[i]))
            samples[i] = 0.0;

    std::array<double, 5> steady{};
    if (steadyCoefficients(*this, numSamples, steady))
    {
        const double cb0 = steady[0], cb1 = steady[1], cb2 = steady[2], ca1 = steady[3], ca2 = steady[4];
        for (int i = 0; i < numSamples; ++i)
        {
            const double x = samples[i];
            // Direct form I: the states are past inputs and outputs rather than the two
            // accumulators Biquad_Filter uses.
            const double y = cb0 * x + cb1 * x1 + cb2 * x2 - ca1 * y1 - ca2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            samples[i] = y;
        }
        advanceHeldGlide(*this, numSamples);
    }
    else
    {
        const std::array<double, 5> target{b0, b1, b2, a1, a2};
        for (int i = 0; i < numSamples; ++i)
        {
            const auto& c = ramping ? glideStep(*this) : target;
            const double x = samples[i];
            const double y = c[0] * x + c[1] * x1 + c[2] * x2 - c[3] * y1 - c[4] * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            samples[i] = y;
            if (ramping)
                finishGlideSample(*this, target);
        }
    }

    x1 = filter_kit::flushed(x1);
    y1 = filter_kit::flushed(y1);
    x2 = filter_kit::finiteOrZero(x2);
    y2 = filter_kit::finiteOrZero(y2);
}

bool Peak_Biquad::processPair(Peak_Biquad& left, Peak_Biquad& right, double* l, double* r, int numSamples)
{
#if defined(__SSE2__)
    // Each lane makes its input finite as it takes it, as process() does for the whole block first.
    Lane_Section section;
    section.peak = true;
    section.peakL = &left;
    section.peakR = &right;
    runLaneSection<true>(section, l, r, numSamples);
    return true;
#else
    juce::ignoreUnused(left, right, l, r, numSamples);
    return false;
#endif
}

// Cos_Biquad -----------------------------------------------------------------------------------------------------

void Cos_Biquad::set(int subMode, float frequency, float Q, float gain)
{
    // The same gain-dependent width as Peak_Biquad in subMode 1, computed in double and stored as
    // a float.
    effectiveQ = (subMode == 1 && gain != 0.0f)
                     ? static_cast<float>(static_cast<double>(std::abs(gain)) * 0.3 * static_cast<double>(Q))
                     : Q;
    // w is the centre in radians per sample (6.2831855 is 2π in float). A is 10^(gain/40), the
    // square root of the linear gain, so the peak reaches A² = the full gain at w.
    const float w = static_cast<float>(frequency * 6.2831855f) / sampleRate;
    const float A = static_cast<float>(std::pow(10.0, static_cast<double>(gain) * 0.025));
    const float alpha = std::sin(w) / (2.0f * effectiveQ);
    const float cosTerm = -2.0f * std::cos(w);

    // a0 is kept rather than divided out; process() divides every term by it. The coefficients
    // change at once, with no glide.
    a0 = 1.0f + alpha / A;
    a1 = cosTerm;
    b1 = cosTerm;
    a2 = 1.0f - alpha / A;
    b0 = 1.0f + alpha * A;
    b2 = 1.0f - alpha * A;
}

void Cos_Biquad::process(double* samples, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        const double x = samples[i];
        // Each product is divided by a0 separately, per sample.
        const double y = (b0 * x) / a0 + (b1 * x1) / a0 + (b2 * x2) / a0 - (a1 * y1) / a0 - (a2 * y2) / a0;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        samples[i] = y;
    }

    // No flushing of small values here, but a non-finite state would silence the section for good.
    x1 = filter_kit::finiteOrZero(x1);
    x2 = filter_kit::finiteOrZero(x2);
    y1 = filter_kit::finiteOrZero(y1);
    y2 = filter_kit::finiteOrZero(y2);
}

// One_Pole -------------------------------------------------------------------------------------------------------

One_Pole::One_Pole()
{
    recompute();
}

void One_Pole::recompute()
{
    // p = exp(−2π·cutoff/rate), computed in float and widened to double.
    p = static_cast<double>(std::exp(static_cast<float>(cutoff * -2.0 * pi * invSampleRate)));
    // The filter is y = a0·(x − previous x) + p·previous y, a one-pole high-pass. It has zero gain
    // at DC and, at Nyquist, a0·2/(1 + p) = 1, i.e. unity gain.
    a0 = (p + 1.0) * 0.5;
    a1 = (p + 1.0) * -0.5;
}

void One_Pole::prepare(double rate)
{
    sampleRate = rate;
    invSampleRate = 1.0 / rate;
    recompute();
    // States are cleared only on prepare(); setFrequency changes the coefficients without clearing
    // them.
    previousInput = 0.0;
    previousOutput = 0.0;
}

void One_Pole::setFrequency(int hz)
{
    cutoff = hz;
    recompute();
}

void One_Pole::process(juce::AudioBuffer<double>& buffer, int channel)
{
    auto* data = buffer.getWritePointer(channel);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const double x = data[i];
        const double y = a0 * x + a1 * previousInput + p * previousOutput;
        previousInput = x;
        previousOutput = y;
        data[i] = y;
    }
    previousInput = filter_kit::finiteOrZero(previousInput);
    previousOutput = filter_kit::finiteOrZero(previousOutput);
}

// Svf_Filter -----------------------------------------------------------------------------------------------------

Svf_Filter::Svf_Filter()
{
    recompute();
}

void Svf_Filter::recompute()
{
    // f = 2·sin(π·cutoff/rate), computed in float. For a cutoff of one sixth of the rate, sin(π/6)
    // = 0.5 and f = 1.
    f = 2.0 * static_cast<double>(std::sin(static_cast<float>(cutoff * pi / sampleRate)));
    damping = 1.0 / q;
}

void Svf_Filter::prepare(double rate)
{
    sampleRate = rate;
    band = 0.0;
    low = 0.0;
    recompute();
}

void Svf_Filter::set(int hz, float Q)
{
    cutoff = hz;
    q = static_cast<double>(Q);
    recompute();
}

void Svf_Filter::process(juce::AudioBuffer<double>& buffer, int channel)
{
    auto* data = buffer.getWritePointer(channel);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        // Inputs above 1.0 are limited to 1.0; negative inputs pass through unchanged.
        const double in = std::min(data[i], 1.0);
        // The low state is updated first from the previous band state, then high and band from the
        // new low, so each sample uses the values in this order.
        low = band * f + low;
        const double high = in - low - band * damping;
        band = high * f + band;
        // Only the low-pass output is written back; the high and band signals stay internal.
        data[i] = low;
    }
    band = filter_kit::finiteOrZero(band);
    low = filter_kit::finiteOrZero(low);
}

// Iir_Bank -------------------------------------------------------------------------------------------------------

Iir_Bank::Iir_Bank() : coefficients(new juce::dsp::IIR::Coefficients<double>()) {}

void Iir_Bank::prepare(double rate, int maxBlock, int channels)
{
    // blockSize and numChannels are stored but not used by the code here.
    blockSize = maxBlock;
    numChannels = channels;

    // A second-order set from the start, so the filters size their state here and never on the audio thread.
    if (coefficients->getFilterOrder() != 2)
        *coefficients = std::array<double, 6>{1.0, 0.0, 0.0, 1.0, 0.0, 0.0};

    // Filters are only ever added, never removed, and every one shares the single coefficients
    // object. A later set() therefore changes them all at once.
    while (static_cast<int>(filters.size()) < channels)
        filters.emplace_back(coefficients);
    setRate(rate);
}

void Iir_Bank::setRate(double rate)
{
    // Changing the rate clears every filter's state but keeps the coefficients until the next
    // set(), which designs with the new rate.
    sampleRate = rate;
    for (auto& filter : filters)
        filter.reset();
}

void Iir_Bank::set(float frequency, float Q, float gain, int designKind)
{
    using Array = juce::dsp::IIR::ArrayCoefficients<double>;
    const auto f = static_cast<double>(frequency);
    const auto q = static_cast<double>(Q);

    // Kind 3 and any other kind leave the coefficients untouched.
    switch (designKind)
    {
    case 0:
        *coefficients = Array::makeLowPass(sampleRate, f, q);
        break;
    case 1:
        *coefficients = Array::makeHighPass(sampleRate, f, q);
        break;
    case 2:
        *coefficients = Array::makeBandPass(sampleRate, f, q);
        break;
    case 4:
        *coefficients =
            Array::makePeakFilter(sampleRate, f, q, static_cast<double>(juce::Decibels::decibelsToGain(gain)));
        break;
    default:
        break;
    }
}

void Iir_Bank::process(juce::AudioBuffer<double>& buffer)
{
    // Channels beyond the prepared filter count pass through unfiltered.
    const int channels = juce::jmin(buffer.getNumChannels(), static_cast<int>(filters.size()));
    for (int ch = 0; ch < channels; ++ch)
    {
        auto& filter = filters[static_cast<size_t>(ch)];
        auto* data = buffer.getWritePointer(ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            data[i] = filter.processSample(data[i]);
        // snapToZero runs once per block and per channel, after the samples have been processed.
        filter.snapToZero();
    }
}

// Multi_Filter ---------------------------------------------------------------------------------------------------

Multi_Filter::Multi_Filter()
{
    // Index 0 serves the left channel and index 1 the right for every per-channel section type;
    // the bank alone holds one filter per prepared channel.
    for (size_t i = 0; i < 2; ++i)
    {
        cosBiquad[i] = std::make_unique<Cos_Biquad>();
        peakBiquad[i] = std::make_unique<Peak_Biquad>();
        biquad[i] = std::make_unique<Biquad_Wrapper>();
        onePole[i] = std::make_unique<One_Pole>();
        svf[i] = std::make_unique<Svf_Filter>();
    }
    bank = std::make_unique<Iir_Bank>();
}

void Multi_Filter::prepare(double sampleRate, int maxBlock, int channels)
{
    numChannels = channels;
    bank->prepare(sampleRate, maxBlock, channels);
    setRate(sampleRate);
}

void Multi_Filter::setRate(double sampleRate)
{
    // preparedRate is the basis of the 0.45·rate frequency ceiling used by both updateCoefficients
    // and update.
    preparedRate = sampleRate;
    for (size_t i = 0; i < 2; ++i)
    {
        cosBiquad[i]->sampleRate = static_cast<float>(sampleRate);
        peakBiquad[i]->prepare(sampleRate);
        biquad[i]->invSampleRate = 1.0 / sampleRate;
        // Each wrapper's glide restarts toward its present targets; no wrapper is redesigned for
        // the new rate here.
        biquad[i]->filter.startRamp();
        onePole[i]->prepare(sampleRate);
        svf[i]->prepare(sampleRate);
    }
    bank->setRate(sampleRate);
}

Multi_Filter::Topology Multi_Filter::topology() const
{
    // Only subModes 0 and 1 name a topology; any other value turns the section off.
    if (subMode != 0 && subMode != 1)
        return Topology::None;

    switch (type)
    {
    // Type 0 is the cosine peak; type 1 is the direct-form peak in subMode 0 and the biquad peak
    // in subMode 1; type 2 uses the bank; types 3 and 4 are wrapper shelves; types 5 and 6 are
    // wrapper or bank pass filters; type 7 is the one-pole or the state-variable filter.
    case 0:
        return Topology::Cos;
    case 1:
        return subMode == 0 ? Topology::Peak : Topology::Wrapper;
    case 2:
        return Topology::Bank;
    case 3:
    case 4:
        return Topology::Wrapper;
    case 5:
    case 6:
        return subMode == 0 ? Topology::Wrapper : Topology::Bank;
    case 7:
        return subMode == 0 ? Topology::OnePole : Topology::Svf;
    default:
        return Topology::None;
    }
}

int Multi_Filter::wrapperKind() const
{
    // The Biquad_Filter kind for each Wrapper type: type 3 subMode 1 gives 7, a low shelf whose
    // width comes from 1/Q instead of shelfSlope, and type 6 gives 1, a high-pass.
    switch (type)
    {
    case 1:
        return 4;
    case 3:
        return subMode == 0 ? 5 : 7;
    case 4:
        return subMode == 0 ? 6 : 8;
    case 5:
        return 0;
    case 6:
        return 1;
    default:
        return -1;
    }
}

void Multi_Filter::updateCoefficients()
{
    // Frequencies are capped at 0.45 of the prepared rate, below Nyquist, so k = tan(π·fn) stays
    // finite. At 96000 Hz a request for 50000 Hz becomes 43200 Hz. Before any rate is prepared
    // there is no cap.
    const auto limited = [this](float hz)
    {
        const auto ceiling = static_cast<float>(0.45 * preparedRate);
        return preparedRate > 0.0 && hz > ceiling ? ceiling : hz;
    };
    // Frequency, Q and gain each get a separate left and right scale, so the two channels can
    // differ slightly.
    const std::array<float, 2> f{limited(frequency * frequencyScaleL), limited(frequency * frequencyScaleR)};
    const std::array<float, 2> Q{q * qScaleL, q * qScaleR};
    const std::array<float, 2> g{gainDb * gainScaleL, gainDb * gainScaleR};

    switch (topology())
    {
    case Topology::Cos:
        for (size_t i = 0; i < 2; ++i)
            cosBiquad[i]->set(subMode, f[i], Q[i], g[i]);
        break;
    case Topology::Peak:
        for (size_t i = 0; i < 2; ++i)
            peakBiquad[i]->set(subMode, f[i], Q[i], g[i]);
        break;
    case Topology::Wrapper:
        for (size_t i = 0; i < 2; ++i)
            biquad[i]->set(f[i], Q[i], g[i], wrapperKind());
        break;
    case Topology::Bank:
    {
        // The bank ignores the tolerance factors: one coefficient set serves every channel.
        const int kind = type == 2 ? (subMode == 0 ? 4 : 2) : (type == 5 ? 0 : 1);
        bank->set(limited(frequency), q, gainDb, kind);
        break;
    }
    case Topology::OnePole:
        // These two topologies take whole hertz, truncated toward zero, so 999.9 Hz becomes 999.
        for (size_t i = 0; i < 2; ++i)
            onePole[i]->setFrequency(static_cast<int>(f[i]));
        break;
    case Topology::Svf:
        for (size_t i = 0; i < 2; ++i)
            svf[i]->set(static_cast<int>(f[i]), Q[i]);
        break;
    case Topology::None:
        break;
    }
}

void Multi_Filter::update()
{
    const std::array<float, 2> gainScale{gainScaleL, gainScaleR};

    // A gain-only update: the direct-form peak needs a full set() because its design depends on
    // the gain throughout, while wrapper peaks and shelves only re-run the design with their
    // stored k and width. The cosine, bank, one-pole and state-variable topologies are left
    // unchanged here.
    if (type == 1 && subMode == 0)
    {
        const auto ceiling = static_cast<float>(0.45 * preparedRate);
        const auto limited = [&](float hz) { return preparedRate > 0.0 && hz > ceiling ? ceiling : hz; };
        const std::array<float, 2> f{limited(frequency * frequencyScaleL), limited(frequency * frequencyScaleR)};
        const std::array<float, 2> Q{q * qScaleL, q * qScaleR};
        for (size_t i = 0; i < 2; ++i)
            peakBiquad[i]->set(subMode, f[i], Q[i], gainDb * gainScale[i]);
    }
    else if ((type == 1 && subMode == 1) || ((type == 3 || type == 4) && (subMode == 0 || subMode == 1)))
    {
        for (size_t i = 0; i < 2; ++i)
        {
            biquad[i]->filter.setGain(static_cast<double>(gainDb * gainScale[i]));
            biquad[i]->filter.startRamp();
        }
    }
}

void Multi_Filter::process(juce::AudioBuffer<double>& buffer)
{
    const auto kind = topology();
    if (kind == Topology::None)
        return;

    // The bank runs before the channel-count check, so it processes whatever channels it has
    // filters for.
    if (kind == Topology::Bank)
    {
        bank->process(buffer);
        return;
    }

    // Any other channel count leaves the buffer untouched for the per-channel topologies.
    if (numChannels != 1 && numChannels != 2)
        return;

    const int channels = juce::jmin(numChannels, buffer.getNumChannels());
    // Two channel pointers that point to the same data would be filtered twice by the paired path,
    // so that path needs distinct channels.
    if (channels == 2 && buffer.getReadPointer(0) != buffer.getReadPointer(1))
    {
        // Stereo sections whose coefficients stay fixed over the block run both channels in one loop, which keeps
        // the result and halves the wait on each channel's feedback; a moving glide keeps its per-channel path.
        auto* l = buffer.getWritePointer(0);
        auto* r = buffer.getWritePointer(1);
        const int n = buffer.getNumSamples();
        if (kind == Topology::Peak && Peak_Biquad::processPair(*peakBiquad[0], *peakBiquad[1], l, r, n))
            return;
        if (kind == Topology::Wrapper && Biquad_Filter::processPair(biquad[0]->filter, biquad[1]->filter, l, r, n))
            return;
    }

    // This path is taken for mono, for aliased channels, for topologies without a paired path, or
    // when processPair returns false.
    for (int ch = 0; ch < channels; ++ch)
    {
        const auto i = static_cast<size_t>(ch);
        switch (kind)
        {
        case Topology::Cos:
            cosBiquad[i]->process(buffer.getWritePointer(ch), buffer.getNumSamples());
            break;
        case Topology::Peak:
            peakBiquad[i]->process(buffer.getWritePointer(ch), buffer.getNumSamples());
            break;
        case Topology::Wrapper:
            biquad[i]->process(buffer, ch);
            break;
        case Topology::OnePole:
            onePole[i]->process(buffer, ch);
            break;
        case Topology::Svf:
            svf[i]->process(buffer, ch);
            break;
        case Topology::Bank:
        case Topology::None:
            break;
        }
    }
}

void Multi_Filter::processCascade(Multi_Filter* const* filters, int count, juce::AudioBuffer<double>& buffer)
{
    std::array<Multi_Filter*, Max_Cascade> active{};
    int n = 0;
    // Fusion needs at most Max_Cascade sections, at least two distinct channels, and every
    // non-null, non-None section to be a stereo Peak or Wrapper. Null and None entries are skipped
    // without breaking it. For example, [Peak, None, Wrapper] fuses two sections, while [Peak,
    // Cos] runs each on its own.
    bool fused =
        count <= Max_Cascade && buffer.getNumChannels() >= 2 && buffer.getReadPointer(0) != buffer.getReadPointer(1);
    for (int k = 0; fused && k < count; ++k)
    {
        auto* filter = filters[k];
        if (filter == nullptr || filter->topology() == Topology::None)
            continue;
        const auto kind = filter->topology();
        fused = filter->numChannels == 2 && (kind == Topology::Peak || kind == Topology::Wrapper);
        active[static_cast<size_t>(n++)] = filter;
    }

#if defined(__SSE2__)
    // A single active section gains nothing from fusion, so it goes through the ordinary
    // per-filter loop.
    if (fused && n >= 2)
    {
        processFused(active.data(), n, buffer);
        return;
    }
#endif
    // The fallback passes every non-null filter through process(), which does nothing itself for
    // None topologies.
    for (int k = 0; k < count; ++k)
        if (filters[k] != nullptr)
            filters[k]->process(buffer);
}

#if defined(__SSE2__)

void Multi_Filter::processFused(Multi_Filter* const* filters, int count, juce::AudioBuffer<double>& buffer)
{
    auto* l = buffer.getWritePointer(0);
    auto* r = buffer.getWritePointer(1);
    const int numSamples = buffer.getNumSamples();

    // Sections two at a time; an odd last one runs on its own.
    for (int first = 0; first < count; first += 2)
    {
        std::array<Lane_Section, 2> pair{};
        // With count 5, the pairs are (0,1) and (2,3), and section 4 runs alone through
        // runLaneSection.
        const int inPair = std::min(2, count - first);
        for (int k = 0; k < inPair; ++k)
        {
            auto* f = filters[first + k];
            auto& section = pair[static_cast<size_t>(k)];
            section.peak = f->topology() == Topology::Peak;
            if (section.peak)
            {
                section.peakL = f->peakBiquad[0].get();
                section.peakR = f->peakBiquad[1].get();
            }
            else
            {
                section.biquadL = &f->biquad[0]->filter;
                section.biquadR = &f->biquad[1]->filter;
            }
        }
        if (inPair == 1)
        {
            if (pair[0].peak)
                runLaneSection<true>(pair[0], l, r, numSamples);
            else
                runLaneSection<false>(pair[0], l, r, numSamples);
            break;
        }

        // Both sections' states stay loaded across all stretches of the block and are written back
        // once at the end.
        __m128d sa[4], sb[4];
        pair[0].load(sa);
        pair[1].load(sb);
        for (int done = 0; done < numSamples;)
        {
            // A stretch ends at the earlier glide end of either section, so both can rebuild their
            // coefficients together at each boundary.
            const int stretch = std::min({numSamples - done, pair[0].samplesToEnd(), pair[1].samplesToEnd()});
            auto ca = pair[0].coefficients();
            auto cb = pair[1].coefficients();
            const int end = done + stretch;
            // Each mix of peak and biquad sections has its own instantiation, so the topology
            // checks happen once per stretch and not once per sample.
            if (pair[0].peak && pair[1].peak)
                runLanePair<true, true>(l, r, done, end, ca, cb, sa, sb);
            else if (pair[0].peak)
                runLanePair<true, false>(l, r, done, end, ca, cb, sa, sb);
            else if (pair[1].peak)
                runLanePair<false, true>(l, r, done, end, ca, cb, sa, sb);
            else
                runLanePair<false, false>(l, r, done, end, ca, cb, sa, sb);
            pair[0].finish(ca, stretch);
            pair[1].finish(cb, stretch);
            done = end;
        }
        pair[0].store(sa);
        pair[1].store(sb);
    }
}
#endif

// Variation rows -------------------------------------------------------------------------------------------------

namespace
{
// Frequency, Q and gain offsets of rows 1..16, in the decimal values the voicing was tuned with.
constexpr std::array<std::array<double, 3>, 16> variationSetA{{
    {0, 0, 0},
    {0.05, 0.01, 0.03},
    {-0.05, 0.04, -0.02},
    {0.02, -0.01, 0.01},
    {0.04, 0, 0.06},
    {-0.1, 0.02, -0.06},
    {-0.03, 0.01, 0.03},
    {0.06, 0, -0.03},
    {0.09, -0.04, -0.05},
    {-0.04, 0.03, 0.07},
    {-0.08, 0.01, -0.01},
    {0.03, -0.02, 0.05},
    {0.08, -0.04, 0.01},
    {-0.06, 0, 0.06},
    {0.07, 0.02, -0.01},
    {-0.08, 0.03, 0.04},
}};

// Same layout as set A: frequency, Q and gain offsets for rows 1..16.
constexpr std::array<std::array<double, 3>, 16> variationSetB{{
    {0.08, 0.01, 0.02},
    {-0.03, -0.02, 0.03},
    {0.12, 0.02, 0.01},
    {0.02, 0, -0.06},
    {0.06, 0.01, 0.02},
    {0.1, 0.02, -0.04},
    {0.05, -0.01, 0},
    {-0.1, -0.02, 0.07},
    {-0.05, 0, -0.01},
    {0.04, 0.01, 0.04},
    {-0.06, 0.04, -0.02},
    {0.03, -0.02, -0.03},
    {-0.11, 0, 0.06},
    {0.07, 0.03, -0.04},
    {-0.07, -0.02, 0.01},
    {-0.01, 0.01, -0.05},
}};
} // namespace

bool loadVariationRow(Variation_Set set, int row, bool singlePrecision, Variation_Offsets& offsets)
{
    // Rows outside 1..16 return false and leave offsets as they were.
    if (row < 1 || row > 16)
        return false;

    const auto& values = (set == Variation_Set::A ? variationSetA : variationSetB)[static_cast<size_t>(row - 1)];
    // With singlePrecision, each offset is rounded through float, so it equals the value a float
    // would hold and not the exact decimal in double.
    const auto stored = [singlePrecision](double v)
    { return singlePrecision ? static_cast<double>(static_cast<float>(v)) : v; };

    offsets = {stored(values[0]), stored(values[1]), stored(values[2])};
    return true;
}
