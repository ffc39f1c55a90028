// Kavo_Plugin_Template, voicing: model selections, "Condition", "Nuance Slam", the EQ band values and "MasterGain"
// turned into the numbers the stages use: per-model constants, gain offsets in dB that all meet in one master gain,
// component tolerance variation and the compressor's side-chain EQ.
//
// Every function here runs on the audio thread at a block boundary (parameter changes are applied there), or while
// processing is stopped. The call chains are fixed: a model change re-derives everything that depends on it, and most
// setters end by recomputing the master gain.

#include "processor/Kavo_Plugin_Template_Stages.h"

#include <algorithm>
#include <cmath>

namespace
{
// Preamp models -------------------------------------------------------------------------------------------------

struct Preamp_Model_Voicing
{
    double inputClipAsymmetry, driveScale, modelGainDb, driveMeterScale;
    int order; // 0: before the colour stage, 1: after it
};

constexpr std::array<Preamp_Model_Voicing, 3> preampModelVoicings{{
    {0.05, 1.2, 0.0, 0.38, 1},
    {0.08, 1.4, -0.35, 0.3, 0},
    {0.01, 1.1, -0.69, 0.37, 1},
}};

// The stages that follow the preamp's character hear this source while the preamp is bypassed.
constexpr int preampDisabledSource = 3;

// EQ models ------------------------------------------------------------------------------------------------------

struct Eq_Model_Voicing
{
    double modelGainDb, conditionOffset, stereoFactor;
    // Output dynamics
    double attackOffset, releaseOffset, highPassBase;
    int inputMode;
    double voicingScale;
};

constexpr std::array<Eq_Model_Voicing, 3> eqModelVoicings{{
    {0.07, 0.0, 1.0, 0.4, 20.0, 320.0, 1, 1.0},
    {0.0, 2.0, 1.1, 0.0, 0.0, 420.0, 2, 1.0},
    {0.07, -10.0, 0.7, -0.5, -20.0, 19.0, 1, 0.0},
}};

constexpr Eq_Model_Voicing eqDisabledVoicing{1.16, 0.0, 0.95, 0.0, 0.0, 340.0, 2, 1.0};

// The colour stage's model while the EQ is disabled.
constexpr int colorEqDisabledModel = 3;

// Analog Flavor --------------------------------------------------------------------------------------------------

struct Flavor_Voicing
{
    // By EQ model 0, 1, 2 and EQ disabled.
    std::array<double, 4> gainDb, highOffsetDb;
    double midOffsetDb, lowOffsetDb, stereoFactor, variationScale, conditionOffset;
    std::array<int, 2> variationRows;
    int outputDynamicsFlavor;
};

// Flavor numbers 1 ("None") to 6 ("Fake"); any other number takes the last row.
constexpr std::array<Flavor_Voicing, 7> flavorVoicings{{
    {{0.0, 0.02, 0.1, 0.0}, {0.05, 0.1, 0.1, 0.05}, 0.21, 0.0, 1.0, 0.3, 0.0, {8, 3}, 1},
    {{-0.23, -0.12, -0.46, -0.23}, {0.1, 0.2, -0.7, 0.1}, 0.2, 0.1, 2.2, 0.4, 10.0, {8, 3}, 2},
    {{-0.7, -0.54, -0.77, -0.7}, {-0.12, 0.3, 0.0, -0.12}, 0.3, 0.15, 2.6, 0.25, -2.0, {5, 4}, 3},
    {{-0.45, -0.48, -0.49, -0.45}, {0.2, 0.2, -0.3, 0.2}, 0.5, 0.1, 1.7, 0.4, 16.0, {5, 4}, 4},
    {{-0.1, -0.04, -0.12, -0.1}, {-0.05, -0.05, -0.05, -0.05}, 0.2, 0.05, 0.9, 0.3, -4.0, {8, 3}, 5},
    {{-0.35, -0.03, -0.01, -0.35}, {0.5, 0.5, 0.5, 0.5}, 0.0, -0.3, 0.5, 0.05, -14.0, {8, 3}, 6},
    {{0.0, 0.0, 0.0, 0.0}, {0.0, 0.0, 0.0, 0.0}, 0.0, 0.0, 1.0, 0.1, 0.0, {8, 3}, 1},
}};

// Condition ------------------------------------------------------------------------------------------------------

// dB per unit of distance from the neutral amount 0.5, below and above it.
struct Condition_Slope
{
    double below, above;
};

Condition_Slope conditionSlope(bool eqEnabled, int eqModel)
{
    if (eqEnabled && eqModel == 1)
        return {-1.96, -1.42};
    if (eqEnabled && eqModel == 2)
        return {-2.02, -1.4};
    return {-2.1, -0.92};
}

// EQ bands -------------------------------------------------------------------------------------------------------

// x^e with the sign of x, scaled: the knob's dB value bent into the band's gain.
double shapedGain(double gainDb, double scale, double unit, double exponent)
{
    return gainDb > 0.0 ? scale * std::pow(gainDb * unit, exponent) : -scale * std::pow(-gainDb * unit, exponent);
}

constexpr std::array<double, 6> midBoostExponents{1.22, 1.25, 1.28, 1.31, 1.34, 1.37};
constexpr std::array<double, 6> midCutExponents{1.18, 1.17, 1.15, 1.13, 1.1, 1.07};

struct Color_Drive_Voicing
{
    double gainPerT, g1, o1, g2, o2;
};

constexpr std::array<Color_Drive_Voicing, 3> colorDriveVoicings{{
    {-13.5, 1.7, 0.0, 1.6, 0.0},
    {-13.2, 1.3, 0.02, 1.3, 0.0},
    {-12.6, 1.0, -0.02, 1.0, -0.02},
}};

// Compressor side chain while the EQ is disabled: by compressor model (1, else 0), slam off / on.
struct Fixed_Shelves
{
    double lowDb, highDb;
};

constexpr std::array<std::array<Fixed_Shelves, 2>, 2> fixedShelves{{
    {{{-9.24, 5.4}, {-4.5, 4.5}}},
    {{{-7.35, 6.0}, {-5.35, 5.0}}},
}};

// Component-tolerance variation -----------------------------------------------------------------------------------

struct Unit_Variation
{
    int rowA, rowB;
    double high, mid, low, pass;
};

// By EQ model, then by preamp source 0, 1, 2 (the disabled preamp takes the column its EQ model names). The odd
// values are the exact doubles of the voicing, one step away from 0.6, -0.45 and 0.225.
constexpr std::array<std::array<Unit_Variation, 3>, 3> unitVariations{{
    {{{12, 13, 0.8, 0.6000000000000001, 0.8, -0.4}, {7, 6, -0.45, -0.27, 0.675, 0.9}, {14, 13, -0.6, 0.6, 0.6, 0.6}}},
    {{{5, 15, 0.66, 0.55, 0.33, 0.66}, {8, 15, 0.54, -0.84, -1.08, -1.2}, {10, 15, 0.225, -0.405, 0.45, -0.45}}},
    {{{5, 5, -0.125, -0.375, 0.5, 0.5},
      {8, 10, 0.6, 0.06, -0.44999999999999996, 0.6},
      {5, 2, 0.22499999999999998, -0.075, 0.15, 0.3}}},
}};

constexpr std::array<int, 3> disabledPreampColumn{0, 1, 2};
constexpr Unit_Variation neutralVariation{1, 1, 1.0, 1.0, 1.0, 1.0};

bool isListedModel(int model)
{
    return model >= 0 && model <= 2;
}
} // namespace

// Model selections ----------------------------------------------------------------------------------------------

void Kavo_Plugin_Template::applyPreampModel(int model)
{
    preampModel = model;

    if (isListedModel(model))
    {
        const auto& v = preampModelVoicings[static_cast<size_t>(model)];
        inputClipAsymmetry = v.inputClipAsymmetry;
        preampDriveScale = v.driveScale;
        preampModelGainDb = v.modelGainDb;
        driveMeterScale = v.driveMeterScale;
        preampOrder = v.order;
    }

    preamp->model = model;
    preamp->updateGain(preamp->gainDb);

    const int source = preampEnabled ? model : preampDisabledSource;
    compSection->setPreampModel(source);
    outputDynamics->preampModel = source;
    outputDynamics->configure();
    stereoStage->mode = source;
    stereoStage->setModel(stereoStage->amount, 1.0, 1.0);
    colorStage->preampModel = source;
    if (!preampEnabled)
    {
        inputClipAsymmetry = 0.001;
        preampDriveScale = -0.03;
        preampModelGainDb = 0.0;
    }

    updateUnitVariation();
    updateMasterGain(masterGainDb);
}

void Kavo_Plugin_Template::applyEqModel(int model)
{
    eqModel = model;

    requestFlavorStages(Flavor_Request::Model_Set);
    applyAnalogFlavor(flavorIndex);
    requestFlavorStages(Flavor_Request::Filter_Flavor);

    const Eq_Model_Voicing* voicing = nullptr;
    if (eqEnabled)
    {
        colorStage->setModel(model);
        if (isListedModel(model))
            voicing = &eqModelVoicings[static_cast<size_t>(model)];
    }
    else
    {
        colorStage->setModel(colorEqDisabledModel);
        voicing = &eqDisabledVoicing;
    }

    if (voicing != nullptr)
    {
        eqModelGainDb = voicing->modelGainDb;
        eqConditionOffset = voicing->conditionOffset;
        eqStereoFactor = voicing->stereoFactor;
        outputDynamics->attackOffset = voicing->attackOffset;
        outputDynamics->releaseOffset = voicing->releaseOffset;
        outputDynamics->highPassBase = voicing->highPassBase;
        outputDynamics->inputMode = voicing->inputMode;
        outputDynamics->voicingScale = voicing->voicingScale;
    }

    setCondition(conditionValue);
}

void Kavo_Plugin_Template::applyAnalogFlavor(int index)
{
    flavorIndex = index;
    flavorNumber = index + 1;
    requestFlavorStages(Flavor_Request::Slot);

    const int number = flavorNumber.load();
    const auto row = number >= 1 && number <= 6 ? static_cast<size_t>(number - 1) : flavorVoicings.size() - 1;
    const auto& v = flavorVoicings[row];

    // The EQ-dependent columns: the EQ model's, or the last one while the EQ is disabled. An unlisted EQ model keeps
    // the previous values.
    const int model = eqModel.load();
    if (!eqEnabled || isListedModel(model))
    {
        const auto column = eqEnabled ? static_cast<size_t>(model) : size_t{3};
        flavorGainDb = v.gainDb[column];
        flavorHighOffsetDb = v.highOffsetDb[column];
    }
    flavorMidOffsetDb = v.midOffsetDb;
    flavorLowOffsetDb = v.lowOffsetDb;
    flavorStereoFactor = v.stereoFactor;
    flavorVariationScale = v.variationScale;
    flavorConditionOffset = v.conditionOffset;
    flavorVariationRows = v.variationRows;
    outputDynamics->flavor = v.outputDynamicsFlavor;

    requestFlavorStages(Flavor_Request::Filter_Flavor);
    setCondition(conditionValue);
}

// Condition and slam ---------------------------------------------------------------------------------------------

void Kavo_Plugin_Template::setCondition(double value)
{
    conditionValue = value;
    // The raw amount, before its floor at 0, sets the condition's level offset: the flavor and EQ offsets move the
    // neutral point of the knob, and a knob turned below it keeps lowering the level even where the ageing amount
    // itself has stopped at 0. From the colour stage on, "a" is the floored amount.
    const double raw = (flavorConditionOffset + value + eqConditionOffset) * 0.01;
    conditionAmount = raw < 0.0 ? 0.0 : raw;

    if (raw == 0.5)
    {
        conditionGainDb = 0.0;
    }
    else
    {
        const auto slope = conditionSlope(eqEnabled, eqModel);
        conditionGainDb = raw < 0.5 ? (0.5 - raw) * slope.below : (raw - 0.5) * slope.above;
    }

    preamp->setCondition(conditionAmount);

    const double a = conditionAmount;
    colorStage->driveOffset = std::min(a * 0.6 + 0.7, 1.25);
    colorStage->mixConditionOffset = a * 0.15;
    colorStage->parallelMix = a * 0.3 + 0.2;
    colorStage->mixOffset = a * 0.5;
    colorStage->mixFloorCondition = a * 0.1;

    // The opto channel's detections are re-seeded around the new blend.
    compSection->condition = a;
    compSection->mainCore->optoChannel->setMix(0.48 + 0.1 * a, 62.0);
    if (compSection->enabled)
        compSection->update();
    else
        compSection->updateSecondCore();

    stereoStage->setModel(a, 1.0, 1.0);

    sidechainConditionAmount = a;
    updateCompSidechainEq();

    requestFlavorStages(Flavor_Request::Filter_Variation);

    conditionOverlayAlpha = value * 0.01;
    conditionClipAsymmetry = a * 0.15;

    updateEqSection();

    variationAmount = std::min(a, 0.6);
    updateUnitVariation();
    updateMasterGain(masterGainDb);
}

void Kavo_Plugin_Template::setSlam(bool on)
{
    slam = on;
    slamColorFactor = on ? 1.25 : 1.0;
    slamStereoFactor = on ? 1.5 : 1.0;
    compSection->slam = on;
    if (!on)
    {
        compSection->slamAmount = 0.0;
        compSection->mainCore->parallelAmount2 = 0.0;
    }
    compSection->update();
    updateCompSidechainEq();
}

// EQ bands -------------------------------------------------------------------------------------------------------

namespace
{
double midBandGain(double shaped, double hiCompDb, double amount, double flavorDb)
{
    return shaped + hiCompDb - 0.3 + amount * 0.45 + flavorDb;
}

float lowBandGain(double shaped, double hiCompDb, double amount, double flavorDb)
{
    return static_cast<float>(shaped + hiCompDb - 0.1 + amount * 0.05 + flavorDb);
}
} // namespace

void Kavo_Plugin_Template::updateEqSection()
{
    applyHighBand();
    applyMidBand();
    applyLowBand();
    eqPassFilters->setHighPass(eqModel, highPassIndex);
    eqPassFilters->setLowPass(eqModel, lowPassIndex);
    const int model = eqModel.load();
    outputDynamics->highPassOffset = eqEnabled && (model == 0 || model == 1) ? conditionAmount * 100.0 : 0.0;
    outputDynamics->configure();
}

void Kavo_Plugin_Template::applyHighBand()
{
    const int model = eqModel.load();
    const double f = model == 0 ? 0.61 : model == 1 ? 0.33 : model == 2 ? 0.44 : 0.0;
    hiGainCompDb = hiFreqIndex != 0 && hiGain > 0.0 ? hiGain * 0.0625 * f : 0.0;
    hiGainShaped = shapedGain(hiGain, 16.0, 0.0625, 1.15);
    eqHighBand->set(model, hiFreqIndex,
                    static_cast<float>(hiGainShaped + 0.35 - conditionAmount * 0.45 + flavorHighOffsetDb));

    // The high band's compensation lifts the other two bands.
    eqMidBand->set(model, midHiQIndex, midFreqIndex,
                   midBandGain(midGainShaped, hiGainCompDb, conditionAmount, flavorMidOffsetDb));
    eqLowBand->set(model, lowFreqIndex, lowBandGain(lowGainShaped, hiGainCompDb, conditionAmount, flavorLowOffsetDb));

    updateCompSidechainEq();
    updateColorDrive();
    updateMasterGain(masterGainDb);
}

void Kavo_Plugin_Template::applyMidBand()
{
    double e = 1.0;
    if (midFreqIndex >= 1 && midFreqIndex <= 6)
    {
        const auto i = static_cast<size_t>(midFreqIndex - 1);
        e = midGain > 0.0 ? midBoostExponents[i] : midCutExponents[i];
    }
    midGainShaped = shapedGain(midGain, 18.0, 0.055555, e);
    eqMidBand->set(eqModel, midHiQIndex, midFreqIndex,
                   midBandGain(midGainShaped, hiGainCompDb, conditionAmount, flavorMidOffsetDb));

    updateCompSidechainEq();
    updateColorDrive();
    updateMasterGain(masterGainDb);
    updateCompMidCompensation();
}

void Kavo_Plugin_Template::applyLowBand()
{
    const int model = eqModel.load();
    const double f = model == 0 ? 1.11 : model == 1 ? 1.08 : 1.36;
    lowGainCompDb = lowFreqIndex != 0 && lowGain > 0.0 ? lowGain * 0.0625 * f : 0.0;
    lowGainShaped = shapedGain(lowGain, 16.0, 0.0625, 1.18);
    eqLowBand->set(model, lowFreqIndex, lowBandGain(lowGainShaped, hiGainCompDb, conditionAmount, flavorLowOffsetDb));

    updateCompSidechainEq();
    updateColorDrive();
    updateMasterGain(masterGainDb);
}

void Kavo_Plugin_Template::updateCompMidCompensation()
{
    const bool compensate = midGain > 0.0 && eqBeforeComp && eqEnabled && midFreqIndex != 0;
    // A boosted mid band ahead of the compressor would push it harder; its threshold follows the boost.
    compSection->midBoostOffset = compensate ? midGain * 0.0555555 * 7.0 : 0.0;
    compSection->update();
}

void Kavo_Plugin_Template::updateCompSidechainEq()
{
    if (eqEnabled)
    {
        compSection->trackEq(lowFreqIndex, lowGain, midFreqIndex, midGain - sidechainConditionAmount, hiFreqIndex,
                             hiGain - sidechainConditionAmount, eqBeforeComp);
        return;
    }

    // Without the EQ the side chain keeps the model's fixed tilt: less sensitive to lows, more to highs.
    const auto& shelves = fixedShelves[compSection->model == 1 ? 1u : 0u][compSection->slam ? 1u : 0u];
    compSection->lowShelfBase = compSection->lowShelfGain = shelves.lowDb;
    compSection->highShelfBase = compSection->highShelfGain = shelves.highDb;
    compSection->midWeight = 0.0;
    compSection->mainCore->setSidechainEq(7, 211.0f, 1.05f, static_cast<float>(shelves.lowDb), 8, 1600.0f, 1.13f,
                                          static_cast<float>(shelves.highDb));
}

void Kavo_Plugin_Template::updateColorDrive()
{
    const double p = preampEnabled ? preamp->gainNorm * 0.01 : 0.0;
    const double h = static_cast<double>(eqHighBand->boostDb);
    const double m = eqMidBand->boostDb;
    const double l = static_cast<double>(eqLowBand->boostDb);
    float t = static_cast<float>((h * 0.8 + m * 0.8 + l * 0.5) * 0.008);
    if (t < 0.001f)
        t = 0.001f;

    Color_Drive_Voicing v{0.0, 0.0, 0.0, 0.0, 0.0};
    const int model = eqModel.load();
    if (eqEnabled)
    {
        if (isListedModel(model))
        {
            v = colorDriveVoicings[static_cast<size_t>(model)];
            colorDriveGainDb = static_cast<double>(t) * v.gainPerT;
        }
    }
    else
    {
        colorDriveGainDb = 0.0;
        t = 0.0f;
        v = {0.0, 0.5, -0.03, 0.5, -0.03};
    }

    if (t > 0.18f)
        t = 0.18f;
    const double drive = static_cast<double>(t) + p;
    colorStage->driveScaleOffset = drive * v.g1 + v.o1;
    colorStage->mixDriveOffset = drive * v.g2 + v.o2;
}

// Master gain and variation --------------------------------------------------------------------------------------

void Kavo_Plugin_Template::updateMasterGain(double masterDb)
{
    masterGainDb = masterDb;
    double midTermDb = 0.0;
    if (!eqEnabled)
    {
        hiGainCompDb = 0.0;
        lowGainCompDb = 0.0;
    }
    else
    {
        midTermDb = eqMidBand->gainCompDb;
    }

    // The impulse response's make-up only counts while a response is loaded.
    const double flavorMakeupDb = flavorLoadedSlot >= 1 ? flavorFigures.makeupDb : 0.0;

    double s = (colorDriveGainDb - 2.05) * conditionAmount;
    s += masterDb;
    s += conditionGainDb;
    s += preampModelGainDb;
    s += eqModelGainDb;
    s += hiGainCompDb;
    s += midTermDb;
    s += lowGainCompDb;
    s += oversamplingGainDb;
    s += flavorGainDb;
    s += flavorMakeupDb;
    s += 0.9;

    masterGain = s > -100.0 ? std::pow(10.0, s * 0.05) : 0.0;

    const double c = conditionAmount * 0.00021;
    noiseLevel = masterDb > 0.0 ? c - c * masterDb * 0.05 * 0.4 : c;
}

void Kavo_Plugin_Template::updateUnitVariation()
{
    const int model = eqModel.load();
    const int preampSource = preampModel.load();
    Unit_Variation v = neutralVariation;
    if (isListedModel(model))
    {
        const auto m = static_cast<size_t>(model);
        if (!preampEnabled)
            v = unitVariations[m][static_cast<size_t>(disabledPreampColumn[m])];
        else if (isListedModel(preampSource))
            v = unitVariations[m][static_cast<size_t>(preampSource)];
    }

    eqHighBand->setVariation(v.rowA, v.rowB, v.high * variationAmount, false);
    eqMidBand->setVariation(v.rowA, v.rowB, v.mid * variationAmount, false);
    eqLowBand->setVariation(v.rowA, v.rowB, v.low * variationAmount, false);
    eqPassFilters->setVariation(v.rowA, v.rowB, v.pass * variationAmount, false);
}

// Neighbouring stages ---------------------------------------------------------------------------------------------

void Kavo_Plugin_Template::requestFlavorStages(Flavor_Request request)
{
    switch (request)
    {
    case Flavor_Request::Model_Set:
        // Only the set is taken here. The slot request that follows (setAnalogFlavor) has the new model's response
        // loaded at the block boundary; handing the engine the response already playing would only rebuild it.
        flavorConvolution->loadSetForModel(eqModel.load());
        break;
    case Flavor_Request::Slot:
        requestFlavorSlot();
        break;
    case Flavor_Request::Filter_Flavor:
        flavorFilter->setFlavor(flavorNumber.load(), eqModel.load(), eqEnabled);
        break;
    case Flavor_Request::Filter_Variation:
        flavorFilter->setVariation(flavorVariationRows[0], flavorVariationRows[1],
                                   flavorVariationScale * conditionAmount, false);
        break;
    }
}
