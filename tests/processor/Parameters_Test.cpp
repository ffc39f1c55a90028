#include "shared_constants/Utf8_String.h"
#include "support/Test_Helpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <locale>
#include <optional>

using corvane_test::makeProcessor;
using corvane_test::parameter;

namespace
{
enum class Kind
{
    Float,
    Choice,
    Bool
};

struct ParameterCase
{
    int index; // host order, 0-based
    const char* id;
    Kind kind;
    float minimum, maximum, step, defaultValue; // choices: index range and default index
    std::vector<const char*> choices;
};

const std::vector<ParameterCase>& parameterTable()
{
    static const std::vector<ParameterCase> table{
        {0, "Preamp Select", Kind::Choice, 0, 2, 1, 0, {"84", "31", "Mod"}},
        {1, "Trim", Kind::Float, -10, 10, 0.1f, 0, {}},
        {2, "Preamp", Kind::Float, -20, 80, 0.1f, 10, {}},
        {3, "LINE MIC", Kind::Bool, 0, 1, 1, 0, {}},
        {4, "Preamp Enable", Kind::Choice, 0, 1, 1, 1, {"Off", "On"}},
        {5, "Comp Select", Kind::Choice, 0, 1, 1, 0, {"25", "32"}},
        {6, "Threshold", Kind::Float, -20, 10, 0.1f, 10, {}},
        {7, "Ratio", Kind::Choice, 0, 4, 1, 2, {"1.5:1", "2:1", "3:1", "4:1", "6:1"}},
        {8, "Recovery", Kind::Choice, 0, 4, 1, 1, {"100ms", "400ms", "800ms", "1500ms", "AUTO"}},
        {9, "Gain Makeup", Kind::Float, 0, 20, 0.1f, 0, {}},
        {10, "Comp Mix", Kind::Float, 0, 100, 0.1f, 100, {}},
        {11, "Nuance Slam", Kind::Choice, 0, 1, 1, 0, {"Off", "On"}},
        {12, "Comp Enable", Kind::Choice, 0, 1, 1, 1, {"Off", "On"}},
        {13, "EQ Select", Kind::Choice, 0, 2, 1, 0, {"84", "31", "MOD"}},
        {14, "Hi Freq", Kind::Choice, 0, 3, 1, 2, {"OFF", "10kHz", "12kHz", "16kHz"}},
        {15, "Hi Gain", Kind::Float, -16, 16, 0.01f, 0, {}},
        {16,
         "Mid Freq",
         Kind::Choice,
         0,
         6,
         1,
         2,
         {"OFF", "0.36kHz", "0.70kHz", "1.6kHz", "3.2kHz", "4.8kHz", "7.2kHz"}},
        {17, "Mid Gain", Kind::Float, -18, 18, 0.01f, 0, {}},
        {18, "Mid HiQ", Kind::Choice, 0, 1, 1, 1, {"OFF", "HiQ"}},
        {19, "Low Freq", Kind::Choice, 0, 4, 1, 4, {"OFF", "35Hz", "60Hz", "110Hz", "220Hz"}},
        {20, "Low Gain", Kind::Float, -16, 16, 0.01f, 0, {}},
        {21, "High Pass", Kind::Choice, 0, 4, 1, 0, {"OFF", "45Hz", "70Hz", "160Hz", "360Hz"}},
        {22, "Low Pass", Kind::Choice, 0, 5, 1, 5, {"6kHz", "8kHz", "10kHz", "14kHz", "18kHz", "OFF"}},
        {23, "EQ Enable", Kind::Choice, 0, 1, 1, 1, {"Off", "On"}},
        {24, "OverSampling", Kind::Choice, 0, 1, 1, 0, {"BYPASS", "IN"}},
        {25, "Routing", Kind::Choice, 0, 1, 1, 1, {"Post EQ", "Pre EQ"}},
        {26, "Analog Flavor", Kind::Choice, 0, 5, 1, 0, {"None", "M-AIR", "CRN-H", "Console1", "Console2", "Fake"}},
        {27, "Condition", Kind::Float, 0, 100, 0.1f, 50, {}},
        {28, "MasterGain", Kind::Float, -20, 20, 0.01f, 0, {}},
        {29, "Power", Kind::Choice, 0, 1, 1, 1, {"Off", "On"}},
        {30, "Analog Noise", Kind::Choice, 0, 2, 1, 1, {"Disable", "Enable Mute", "Enable On"}},
    };
    return table;
}

void PrintTo(const ParameterCase& c, std::ostream* os)
{
    *os << c.id;
}

class ParameterSet : public ::testing::TestWithParam<ParameterCase>
{
  protected:
    std::unique_ptr<Kavo_Plugin_Template> processor = makeProcessor();
};

TEST_P(ParameterSet, has_its_place_type_range_and_default)
{
    const auto& c = GetParam();
    const auto& all = processor->getParameters();
    ASSERT_EQ(all.size(), 32);

    auto* p = dynamic_cast<juce::RangedAudioParameter*>(all[c.index]);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->paramID, juce::String(c.id));
    EXPECT_EQ(p->getName(100), juce::String(c.id));
    EXPECT_EQ(p->getLabel(), juce::String());
    EXPECT_EQ(p->getCategory(), juce::AudioProcessorParameter::genericParameter);

    const auto& range = p->getNormalisableRange();
    EXPECT_FLOAT_EQ(range.start, c.minimum);
    EXPECT_FLOAT_EQ(range.end, c.maximum);
    EXPECT_FLOAT_EQ(range.interval, c.step);
    EXPECT_FLOAT_EQ(range.skew, 1.0f);
    EXPECT_FLOAT_EQ(p->convertFrom0to1(static_cast<juce::AudioProcessorParameter*>(p)->getDefaultValue()),
                    c.defaultValue);
    EXPECT_FLOAT_EQ(p->convertFrom0to1(p->getValue()), c.defaultValue);

    switch (c.kind)
    {
    case Kind::Float:
        EXPECT_NE(dynamic_cast<juce::AudioParameterFloat*>(p), nullptr);
        break;
    case Kind::Bool:
        EXPECT_NE(dynamic_cast<juce::AudioParameterBool*>(p), nullptr);
        break;
    case Kind::Choice:
    {
        auto* choice = dynamic_cast<juce::AudioParameterChoice*>(p);
        ASSERT_NE(choice, nullptr);
        ASSERT_EQ(choice->choices.size(), static_cast<int>(c.choices.size()));
        for (int i = 0; i < choice->choices.size(); ++i)
        {
            EXPECT_EQ(choice->choices[i], juce::String(c.choices[static_cast<size_t>(i)]));
            // Each choice string is its own text and reads back as its own index.
            const auto normalised = p->convertTo0to1(static_cast<float>(i));
            EXPECT_EQ(p->getText(normalised, 100), juce::String(c.choices[static_cast<size_t>(i)]));
            EXPECT_FLOAT_EQ(p->convertFrom0to1(p->getValueForText(c.choices[static_cast<size_t>(i)])),
                            static_cast<float>(i));
        }
        break;
    }
    }
}

// Values a host may send that are not a parameter's. Both plug-in clients hand a host's value to
// setValueNotifyingHost as it comes; the parameter must stay finite and within its range, a value past either end
// reading as that end and a NaN changing nothing, and the processor (through the tree's raw value) must see the same.
void expectHostValuesKeepRange(juce::RangedAudioParameter& p, float minimum, float maximum,
                               const std::atomic<float>* processorValue)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();
    struct Sent
    {
        float value;
        std::optional<float> reads; // the plain value it must read as; empty: the one it had
    };
    const Sent cases[]{{nan, std::nullopt}, {-nan, std::nullopt}, {inf, maximum},     {-inf, minimum},
                       {2.0f, maximum},     {-1.0f, minimum},     {1.5e30f, maximum}, {-1.0e-7f, minimum}};

    for (const auto& sent : cases)
    {
        SCOPED_TRACE(::testing::Message() << p.paramID << " sent " << sent.value);
        p.setValueNotifyingHost(0.5f);
        const auto before = p.convertFrom0to1(p.getValue());
        const auto textBefore = p.getCurrentValueAsText();

        p.setValueNotifyingHost(sent.value);

        const auto normalised = p.getValue();
        ASSERT_TRUE(normalised >= 0.0f && normalised <= 1.0f) << normalised;
        const auto expected = sent.reads.value_or(before);
        EXPECT_FLOAT_EQ(p.convertFrom0to1(normalised), expected);
        if (processorValue != nullptr)
        {
            EXPECT_FLOAT_EQ(processorValue->load(), expected);
        }
        EXPECT_EQ(p.getCurrentValueAsText(),
                  sent.reads ? p.getText(*sent.reads == maximum ? 1.0f : 0.0f, 100) : textBefore);
    }
}

TEST_P(ParameterSet, values_outside_0_to_1_from_a_host_leave_it_in_range_and_a_nan_changes_nothing)
{
    const auto& c = GetParam();
    auto* p = dynamic_cast<juce::RangedAudioParameter*>(processor->getParameters()[c.index]);
    ASSERT_NE(p, nullptr);
    expectHostValuesKeepRange(*p, c.minimum, c.maximum, processor->valueTreeState.getRawParameterValue(c.id));
}

INSTANTIATE_TEST_SUITE_P(InHostOrder, ParameterSet, ::testing::ValuesIn(parameterTable()),
                         [](const auto& c) { return "p" + std::to_string(c.param.index); });

TEST(ParameterSetWhole, gain_reduction_is_the_thirty_second_parameter_and_a_meter_outside_the_tree)
{
    auto processor = makeProcessor();
    const auto& all = processor->getParameters();
    ASSERT_EQ(all.size(), 32);

    auto* reduction = dynamic_cast<juce::AudioParameterFloat*>(all[31]);
    ASSERT_NE(reduction, nullptr);
    EXPECT_EQ(reduction, processor->gainReductionParameter);
    EXPECT_EQ(reduction->paramID, juce::String("reduction"));
    EXPECT_EQ(reduction->getName(100), juce::String("Gain Reduction"));
    EXPECT_EQ(reduction->getCategory(), juce::AudioProcessorParameter::compressorLimiterGainReductionMeter);
    EXPECT_FLOAT_EQ(reduction->range.start, 0.0f);
    EXPECT_FLOAT_EQ(reduction->range.end, 1.0f);
    EXPECT_FLOAT_EQ(reduction->range.interval, 0.0f);
    EXPECT_FLOAT_EQ(static_cast<juce::AudioProcessorParameter*>(reduction)->getDefaultValue(), 0.0f);

    EXPECT_EQ(processor->valueTreeState.getParameter("reduction"), nullptr);
    EXPECT_EQ(processor->valueTreeState.state.getNumChildren(), 31);
}

// The meter is an output: a host that writes it (and would save the write as automation) changes nothing, whether it
// sends a value or text, in range or not.
TEST(ParameterSetWhole, a_host_cannot_write_the_meter)
{
    auto processor = makeProcessor(juce::AudioProcessor::wrapperType_VST);
    auto& meter = static_cast<juce::AudioProcessorParameter&>(*processor->gainReductionParameter);
    for (const auto sent : {0.7f, 1.0f, 2.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        meter.setValueNotifyingHost(sent);
        EXPECT_EQ(meter.getValue(), 0.0f) << sent;
        meter.setValueNotifyingHost(meter.getValueForText("0.9"));
        EXPECT_EQ(meter.getValue(), 0.0f) << sent;
    }
}

// A host may ask for the text of a value that is not a number: every parameter, the meter too, shows its default's
// text, never a NaN's, and the infinities show the ends of the range.
TEST(ParameterSetWhole, the_text_of_a_value_that_is_not_a_number_is_the_default_s)
{
    auto processor = makeProcessor();
    const float inf = std::numeric_limits<float>::infinity();
    for (auto* p : processor->getParameters())
    {
        SCOPED_TRACE(p->getName(100).toStdString());
        EXPECT_EQ(p->getText(std::numeric_limits<float>::quiet_NaN(), 128), p->getText(p->getDefaultValue(), 128));
        EXPECT_EQ(p->getText(inf, 128), p->getText(1.0f, 128));
        EXPECT_EQ(p->getText(-inf, 128), p->getText(0.0f, 128));
    }
}

// What a host reads back is what the saved state holds and a fresh instance restores: a switch or a stepped control
// reads back on its step, never the raw value the host wrote.
TEST(ParameterSetWhole, every_parameter_reads_back_the_value_a_restore_gives)
{
    for (const auto sent : {0.106768f, 0.5f, 0.93f})
    {
        auto processor = makeProcessor(juce::AudioProcessor::wrapperType_VST);
        for (const auto* id : ParamId::All)
            parameter(*processor, id).setValueNotifyingHost(sent);
        juce::MemoryBlock saved;
        processor->getStateInformation(saved);
        auto restored = makeProcessor(juce::AudioProcessor::wrapperType_VST);
        restored->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
        for (const auto* id : ParamId::All)
            EXPECT_EQ(parameter(*processor, id).getValue(), parameter(*restored, id).getValue())
                << id << " sent " << sent;
    }
}

// Text a host types for a parameter of a few states: one of the texts it shows (any case) or its index sets it; any
// other text leaves it as it was, never at the first choice. Each case starts at the parameter's last state, which
// no case's stray text names.
TEST(ParameterSetWhole, typed_text_names_a_state_or_leaves_the_value_as_it_was)
{
    struct Typed
    {
        const char* id;
        const char* text;
        int index; // -1: as it was
    };
    const Typed cases[]{
        {"Power", "on", 1},
        {"Power", "OFF", 0},
        {"Power", " 1 ", 1},
        {"Power", "0", 0},
        {"Power", "5x", -1},
        {"Power", "2", -1},
        {"Power", "", -1},
        {"Power", "yes", -1},
        {"Power", "0.5", -1},
        {"Low Pass", "off", 5},
        {"Low Pass", "6KHZ", 0},
        {"Low Pass", "1", 1},
        {"Recovery", "auto", 4},
        {"Recovery", "-1", -1},
        {"Analog Noise", "enable", -1},
        {"Analog Noise", "ENABLE MUTE", 1},
        {"Routing", "pre", -1},
        {"Routing", "post eq", 0},
        {"Preamp Select", "31", 1},
        {"Preamp Select", "2", 2},
        {"Ratio", "4:1", 3},
        {"Ratio", "4", 4},
        {"Mid Freq", "1.6khz", 3},
        {"LINE MIC", "mic", 1},
        {"LINE MIC", "line", 0},
        {"LINE MIC", "0", 0},
        {"LINE MIC", "microphone", -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.id << " '" << c.text << "'");
        auto processor = makeProcessor(juce::AudioProcessor::wrapperType_VST);
        auto& p = parameter(*processor, c.id);
        const auto last = p.getNumSteps() - 1;
        p.setValueNotifyingHost(1.0f);
        const auto read = p.getValueForText(c.text);
        EXPECT_FLOAT_EQ(p.convertFrom0to1(read), static_cast<float>(c.index < 0 ? last : c.index));
    }
}

// Texts as the host sees them: the value a text function receives has been snapped to the step in single precision,
// so steps next to zero show their rounding residue.
struct TextCase
{
    const char* id;
    float plain;
    const char* text;
};

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.id << " at " << c.plain;
}

class ParameterText : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(ParameterText, reads_as_the_host_shows_it)
{
    auto processor = makeProcessor();
    auto& p = parameter(*processor, GetParam().id);
    EXPECT_EQ(p.getText(p.convertTo0to1(GetParam().plain), 100), juce::String(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParameterText,
    ::testing::Values(TextCase{"Hi Gain", 0.0f, "0dB"}, TextCase{"Hi Gain", 0.01f, "0.0100002dB"},
                      TextCase{"Hi Gain", -0.01f, "-0.0100002dB"}, TextCase{"Mid Gain", 0.01f, "0.0100002dB"},
                      TextCase{"Mid Gain", -0.01f, "-0.0100002dB"}, TextCase{"Low Gain", 0.01f, "0.0100002dB"},
                      TextCase{"Low Gain", -0.01f, "-0.0100002dB"}, TextCase{"MasterGain", 0.01f, "0.0100002dB"},
                      TextCase{"MasterGain", -0.01f, "-0.0100002dB"}, TextCase{"Trim", -0.1f, "-0.0999994dB"},
                      TextCase{"Trim", 0.1f, "0.1dB"}, TextCase{"Trim", 0.0f, "0dB"}, TextCase{"Preamp", 10.0f, "10dB"},
                      TextCase{"Preamp", 80.0f, "80dB"}, TextCase{"Gain Makeup", 12.3f, "12.3dB"},
                      TextCase{"Comp Mix", 0.0f, "Dry"}, TextCase{"Comp Mix", 100.0f, "Wet"},
                      TextCase{"Comp Mix", 99.9f, "99.9%"}, TextCase{"Comp Mix", 0.1f, "0.1%"},
                      TextCase{"Comp Mix", 50.0f, "50.0%"}, TextCase{"Condition", 50.0f, "50%"},
                      TextCase{"Condition", 12.3f, "12.3%"}, TextCase{"Condition", 0.0f, "0%"},
                      TextCase{"Condition", 100.0f, "100%"}, TextCase{"Threshold", 10.0f, "10.0dB"},
                      TextCase{"Threshold", -20.0f, "-20.0dB"}, TextCase{"Threshold", -12.5f, "-12.5dB"},
                      TextCase{"LINE MIC", 0.0f, "LINE"}, TextCase{"LINE MIC", 1.0f, "MIC"}),
    [](const auto& c) { return "case" + std::to_string(c.index); });

struct ParseCase
{
    const char* id;
    const char* text;
    float plain;
};

void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.id << " from '" << c.text << "'";
}

class ParameterParse : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(ParameterParse, text_sets_the_value)
{
    auto processor = makeProcessor();
    auto& p = parameter(*processor, GetParam().id);
    const auto normalised = p.getValueForText(GetParam().text);
    ASSERT_TRUE(std::isfinite(normalised));
    EXPECT_NEAR(p.convertFrom0to1(normalised), GetParam().plain, 1.0e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParameterParse,
    ::testing::Values(
        ParseCase{"Threshold", "5.0dB", 5.0f}, ParseCase{"Threshold", "-12.5dB", -12.5f},
        ParseCase{"Threshold", "-5.0 dB", -5.0f}, ParseCase{"LINE MIC", "MIC", 1.0f},
        // A bare number is read whole: dropping the unit's two characters regardless made "-12" and "5" the
        // maximum and "-12.5" -12.
        ParseCase{"Threshold", "5", 5.0f}, ParseCase{"Threshold", "-12", -12.0f},
        ParseCase{"Threshold", "-12.5", -12.5f}, ParseCase{"Threshold", "-7.5 db", -7.5f},
        ParseCase{"Threshold", "-12.5d", 10.0f}, ParseCase{"Threshold", "dB", 10.0f},
        ParseCase{"LINE MIC", "mic", 1.0f}, ParseCase{"LINE MIC", "LINE", 0.0f}, ParseCase{"Recovery", "AUTO", 4.0f},
        ParseCase{"Low Pass", "OFF", 5.0f}, ParseCase{"Comp Mix", "50.0%", 50.0f}, ParseCase{"Comp Mix", "Dry", 0.0f},
        ParseCase{"Comp Mix", "Wet", 100.0f}, ParseCase{"Condition", "37%", 37.0f},
        ParseCase{"Hi Gain", "-3.5dB", -3.5f}, ParseCase{"MasterGain", "garbage", 0.0f},
        // Text that the framework's parse turns into a non-number must never reach a parameter: it gives the
        // parameter's default, as blobs, A/B and options do.
        ParseCase{"Hi Gain", "nan", 0.0f}, ParseCase{"Hi Gain", "inf", 0.0f}, ParseCase{"Trim", "-inf", 0.0f},
        ParseCase{"Condition", "nan%", 50.0f}, ParseCase{"Comp Mix", "NaN", 100.0f},
        ParseCase{"Threshold", "nandB", 10.0f}, ParseCase{"Preamp", "1e999", 10.0f}, ParseCase{"Preamp", "nan", 10.0f},
        ParseCase{"Condition", "inf", 50.0f}, ParseCase{"Threshold", "-infdB", 10.0f},
        ParseCase{"MasterGain", "1e999", 0.0f}, ParseCase{"Gain Makeup", "nan", 0.0f},
        // A host may send any text: only one whole number (blanks and the shown unit allowed) is taken; anything else
        // gives the default, never the number the text starts with.
        ParseCase{"Preamp", "0.3e4294967296", 10.0f}, ParseCase{"Preamp", "1e9999999999dB", 10.0f},
        ParseCase{"Preamp", "1.2.3e4e5--", 10.0f}, ParseCase{"Preamp", "3 apples", 10.0f},
        ParseCase{"Preamp", "", 10.0f}, ParseCase{"Preamp", "1e39", 10.0f}, ParseCase{"Preamp", "-3.5 dB", -3.5f},
        ParseCase{"Preamp", "+20db", 20.0f}, ParseCase{"Preamp", " 2e1 ", 20.0f},
        ParseCase{"Threshold", "1.5e4294967296dB", 10.0f}, ParseCase{"Condition", "1.5e4294967296%", 50.0f},
        ParseCase{"Condition", "12.5 %", 12.5f}, ParseCase{"Condition", "12.5dB", 50.0f},
        ParseCase{"Comp Mix", "1.2.3%", 100.0f}, ParseCase{"Comp Mix", "25", 25.0f}),
    [](const auto& c) { return "case" + std::to_string(c.index); });

TEST(HostText, bytes_that_are_not_utf8_give_the_default_never_a_number)
{
    // As a VST2 host hands typed text over: bytes, made a String by UTF-8 conversion. What breaks becomes U+FFFD,
    // which no number, unit or choice holds; the well-formed row shows the same route still reads a number.
    const std::string tail(30, 'A');
    const struct
    {
        const char* id;
        std::string bytes;
        float plain;
    } cases[]{
        {"Preamp", "5\xF0" + tail, 10.0f},
        {"Preamp", "-3.5 d\xC2" + tail, 10.0f},
        {"Threshold",
         "-12.5\xED\xA0\x80"
         "dB",
         10.0f},
        {"Condition", "37\x80%", 50.0f},
        {"LINE MIC", "MIC\xC0\x80", 0.0f},
        {"Hi Gain", "-3.5\xF8\x88\x80\x80\x80", 0.0f},
        {"Hi Gain", "-3.5dB", -3.5f},
    };
    auto processor = makeProcessor();
    for (const auto& c : cases)
    {
        auto& p = parameter(*processor, c.id);
        const auto text = juce::String::fromUTF8(c.bytes.c_str());
        EXPECT_EQ(text, corvane::textFromOutsideBytes(c.bytes.data(), c.bytes.size())) << c.id;
        const auto normalised = p.getValueForText(text);
        ASSERT_TRUE(std::isfinite(normalised)) << c.id;
        EXPECT_NEAR(p.convertFrom0to1(normalised), c.plain, 1.0e-4f) << c.id << " from " << c.bytes.size() << " bytes";
    }
}

TEST(TextFunctions, gain2_reads_zero_inside_the_open_hundredth_and_for_nan)
{
    for (float v : {0.0f, 0.005f, 0.0099f, -0.0099f, 0.01f, -0.01f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_EQ(Text::Gain2(v, 0), juce::String("0dB")) << v;

    EXPECT_EQ(Text::Gain2(0.02f, 0), juce::String("0.02dB"));
    EXPECT_EQ(Text::Gain2(0.1f, 0), juce::String("0.1dB"));
    EXPECT_EQ(Text::Gain2(-0.1f, 0), juce::String("-0.1dB"));
    EXPECT_EQ(Text::Gain2(15.99f, 0), juce::String("15.99dB"));
    EXPECT_EQ(Text::Gain2(-3.5f, 0), juce::String("-3.5dB"));
    EXPECT_EQ(Text::Gain2(10.0f, 0), juce::String("10dB"));
}

TEST(TextFunctions, wet_dry_outside_its_range_is_empty)
{
    EXPECT_EQ(Text::WetDry(-1.0f, 0), juce::String());
    EXPECT_EQ(Text::WetDry(100.5f, 0), juce::String());
    EXPECT_EQ(Text::WetDry(std::numeric_limits<float>::quiet_NaN(), 0), juce::String());
}

// A host may install a global C++ locale with a decimal comma and digit grouping.
struct CommaDecimal : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

TEST(TextFunctions, numbers_format_the_same_whatever_the_global_locale)
{
    const auto saved = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));

    const auto gain = Text::Gain2(-3.5f, 0);
    const auto mix = Text::WetDry(50.0f, 0);
    const auto large = Text::Gain2(12345.5f, 0);
    std::locale::global(saved);

    EXPECT_EQ(gain, juce::String("-3.5dB"));
    EXPECT_EQ(mix, juce::String("50.0%"));
    EXPECT_EQ(large, juce::String("12345.5dB"));
}
} // namespace
