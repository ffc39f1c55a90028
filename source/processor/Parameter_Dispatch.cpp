// Turning parameter values and requests into chain settings.
//
// Every change reaches the chain on the audio thread at a block boundary: the audio thread compares each parameter's
// raw value with the value it last applied and runs the handlers of those that moved, in the fixed order below. That
// one mechanism serves host automation, the editor, presets, A/B, undo and state restores alike, on whatever thread
// they change a parameter, and it covers the model-type parameters too. Requests posted by the panels (model
// selections, oversampling) are applied right after, in the order of Chain_Requests::Kind. prepareToPlay, with
// processing stopped, applies everything directly.

#include "processor/Kavo_Plugin_Template.h"

#include <cmath>

namespace
{
// Indexes into ParamId::All.
enum Index
{
    Preamp_Select,
    Trim,
    Preamp,
    Line_Mic,
    Preamp_Enable,
    Comp_Select,
    Threshold,
    Ratio,
    Recovery,
    Gain_Makeup,
    Comp_Mix,
    Nuance_Slam,
    Comp_Enable,
    Eq_Select,
    Hi_Freq,
    Hi_Gain,
    Mid_Freq,
    Mid_Gain,
    Mid_HiQ,
    Low_Freq,
    Low_Gain,
    High_Pass,
    Low_Pass,
    Eq_Enable,
    OverSampling,
    Routing,
    Analog_Flavor,
    Condition,
    MasterGain,
    Power,
    Analog_Noise
};

// The order in which all parameters are applied: models before the settings that depend on them, the EQ bands
// stored before "EQ Enable" re-voices the whole EQ, master gain and power last.
constexpr std::array<int, ParamId::Tree_Parameter_Count> applyOrder{
    Trim,        Line_Mic,    Preamp,        Preamp_Select, Comp_Select, Eq_Select,    Routing,   Analog_Flavor,
    Threshold,   Ratio,       Recovery,      Gain_Makeup,   Comp_Mix,    Nuance_Slam,  Hi_Freq,   Hi_Gain,
    Mid_HiQ,     Mid_Freq,    Mid_Gain,      Low_Freq,      Low_Gain,    High_Pass,    Low_Pass,  Preamp_Enable,
    Comp_Enable, Eq_Enable,   OverSampling,  Condition,     MasterGain,  Power,        Analog_Noise};

int toIndex(float value)
{
    return static_cast<int>(value);
}

bool isOn(float value)
{
    return value != 0.0f;
}
} // namespace

// Listener callback: nothing to do here. The raw value it reports is already published by the parameter itself, and
// the audio thread picks it up at the next block boundary.
void Kavo_Plugin_Template::parameterChanged(const juce::String&, float) {}

void Kavo_Plugin_Template::applyParameter(int index, float value)
{
    switch (index)
    {
    case Preamp_Select:
        applyPreampModel(toIndex(value));
        break;
    case Trim:
        preamp->setTrim(static_cast<double>(value));
        break;
    case Line_Mic:
        preamp->lineMic = isOn(value);
        preamp->updateGain(preamp->gainDb);
        lineMic = isOn(value);
        break;
    case Preamp:
        preamp->updateGain(static_cast<double>(value));
        break;
    case Preamp_Enable:
        preampEnabled = isOn(value);
        compSection->preampOff = preampEnabled ? 0.0 : 1.0;
        compSection->update();
        applyPreampModel(preampModel);
        break;
    case Comp_Select:
        applyCompModel(toIndex(value));
        break;
    case Threshold:
        compSection->thresholdDb = static_cast<double>(value) * 1.1 - 25.0;
        compSection->update();
        break;
    case Ratio:
        compSection->ratioIndex = static_cast<float>(toIndex(value));
        compSection->update();
        break;
    case Recovery:
        compSection->recoveryIndex = toIndex(value);
        compSection->update();
        break;
    case Gain_Makeup:
        compSection->makeupGain = value > -100.0f ? std::pow(10.0, static_cast<double>(value) / 20.0) : 0.0;
        break;
    case Comp_Mix:
        compSection->mix = static_cast<double>(value) * 0.01;
        compSection->update();
        compMix = static_cast<double>(value) * 0.01;
        break;
    case Nuance_Slam:
        setSlam(isOn(value));
        break;
    case Comp_Enable:
        compEnabled = isOn(value);
        compSection->enabled = compEnabled;
        if (compEnabled)
            compSection->update();
        else
            compSection->updateSecondCore();
        break;
    case Eq_Select:
        applyEqModel(toIndex(value));
        break;
    case Hi_Freq:
        hiFreqIndex = toIndex(value);
        break;
    case Hi_Gain:
        hiGain = static_cast<double>(value);
        break;
    case Mid_HiQ:
        midHiQIndex = toIndex(value);
        break;
    case Mid_Freq:
        midFreqIndex = toIndex(value);
        break;
    case Mid_Gain:
        midGain = static_cast<double>(value);
        break;
    case Low_Freq:
        lowFreqIndex = toIndex(value);
        break;
    case Low_Gain:
        lowGain = static_cast<double>(value);
        break;
    case High_Pass:
        highPassIndex = toIndex(value);
        eqPassFilters->setHighPass(eqModel, highPassIndex);
        break;
    case Low_Pass:
        lowPassIndex = toIndex(value);
        eqPassFilters->setLowPass(eqModel, lowPassIndex);
        break;
    case Eq_Enable:
        eqEnabled = isOn(value);
        applyEqModel(eqModel);
        break;
    case OverSampling:
        applyOversampling(isOn(value));
        break;
    case Routing:
        eqBeforeComp = isOn(value);
        updateCompSidechainEq();
        updateCompMidCompensation();
        break;
    case Analog_Flavor:
        applyAnalogFlavor(toIndex(value));
        break;
    case MasterGain:
        updateMasterGain(static_cast<double>(value));
        break;
    case Power:
        powerOn = isOn(value);
        break;
    case Analog_Noise:
        applyAnalogNoiseMode(toIndex(value));
        break;
    default:
        // "Condition" voices the stages that take it.
        break;
    }
}

void Kavo_Plugin_Template::applyAllParameters()
{
    for (const auto index : applyOrder)
    {
        const auto value = rawParameters[static_cast<size_t>(index)]->load(std::memory_order_relaxed);
        applyParameter(index, value);
        appliedParameters[static_cast<size_t>(index)] = value;
    }
}

void Kavo_Plugin_Template::armFadesForChangedSwitches()
{
    // Switches that change the sound abruptly are hidden behind a fade, whoever changed them: automation, a preset,
    // A/B, undo or a restored project.
    const auto changed = [this](int index)
    {
        const auto slot = static_cast<size_t>(index);
        return rawParameters[slot]->load(std::memory_order_relaxed) != appliedParameters[slot];
    };

    if (changed(Preamp_Select) || changed(Line_Mic))
        preampSwitchFade->arm();
    if (changed(OverSampling) || changed(Routing))
        masterSwitchFade->arm();
}

void Kavo_Plugin_Template::applyParameterChanges()
{
    armFadesForChangedSwitches();

    for (const auto index : applyOrder)
    {
        const auto slot = static_cast<size_t>(index);
        const auto value = rawParameters[slot]->load(std::memory_order_relaxed);
        if (value == appliedParameters[slot])
            continue;

        applyParameter(index, value);
        appliedParameters[slot] = value;
    }
}

// Requests -------------------------------------------------------------------------------------------------------

void Kavo_Plugin_Template::setPreampModel(int model)
{
    requests.post(Chain_Requests::Preamp_Model, model);
}

void Kavo_Plugin_Template::setCompModel(int model)
{
    requests.post(Chain_Requests::Comp_Model, model);
}

void Kavo_Plugin_Template::setEqModel(int model)
{
    requests.post(Chain_Requests::Eq_Model, model);
}

void Kavo_Plugin_Template::setAnalogFlavor(int index)
{
    requests.post(Chain_Requests::Analog_Flavor, index);
}

void Kavo_Plugin_Template::setOversampling(const bool& on)
{
    requests.post(Chain_Requests::Oversampling, on ? 1 : 0);
}

void Kavo_Plugin_Template::setAnalogNoiseMode(int mode)
{
    requests.post(Chain_Requests::Analog_Noise, mode);
}

void Kavo_Plugin_Template::applyRequests(std::uint32_t taken)
{
    using R = Chain_Requests;
    if (R::has(taken, R::Preamp_Model))
        applyPreampModel(requests.value(R::Preamp_Model));
    if (R::has(taken, R::Comp_Model))
        applyCompModel(requests.value(R::Comp_Model));
    if (R::has(taken, R::Eq_Model))
        applyEqModel(requests.value(R::Eq_Model));
    if (R::has(taken, R::Analog_Flavor))
        applyAnalogFlavor(requests.value(R::Analog_Flavor));
    if (R::has(taken, R::Oversampling))
        applyOversampling(requests.value(R::Oversampling) != 0);
    if (R::has(taken, R::Analog_Noise))
        applyAnalogNoiseMode(requests.value(R::Analog_Noise));
}

// Operations applied on the audio thread -----------------------------------------------------------------------------

namespace
{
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
} // namespace

void Kavo_Plugin_Template::applyPreampModel(int model)
{
    if (model != preampModel.load())
        preampModelChanged = true;
    preampModel = model;

    if (model >= 0 && model < static_cast<int>(preampModelVoicings.size()))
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

    // The stages that follow the preamp's character hear "source 3" while the preamp is bypassed.
    stereoStage->mode = preampEnabled ? model : 3;
    stereoStage->setModel(stereoStage->amount, 1.0, 1.0);
    if (!preampEnabled)
    {
        inputClipAsymmetry = 0.001;
        preampDriveScale = -0.03;
        preampModelGainDb = 0.0;
    }

    updateMasterGain(masterGainDb);
}

void Kavo_Plugin_Template::applyCompModel(int model)
{
    compModel = model;
    compModelChanged = true;
    compSection->model = model;
    compSection->update();
    updateCompSidechainEq();
    compMeterImagesRequest[model == 0 ? 0 : 1] = true;
    updateGrMeterBallistics();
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

void Kavo_Plugin_Template::updateCompSidechainEq()
{
    if (eqEnabled)
    {
        compSection->trackEq(lowFreqIndex, lowGain, midFreqIndex, midGain - sidechainConditionAmount, hiFreqIndex,
                             hiGain - sidechainConditionAmount, eqBeforeComp);
        return;
    }

    // Without the EQ the side chain keeps the model's fixed tilt: less sensitive to lows, more to highs.
    const bool slamOn = compSection->slam;
    const bool model32 = compSection->model == 1;
    const double low = model32 ? (slamOn ? -5.35 : -7.35) : (slamOn ? -4.5 : -9.24);
    const double high = model32 ? (slamOn ? 5.0 : 6.0) : (slamOn ? 4.5 : 5.4);
    compSection->lowShelfBase = compSection->lowShelfGain = low;
    compSection->highShelfBase = compSection->highShelfGain = high;
    compSection->midWeight = 0.0;
    compSection->mainCore->setSidechainEq(7, 211.0f, 1.05f, static_cast<float>(low), 8, 1600.0f, 1.13f,
                                          static_cast<float>(high));
}

void Kavo_Plugin_Template::updateCompMidCompensation()
{
    // A boosted mid band ahead of the compressor would push it harder; its threshold follows the boost.
    const bool follows = midGain > 0.0 && eqBeforeComp && eqEnabled && midFreqIndex != 0;
    compSection->midBoostOffset = follows ? midGain * 0.0555555 * 7.0 : 0.0;
    compSection->update();
}

void Kavo_Plugin_Template::applyEqModel(int model)
{
    eqModel = model;
    compModelChanged = true;
    eqPassFilters->setHighPass(model, highPassIndex);
    eqPassFilters->setLowPass(model, lowPassIndex);
    requestFlavorSlot();
    updateFlavorFilter();
    updateMasterGain(masterGainDb);
}

void Kavo_Plugin_Template::applyAnalogFlavor(int index)
{
    flavorIndex = index;
    flavorNumber = index + 1;
    requestFlavorSlot();
    updateFlavorFilter();
    updateMasterGain(masterGainDb);
}

void Kavo_Plugin_Template::applyAnalogNoiseMode(int mode)
{
    analogNoiseMode = mode;
    compSection->noiseEnabled = mode == 1 || mode == 2;
}

void Kavo_Plugin_Template::applyOversampling(bool on)
{
    // Nothing to re-prepare when the state is unchanged: the stages already run at the right rate.
    if (on == oversamplingOn.load())
        return;

    oversamplingOn = on;
    if (preparedBlockSize > 0)
    {
        // The oversampler's storage for this block size exists since prepareToPlay; reset only clears its state.
        oversampler->reset();
        prepareDsp(on, static_cast<int>(oversampler->getOversamplingFactor()), preparedRate, preparedBlockSize,
                   preparedInputs, preparedOutputs);
        updateLatency();
    }
    oversamplingGainDb = on ? -0.05 : 0.0;
    updateMasterGain(masterGainDb);
}

void Kavo_Plugin_Template::updateMasterGain(double masterDb)
{
    masterGainDb = masterDb;
    if (!eqEnabled)
    {
        hiGainCompDb = 0.0;
        lowGainCompDb = 0.0;
    }

    // The impulse response's make-up only counts while a response is loaded.
    const double flavorMakeupDb = flavorLoadedSlot >= 1 ? flavorFigures.makeupDb : 0.0;
    const double midTermDb = 0.0;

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

void Kavo_Plugin_Template::updateGrMeterBallistics()
{
    const double fs = grMeter->sampleRate;
    if (compModel.load() == 0)
    {
        grMeter->attackCoeff = meterCoefficient(fs, 1.0);
        grMeter->releaseActive = meterCoefficient(fs, 0.02);
        grMeter->releaseIdle = meterCoefficient(fs, 1.0);
        grMeter->setDisplaySteps(1.5f, 5.5f);
        grMeter->scaleFactor = 0.17;
    }
    else
    {
        grMeter->attackCoeff = meterCoefficient(fs, 0.9);
        grMeter->releaseActive = meterCoefficient(fs, 0.01);
        grMeter->releaseIdle = meterCoefficient(fs, 0.1);
        grMeter->setDisplaySteps(1.6f, 5.5f);
        grMeter->scaleFactor = 0.3;
    }
    grMeter->maxScale = 1.3;
    grMeter->scalingOn = true;
}
