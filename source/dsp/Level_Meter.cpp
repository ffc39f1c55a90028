/*
 * Implements the meters. Level_Meter::update() runs a one-pole attack/release follower per channel
 * for numSamples steps toward the block's absolute level and publishes the result through atomics.
 * The getters pass those values through float SmoothedValue ramps. Drive_Meter stores one value
 * and reads it through rampB. Ramp lengths requested by setDisplaySteps() or
 * Drive_Meter::prepare() wait in pendingSteps (-1 when none is pending) and are applied by the
 * next getter on the message thread.
 */
#include "dsp/Level_Meter.h"

#include <cmath>

namespace
{
// The time-constant numerator is a single-precision 2.2.
constexpr double riseConstant = static_cast<double>(2.2f);

void resetRamp(juce::SmoothedValue<float>& ramp, int steps, float start)
{
    ramp.reset(steps);
    ramp.setCurrentAndTargetValue(start);
}

// Keeps the target and the new step count but jumps the current value to the target, so no partly
// run ramp remains.
void restepRamp(juce::SmoothedValue<float>& ramp, int steps)
{
    const auto target = ramp.getTargetValue();
    ramp.reset(steps);
    ramp.setCurrentAndTargetValue(target);
}
} // namespace

double meterCoefficient(double sampleRate, double seconds)
{
    // For example, 48000 Hz and 0.01 s give 1 - exp(-2.2 / 480), which is about 0.0046 per sample.
    return 1.0 - std::exp(-riseConstant / (sampleRate * seconds));
}

Level_Meter::Level_Meter(float rampLength, float startValue)
{
    const auto steps = static_cast<int>(std::floor(rampLength));
    resetRamp(rampMaxLevel, steps, startValue);
    resetRamp(rampLeft, steps, startValue);
    resetRamp(rampRight, steps, startValue);

    // A start value of exactly 1 also starts the follower and the published outputs at full scale,
    // not only the ramps.
    if (startValue == 1.0f)
    {
        stateLeft = stateRight = 1.0;
        outLeft = outRight = 1.0;
    }
}

void Level_Meter::prepare(double rate, double attackTime, double activeReleaseTime, double idleReleaseTime)
{
    sampleRate = rate;
    attackCoeff = meterCoefficient(rate, attackTime);
    releaseActive = meterCoefficient(rate, activeReleaseTime);
    releaseIdle = meterCoefficient(rate, idleReleaseTime);
    releaseInUse = 0.0;
    outLeft = 0.0;
    outRight = 0.0;
    // One step with zero levels selects the idle release and publishes the follower's decayed
    // state.
    update(0.0, 0.0, 1);
    prepared = true;
}

void Level_Meter::update(const double& left, const double& right, const int& numSamples)
{
    // scale = (1 - x) x scaleFactor + 1, capped at maxScale, and the product is clamped to 0..1.
    // With scaleFactor 1, x = 0.25 gives 1.75 x 0.25 = 0.4375, so quiet levels are raised more
    // than loud ones.
    const auto scaled = [this](double x, double& scale)
    {
        scale = (1.0 - x) * scaleFactor + 1.0;
        if (scale > maxScale)
            scale = maxScale;
        return juce::jlimit(0.0, 1.0, scale * x);
    };

    levelLeft = scalingOn ? scaled(left, scaleLeft) : left;
    levelRight = scalingOn ? scaled(right, scaleRight) : right;
    if (std::isnan(levelLeft))
        levelLeft = 0.0;
    if (std::isnan(levelRight))
        levelRight = 0.0;

    // The active release applies while either channel is above 0.00001; otherwise the idle release
    // applies.
    releaseInUse = (std::abs(levelLeft) > 0.00001 || std::abs(levelRight) > 0.00001) ? releaseActive : releaseIdle;

    const double targetLeft = std::abs(levelLeft);
    const double targetRight = std::abs(levelRight);
    for (int i = 0; i < numSamples; ++i)
    {
        // Above its target a state only decays toward zero by the release fraction per sample.
        // Otherwise it moves attackCoeff of the distance to the target.
        stateLeft = stateLeft > targetLeft ? (1.0 - releaseInUse) * stateLeft
                                           : (1.0 - attackCoeff) * stateLeft + attackCoeff * targetLeft;
        stateRight = stateRight > targetRight ? (1.0 - releaseInUse) * stateRight
                                              : (1.0 - attackCoeff) * stateRight + attackCoeff * targetRight;
    }

    // A block with no samples publishes 0 but leaves the follower states as they were.
    outLeft.store(numSamples > 0 ? stateLeft : 0.0, std::memory_order_relaxed);
    outRight.store(numSamples > 0 ? stateRight : 0.0, std::memory_order_relaxed);
}

void Level_Meter::setDisplaySteps(float a, float b)
{
    // The product is taken in double before floor, so for example a = 0.1 and b = 60 give 6 steps.
    pendingSteps = static_cast<int>(std::floor(static_cast<double>(a) * static_cast<double>(b)));
}

void Level_Meter::applyPendingSteps()
{
    // The exchange takes a request once; a later request that comes before the next read replaces
    // an earlier one.
    const auto steps = pendingSteps.exchange(-1);
    if (steps < 0)
        return;

    restepRamp(rampMaxLevel, steps);
    restepRamp(rampLeft, steps);
    restepRamp(rampRight, steps);
}

double Level_Meter::readRamp(juce::SmoothedValue<float>& ramp, double target)
{
    applyPendingSteps();
    // Before prepare() the level is returned directly, though pending ramp lengths are still
    // applied.
    if (!prepared.load())
        return target;

    ramp.setTargetValue(static_cast<float>(target));
    return static_cast<double>(ramp.getNextValue());
}

double Level_Meter::getLeftLevel()
{
    return readRamp(rampLeft, outLeft.load(std::memory_order_relaxed));
}

double Level_Meter::getRightLevel()
{
    return readRamp(rampRight, outRight.load(std::memory_order_relaxed));
}

double Level_Meter::getMaxLevel()
{
    return readRamp(rampMaxLevel,
                    juce::jmax(outLeft.load(std::memory_order_relaxed), outRight.load(std::memory_order_relaxed)));
}

Drive_Meter::Drive_Meter(float rampLength, float startValue)
{
    const auto steps = static_cast<int>(std::floor(rampLength));
    resetRamp(rampA, steps, startValue);
    resetRamp(rampB, steps, startValue);
    resetRamp(rampC, steps, startValue);
}

void Drive_Meter::prepare(float rampLength, float rate)
{
    // The step count waits in pendingSteps and is applied by the next getLevel().
    pendingSteps = static_cast<int>(std::floor(static_cast<double>(rampLength) * static_cast<double>(rate)));
    level = 0.0;
    value = 0.0;
    prepared = true;
}

void Drive_Meter::update(const double& v)
{
    // level keeps the raw value; the published value turns NaN into 0.
    level = v;
    value.store(std::isnan(v) ? 0.0 : v, std::memory_order_relaxed);
}

double Drive_Meter::getLevel()
{
    if (const auto steps = pendingSteps.exchange(-1); steps >= 0)
    {
        restepRamp(rampA, steps);
        restepRamp(rampB, steps);
        restepRamp(rampC, steps);
    }

    const auto current = value.load(std::memory_order_relaxed);
    if (!prepared.load())
        return current;

    // The level comes from rampB.
    rampB.setTargetValue(static_cast<float>(current));
    return static_cast<double>(rampB.getNextValue());
}
