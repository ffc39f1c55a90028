#include "processor/Parameters.h"

#include "processor/Host_Input.h"
#include "shared_constants/Number_Input.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <iomanip>
#include <limits>
#include <locale>
#include <optional>
#include <sstream>

namespace Text
{
juce::String formatGeneral(double value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return juce::String(out.str());
}

juce::String formatFixed1(double value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(1) << value;
    return juce::String(out.str());
}

float parseNumber(const juce::String& text, float nonFinite, const char* unit)
{
    // A number too large for a float would become an infinity on the way to the parameter.
    const auto value = corvane::readTypedNumber(text, unit);
    if (!value || !(std::abs(*value) <= static_cast<double>(std::numeric_limits<float>::max())))
        return nonFinite;
    return static_cast<float>(*value);
}

juce::String Gain2(float value, int)
{
    const auto v = static_cast<double>(value);
    if (std::isnan(v) || (v > -0.01 && v < 0.01))
        return "0dB";

    return formatGeneral(v) + "dB";
}

juce::String WetDry(float value, int)
{
    if (value == 0.0f)
        return "Dry";
    if (value == 100.0f)
        return "Wet";
    if (value > 0.0f && value < 100.0f)
        return formatFixed1(static_cast<double>(value)) + "%";

    return {};
}

float WetDry(const juce::String& text, float nonFinite)
{
    // The end points are shown as words; reading them back must give the same end points, or typing the displayed
    // "Wet" into a host's field would turn the mix fully dry.
    const auto trimmed = corvane::withoutNumberBlanks(text);
    if (trimmed == "Wet")
        return 100.0f;
    if (trimmed == "Dry")
        return 0.0f;

    return parseNumber(text, nonFinite, "%");
}

juce::String Percent2(float value, int)
{
    return formatGeneral(static_cast<double>(value)) + "%";
}

float Percent2(const juce::String& text, float nonFinite)
{
    return parseNumber(text, nonFinite, "%");
}
} // namespace Text

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
using FloatAttributes = juce::AudioParameterFloatAttributes;

// Hosts hand their values to setValue unchecked (both plug-in clients call setValueNotifyingHost with what they
// receive), and JUCE's parameter classes store a NaN, and a switch stores anything, as it comes. Each parameter here
// stores a value within 0..1, the nearer end for one outside it, and keeps its value when handed a NaN.
//
// JUCE keeps setValue and the stored value private, so an override cannot hand a checked value on to the setValue it
// replaces. An explicit instantiation, which the language exempts from access checks, names the stored value; the
// overrides then do what JUCE's setValue does with the checked value. Should JUCE rename the member, this stops
// compiling rather than silently reverting to unchecked values.
template <typename Tag, typename Tag::Member member> struct Stored_Value_Access
{
    friend typename Tag::Member storedValue(Tag) { return member; }
};

// One tag per class; its friend, defined by the instantiation, returns the member.
struct Float_Value
{
    using Member = std::atomic<float> juce::AudioParameterFloat::*;
    friend Member storedValue(Float_Value);
};
template struct Stored_Value_Access<Float_Value, &juce::AudioParameterFloat::value>;

struct Choice_Value
{
    using Member = std::atomic<float> juce::AudioParameterChoice::*;
    friend Member storedValue(Choice_Value);
};
template struct Stored_Value_Access<Choice_Value, &juce::AudioParameterChoice::value>;

struct Bool_Value
{
    using Member = std::atomic<float> juce::AudioParameterBool::*;
    friend Member storedValue(Bool_Value);
};
template struct Stored_Value_Access<Bool_Value, &juce::AudioParameterBool::value>;

// The text functions, named the same way, for getText overrides that format as JUCE's own do.
struct Float_Text
{
    using Member = std::function<juce::String(float, int)> juce::AudioParameterFloat::*;
    friend Member storedValue(Float_Text);
};
template struct Stored_Value_Access<Float_Text, &juce::AudioParameterFloat::stringFromValueFunction>;

struct Choice_Text
{
    using Member = std::function<juce::String(int, int)> juce::AudioParameterChoice::*;
    friend Member storedValue(Choice_Text);
};
template struct Stored_Value_Access<Choice_Text, &juce::AudioParameterChoice::stringFromIndexFunction>;

// A host may ask for the text of a value that is not a number (a VST3 host's getParamStringByValue): JUCE's ranges
// hand a NaN on to the text functions ("nandB", "nan%") and, for a choice, into a conversion to an index. Such a
// value shows the default's text, as typed text that is not a number gives the default.
float shownValue(const juce::AudioProcessorParameter& parameter, float normalised)
{
    return std::isnan(normalised) ? parameter.getDefaultValue() : normalised;
}

// Typed text for a parameter of a few states: one of the texts it shows (case and blanks aside), or its index. Any
// other text is no state: JUCE would read it as the first choice, or as On when it starts with a non-zero number.
std::optional<int> typedIndex(const juce::StringArray& shown, const juce::String& text)
{
    const auto typed = corvane::withoutNumberBlanks(text);
    for (int i = 0; i < shown.size(); ++i)
        if (typed.equalsIgnoreCase(shown[i]))
            return i;
    const auto number = corvane::readNumber(typed);
    if (!number || !(*number >= 0.0 && *number < static_cast<double>(shown.size())) || std::trunc(*number) != *number)
        return std::nullopt;
    return static_cast<int>(*number);
}

class Checked_Float : public juce::AudioParameterFloat
{
  public:
    using AudioParameterFloat::AudioParameterFloat;

  private:
    juce::String getText(float normalised, int maximumLength) const override
    {
        return (this->*storedValue(Float_Text{}))(convertFrom0to1(shownValue(*this, normalised)), maximumLength);
    }

    void setValue(float newValue) override
    {
        if (const auto accepted = corvane::acceptedHostValue(newValue))
        {
            this->*storedValue(Float_Value{}) = convertFrom0to1(*accepted);
            valueChanged(get());
        }
    }
};

class Checked_Choice final : public juce::AudioParameterChoice
{
  public:
    using AudioParameterChoice::AudioParameterChoice;

  private:
    juce::String getText(float normalised, int maximumLength) const override
    {
        const auto index = static_cast<int>(convertFrom0to1(shownValue(*this, normalised)));
        return (this->*storedValue(Choice_Text{}))(index, maximumLength);
    }

    void setValue(float newValue) override
    {
        if (const auto accepted = corvane::acceptedHostValue(newValue))
        {
            this->*storedValue(Choice_Value{}) = convertFrom0to1(*accepted);
            valueChanged(getIndex());
        }
    }

    // Text that names no choice returns the value as it is, so the host's field changes nothing.
    float getValueForText(const juce::String& text) const override
    {
        if (const auto index = typedIndex(choices, text))
            return convertTo0to1(static_cast<float>(*index));
        return static_cast<const juce::AudioProcessorParameter&>(*this).getValue();
    }
};

class Checked_Bool final : public juce::AudioParameterBool
{
  public:
    Checked_Bool(const juce::ParameterID& parameterId, const juce::String& parameterName, bool defaultValue,
                 const juce::AudioParameterBoolAttributes& attributes)
        : AudioParameterBool(parameterId, parameterName, defaultValue, attributes), shown{shownText(false),
                                                                                          shownText(true)}
    {
    }

  private:
    // Stored on its step, as a choice stores its index: a host reads back the switch's state, never the raw value it
    // wrote, and a saved state holds the same.
    void setValue(float newValue) override
    {
        if (const auto accepted = corvane::acceptedHostValue(newValue))
        {
            this->*storedValue(Bool_Value{}) = *accepted >= 0.5f ? 1.0f : 0.0f;
            valueChanged(get());
        }
    }

    float getValueForText(const juce::String& text) const override
    {
        if (const auto index = typedIndex(shown, text))
            return static_cast<float>(*index);
        return static_cast<const juce::AudioProcessorParameter&>(*this).getValue();
    }

    juce::String shownText(bool state) const
    {
        return static_cast<const juce::AudioProcessorParameter&>(*this).getText(state ? 1.0f : 0.0f, 0);
    }

    const juce::StringArray shown;
};

// The compressor's gain reduction as a meter: only the processor writes it (storeGainReduction); whatever a host
// sends, as a value or as text, is ignored, or the host would keep and automate it.
class Gain_Reduction_Meter final : public Checked_Float
{
  public:
    using Checked_Float::Checked_Float;

  private:
    void setValue(float) override {}
};

juce::String thresholdText(float value, int)
{
    return Text::formatFixed1(static_cast<double>(value)) + "dB";
}

float thresholdValue(const juce::String& text)
{
    // The shown text ends in the unit, but a host's field may hand back a bare number ("-12") as typed. Text that is
    // not a finite number gives the default, 10 dB.
    return Text::parseNumber(text, 10.0f, "dB");
}

juce::String lineMicText(bool value, int)
{
    return value ? "MIC" : "LINE";
}

void addFloat(Layout& layout, const char* id, float minimum, float maximum, float step, float defaultValue,
              FloatAttributes attributes)
{
    layout.add(std::make_unique<Checked_Float>(
        juce::ParameterID{id, 0}, id, juce::NormalisableRange<float>(minimum, maximum, step), defaultValue,
        attributes.withLabel({}).withCategory(juce::AudioProcessorParameter::genericParameter)));
}

// Typed text that is not a finite number gives the parameter's default.
FloatAttributes gain2(float defaultValue)
{
    return FloatAttributes()
        .withStringFromValueFunction(&Text::Gain2)
        .withValueFromStringFunction([defaultValue](const juce::String& t)
                                     { return Text::parseNumber(t, defaultValue, "dB"); });
}

void addChoice(Layout& layout, const char* id, const juce::StringArray& choices, int defaultIndex)
{
    layout.add(std::make_unique<Checked_Choice>(juce::ParameterID{id, 0}, id, choices, defaultIndex,
                                                juce::AudioParameterChoiceAttributes().withLabel({}).withCategory(
                                                    juce::AudioProcessorParameter::genericParameter)));
}

const juce::StringArray offOn{"Off", "On"};
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout getParameterLayout()
{
    using namespace ParamId;
    Layout layout;

    addChoice(layout, Preamp_Select, {"84", "31", "Mod"}, 0);
    addFloat(layout, Trim, -10.0f, 10.0f, 0.1f, 0.0f, gain2(0.0f));
    addFloat(layout, Preamp, -20.0f, 80.0f, 0.1f, 10.0f, gain2(10.0f));
    layout.add(std::make_unique<Checked_Bool>(juce::ParameterID{Line_Mic, 0}, Line_Mic, false,
                                              juce::AudioParameterBoolAttributes()
                                                  .withStringFromValueFunction(&lineMicText)
                                                  .withLabel({})
                                                  .withCategory(juce::AudioProcessorParameter::genericParameter)));
    addChoice(layout, Preamp_Enable, offOn, 1);

    addChoice(layout, Comp_Select, {"25", "32"}, 0);
    addFloat(
        layout, Threshold, -20.0f, 10.0f, 0.1f, 10.0f,
        FloatAttributes().withStringFromValueFunction(&thresholdText).withValueFromStringFunction(&thresholdValue));
    addChoice(layout, Ratio, {"1.5:1", "2:1", "3:1", "4:1", "6:1"}, 2);
    addChoice(layout, Recovery, {"100ms", "400ms", "800ms", "1500ms", "AUTO"}, 1);
    addFloat(layout, Gain_Makeup, 0.0f, 20.0f, 0.1f, 0.0f, gain2(0.0f));
    addFloat(layout, Comp_Mix, 0.0f, 100.0f, 0.1f, 100.0f,
             FloatAttributes()
                 .withStringFromValueFunction([](float v, int n) { return Text::WetDry(v, n); })
                 .withValueFromStringFunction([](const juce::String& t) { return Text::WetDry(t, 100.0f); }));
    addChoice(layout, Nuance_Slam, offOn, 0);
    addChoice(layout, Comp_Enable, offOn, 1);

    addChoice(layout, Eq_Select, {"84", "31", "MOD"}, 0);
    addChoice(layout, Hi_Freq, {"OFF", "10kHz", "12kHz", "16kHz"}, 2);
    addFloat(layout, Hi_Gain, -16.0f, 16.0f, 0.01f, 0.0f, gain2(0.0f));
    addChoice(layout, Mid_Freq, {"OFF", "0.36kHz", "0.70kHz", "1.6kHz", "3.2kHz", "4.8kHz", "7.2kHz"}, 2);
    addFloat(layout, Mid_Gain, -18.0f, 18.0f, 0.01f, 0.0f, gain2(0.0f));
    addChoice(layout, Mid_HiQ, {"OFF", "HiQ"}, 1);
    addChoice(layout, Low_Freq, {"OFF", "35Hz", "60Hz", "110Hz", "220Hz"}, 4);
    addFloat(layout, Low_Gain, -16.0f, 16.0f, 0.01f, 0.0f, gain2(0.0f));
    addChoice(layout, High_Pass, {"OFF", "45Hz", "70Hz", "160Hz", "360Hz"}, 0);
    addChoice(layout, Low_Pass, {"6kHz", "8kHz", "10kHz", "14kHz", "18kHz", "OFF"}, 5);
    addChoice(layout, Eq_Enable, offOn, 1);

    addChoice(layout, OverSampling, {"BYPASS", "IN"}, 0);
    addChoice(layout, Routing, {"Post EQ", "Pre EQ"}, 1);
    addChoice(layout, Analog_Flavor, {"None", "M-AIR", "CRN-H", "Console1", "Console2", "Fake"}, 0);
    addFloat(layout, Condition, 0.0f, 100.0f, 0.1f, 50.0f,
             FloatAttributes()
                 .withStringFromValueFunction([](float v, int n) { return Text::Percent2(v, n); })
                 .withValueFromStringFunction([](const juce::String& t) { return Text::Percent2(t, 50.0f); }));
    addFloat(layout, MasterGain, -20.0f, 20.0f, 0.01f, 0.0f, gain2(0.0f));
    addChoice(layout, Power, offOn, 1);
    addChoice(layout, Analog_Noise, {"Disable", "Enable Mute", "Enable On"}, 1);

    return layout;
}

std::unique_ptr<juce::AudioParameterFloat> makeGainReductionParameter()
{
    return std::make_unique<Gain_Reduction_Meter>(
        juce::ParameterID{ParamId::Gain_Reduction, 0}, ParamId::Gain_Reduction_Name,
        juce::NormalisableRange<float>(0.0f, 1.0f, 0.0f, 1.0f), 0.0f,
        FloatAttributes()
            .withValueFromStringFunction([](const juce::String& t) { return Text::parseNumber(t); })
            .withLabel({})
            .withCategory(juce::AudioProcessorParameter::compressorLimiterGainReductionMeter));
}

void storeGainReduction(juce::AudioParameterFloat& meter, float reduction)
{
    meter.*storedValue(Float_Value{}) = meter.convertFrom0to1(juce::jlimit(0.0f, 1.0f, reduction));
}
