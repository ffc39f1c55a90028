#include "dsp/Detectors.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

namespace
{
const double ln01 = std::log(0.1);

// Rounds to nine significant digits the way decimal printing does, whatever the process locale.
double nineDigits(double v)
{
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
    const auto n = static_cast<int>(timeMs);
    return n == 0 ? 0.0 : timeCoefficient(n, samplesPerMs);
}
} // namespace

const std::array<double, 257>& dbToGainTable()
{
    static const std::array<double, 257> table = []
    {
        std::array<double, 257> values{};
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = nineDigits(std::pow(10.0, (static_cast<double>(i) - 128.0) / 20.0));
        return values;
    }();
    return table;
}

double dbToGainLookup(double gainDb)
{
    const auto& table = dbToGainTable();
    const double v = std::min(256.0, std::max(0.0, gainDb + 128.0));
    const auto i = std::min(255, static_cast<int>(v));
    const auto at = static_cast<size_t>(i);
    return table[at] + (table[at + 1] - table[at]) * (v - i);
}

double timeCoefficient(double timeMs, double samplesPerMs)
{
    return std::exp(ln01 / (timeMs * samplesPerMs));
}

// Rms_Stage ------------------------------------------------------------------------------------------------------

void Rms_Stage::setTime(double ms, double sampleRate)
{
    if (ms <= 0.0)
    {
        timeMs = 0.0;
        coefficient = 0.0;
        return;
    }
    timeMs = ms;
    coefficient = std::exp(ln01 / (ms * 0.001 * sampleRate));
}

double Rms_Stage::process(double x)
{
    if (timeMs <= 0.0)
        return x;
    state = x * x * (1.0 - coefficient) + coefficient * state;
    return std::sqrt(state) * 0.7;
}

// Detections -----------------------------------------------------------------------------------------------------

double No_Opto_Detection::detect(const double& level, const double&)
{
    state = level;
    return level;
}

double Opto_Detection::detect(const double& level, const double& reference)
{
    state = level;
    if (reference > state)
        return reference - (range - range / ((reference - state) * 0.01666667 + 1.0));
    return state;
}

// Opto_Cell ------------------------------------------------------------------------------------------------------

Opto_Cell::Opto_Cell()
{
    rmsCoefficient = timeCoefficient(rmsTime, ratePerMs);
    attackCoefficient = timeCoefficient(attackTime, ratePerMs);
    releaseCoefficient = timeCoefficient(releaseTime, ratePerMs);
}

double Opto_Cell::gainFor(double levelDb)
{
    const double over = levelDb - threshold;
    double r = 0.0;
    if (over > kneeHalfWidth)
        r = over * slope;
    else if (over >= -kneeHalfWidth)
        r = (over + kneeHalfWidth) * (over + kneeHalfWidth) * kneeInverse * slope;
    reduction = r;

    if (rmsTime > 0.0)
    {
        rmsState = r * r * (1.0 - rmsCoefficient) + rmsCoefficient * rmsState;
        r = std::sqrt(rmsState);
    }

    double a = attackCoefficient;
    if (attackOffsetMode)
        a = attackCoefficient - attackOffset * depth;
    else if (std::abs(attackModulation) >= 0.001)
        a = timeCoefficient(std::max(0.001, attackModulation * depth + attackTime), ratePerMs);

    double b = releaseCoefficient;
    if (releaseOffsetMode)
        b = std::min(1.0, releaseCoefficient - releaseOffset * depth);
    else if (std::abs(releaseModulation) >= 0.001)
        b = truncatedCoefficient(std::max(0.001, releaseModulation * depth + releaseTime), ratePerMs);

    envelope = r > envelope ? r * (1.0 - a) + envelope * a : r * (1.0 - b) + envelope * b;

    const double p = plainDetection.detect(envelope, reduction);
    const double o = optoDetection.detect(envelope, reduction);
    const double result = -(o * mix + (1.0 - mix) * p);
    return result > -100.0 ? std::pow(10.0, result / 20.0) : 0.0;
}

double Opto_Cell::processOne(double x)
{
    const double magnitude = std::abs(x);
    const double level = magnitude == 0.0 ? -100.0 : std::max(-100.0, 20.0 * std::log10(magnitude));
    return gainFor(level);
}

double Opto_Cell::processTwo(double left, double right)
{
    return processOne((std::abs(left) + std::abs(right)) / 2.0);
}

// Opto_Channel ---------------------------------------------------------------------------------------------------

Opto_Channel::Opto_Channel()
{
    for (auto& cell : cells)
    {
        cell.mix = 1.0;
        cell.plainDetection.setState(cell.envelope);
        cell.optoDetection.setState(cell.envelope);
        cell.optoDetection.range = 60.0;
    }
}

void Opto_Channel::prepare(double sampleRate)
{
    for (auto& cell : cells)
        cell.ratePerMs = static_cast<int>(sampleRate) * 0.001;
}

void Opto_Channel::setParameters(double newThreshold, double ratio, double attack, double release, double knee,
                                 double rms)
{
    threshold = newThreshold;

    const double scaledAttack = (attack + 0.5) * 0.952;
    attackTime = std::max(scaledAttack, 0.0001);
    const double fromAttack = scaledAttack <= 5.0 ? (1.0 - scaledAttack * 0.2) * 20.0 : 0.0;
    const double r3 = release + 3.0;
    const double fromRelease = r3 <= 30.0 ? (1.0 - r3 * 0.033333) * 15.0 : 0.0;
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

        double W = knee * 0.6;
        if (W == 0.0)
            W = 1e-6;
        cell.kneeWidth = W;
        cell.kneeHalfWidth = W * 0.5;
        cell.kneeInverse = 1.0 / (2.0 * W);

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

void Opto_Channel::setThresholdOffset(double offset)
{
    thresholdOffset = offset;
    for (auto& cell : cells)
        cell.threshold = threshold + offset;
}

void Opto_Channel::setDepth(double depth)
{
    for (auto& cell : cells)
        cell.depth = depth;
}

void Opto_Channel::setAttackMod(double amount)
{
    for (auto& cell : cells)
    {
        if (!offsetMode)
        {
            cell.attackModulation = amount;
            continue;
        }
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
        cell.plainDetection.setState(cell.envelope);
        cell.optoDetection.setState(cell.envelope);
        cell.optoDetection.range = range;
    }
}
