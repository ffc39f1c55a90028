// Kavo_Plugin_Template, parameters: the handlers that turn parameter values into chain settings, and their order.
//
// Every change reaches the chain on the audio thread at a block boundary: the audio thread compares each parameter's
// raw value with the value it last applied and runs the handlers of those that moved, in the fixed order below. That
// one mechanism serves host automation, the editor, presets, A/B, undo and state restores alike, on whatever thread
// they change a parameter, and it covers the model-type parameters too. There is no second path for a value a
// parameter carries, so a stale value can never override a newer one. prepareToPlay, with processing stopped,
// applies everything directly.

#include "processor/Kavo_Plugin_Template_Stages.h"

#include <cmath>
#include <stdexcept>
#include <string_view>

namespace
{
// Each handler's index is the parameter's position in ParamId::All, the host order, worked out at compile time: the
// list is the only place that order is written, and a name missing from it does not compile.
constexpr int handlerIndex(std::string_view id)
{
    const int index = ParamId::indexOf(id);
    return index >= 0 ? index : throw std::logic_error("not a tree parameter");
}

constexpr int Preamp_Select = handlerIndex(ParamId::Preamp_Select);
constexpr int Trim = handlerIndex(ParamId::Trim);
constexpr int Preamp = handlerIndex(ParamId::Preamp);
constexpr int Line_Mic = handlerIndex(ParamId::Line_Mic);
constexpr int Preamp_Enable = handlerIndex(ParamId::Preamp_Enable);
constexpr int Comp_Select = handlerIndex(ParamId::Comp_Select);
constexpr int Threshold = handlerIndex(ParamId::Threshold);
constexpr int Ratio = handlerIndex(ParamId::Ratio);
constexpr int Recovery = handlerIndex(ParamId::Recovery);
constexpr int Gain_Makeup = handlerIndex(ParamId::Gain_Makeup);
constexpr int Comp_Mix = handlerIndex(ParamId::Comp_Mix);
constexpr int Nuance_Slam = handlerIndex(ParamId::Nuance_Slam);
constexpr int Comp_Enable = handlerIndex(ParamId::Comp_Enable);
constexpr int Eq_Select = handlerIndex(ParamId::Eq_Select);
constexpr int Hi_Freq = handlerIndex(ParamId::Hi_Freq);
constexpr int Hi_Gain = handlerIndex(ParamId::Hi_Gain);
constexpr int Mid_Freq = handlerIndex(ParamId::Mid_Freq);
constexpr int Mid_Gain = handlerIndex(ParamId::Mid_Gain);
constexpr int Mid_HiQ = handlerIndex(ParamId::Mid_HiQ);
constexpr int Low_Freq = handlerIndex(ParamId::Low_Freq);
constexpr int Low_Gain = handlerIndex(ParamId::Low_Gain);
constexpr int High_Pass = handlerIndex(ParamId::High_Pass);
constexpr int Low_Pass = handlerIndex(ParamId::Low_Pass);
constexpr int Eq_Enable = handlerIndex(ParamId::Eq_Enable);
constexpr int OverSampling = handlerIndex(ParamId::OverSampling);
constexpr int Routing = handlerIndex(ParamId::Routing);
constexpr int Analog_Flavor = handlerIndex(ParamId::Analog_Flavor);
constexpr int Condition = handlerIndex(ParamId::Condition);
constexpr int MasterGain = handlerIndex(ParamId::MasterGain);
constexpr int Power = handlerIndex(ParamId::Power);
constexpr int Analog_Noise = handlerIndex(ParamId::Analog_Noise);

// The order in which all parameters are applied: models before the settings that depend on them, the EQ bands
// stored before "EQ Enable" re-voices the whole EQ, master gain and power last.
constexpr std::array<int, ParamId::Tree_Parameter_Count> applyOrder{
    Trim,        Line_Mic,  Preamp,       Preamp_Select, Comp_Select, Eq_Select,   Routing,     Analog_Flavor,
    Threshold,   Ratio,     Recovery,     Gain_Makeup,   Comp_Mix,    Nuance_Slam, Hi_Freq,     Hi_Gain,
    Mid_HiQ,     Mid_Freq,  Mid_Gain,     Low_Freq,      Low_Gain,    High_Pass,   Low_Pass,    Preamp_Enable,
    Comp_Enable, Eq_Enable, OverSampling, Condition,     MasterGain,  Power,       Analog_Noise};

// Every parameter is applied, once.
constexpr bool coversEveryParameterOnce(const std::array<int, ParamId::Tree_Parameter_Count>& order)
{
    std::array<bool, ParamId::Tree_Parameter_Count> seen{};
    for (const int index : order)
    {
        if (index < 0 || index >= ParamId::Tree_Parameter_Count || seen[static_cast<size_t>(index)])
            return false;
        seen[static_cast<size_t>(index)] = true;
    }
    return true;
}
static_assert(coversEveryParameterOnce(applyOrder), "applyOrder must name every parameter exactly once");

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
        updateColorDrive();
        break;
    case Preamp_Enable:
        preampEnabled = isOn(value);
        compSection->preampOff = preampEnabled ? 0.0 : 1.0;
        compSection->update();
        applyPreampModel(preampModel);
        updateColorDrive();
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
        colorStage->driveSource = compEnabled ? 1 : 0;
        break;
    case Eq_Select:
        applyEqModel(toIndex(value));
        break;
    case Hi_Freq:
        hiFreqIndex = toIndex(value);
        applyHighBand();
        break;
    case Hi_Gain:
        hiGain = static_cast<double>(value);
        applyHighBand();
        break;
    case Mid_HiQ:
        midHiQIndex = toIndex(value);
        applyMidBand();
        break;
    case Mid_Freq:
        midFreqIndex = toIndex(value);
        applyMidBand();
        break;
    case Mid_Gain:
        midGain = static_cast<double>(value);
        applyMidBand();
        break;
    case Low_Freq:
        lowFreqIndex = toIndex(value);
        applyLowBand();
        break;
    case Low_Gain:
        lowGain = static_cast<double>(value);
        applyLowBand();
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
    case Condition:
        setCondition(static_cast<double>(value));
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
        // Every parameter has its case above.
        break;
    }
}

bool Kavo_Plugin_Template::storeBandValue(int index, float value)
{
    switch (index)
    {
    case Hi_Freq:
        hiFreqIndex = toIndex(value);
        return true;
    case Hi_Gain:
        hiGain = static_cast<double>(value);
        return true;
    case Mid_HiQ:
        midHiQIndex = toIndex(value);
        return true;
    case Mid_Freq:
        midFreqIndex = toIndex(value);
        return true;
    case Mid_Gain:
        midGain = static_cast<double>(value);
        return true;
    case Low_Freq:
        lowFreqIndex = toIndex(value);
        return true;
    case Low_Gain:
        lowGain = static_cast<double>(value);
        return true;
    default:
        return false;
    }
}

void Kavo_Plugin_Template::applyAllParameters()
{
    for (const auto index : applyOrder)
    {
        const auto value = rawParameters[static_cast<size_t>(index)]->load(std::memory_order_relaxed);
        // The band values are only stored here: "EQ Enable" re-voices every band once, later in this order.
        if (!storeBandValue(index, value))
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

// Operations applied on the audio thread -----------------------------------------------------------------------------

void Kavo_Plugin_Template::applyCompModel(int model)
{
    const bool changed = model != compModel;
    compModel = model;
    compSection->model = model;
    compSection->update();
    updateCompSidechainEq();
    // The models' side-chain filters differ in kind and tuning, so what one model's filters hold means something else
    // in the other's, and the new model's detector was left where it stood when that model last ran (at rest, for
    // the first change). The new model's side chain starts settled on the sound, and its detector takes over the
    // reduction under way, moving on to its own at its own speed: no burst to the unreduced level, and no cut as the
    // detector meets the whole sound at once.
    if (changed)
        compSection->continueWithNewModel();
    updateGrMeterBallistics();
}

void Kavo_Plugin_Template::applyAnalogNoiseMode(int mode)
{
    analogNoiseMode = mode;
    compSection->noiseEnabled = mode == 1 || mode == 2;
}

void Kavo_Plugin_Template::applyOversampling(bool on)
{
    // Nothing to change when the state is unchanged: the stages already run at the right rate.
    if (on == oversamplingOn.load())
        return;

    oversamplingOn = on;
    if (preparedBlockSize > 0)
    {
        // The oversampler's storage for this block size exists since prepareToPlay; reset only clears its state.
        oversampler->reset();
        // The stages were sized for either rate by prepareToPlay; this only changes their rate.
        setStageRate(stageRate(on));
        updateLatency();
    }
    oversamplingGainDb = on ? -0.05 : 0.0;
    updateMasterGain(masterGainDb);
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
