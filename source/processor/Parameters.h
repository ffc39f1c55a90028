// The parameter set: IDs, the layout of the 31 automatable parameters, and their value-text functions.
//
// Every parameter's ID equals its name. Code addresses parameters through the constants in `ParamId`, never through
// ad-hoc string literals.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <string_view>

namespace ParamId
{
inline constexpr const char* Preamp_Select = "Preamp Select";
inline constexpr const char* Trim = "Trim";
inline constexpr const char* Preamp = "Preamp";
inline constexpr const char* Line_Mic = "LINE MIC";
inline constexpr const char* Preamp_Enable = "Preamp Enable";
inline constexpr const char* Comp_Select = "Comp Select";
inline constexpr const char* Threshold = "Threshold";
inline constexpr const char* Ratio = "Ratio";
inline constexpr const char* Recovery = "Recovery";
inline constexpr const char* Gain_Makeup = "Gain Makeup";
inline constexpr const char* Comp_Mix = "Comp Mix";
inline constexpr const char* Nuance_Slam = "Nuance Slam";
inline constexpr const char* Comp_Enable = "Comp Enable";
inline constexpr const char* Eq_Select = "EQ Select";
inline constexpr const char* Hi_Freq = "Hi Freq";
inline constexpr const char* Hi_Gain = "Hi Gain";
inline constexpr const char* Mid_Freq = "Mid Freq";
inline constexpr const char* Mid_Gain = "Mid Gain";
inline constexpr const char* Mid_HiQ = "Mid HiQ";
inline constexpr const char* Low_Freq = "Low Freq";
inline constexpr const char* Low_Gain = "Low Gain";
inline constexpr const char* High_Pass = "High Pass";
inline constexpr const char* Low_Pass = "Low Pass";
inline constexpr const char* Eq_Enable = "EQ Enable";
inline constexpr const char* OverSampling = "OverSampling";
inline constexpr const char* Routing = "Routing";
inline constexpr const char* Analog_Flavor = "Analog Flavor";
inline constexpr const char* Condition = "Condition";
inline constexpr const char* MasterGain = "MasterGain";
inline constexpr const char* Power = "Power";
inline constexpr const char* Analog_Noise = "Analog Noise";

// The type of the parameter tree, and the root tag of a saved state.
inline constexpr const char* State_Type = "Corvane_Param";

// The read-only meter parameter added outside the parameter tree (never saved).
inline constexpr const char* Gain_Reduction = "reduction";
inline constexpr const char* Gain_Reduction_Name = "Gain Reduction";

inline constexpr int Tree_Parameter_Count = 31;

// The host's parameter order of the tree's parameters.
inline constexpr std::array<const char*, Tree_Parameter_Count> All{
    Preamp_Select, Trim,        Preamp,        Line_Mic,    Preamp_Enable, Comp_Select, Threshold,   Ratio,
    Recovery,      Gain_Makeup, Comp_Mix,      Nuance_Slam, Comp_Enable,   Eq_Select,   Hi_Freq,     Hi_Gain,
    Mid_Freq,      Mid_Gain,    Mid_HiQ,       Low_Freq,    Low_Gain,      High_Pass,   Low_Pass,    Eq_Enable,
    OverSampling,  Routing,     Analog_Flavor, Condition,   MasterGain,    Power,       Analog_Noise};

// Position of a tree parameter in host order (-1 when the ID is not one of them).
constexpr int indexOf(std::string_view id)
{
    for (size_t i = 0; i < All.size(); ++i)
        if (id == All[i])
            return static_cast<int>(i);
    return -1;
}
} // namespace ParamId

// Value-text functions. They format with the classic "C" conventions whatever the host's locale, hold no state and
// may run on any thread.
namespace Text
{
// "0dB" inside (-0.01, 0.01) or for NaN, else the value in general format (six significant digits) followed by "dB".
juce::String Gain2(float value, int maximumLength);

// "Dry" at 0, "Wet" at 100, "x.y%" in between, empty outside [0, 100]. Reading: the words, else parseNumber with "%".
juce::String WetDry(float value, int maximumLength);
float WetDry(const juce::String& text, float nonFinite = 0.0f);

// General format followed by "%". Reading: parseNumber with "%".
juce::String Percent2(float value, int maximumLength);
float Percent2(const juce::String& text, float nonFinite = 0.0f);

// Typed text: one finite number, blanks around it and `unit` (any case) after it allowed (corvane::readTypedNumber).
// Anything else ("nan", "inf", an overflowing exponent, "1.2.3", a number with other text after it, nothing at all)
// gives nonFinite: a parameter must never receive a value that is not a number, and the parameters pass their
// default, as blobs, A/B and options do.
float parseNumber(const juce::String& text, float nonFinite = 0.0f, const char* unit = "");

// Standard stream formatting of a double: default (general, precision 6) and fixed with one decimal.
juce::String formatGeneral(double value);
juce::String formatFixed1(double value);
} // namespace Text

juce::AudioProcessorValueTreeState::ParameterLayout getParameterLayout();

// The "Gain Reduction" meter parameter; the processor adds it with addParameter after the tree exists. It ignores
// every value a host sets: the processor shows the reduction through storeGainReduction (no listener is called).
std::unique_ptr<juce::AudioParameterFloat> makeGainReductionParameter();
void storeGainReduction(juce::AudioParameterFloat& meter, float reduction);
