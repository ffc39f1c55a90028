/*
 * Level detectors and gain computers for the compressor models. Each cell turns one sample, or a
 * linked left/right pair, into a linear gain factor in three steps: an optional RMS stage measures
 * the level, an attack/hold/release envelope follows it, and a knee law turns it into a gain. Each
 * channel type maps the user's threshold, ratio, attack, release, knee and RMS time onto all of
 * its cells with its own scalings. It also keeps a threshold offset, which later setParameters
 * calls add back. A channel's prepare() sets the rate and setParameters() then derives the
 * coefficients. The offset-mode modulation setters must run after setParameters(), because they
 * measure from the coefficients it left.
 */
#include "dsp/Detectors.h"

#include "dsp/Two_Lanes.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

namespace
{
// With this, timeCoefficient gives 0.1^(1/N) for a time of N samples, so a one-pole that keeps
// that fraction each sample closes 90% of a step in N samples.
const double ln01 = std::log(0.1);

// 10^(dB / 20) and 20 log10(magnitude) for the per-sample gain laws, through exp and log: the library's exp and log
// cost a fraction of its pow and log10, and the results agree with them to within a unit or two in the last place.
inline double gainFromDb(double db)
{
    // The constant is ln(10)/20; for example, -6 dB gives exp(-0.6908), about 0.501.
    return std::exp(db * 0.11512925464970228);
}

inline double dbFromMagnitude(double magnitude)
{
    // The constant is 20/ln(10); for example, a magnitude of 0.5 gives about -6.02 dB.
    return std::log(magnitude) * 8.685889638065037;
}

// The envelope coefficient a cell takes: its fixed one, or, under a modulation, the one its coefficient law gives for
// the modulated time. Worked out only for the branch the envelope takes, as a modulated one costs an exp or a pow.
template <typename Law>
double modulatedCoefficient(double modulation, double depth, double time, double fixed, Law&& law)
{
    // For example, a 10 ms time with modulation 5 and depth 0.5 uses law(12.5). A sum at or below
    // zero is clamped to 0.001 ms.
    return std::abs(modulation) < 0.001 ? fixed : law(std::max(0.001, modulation * depth + time));
}

// Rounds to nine significant digits the way decimal printing does, whatever the process locale.
double nineDigits(double v)
{
    // The classic locale keeps '.' as the decimal mark, so the printed text parses back under any
    // global locale. For example, 0.501187233627... becomes 0.501187234.
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::setprecision(9) << v;
    std::istringstream in(out.str());
    in.imbue(std::locale::classic());
    double rounded = 0.0;
    in >> rounded;
    return rounded;
}

// Release coefficients use whole milliseconds; under 1 ms the envelope follows at once.
double truncatedCoefficient(double timeMs, double samplesPerMs)
{
    // The cast truncates: 49.9 ms uses 49 ms, and 0.7 ms gives a coefficient of 0, which makes the
    // envelope equal its input.
    const auto n = static_cast<int>(timeMs);
    return n == 0 ? 0.0 : timeCoefficient(n, samplesPerMs);
}
} // namespace

namespace
{
// Built when the library loads, so no audio thread ever pays for (or allocates during) its construction.
const std::array<double, 257> gainTable = []
{
    // Entry i holds the gain for i - 128 dB, so the table covers -128 to +128 dB in 1 dB steps.
    std::array<double, 257> values{};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = nineDigits(std::pow(10.0, (static_cast<double>(i) - 128.0) / 20.0));
    return values;
}();
} // namespace

const std::array<double, 257>& dbToGainTable()
{
    return gainTable;
}

double dbToGainLookup(double gainDb)
{
    const auto& table = dbToGainTable();
    // The level is clamped to the table's range, and i stops at 255 so that i + 1 stays in bounds;
    // +128 dB or more reads entry 256. For example, -6.5 dB gives v = 121.5 and lands halfway
    // between the -7 dB entry (0.446683592) and the -6 dB entry (0.501187234), about 0.4739.
    const double v = std::min(256.0, std::max(0.0, gainDb + 128.0));
    const auto i = std::min(255, static_cast<int>(v));
    const auto at = static_cast<size_t>(i);
    return table[at] + (table[at + 1] - table[at]) * (v - i);
}

double timeCoefficient(double timeMs, double samplesPerMs)
{
    // This is a kept fraction: a follower of the form y = x(1 - c) + c y with this c covers 90% of
    // a step in timeMs milliseconds.
    return std::exp(ln01 / (timeMs * samplesPerMs));
}

// Rms_Stage ------------------------------------------------------------------------------------------------------

void Rms_Stage::setTime(double ms, double sampleRate)
{
    // A zero or negative time turns the stage off: process() then returns its input unchanged,
    // sign included.
    if (ms <= 0.0)
    {
        timeMs = 0.0;
        coefficient = 0.0;
        return;
    }
    timeMs = ms;
    // This is the same law as timeCoefficient, with samples per millisecond taken as sampleRate *
    // 0.001.
    coefficient = std::exp(ln01 / (ms * 0.001 * sampleRate));
}

double Rms_Stage::process(double x)
{
    // While the stage is off a negative sample comes through negative, which is why the cells take
    // the absolute value afterwards.
    if (timeMs <= 0.0)
        return x;
    // The stage smooths the mean square with a one-pole, and the output is its root scaled by 0.7,
    // so it is never negative while the stage is on.
    state = x * x * (1.0 - coefficient) + coefficient * state;
    return std::sqrt(state) * 0.7;
}

// Detections -----------------------------------------------------------------------------------------------------

double No_Opto_Detection::detect(const double& level, const double&)
{
    // This detection is the plain one: it passes the envelope straight through.
    state = level;
    return level;
}

double Opto_Detection::detect(const double& level, const double& reference)
{
    state = level;
    // The result lies between the reference and the level, and range sets how close to the level
    // it sits. For example, with range 60, reference 10 and level 4: d = 6, 60 - 60/1.1 = 5.4545,
    // and the result is 4.545.
    if (reference > state)
        return reference - (range - range / ((reference - state) * 0.01666667 + 1.0));
    return state;
}

// Opto_Cell ------------------------------------------------------------------------------------------------------

Opto_Cell::Opto_Cell()
{
    // Deriving the coefficients from the members' initial times makes a cell usable before any
    // setParameters() call.
    rmsCoefficient = timeCoefficient(rmsTime, ratePerMs);
    attackCoefficient = timeCoefficient(attackTime, ratePerMs);
    releaseCoefficient = timeCoefficient(releaseTime, ratePerMs);
}

double Opto_Cell::gainFor(double levelDb)
{
    // Inside the knee the curve is (over + h)^2 / (2W) scaled by the slope, which meets over *
    // slope at over = h. For example, with W = 6 (h = 3) and ratio 4 (slope 0.75), over = 0 gives
    // 0.5625 dB and over = 5 gives 3.75 dB.
    const double over = levelDb - threshold;
    double r = 0.0;
    if (over > kneeHalfWidth)
        r = over * slope;
    else if (over >= -kneeHalfWidth)
        r = (over + kneeHalfWidth) * (over + kneeHalfWidth) * kneeInverse * slope;
    return gainForReduction(r);
}

// Inlined into its three callers: the opto model runs it for every sample, and the call with its spills cost about
// as much as its own work.
__attribute__((always_inline)) inline double Opto_Cell::gainForReduction(double r)
{
    // The reduction is stored before RMS smoothing, because the detections below compare the
    // envelope against this instantaneous value.
    reduction = r;

    // Here the RMS stage smooths the computed reduction in dB, not the input level.
    if (rmsTime > 0.0)
    {
        rmsState = r * r * (1.0 - rmsCoefficient) + rmsCoefficient * rmsState;
        r = std::sqrt(rmsState);
    }

    // Only the coefficient the envelope takes is worked out: with a modulation each costs an exp.
    if (r > envelope)
    {
        double a = attackCoefficient;
        // In offset mode the coefficient moves linearly with depth, from its fixed value at depth
        // 0 to the one setAttackMod computed at depth 1, so no exp is needed per sample.
        if (attackOffsetMode)
            a = attackCoefficient - attackOffset * depth;
        else if (std::abs(attackModulation) >= 0.001)
            a = timeCoefficient(std::max(0.001, attackModulation * depth + attackTime), ratePerMs);
        // The coefficient is the fraction of the old envelope that is kept each sample.
        envelope = r * (1.0 - a) + envelope * a;
    }
    else
    {
        double b = releaseCoefficient;
        if (releaseOffsetMode)
            b = std::min(1.0, releaseCoefficient - releaseOffset * depth);
        else if (std::abs(releaseModulation) >= 0.001)
            b = wholeMsReleaseCoefficient(std::max(0.001, releaseModulation * depth + releaseTime));
        envelope = r * (1.0 - b) + envelope * b;
    }

    // Both detections get the envelope as their level and the instantaneous reduction as their
    // reference.
    const double p = plainDetection.detect(envelope, reduction);
    const double o = optoDetection.detect(envelope, reduction);
    // The result is the blend in dB, negated: mix 1 uses only the opto detection and mix 0 only
    // the plain one.
    const double result = -(o * mix + (1.0 - mix) * p);
    // A zero exponent needs no pow: the result is exactly 1.
    if (result == 0.0)
        return 1.0;
    // A reduction of 100 dB or more mutes the signal completely.
    return result > -100.0 ? gainFromDb(result) : 0.0;
}

double Opto_Cell::wholeMsReleaseCoefficient(double ms)
{
    const auto n = static_cast<int>(ms);
    // The cache is keyed on the truncated milliseconds and the rate. A modulated release that
    // stays within the same whole millisecond reuses the stored coefficient without an exp.
    if (n != releaseWholeMs || ratePerMs != releaseWholeRate)
    {
        releaseWholeMs = n;
        releaseWholeRate = ratePerMs;
        releaseWholeCoefficient = truncatedCoefficient(n, ratePerMs);
    }
    return releaseWholeCoefficient;
}

double Opto_Cell::processOne(double x)
{
    const double magnitude = std::abs(x);
    // Silence goes through the full law at the -100 dB floor, which keeps the envelope and
    // detections running.
    if (magnitude == 0.0)
        return gainFor(-100.0);

    // Well below the knee the level in decibels only decides that there is no reduction, so the logarithm is
    // skipped there; the margin keeps the shortcut clear of the logarithm's rounding at the knee's edge. A threshold
    // that moves every sample (the feedback models move it) takes the logarithm instead: the edge is only worked out
    // once the threshold and knee have held for a sample.
    if (threshold != quietThreshold || kneeHalfWidth != quietKneeHalfWidth)
    {
        // Setting the magnitude to 0 switches the shortcut off for the sample in which the
        // threshold or knee changed.
        quietThreshold = threshold;
        quietKneeHalfWidth = kneeHalfWidth;
        quietMagnitude = 0.0;
        quietPending = true;
    }
    else if (quietPending)
    {
        quietPending = false;
        const double edge = threshold - kneeHalfWidth;
        // For example, a threshold of -20 dB with h = 3 puts the edge at -23 dB, a magnitude of
        // about 0.0708 (less one part in a million). With a negative knee or an edge outside (-99,
        // 100) dB the shortcut stays off.
        quietMagnitude = kneeHalfWidth >= 0.0 && edge > -99.0 && edge < 100.0 ? gainFromDb(edge) * (1.0 - 1e-6) : 0.0;
    }
    if (magnitude < quietMagnitude)
        return gainForReduction(0.0);

    return gainFor(std::max(-100.0, dbFromMagnitude(magnitude)));
}

double Opto_Cell::processTwo(double left, double right)
{
    // The stereo pair is linked: one cell sees the mean of the two absolute values.
    return processOne((std::abs(left) + std::abs(right)) / 2.0);
}

void Opto_Cell::startAt(double gain)
{
    // Settled, the reduction, its mean square and the envelope agree, and both detections give the envelope.
    const double r = gain > 0.0 ? std::min(100.0, -dbFromMagnitude(std::min(gain, 1.0))) : 100.0;
    reduction = envelope = r;
    rmsState = r * r;
    plainDetection.setState(r);
    optoDetection.setState(r);
}

// Opto_Channel ---------------------------------------------------------------------------------------------------

Opto_Channel::Opto_Channel()
{
    for (auto& cell : cells)
    {
        // Each cell starts on the opto detection alone, with a range of 60.
        cell.mix = 1.0;
        cell.plainDetection.setState(cell.envelope);
        cell.optoDetection.setState(cell.envelope);
        cell.optoDetection.range = 60.0;
    }
}

void Opto_Channel::prepare(double sampleRate)
{
    // The rate is truncated to whole hertz before scaling. The stored coefficients keep the old
    // rate until setParameters() runs; only the whole-millisecond release cache notices the change
    // by itself.
    for (auto& cell : cells)
        cell.ratePerMs = static_cast<int>(sampleRate) * 0.001;
}

void Opto_Channel::setParameters(double newThreshold, double ratio, double attack, double release, double knee,
                                 double rms)
{
    threshold = newThreshold;

    // For example, attack 1 gives a scaled attack of 1.428 ms.
    const double scaledAttack = (attack + 0.5) * 0.952;
    attackTime = std::max(scaledAttack, 0.0001);
    const double fromAttack = scaledAttack <= 5.0 ? (1.0 - scaledAttack * 0.2) * 20.0 : 0.0;
    const double r3 = release + 3.0;
    const double fromRelease = r3 <= 30.0 ? (1.0 - r3 * 0.033333) * 15.0 : 0.0;
    // The release grows for short attacks, adding up to 20 ms, and for short releases, adding up
    // to 15 ms. For example, attack 1 and release 10 give 14.288 + 13 + 8.500, about 35.79 ms,
    // which the truncated coefficient below uses as 35 ms.
    totalReleaseTime = std::max(fromRelease + r3 + fromAttack, 0.0001);

    for (auto& cell : cells)
    {
        cell.threshold = newThreshold + thresholdOffset;
        cell.ratio = ratio;
        cell.slope = 1.0 - 1.0 / ratio;
        cell.attackTime = attackTime;
        cell.attackCoefficient = timeCoefficient(attackTime, cell.ratePerMs);
        cell.releaseTime = totalReleaseTime;
        cell.releaseCoefficient = truncatedCoefficient(totalReleaseTime, cell.ratePerMs);

        // A zero knee becomes 1e-6 so that kneeInverse stays finite.
        double W = knee * 0.6;
        if (W == 0.0)
            W = 1e-6;
        cell.kneeWidth = W;
        cell.kneeHalfWidth = W * 0.5;
        cell.kneeInverse = 1.0 / (2.0 * W);

        // An RMS setting of zero or less switches reduction smoothing off.
        const double T = rms * 0.3;
        if (T <= 0.0)
        {
            cell.rmsTime = 0.0;
            cell.rmsCoefficient = 0.0;
        }
        else
        {
            cell.rmsTime = T;
            cell.rmsCoefficient = timeCoefficient(T, cell.ratePerMs);
        }
    }
}

void Opto_Channel::setAttackMod(double amount)
{
    for (auto& cell : cells)
    {
        // Outside offset mode the amount is stored and the cell recomputes its coefficient per
        // sample from the modulated time.
        if (!offsetMode)
        {
            cell.attackModulation = amount;
            continue;
        }
        // The offset is measured from the coefficient setParameters() left, with the target time
        // at least 1 ms, so it goes stale if setParameters() runs again later.
        const double c = timeCoefficient(std::max(1.0, amount + attackTime), cell.ratePerMs);
        cell.attackOffsetMode = true;
        cell.attackOffset = cell.attackCoefficient - c;
    }
}

void Opto_Channel::setReleaseMod(double amount)
{
    for (auto& cell : cells)
    {
        if (!offsetMode)
        {
            cell.releaseModulation = amount;
            continue;
        }
        // Unlike the base release, this target coefficient is not truncated to whole milliseconds;
        // the cell clamps the offset result at 1.
        const double c = timeCoefficient(std::max(1.0, amount + totalReleaseTime), cell.ratePerMs);
        cell.releaseOffsetMode = true;
        cell.releaseOffset = cell.releaseCoefficient - c;
    }
}

void Opto_Channel::setMix(double mix, double range)
{
    for (auto& cell : cells)
    {
        cell.mix = mix;
        // Both detection states are seeded from the current envelope alongside the new blend and
        // range.
        cell.plainDetection.setState(cell.envelope);
        cell.optoDetection.setState(cell.envelope);
        cell.optoDetection.range = range;
    }
}

// Env_Cell_A / Env_Channel_A -------------------------------------------------------------------------------------

namespace
{
constexpr double envACoefficientLog = -0.4353339357479107;
constexpr double smallestNormalFloat = 1.175494351e-38;
} // namespace

double Env_Cell_A::coefficient(double ms) const
{
    // Here ms is in milliseconds; the coefficient is a kept fraction, like the one-pole form used
    // in follow().
    return std::exp(envACoefficientLog / (ms * sampleRate * 0.001));
}

void Env_Cell_A::prepare(double rate)
{
    sampleRate = rate;
    attackTime = releaseTime = 1.0;
    // Both times start at 1 ms with no hold, and the RMS stage is reset to its initial state.
    attackCoefficient = releaseCoefficient = coefficient(1.0);
    rms = Rms_Stage{};
    holdLength = 0.0;
}

void Env_Cell_A::setAttackTime(double ms)
{
    attackTime = ms;
    attackCoefficient = coefficient(ms);
}

void Env_Cell_A::setReleaseTime(double ms)
{
    releaseTime = ms;
    releaseCoefficient = coefficient(ms);
}

double Env_Cell_A::follow(double a)
{
    const auto law = [this](double ms) { return coefficient(ms); };
    const auto attackUsed = [&]
    { return modulatedCoefficient(attackModulation, depth, attackTime, attackCoefficient, law); };
    const auto releaseUsed = [&]
    { return modulatedCoefficient(releaseModulation, depth, releaseTime, releaseCoefficient, law); };

    if (a > envelope)
    {
        holdCounter = 0;
        // (envelope - a) c + a is the same one-pole as a(1 - c) + envelope c.
        envelope = (envelope - a) * attackUsed() + a;
    }
    else if (holdLength > holdCounter)
    {
        // While the hold lasts, the envelope stays exactly where it was.
        ++holdCounter;
    }
    else
    {
        envelope = (envelope - a) * releaseUsed() + a;
    }

    // Values below the smallest normal float are flushed to zero, which keeps denormals out of the
    // envelope.
    if (std::abs(envelope) < smallestNormalFloat)
        envelope = 0.0;
    envelope = std::min(1.0, std::max(0.0, envelope));

    const double L = envelope == 0.0 ? -96.0 : dbFromMagnitude(envelope);
    const double r = ratio < 1.0 ? 1.0 : ratio;
    const double K = 0.12 * knee;
    double S = 1.0 - 1.0 / r;
    // The reduction is measured from the knee's lower edge, not from the threshold. For example,
    // with threshold -20, knee 50 (K = 6, lowEdge -23) and ratio 4: L = -20 gives S = 0.375 and
    // -1.125 dB, and L = -10 gives (-23 + 10) * 0.75 = -9.75 dB.
    const double lowEdge = threshold - K / 2.0;
    if (K > 0.0 && lowEdge < L && L < threshold + K / 2.0)
    {
        const double g = std::min(0.0, threshold + K / 2.0);
        S = S * (L - lowEdge) / (g - lowEdge);
    }
    const double gainDb = std::min(0.0, (lowEdge - L) * S);
    if (gainDb == 0.0 && !tableLookup)
        return 1.0; // exactly what pow gives for a zero exponent
    return tableLookup ? dbToGainLookup(gainDb) : gainFromDb(gainDb);
}

double Env_Cell_A::processOne(double x)
{
    // The RMS stage runs first and its output is then rectified, since a disabled stage passes
    // signed samples.
    return follow(std::abs(rms.process(x)));
}

double Env_Cell_A::processTwo(double left, double right)
{
    // Both channels go through one RMS stage, so the right update starts from the state the left
    // one left.
    const double l = rms.process(left);
    const double r = rms.process(right);
    return follow((std::abs(l) + std::abs(r)) / 2.0);
}

void Env_Channel_A::setParameters(double newThreshold, double ratio, double attackSetting, double releaseSetting,
                                  double knee, double rmsMs)
{
    // The cells run 4 dB above the setting. For example, attack 10 and release 100 give times of
    // 0.04 ms and 248 ms.
    threshold = newThreshold + 4.0;
    attack = std::max(attackSetting, 0.0001);
    release = std::max(releaseSetting, 0.0001);
    for (auto& cell : cells)
    {
        cell.threshold = threshold + thresholdOffset;
        cell.ratio = ratio;
        cell.setAttackTime(attack * 0.004);
        cell.setReleaseTime(2.0 * release + 48.0);
        cell.knee = knee;
        cell.holdLength = 0.0;
        cell.rms.setTime(rmsMs, cell.sampleRate);
    }
}

void Env_Channel_A::setThresholdOffset(double offset)
{
    // The offset is stored so that later setParameters() calls add it back to the new threshold.
    thresholdOffset = offset;
    setCellThresholds(threshold + offset);
}

// Gain_Computer / Gain_Computer_Pair -----------------------------------------------------------------------------

Gain_Computer::Gain_Computer()
{
    // These defaults give a 10 ms attack, a 300 ms release, no hold, ratio 4 and no knee at 44.1
    // kHz.
    configure(5.0, 50.0, 0.0, 4.0, 0.0, 44100.0);
}

double Gain_Computer::coefficient(double ms) const
{
    // This coefficient keeps 1% of a step after ms milliseconds.
    return std::pow(0.01, 1.0 / (ms * sampleRate * 0.001));
}

void Gain_Computer::updateKnee()
{
    // The knee width scales with the threshold's depth. For example, knee 10 at -20 dB gives 3 dB,
    // spanning -21.5 to -18.5. A threshold of 0 dB or above gives no knee.
    kneeWidth = knee * threshold * -0.015;
    kneeLow = threshold - kneeWidth / 2.0;
    kneeHigh = threshold + kneeWidth / 2.0;
    slope = 1.0 - 1.0 / ratio;
}

void Gain_Computer::configure(double attack, double release, double hold, double newRatio, double kneeSetting,
                              double rate)
{
    sampleRate = rate;
    // Attack times are doubled and release times multiplied by six, and both coefficients are
    // floored at 0.0001.
    attackTime = 2.0 * attack;
    attackCoefficient = std::max(coefficient(attackTime), 0.0001);
    releaseTime = 6.0 * release;
    releaseCoefficient = std::max(coefficient(releaseTime), 0.0001);
    // configure() returns the threshold to 0 dB, so whoever calls it must set the threshold again
    // afterwards.
    threshold = 0.0;
    ratio = newRatio;
    knee = kneeSetting;
    // The hold is converted from milliseconds to samples; for example, 2 ms at 48 kHz is 96
    // samples.
    holdLength = hold * 0.001 * rate;
    updateKnee();
    rms = Rms_Stage{};
    envelope = 0.0;
    holdCounter = 0.0;
}

double Gain_Computer::follow(double a)
{
    const auto law = [this](double ms) { return coefficient(ms); };
    const auto attackUsed = [&]
    { return modulatedCoefficient(attackModulation, depth, attackTime, attackCoefficient, law); };
    const auto releaseUsed = [&]
    { return modulatedCoefficient(releaseModulation, depth, releaseTime, releaseCoefficient, law); };

    if (a > envelope)
    {
        holdCounter = 0.0;
        envelope = (envelope - a) * attackUsed() + a;
    }
    else if (holdCounter < holdLength)
    {
        holdCounter += 1.0;
    }
    else
    {
        envelope = (envelope - a) * releaseUsed() + a;
    }

    // The 1e-20 keeps the logarithm finite when the envelope is zero.
    const double L = std::log(std::abs(envelope) + 1e-20) * 8.685889638065037;
    // The slope is rederived from the ratio every sample, so a ratio change takes effect without
    // updateKnee().
    slope = 1.0 - 1.0 / ratio;
    double gain = 0.0;
    if (kneeWidth > 0.0 && kneeLow < L && L < kneeHigh)
    {
        // The knee and straight branches meet at kneeHigh with -W/2 * slope. For example, with
        // threshold -20, W = 3 and slope 0.75, L = -20 gives k = 0.1875 and -0.28125 dB.
        const double k = (L - kneeLow) / kneeWidth * 0.5 * slope;
        gain = (kneeLow - L) * k;
    }
    else
    {
        gain = std::min(0.0, (threshold - L) * slope);
    }
    return std::exp(gain * 0.1151292546497);
}

double Gain_Computer::processOne(double x)
{
    // Unlike models A and B, the input is rectified before the RMS stage.
    return follow(rms.process(std::abs(x)));
}

double Gain_Computer::processTwo(double left, double right)
{
    // The right channel updates the shared RMS state first, and the louder of the two drives the
    // follower.
    const double r = rms.process(std::abs(right));
    const double l = rms.process(std::abs(left));
    return follow(std::max(l, r));
}

void Gain_Computer_Pair::prepare(double sampleRate)
{
    // Each cell gets 2 ms attack, 60 ms release, the stored hold and knee 1, and its threshold
    // returns to 0 dB until setParameters() or setThresholdOffset() runs.
    for (auto& cell : cells)
        cell.configure(1.0, 10.0, holdTime, ratio, 1.0, sampleRate);
}

void Gain_Computer_Pair::setParameters(double newThreshold, double newRatio, double attack, double release, double knee,
                                       double rmsMs)
{
    // The cells run 3 dB above the setting. The pair's hold is zeroed, so a later prepare()
    // configures the cells with no hold.
    threshold = newThreshold + 3.0;
    ratio = newRatio;
    holdTime = 0.0;
    for (auto& cell : cells)
    {
        cell.threshold = threshold + thresholdOffset;
        cell.updateKnee();
        cell.ratio = newRatio;
        cell.updateKnee();
        cell.attackTime = 2.0 * attack;
        cell.attackCoefficient = std::max(cell.coefficient(cell.attackTime), 0.0001);
        cell.releaseTime = 6.0 * release;
        cell.releaseCoefficient = std::max(cell.coefficient(cell.releaseTime), 0.0001);
        cell.holdLength = 0.0;
        cell.knee = knee;
        // Only this last updateKnee() sees the threshold, ratio and knee all in place; the knee
        // width depends on all three.
        cell.updateKnee();
        cell.rms.setTime(rmsMs, cell.sampleRate);
    }
}

void Gain_Computer_Pair::setThresholdOffset(double offset)
{
    thresholdOffset = offset;
    for (auto& cell : cells)
    {
        // The knee edges are recomputed because the width follows the threshold.
        cell.threshold = threshold + offset;
        cell.updateKnee();
    }
}

// Env_Cell_B / Env_Channel_B -------------------------------------------------------------------------------------

namespace
{
// A soft-knee curve shared by models 3 and 4: the level after the curve, for a level L in dB.
double kneeCurve(double L, double threshold, double ratioInverse, double W, double kneeInverse)
{
    // For example, with threshold -20, W = 10 and ratio 4: L = -20 lies in the knee and gives -20
    // - 0.75 * 25 / 20 = -20.9375, L = -10 gives -17.5, and L = -30 comes out unchanged.
    const double diff = L - threshold;
    if (2.0 * diff >= W)
        return diff * ratioInverse + threshold;
    if (W >= 2.0 * std::abs(diff))
        return (ratioInverse - 1.0) * (W / 2.0 + diff) * (W / 2.0 + diff) * kneeInverse + L;
    return L;
}
} // namespace

double Env_Cell_B::onePole(double ms) const
{
    // This is a step fraction, the opposite sense to the kept fractions of models A and D. A zero
    // or negative time gives 1, which jumps straight to the target.
    return ms * 0.001 > 0.0 ? 1.0 - std::exp(-1.0 / (ms * 0.001 * sampleRate)) : 1.0;
}

void Env_Cell_B::prepare(double rate)
{
    sampleRate = rate;
    threshold = 1.0;
    slope = 1.0;
    attackCoefficient = releaseCoefficient = 1.0;
    holdLength = 1.0;
    currentCoefficient = 1.0;
    // With every coefficient at 1, the first step sets the envelope straight to its target,
    // whichever branch it takes.
    envelope = 1.0;
    holdCounter = 0;
    rms = Rms_Stage{};
}

double Env_Cell_B::step(double a)
{
    // The envelope runs in natural-log units. The 1e-6 floor keeps the logarithm finite for
    // silence.
    const double over = std::log(std::max(a, 1e-6)) - threshold;
    const double K = kneeWidth, h = K / 2.0;
    double x = 0.0;
    if (over >= h)
        x = over;
    else if (over > -h)
        x = (h + over) * (h + over) / (2.0 * K);
    // For example, 20 dB above threshold is over = ln 10 = 2.3026, and slope 0.75 gives m = 1.727,
    // which the exp below turns into 0.178, about -15 dB.
    const double m = std::abs(slope * x);

    const auto law = [this](double ms) { return onePole(ms); };
    const auto attackUsed = [&]
    { return modulatedCoefficient(attackModulation, depth, attackTime, attackCoefficient, law); };
    const auto releaseUsed = [&]
    { return modulatedCoefficient(releaseModulation, depth, releaseTime, releaseCoefficient, law); };

    if (m > envelope)
    {
        currentCoefficient = attackUsed();
        holdCounter = 0;
    }
    else if (holdLength > holdCounter)
    {
        ++holdCounter;
    }
    else
    {
        currentCoefficient = releaseUsed();
    }

    // During hold the envelope keeps moving, with the coefficient the last attack or release step
    // chose.
    envelope = envelope + (m - envelope) * currentCoefficient;
    return std::exp(-envelope);
}

double Env_Cell_B::processOne(double x)
{
    return step(std::abs(rms.process(x)));
}

double Env_Cell_B::processTwo(double left, double right)
{
    const double l = std::abs(rms.process(left));
    const double r = std::abs(rms.process(right));
    return step(std::max(l, r));
}

void Env_Channel_B::prepare(double rate)
{
    sampleRate = rate;
    Cell_Pair::prepare(rate);
}

void Env_Channel_B::setParameters(double newThreshold, double ratio, double attackSetting, double releaseSetting,
                                  double knee, double rmsMs)
{
    // The threshold is converted from dB to natural-log units; for example, -20 dB becomes ln 0.1
    // = -2.3026.
    threshold = std::log(std::pow(10.0, newThreshold * 0.05));
    attack = std::max(attackSetting, 0.0001);
    release = std::max(releaseSetting, 0.0001);
    for (auto& cell : cells)
    {
        cell.threshold = threshold + thresholdOffset;
        cell.slope = 1.0 - 1.0 / std::abs(ratio);
        cell.ratio = ratio;
        // The knee is converted to natural-log units as knee * 0.032 in decibel form; for example,
        // knee 10 gives 0.7368.
        cell.kneeWidth = std::log(std::pow(10.0, knee * 0.02 * 8.0 * 0.2));
        cell.knee = knee;
        cell.attackTime = attack;
        cell.attackCoefficient = cell.onePole(attack);
        cell.releaseTime = release;
        cell.releaseCoefficient = cell.onePole(release);
        cell.threshold = (cell.threshold + 1e-18) - 1e-18;
        cell.holdLength = 0.0;
        cell.rms.setTime(rmsMs, cell.sampleRate);
    }
}

void Env_Channel_B::setThresholdOffset(double offsetDb)
{
    // The offset goes through the same dB to natural-log conversion as the threshold; for example,
    // 6 dB becomes 0.6908.
    thresholdOffset = std::log(std::pow(10.0, offsetDb * 0.05));
    setCellThresholds(threshold + thresholdOffset);
}

// Env_Cell_C / Env_Channel_C -------------------------------------------------------------------------------------

Env_Cell_C::Env_Cell_C()
{
    recompute();
}

double Env_Cell_C::coefficient(double seconds) const
{
    // Times here are in seconds, and the result is a step fraction.
    return 1.0 - std::exp(-1.0 / (seconds * sampleRate));
}

void Env_Cell_C::recompute()
{
    ratioInverse = 1.0 / ratio;
    attackCoefficient = coefficient(attackTime);
    releaseCoefficient = coefficient(releaseTime);
}

void Env_Cell_C::prepare(double rate)
{
    sampleRate = rate;
    envelope = 0.0;
    recompute();
    followerState = 0.0;
    followerRise = 1.0;
    // The follower rises at once and falls with a 0.1 s time constant.
    followerFall = 1.0 - std::exp(-1.0 / (rate * 0.1));
    rms = Rms_Stage{};
}

double Env_Cell_C::follow(double a)
{
    // The follower's state persists between calls, so processTwo() runs it twice per sample, left
    // then right.
    followerState += (a - followerState) * (followerState < a ? followerRise : followerFall);
    return followerState;
}

double Env_Cell_C::step(double levelDb, bool lookup)
{
    // gc is the gain change the knee asks for in dB, zero or negative. The envelope tracks it
    // directly.
    const double gc = kneeCurve(levelDb, threshold, ratioInverse, kneeWidth, kneeInverse) - levelDb;

    const auto attackUsed = [&]
    {
        if (attackOffsetMode)
            return attackCoefficient - attackOffset * depth;
        if (std::abs(attackModulation) >= 0.001)
            return coefficient(std::max(0.001, attackModulation * depth + attackTime));
        return attackCoefficient;
    };
    const auto releaseUsed = [&]
    {
        if (releaseOffsetMode)
            return releaseCoefficient - releaseOffset * depth;
        if (std::abs(releaseModulation) >= 0.001)
            return coefficient(std::max(0.001, releaseModulation * depth + releaseTime));
        return releaseCoefficient;
    };

    // An envelope above gc means more reduction is wanted, so the attack coefficient applies.
    if (envelope > gc)
    {
        currentCoefficient = attackUsed();
        holdCounter = 0;
    }
    else if (holdLength > holdCounter)
    {
        ++holdCounter;
    }
    else
    {
        currentCoefficient = releaseUsed();
    }

    envelope = envelope + (gc - envelope) * currentCoefficient;
    const double g = lookup            ? dbToGainLookup(envelope)
                     : envelope == 0.0 ? 1.0 // exactly what pow gives for a zero exponent
                                       : gainFromDb(envelope);
    // For example, an envelope of -6 dB gives g = 0.501 and an output of 0.751, about -2.49 dB.
    return g + (1.0 - g) * g;
}

double Env_Cell_C::processOne(double x)
{
    const double state = follow(std::abs(rms.process(x)));
    // Levels of 1e-5 or less are treated as -100 dB. The table lookup is only taken for stereo.
    return step(state > 1e-5 ? dbFromMagnitude(state) : -100.0, false);
}

double Env_Cell_C::processTwo(double left, double right)
{
    // The second call sees the follower state the first one left.
    const double first = follow(std::abs(rms.process(left)));
    const double second = follow(std::abs(rms.process(right)));
    const double mean = (first + second) / 2.0;
    return step(mean > 1e-5 ? dbFromMagnitude(mean) : -100.0, tableLookup);
}

void Env_Cell_C::startAt(double gain)
{
    // The output is g + (1 - g) g = 1 - (1 - g)^2 for the envelope's gain g.
    const double g = 1.0 - std::sqrt(1.0 - std::clamp(gain, 0.0, 1.0));
    envelope = g > 1e-5 ? dbFromMagnitude(g) : -100.0;
    holdCounter = 0;
    // The follower and mean-square states restart from silence, while the envelope holds the
    // reduction already under way.
    followerState = 0.0;
    rms.state = 0.0;
}

void Env_Channel_C::setParameters(double newThreshold, double ratio, double attackSetting, double releaseSetting,
                                  double knee, double rmsMs)
{
    // The cells run 1 dB above the setting, with times converted from milliseconds to seconds for
    // the seconds-based law.
    threshold = newThreshold + 1.0;
    attack = std::max(attackSetting, 0.0001);
    release = std::max(releaseSetting, 0.0001);
    for (auto& cell : cells)
    {
        cell.threshold = threshold + thresholdOffset;
        cell.ratio = ratio;
        cell.attackTime = attack * 0.001;
        cell.releaseTime = release * 0.001;
        cell.recompute();
        // For example, knee 10 gives a width of 4 dB; zero becomes 1e-6 so kneeInverse stays
        // finite.
        double W = knee * 0.4;
        if (W == 0.0)
            W = 1e-6;
        cell.kneeWidth = W;
        cell.kneeInverse = 1.0 / (2.0 * W);
        cell.holdLength = 0.0;
        cell.rms.setTime(rmsMs, cell.sampleRate);
    }
}

void Env_Channel_C::setThresholdOffset(double offset)
{
    thresholdOffset = offset;
    setCellThresholds(threshold + offset);
}

void Env_Channel_C::setAttackMod(double amount)
{
    for (auto& cell : cells)
    {
        if (!offsetMode)
        {
            // The amount is converted to seconds, because the cell adds it to times held in
            // seconds.
            cell.attackModulation = amount * 0.001;
            continue;
        }
        // The target time is at least 1 ms. At depth 1 the cell's linear offset gives exactly the
        // coefficient for that time.
        const double T = std::max(1.0, amount + attack) * 0.001;
        cell.attackOffsetMode = true;
        cell.attackOffset = cell.attackCoefficient - cell.coefficient(T);
    }
}

void Env_Channel_C::setReleaseMod(double amount)
{
    for (auto& cell : cells)
    {
        if (!offsetMode)
        {
            cell.releaseModulation = amount * 0.001;
            continue;
        }
        const double T = std::max(1.0, amount + release) * 0.001;
        cell.releaseOffsetMode = true;
        cell.releaseOffset = cell.releaseCoefficient - cell.coefficient(T);
    }
}

// Env_Cell_D / Env_Channel_D -------------------------------------------------------------------------------------

double Env_Cell_D::coefficient(double ms) const
{
    // This is a kept fraction: envelope = (1 - c) r + envelope c.
    return std::exp(-1.0 / (sampleRate * 0.001 * ms));
}

void Env_Cell_D::prepare(double rate)
{
    sampleRate = rate;
    envelope = 0.0;
    holdCounter = 0;
    rms = Rms_Stage{};
}

double Env_Cell_D::step(double p, double q)
{
    // processOne() passes the same value twice, so the mean is that value. Levels under 1e-6 read
    // as -120 dB.
    const double m = (p + q) * 0.5;
    const double L = std::abs(m) < 1e-6 ? -120.0 : dbFromMagnitude(std::abs(m));
    double r = L - kneeCurve(L, threshold, ratioInverse, kneeWidth, kneeInverse);
    // A NaN reduction is treated as no reduction, which keeps it from entering the envelope.
    if (std::isnan(r))
        r = 0.0;

    // An equal value also takes the attack branch, which resets the hold.
    if (r >= envelope)
    {
        const double a = modulatedCoefficient(attackModulation, depth, attackTime, attackCoefficient,
                                              [this](double ms) { return coefficient(ms); });
        holdCounter = 0;
        envelope = (1.0 - a) * r + envelope * a;
    }
    else if (holdLength > holdCounter)
    {
        ++holdCounter;
    }
    else
    {
        const double b = modulatedCoefficient(releaseModulation, depth, releaseTime, releaseCoefficient,
                                              [this](double ms) { return coefficient(ms); });
        envelope = (1.0 - b) * r + envelope * b;
    }

    if (envelope == 0.0 && !tableLookup)
        return 1.0; // exactly what pow gives for a zero exponent
    // The envelope is a reduction in dB, so the gain uses its negation.
    return tableLookup ? dbToGainLookup(-envelope) : gainFromDb(-envelope);
}

double Env_Cell_D::processOne(double x)
{
    const double y = rms.process(x);
    return step(y, y);
}

double Env_Cell_D::processTwo(double left, double right)
{
#if defined(__SSE2__)
    // The lane path only serves an active RMS stage and gives the same values as the scalar calls
    // below, which also handle a disabled stage passing samples through.
    if (rms.timeMs > 0.0)
    {
        // The two mean-square updates chain; their squares and their roots do not, so each pair shares a register.
        // The operations are those of Rms_Stage::process, in its order.
        using namespace two_lanes;
        const double c = rms.coefficient;
        const __m128d x = make(left, right);
        const __m128d squares = _mm_mul_pd(_mm_mul_pd(x, x), splat(1.0 - c));
        const double first = lane0(squares) + c * rms.state;
        const double second = lane1(squares) + c * first;
        rms.state = second;
        const __m128d roots = _mm_mul_pd(_mm_sqrt_pd(make(first, second)), splat(0.7));
        return step(lane0(roots), lane1(roots));
    }
#endif
    const double l = rms.process(left);
    const double r = rms.process(right);
    return step(l, r);
}

void Env_Channel_D::setParameters(double newThreshold, double ratio, double attackSetting, double releaseSetting,
                                  double knee, double rmsMs)
{
    // The cells run 3 dB below the setting. For example, attack 10 and release 100 give 13 ms and
    // 195 ms.
    threshold = newThreshold - 3.0;
    attack = std::max(attackSetting, 0.0001);
    release = std::max(releaseSetting, 0.0001);
    for (auto& cell : cells)
    {
        cell.threshold = threshold + thresholdOffset;
        cell.ratio = ratio;
        cell.ratioInverse = 1.0 / ratio;
        cell.attackTime = attack * 0.5 + 8.0;
        cell.attackCoefficient = cell.coefficient(cell.attackTime);
        cell.releaseTime = ((release * 1.3 + 25.0) + 30.0) + 10.0;
        cell.releaseCoefficient = cell.coefficient(cell.releaseTime);
        cell.holdLength = 0.0;
        cell.knee = knee;
        // The knee is never narrower than 12 dB for knee ≥ 0, so no zero-width guard is needed.
        cell.kneeWidth = (knee + 25.0) * 0.48;
        cell.kneeInverse = 1.0 / (2.0 * cell.kneeWidth);
        // The RMS stage always gets 25 ms more than the setting, so a setting of 0 still smooths
        // over 25 ms.
        cell.rms.setTime(rmsMs + 25.0, cell.sampleRate);
    }
}

void Env_Channel_D::setThresholdOffset(double offset)
{
    // The offset is stored so that later setParameters() calls keep it.
    thresholdOffset = offset;
    setCellThresholds(threshold + offset);
}
