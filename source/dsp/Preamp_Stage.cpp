/*
 * Turns a six-row voicing table, indexed by input (line or mic) and preamp model, into the gains,
 * saturation settings and two tone filters of one preamp, and runs them block by block.
 * updateGain() derives every setting from the gain in dB, then recomputes the condition bias
 * through setCondition(). process() works in a fixed order: input gain, a dry copy, the first
 * saturation unit, the low and high tone filters, the dry mix, the second unit for models 0 and 1,
 * then output gain. followOutputReduction() sets the drive that process() adds to the gain level;
 * the mix and tone gains follow that sum each block.
 */
#include "dsp/Preamp_Stage.h"

#include "dsp/Buffer_View.h"

#include <array>
#include <cmath>

namespace
{
// One column of the voicing table: LINE or MIC, for one preamp model. Functions of g (the normalised "Preamp" value)
// and e (the block's effective drive) are written as coefficients.
struct Preamp_Voicing
{
    double inputOffsetDb;
    double unitDriveSlope, unitDriveOffset;
    double lowDriveSlope;                // x (0.5 - g) while g < 0.5
    double veryLowDriveSlope;            // x (0.2 - g) while g < 0.2
    double highTrimSlope, highTrimFloor; // max(slope x u, floor) while g > 0.5
    double highInputSlope;               // slope x u while g > 0.5
    double highTrim2Slope, highTrim2Floor;
    double outputBase, outputSlope; // base + slope x g
    int firstModel;
    double firstParameter;
    double firstMixFactor;
    int secondModel; // 0: no second unit
    double secondParameter, secondDriveFactor, secondMix;
    double lowFreq, lowQ, lowSlope, lowCap;       // gain min(slope x e, cap)
    double highFreq, highQ, highSlope, highFloor; // gain max(slope x e, floor)
    // Six factors each, in the order setVariation() reads them: frequency, Q and gain scales for
    // the left channel, then the same for the right.
    std::array<float, 6> lowVariation, highVariation;
    double conditionBiasFactor;
};

// Index: lineMic x 3 + model.
// Rows as they are tuned: one row per input and model, in field order.
// clang-format off
const std::array<Preamp_Voicing, 6> voicings{{
    // LINE 84
    {-3.2, 5.6, 0.3, -5.2, -3.4999999999999996, -9.0, -2.5, 20.0, -20.0, -8.0, 7.1, -14.5, 16, 0.0, 0.8, -14, 0.0,
     0.5, 0.15, 110.0, 0.32, 1.3, 1.2, 7500.0, 1.95, -2.6, -1.8, {0.9f, 0.9f, 1.1f, 1.1f, 1.1f, 0.9f},
     {1.05f, 1.1f, 0.9f, 0.95f, 0.9f, 1.1f}, 0.15},
    // LINE 31
    {5.0, 3.3, 0.1, -4.8, -3.4999999999999996, -8.0, -2.7, 12.0, -12.0, -4.8, -1.7, -7.9, -12, 1.0, 0.65, -5, 1.0,
     1.0, 0.11, 175.0, 0.29, 1.3, 1.0, 5000.0, 1.85, -3.2, -2.3, {1.05f, 0.9f, 0.8f, 0.95f, 1.1f, 1.3f},
     {0.9f, 1.1f, 1.25f, 1.1f, 0.9f, 0.8f}, 0.527},
    // LINE Mod
    {4.1, 3.5, 0.0, -4.8, -3.4999999999999996, -6.8, -1.9, 16.0, -16.0, -6.4, -0.5, -9.3, -8, 0.5, 0.5, 0, 0.0,
     0.0, 0.0, 80.0, 0.34, 1.3, 1.1, 8500.0, 2.05, -3.3, -1.6, {1.1f, 1.1f, 0.9f, 0.9f, 0.9f, 1.1f},
     {0.95f, 0.9f, 1.1f, 1.05f, 1.1f, 0.9f}, -0.1},
    // MIC 84
    {5.0, 5.3, 0.8, -0.6, 0.0, -14.0, -4.5, 20.0, -16.0, -8.0, -4.4, -7.0, 16, 0.0, 0.75, -14, 0.0, 0.5, 0.15,
     110.0, 0.32, 1.3, 1.1, 7500.0, 1.95, -2.4, -1.5, {0.9f, 0.9f, 0.9f, 1.1f, 1.1f, 1.1f},
     {1.05f, 1.1f, 1.1f, 0.95f, 0.9f, 0.9f}, 0.075},
    // MIC 31
    {8.4, 3.5, 0.5, -0.2, 5.5, -14.0, -4.5, 20.0, -16.0, -8.0, -8.1, -3.0, -12, 1.0, 0.52, -5, 1.0, 1.0, 0.3,
     175.0, 0.29, 1.3, 1.1, 5000.0, 1.85, -2.2, -1.7, {1.05f, 0.9f, 0.8f, 0.95f, 1.1f, 1.3f},
     {0.9f, 1.1f, 1.3f, 1.1f, 0.9f, 0.8f}, 0.369},
    // MIC Mod
    {6.7, 7.0, 0.3, -0.6, -1.4999999999999998, -10.2, -4.1, 20.0, -17.0, -8.0, -5.7, -7.1, -8, 0.5, 0.45, 0, 0.0,
     0.0, 0.0, 80.0, 0.34, 1.3, 0.7, 8500.0, 2.05, -2.4, -1.6, {1.1f, 1.1f, 0.95f, 0.9f, 0.9f, 1.05f},
     {0.95f, 0.9f, 1.05f, 1.05f, 1.1f, 0.95f}, -0.1},
}};
// clang-format on

const Preamp_Voicing* voicingFor(bool lineMic, int model)
{
    // Any other model, such as 3, has no voicing; callers then keep their previous settings.
    if (model < 0 || model > 2)
        return nullptr;
    // For example, MIC (true) with model 1 gives index 4, the "MIC 31" row.
    return &voicings[static_cast<size_t>((lineMic ? 3 : 0) + model)];
}

double dbToGain(double db)
{
    // Levels of -100 dB and below give exactly 0, not 1e-5. For example, -6 dB gives 10^-0.3,
    // about 0.501.
    return db > -100.0 ? std::pow(10.0, db * 0.05) : 0.0;
}

void setVariation(Multi_Filter& filter, const std::array<float, 6>& factors)
{
    filter.frequencyScaleL = factors[0];
    filter.qScaleL = factors[1];
    filter.gainScaleL = factors[2];
    filter.frequencyScaleR = factors[3];
    filter.qScaleR = factors[4];
    filter.gainScaleR = factors[5];
}
} // namespace

Preamp_Stage::Preamp_Stage()
{
    const auto makeUnit = []
    {
        // Both units are built alike: short polynomials, library sine and inexact math;
        // setExactMath() can switch the math later.
        auto unit = std::make_unique<Saturation_Unit>();
        unit->model2->shortPolynomial = true;
        unit->model3->shortPolynomial = true;
        unit->model4->shortPolynomial = true;
        unit->model13->useLibrarySine = true;
        unit->model14->useLibrarySine = true;
        unit->setExactMath(false);
        return unit;
    };
    firstUnit = makeUnit();
    secondUnit = makeUnit();
    lowToneFilter = std::make_unique<Multi_Filter>();
    highToneFilter = std::make_unique<Multi_Filter>();
}

void Preamp_Stage::prepare(double rate, int maxBlock, int channels)
{
    sampleRate = rate;
    numChannels = channels;
    firstUnit->prepare(rate, maxBlock, channels);
    secondUnit->prepare(rate, maxBlock, channels);
    lowToneFilter->prepare(rate, maxBlock, channels);
    highToneFilter->prepare(rate, maxBlock, channels);
    // The stage runs inside the oversampled region, whose blocks are up to twice the host block.
    workBuffer.setSize(juce::jmax(2, channels), 2 * juce::jmax(1, maxBlock), false, false, true);
}

void Preamp_Stage::setRate(double rate)
{
    sampleRate = rate;
    firstUnit->setRate(rate);
    secondUnit->setRate(rate);
    lowToneFilter->setRate(rate);
    highToneFilter->setRate(rate);
}

void Preamp_Stage::updateToneGains()
{
    if (const auto* v = voicingFor(lineMic, model))
    {
        lowToneGainDb = std::min(v->lowSlope * effectiveDrive, v->lowCap);
        highToneGainDb = std::max(v->highSlope * effectiveDrive, v->highFloor);
    }
}

void Preamp_Stage::updateGain(double newGainDb)
{
    gainDb = newGainDb;
    // Maps -20 dB to 0 and 80 dB to 1; for example, 30 dB gives g = 0.5. gainLevel never drops
    // below 0.001, so the condition terms and effectiveDrive always see a positive level.
    const double g = (newGainDb + 20.0) * 0.01;
    gainNorm = g;
    gainLevel = g <= 0.001 ? 0.001 : g;

    const auto* v = voicingFor(lineMic, model);
    // Without a voicing, only gainDb, gainNorm and gainLevel change.
    if (v == nullptr)
        return;

    const double u = g - 0.5;
    inputOffsetDb = v->inputOffsetDb;
    unitDrive = v->unitDriveSlope * g + v->unitDriveOffset;
    lowDriveTrimDb = g < 0.5 ? v->lowDriveSlope * (0.5 - g) : 0.0;
    veryLowDriveTrimDb = g < 0.2 ? v->veryLowDriveSlope * (0.2 - g) : 0.0;
    highDriveTrimDb = g > 0.5 ? std::max(v->highTrimSlope * u, v->highTrimFloor) : 0.0;
    highDriveInputDb = g > 0.5 ? v->highInputSlope * u : 0.0;
    highDriveTrim2Db = g > 0.5 ? std::max(v->highTrim2Slope * u, v->highTrim2Floor) : 0.0;

    // The output level takes back every drive trim along with the voicing's base and slope.
    const double outputDb =
        v->outputBase + v->outputSlope * g + lowDriveTrimDb + veryLowDriveTrimDb + highDriveTrimDb + highDriveTrim2Db;

    // effectiveDrive here is the value from the last processed block; process() recomputes the mix
    // each block.
    firstUnit->setModel(v->firstModel, unitDrive, v->firstParameter, v->firstMixFactor * effectiveDrive, 1.0, false);
    if (v->secondModel == 0)
    {
        secondUnit->setModel(0, 0.0, 0.0, 0.0, 1.0, false);
    }
    else
    {
        secondUnit->setModel(v->secondModel, v->secondDriveFactor * unitDrive, v->secondParameter, v->secondMix, 1.0,
                             false);
        if (v->secondModel == -14)
            secondUnit->model14->clipLevel = 2.16;
    }

    updateToneGains();
    for (auto* filter : {lowToneFilter.get(), highToneFilter.get()})
    {
        const bool low = filter == lowToneFilter.get();
        filter->type = low ? 1 : 4;
        filter->subMode = 0;
        filter->frequency = static_cast<float>(low ? v->lowFreq : v->highFreq);
        filter->q = static_cast<float>(low ? v->lowQ : v->highQ);
        filter->gainDb = static_cast<float>(low ? lowToneGainDb : highToneGainDb);
        filter->updateCoefficients();
        // The per-channel scales are set after the first coefficient update, then the coefficients
        // are updated again with them.
        setVariation(*filter, low ? v->lowVariation : v->highVariation);
        filter->updateCoefficients();
    }

    // This is the same sum that setTrim() uses, so either path gives the same input gain.
    inputGain = dbToGain(inputOffsetDb + trimDb + highDriveInputDb);
    outputGain = dbToGain(outputDb);
    // setCondition() is called again because D, t, w and the skew depend on the gainLevel and
    // gainNorm just set.
    setCondition(conditionAmount);
}

void Preamp_Stage::setExactMath(bool exact)
{
    firstUnit->setExactMath(exact);
    secondUnit->setExactMath(exact);
}

void Preamp_Stage::setTrim(double newTrimDb)
{
    trimDb = newTrimDb;
    inputGain = dbToGain(newTrimDb + inputOffsetDb + highDriveInputDb);
}

void Preamp_Stage::setCondition(double amount)
{
    conditionAmount = amount;
    // For example, gainLevel 0.5 and amount 0.1 give D = 0.5 + 0.2 = 0.7. Then t = 9 x 0.2 = 1.8,
    // which is 0 at or below 0.3, and w = 1, which falls to 0 as the level nears 1.
    const double D = std::max(0.0, std::min(0.7, 1.0 - gainLevel)) + std::max(0.2, std::min(0.7, amount));
    const double t = gainLevel > 0.3 ? 9.0 * (gainLevel - 0.3) : 0.0;
    const double w = gainLevel > 0.5 ? 2.0 * (1.0 - gainLevel) : 1.0;

    const auto* v = voicingFor(lineMic, model);
    if (v == nullptr)
        return;

    const double g = gainNorm;
    double skew = 0.0;
    // The Mod rows (indices 2 and 5) take the default skew. For index 0 with t = 1.8, the skew is
    // 0.008 x 1.8 = 0.0144; it never goes below 0.008.
    switch ((lineMic ? 3 : 0) + model)
    {
    case 0:
        skew = std::max(0.008 * std::min(4.2, t), 0.008);
        break;
    case 1:
        skew = (1.0 - g) * 0.136 * w;
        break;
    case 3:
        skew = 0.015;
        break;
    case 4:
        skew = (1.0 - g) * 0.068;
        break;
    default:
        skew = -0.01;
        break;
    }
    // The bias scales D by the voicing's condition factor.
    firstUnit->setBias(v->conditionBiasFactor * D, skew);
}

void Preamp_Stage::process(juce::AudioBuffer<double>& buffer)
{
    const int n = buffer.getNumSamples();
    if (drive < 0.0)
        drive = 0.0;
    // This is computed before the mix and tone gains, so both follow this block's drive.
    effectiveDrive = drive + gainLevel;

    if (const auto* v = voicingFor(lineMic, model))
        firstUnit->mix = static_cast<float>(v->firstMixFactor * effectiveDrive);
    updateToneGains();

    // When the gain has changed since the last block, it is ramped across the block; otherwise a
    // constant gain is applied.
    if (lastInputGain != inputGain)
    {
        buffer.applyGainRamp(0, n, lastInputGain, inputGain);
        lastInputGain = inputGain;
    }
    else
    {
        buffer.applyGain(inputGain);
    }

    // The dry copy is taken after the input gain and before saturation, so applyGainsAndMix()
    // blends it with the processed signal.
    copyIntoWorkBuffer(workBuffer, buffer);

    firstUnit->process(buffer, true);

    // The tone gains follow effectiveDrive, so they are set again each block.
    lowToneFilter->gainDb = static_cast<float>(lowToneGainDb);
    lowToneFilter->update();
    highToneFilter->gainDb = static_cast<float>(highToneGainDb);
    highToneFilter->update();
    std::array<Multi_Filter*, 2> tone{lowToneFilter.get(), highToneFilter.get()};
    Multi_Filter::processCascade(tone.data(), 2, buffer);

    firstUnit->applyGainsAndMix(buffer, workBuffer);

    // The Mod voicings have no second unit, so only models 0 and 1 run it.
    if (model == 0 || model == 1)
        secondUnit->process(buffer, false);

    if (lastOutputGain != outputGain)
    {
        buffer.applyGainRamp(0, n, lastOutputGain, outputGain);
        lastOutputGain = outputGain;
    }
    else
    {
        buffer.applyGain(outputGain);
    }
}

void Preamp_Stage::resetRamps()
{
    // After this, the next block starts at the target gains, drive and mix, with no ramp.
    lastInputGain = inputGain;
    lastOutputGain = outputGain;
    for (auto* unit : {firstUnit.get(), secondUnit.get()})
    {
        unit->lastDrive = unit->drive;
        unit->lastWetGain = static_cast<double>(unit->mix);
        unit->lastDryAmount = static_cast<double>(unit->mix);
    }
}

void Preamp_Stage::followOutputReduction(double outputGainLeft, double driveScale, double conditionDrive) noexcept
{
    // Unity left gain gives no drive. For example, a left gain of 0.9 with both scales at 1 gives
    // 0.1 x 0.5 = 0.05. The value takes effect at the next process() call.
    drive = ((1.0 - outputGainLeft) * 0.5 * driveScale) * conditionDrive;
}

double Preamp_Stage::takeDriveLevel() noexcept
{
    // Turns on both measurements, then returns the first unit's peak plus RMS level as it stands.
    firstUnit->measurePeak = true;
    firstUnit->measureRms = true;
    return firstUnit->peakLevel + firstUnit->rmsLevel;
}
