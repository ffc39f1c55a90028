/*
 * Checks how the processor's loadOptions reads the options file into the process-wide corvane
 * settings and into processor fields, and that what writeOptionsFile writes reads back whole. The
 * fixture deletes the options folder and resets the globals before and after each test, because
 * those globals outlive any one processor and would otherwise carry values between tests. A test
 * writes JSON text with writeFile, calls loadOptions, then compares each target. A file with bad
 * syntax, or one that is too large, changes nothing and leaves scaleSettled false. A missing,
 * empty or non-object file gives the defaults, and a number that is out of range or not whole
 * falls back key by key. A seeded random loop checks that garbage never leaves a value outside its
 * range.
 */
#include "support/Number_Forms.h"
#include "support/Test_Helpers.h"

#include "processor/Options.h"

#include <gtest/gtest.h>

#include <random>

using corvane_test::makeProcessor;

namespace
{
// Each test starts from the process-wide initial values and without an options folder.
class OptionsFile : public ::testing::Test
{
  protected:
    // Clearing the folder first means no file left by an earlier test or an earlier run is read.
    void SetUp() override
    {
        corvane::optionsFolder().deleteRecursively();
        resetGlobals();
    }

    void TearDown() override
    {
        corvane::optionsFolder().deleteRecursively();
        resetGlobals();
    }

    // These are the values the defaults test expects loadOptions to give for a file with no keys,
    // so a reset here matches what an empty file would produce.
    static void resetGlobals()
    {
        corvane::sliderWeight = 1.0;
        corvane::meterScale = 0.0f;
        corvane::materialClick = false;
        corvane::animeOnOff = false;
        corvane::step1OnOff = false;
        corvane::step2OnOff = false;
        corvane::updateCheckOnOff = true;
    }

    // The folder must exist before the file inside it can be written; replaceWithText overwrites,
    // so loops can call this once per case.
    static void writeFile(const juce::String& text)
    {
        ASSERT_TRUE(corvane::optionsFolder().createDirectory());
        ASSERT_TRUE(corvane::optionsFile().replaceWithText(text));
    }

    // Member initialisers run before SetUp, so the processor is built before the folder is cleared
    // and the globals are reset; each test then calls loadOptions itself.
    std::unique_ptr<Kavo_Plugin_Template> processor = makeProcessor();
};

TEST_F(OptionsFile, lives_in_the_application_data_folder_of_the_temporary_home)
{
    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    EXPECT_TRUE(corvane::optionsFile().isAChildOf(home));
    EXPECT_EQ(corvane::optionsFile().getFileName(), juce::String("Def.Corvane_Setup"));
    EXPECT_TRUE(corvane::optionsFile().getFullPathName().endsWith("Kelmora/Corvane/Preference/Def.Corvane_Setup"));
}

// With no folder, loadOptions leaves resizeScale at 2.0 and scaleSettled false. Compare the
// defaults test, where a folder without a file settles the scale to defaultUiScale.
TEST_F(OptionsFile, a_missing_folder_changes_nothing)
{
    corvane::sliderWeight = 1.7;
    processor->resizeScale = 2.0f;
    processor->loadOptions();
    EXPECT_FALSE(processor->scaleSettled);
    EXPECT_DOUBLE_EQ(corvane::sliderWeight, 1.7);
    EXPECT_FLOAT_EQ(processor->resizeScale, 2.0f);
}

// Both a truncated object and plain non-JSON text behave like a missing folder: nothing is settled
// or changed.
TEST_F(OptionsFile, a_syntax_error_changes_nothing)
{
    writeFile("{ \"Option_Slider_Weight\": ");
    corvane::sliderWeight = 1.7;
    processor->loadOptions();
    EXPECT_FALSE(processor->scaleSettled);
    EXPECT_DOUBLE_EQ(corvane::sliderWeight, 1.7);

    writeFile("Option_Slider_Weight = 2");
    processor->loadOptions();
    EXPECT_FALSE(processor->scaleSettled);
}

class OptionsDefaults : public OptionsFile, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(OptionsDefaults, a_missing_empty_or_non_object_file_gives_the_defaults)
{
    const juce::String text(GetParam());
    // "<missing>" is a marker, not file text: the folder exists but holds no file.
    if (text == "<missing>")
        ASSERT_TRUE(corvane::optionsFolder().createDirectory());
    else
        writeFile(text);

    // Every target starts away from its default, so each check below proves loadOptions wrote it.
    processor->defaultUiScale = 1.25f;
    processor->resizeScale = 3.0f;
    processor->changeMeter = true;
    processor->lockCheck = true;
    processor->presetLoadLocks.fill(true);
    corvane::sliderWeight = 2.0;
    corvane::meterScale = 5.0f;
    corvane::materialClick = corvane::animeOnOff = corvane::step1OnOff = corvane::step2OnOff = true;
    corvane::updateCheckOnOff = false;

    processor->loadOptions();

    EXPECT_TRUE(processor->scaleSettled);
    // Without a key, the resize scale falls back to the instance's defaultUiScale (1.25 here), not
    // to a fixed number.
    EXPECT_FLOAT_EQ(processor->resizeScale, 1.25f);
    EXPECT_DOUBLE_EQ(corvane::sliderWeight, 1.0);
    EXPECT_FLOAT_EQ(corvane::meterScale, 0.0f);
    EXPECT_FALSE(corvane::materialClick);
    EXPECT_FALSE(corvane::animeOnOff);
    EXPECT_FALSE(corvane::step1OnOff);
    EXPECT_FALSE(corvane::step2OnOff);
    EXPECT_TRUE(corvane::updateCheckOnOff);
    EXPECT_FALSE(processor->changeMeter);
    EXPECT_FALSE(processor->lockCheck);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_FALSE(processor->presetLoadLocks[i]) << i;
}

// Test names come from the index because the values hold brackets, blanks and quotes.
INSTANTIATE_TEST_SUITE_P(Cases, OptionsDefaults, ::testing::Values("<missing>", "", "  \r\n", "[]", "[1, 2]", "{}"),
                         [](const auto& c) { return "case" + std::to_string(c.index); });

TEST_F(OptionsFile, every_key_is_read_into_its_target)
{
    // The lock keys mix types on purpose. JSON true or the number 1 turns a lock on, as do the
    // texts "yes" and "TRUE" (in any case); false and "0" leave it off.
    writeFile("{\r\n"
              "  \"Option_Resize_Scale\": 1.5,\r\n"
              "  \"Option_Slider_Weight\": \"1.2\",\r\n"
              "  \"Option_Meter_Scale\": \"-2\",\r\n"
              "  \"Option_Material_Click\": true,\r\n"
              "  \"Option_Anime_OnOff\": true,\r\n"
              "  \"Option_Step1_OnOff\": true,\r\n"
              "  \"Option_Step2_OnOff\": true,\r\n"
              "  \"Option_Update_Check_OnOff\": false,\r\n"
              "  \"Option_Change_Meter\": true,\r\n"
              "  \"No_Tri_Load\": true,\r\n"
              "  \"No_Pre_Load\": false,\r\n"
              "  \"No_The_Load\": true,\r\n"
              "  \"No_Mix_Load\": 1,\r\n"
              "  \"No_Ovs_Load\": \"yes\",\r\n"
              "  \"No_Afv_Load\": \"TRUE\",\r\n"
              "  \"No_Mas_Load\": \"0\",\r\n"
              "  \"Lock_Check\": true\r\n"
              "}");
    processor->loadOptions();

    EXPECT_TRUE(processor->scaleSettled);
    EXPECT_FLOAT_EQ(processor->resizeScale, 1.5f);
    EXPECT_DOUBLE_EQ(corvane::sliderWeight, 1.2);
    EXPECT_FLOAT_EQ(corvane::meterScale, -2.0f);
    EXPECT_TRUE(corvane::materialClick);
    EXPECT_TRUE(corvane::animeOnOff);
    EXPECT_TRUE(corvane::step1OnOff);
    EXPECT_TRUE(corvane::step2OnOff);
    EXPECT_FALSE(corvane::updateCheckOnOff);
    EXPECT_TRUE(processor->changeMeter);
    // In Preset_Lock_Table order these match the seven No_*_Load keys above: Tri true, Pre false,
    // The true, Mix 1, Ovs "yes", Afv "TRUE", Mas "0".
    const bool locks[] = {true, false, true, true, true, true, false};
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(processor->presetLoadLocks[i], locks[i]) << corvane::Preset_Lock_Table[i].optionsKey;
    // Locks past the seventh have no key in the file and stay false.
    for (size_t i = 7; i < processor->presetLoadLocks.size(); ++i)
        EXPECT_FALSE(processor->presetLoadLocks[i]);
    EXPECT_TRUE(processor->lockCheck);
}

// The file's reader keeps every key its writer writes: options saved with every value away from its default read back
// into another instance with every value as it was saved.
TEST_F(OptionsFile, every_option_the_writer_writes_is_read_back)
{
    processor->resizeScale = 2.5f;
    corvane::sliderWeight = 1.7;
    corvane::meterScale = -7.0f;
    corvane::materialClick = true;
    corvane::animeOnOff = true;
    corvane::step1OnOff = true;
    corvane::step2OnOff = true;
    corvane::updateCheckOnOff = false;
    processor->changeMeter = true;
    for (size_t i = 0; i < 7; ++i)
        processor->presetLoadLocks[i] = true;
    processor->lockCheck = true;
    ASSERT_TRUE(corvane::writeOptionsFile(*processor));

    // After the reset, the values checked below can only have come from the file that the first
    // processor wrote.
    resetGlobals();
    auto other = makeProcessor();
    other->loadOptions();
    EXPECT_FLOAT_EQ(other->resizeScale, 2.5f);
    EXPECT_DOUBLE_EQ(corvane::sliderWeight, 1.7);
    EXPECT_FLOAT_EQ(corvane::meterScale, -7.0f);
    EXPECT_TRUE(corvane::materialClick);
    EXPECT_TRUE(corvane::animeOnOff);
    EXPECT_TRUE(corvane::step1OnOff);
    EXPECT_TRUE(corvane::step2OnOff);
    EXPECT_FALSE(corvane::updateCheckOnOff);
    EXPECT_TRUE(other->changeMeter);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_TRUE(other->presetLoadLocks[i]) << corvane::Preset_Lock_Table[i].optionsKey;
    EXPECT_TRUE(other->lockCheck);
}

struct RangeCase
{
    const char* json;
    float resizeScale;
    double sliderWeight;
    float meterScale;
};

// gtest prints a failing RangeCase through this, showing its JSON.
void PrintTo(const RangeCase& c, std::ostream* os)
{
    *os << c.json;
}

class OptionRanges : public OptionsFile, public ::testing::WithParamInterface<RangeCase>
{
};

TEST_P(OptionRanges, out_of_range_or_unreadable_numbers_fall_back)
{
    writeFile(GetParam().json);
    // Giving defaultUiScale a value other than 1.0 tells a resize-scale fallback apart from a JSON
    // true, which the table shows reads as 1.0.
    processor->defaultUiScale = 1.25f;
    processor->loadOptions();
    EXPECT_FLOAT_EQ(processor->resizeScale, GetParam().resizeScale);
    EXPECT_DOUBLE_EQ(corvane::sliderWeight, GetParam().sliderWeight);
    EXPECT_FLOAT_EQ(corvane::meterScale, GetParam().meterScale);
}

// Each range includes its ends: resize 0.3 to 5, slider weight 0.4 to 2.2, meter -20 to 20. One
// step past an end gives 1.25, 1.0 and 0.0. Leading blanks are taken (" 1.5" gives 1.5), while
// "1.7,5" and "5x" fall back.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionRanges,
    ::testing::Values(
        RangeCase{R"({"Option_Resize_Scale": 5.0, "Option_Slider_Weight": "2.2", "Option_Meter_Scale": "-20"})", 5.0f,
                  2.2, -20.0f},
        RangeCase{R"({"Option_Resize_Scale": 0.3, "Option_Slider_Weight": "0.4", "Option_Meter_Scale": "20"})", 0.3f,
                  0.4, 20.0f},
        RangeCase{R"({"Option_Resize_Scale": 5.01, "Option_Slider_Weight": "2.3", "Option_Meter_Scale": "-22"})", 1.25f,
                  1.0, 0.0f},
        RangeCase{R"({"Option_Resize_Scale": 0.29, "Option_Slider_Weight": "0.39", "Option_Meter_Scale": "20.5"})",
                  1.25f, 1.0, 0.0f},
        RangeCase{R"({"Option_Slider_Weight": "abc"})", 1.25f, 1.0, 0.0f},
        RangeCase{R"({"Option_Resize_Scale": true, "Option_Slider_Weight": 1.5})", 1.0f, 1.5, 0.0f},
        RangeCase{R"({"Option_Resize_Scale": "nan", "Option_Slider_Weight": "nan", "Option_Meter_Scale": "inf"})",
                  1.25f, 1.0, 0.0f},
        RangeCase{R"({"Option_Resize_Scale": "1e400", "Option_Slider_Weight": "-1e400", "Option_Meter_Scale": "1e39"})",
                  1.25f, 1.0, 0.0f},
        // Text is one number or nothing: never the number it starts with.
        RangeCase{R"({"Option_Resize_Scale": "1.5e4294967296", "Option_Slider_Weight": "1.5e4294967296",)"
                  R"( "Option_Meter_Scale": "1.5e4294967296"})",
                  1.25f, 1.0, 0.0f},
        RangeCase{R"({"Option_Resize_Scale": "0.3e4294967296", "Option_Slider_Weight": "1.2.3e4e5--",)"
                  R"( "Option_Meter_Scale": "1e9999999999"})",
                  1.25f, 1.0, 0.0f},
        RangeCase{R"({"Option_Resize_Scale": " 1.5", "Option_Slider_Weight": "1.7,5", "Option_Meter_Scale": "5x"})",
                  1.5f, 1.0, 0.0f},
        RangeCase{R"({"Option_Resize_Scale": "2", "Option_Slider_Weight": "+1.5e0", "Option_Meter_Scale": "-2.5"})",
                  2.0f, 1.5, -2.5f},
        RangeCase{R"({"Option_Resize_Scale": 1e300, "Option_Slider_Weight": 1e300, "Option_Meter_Scale": -1e300})",
                  1.25f, 1.0, 0.0f}),
    [](const auto& c) { return "case" + std::to_string(c.index); });

// Every number form as the meter scale's text (its range holds every good one; a missing value gives 0).
TEST_F(OptionsFile, a_number_in_text_is_taken_only_whole)
{
    for (const auto& form : corvane_test::numberForms())
    {
        // Starting at 7 each round makes a form that is silently skipped show up as 7 rather than
        // as the expected value.
        corvane::meterScale = 7.0f;
        auto object = std::make_unique<juce::DynamicObject>();
        object->setProperty("Option_Meter_Scale", juce::String(form.text));
        writeFile(juce::JSON::toString(juce::var(object.release())));
        processor->loadOptions();
        // A form with no value is one that must be refused, and a refused meter scale falls back
        // to 0.
        EXPECT_FLOAT_EQ(corvane::meterScale, static_cast<float>(form.value.value_or(0.0))) << '"' << form.text << '"';
    }
}

// A switch given as text: a word, or a number whose integral part is not zero. JUCE's integer reader wrapped
// 4294967296 to zero and took the digits in front of anything else.
TEST_F(OptionsFile, a_switch_in_text_is_read_whole)
{
    const struct
    {
        const char* text;
        bool on;
    } cases[] = {
        {"1", true},          {"0", false},          {"yes", true},           {" TRUE ", true},
        {"no", false},        {"-1", true},          {"0.5", false},          {"2.5", true},
        {"4294967296", true}, {"-2147483648", true}, {"1e9999999999", false}, {"2abc", false},
        {"nan", false},       {"", false},
    };
    for (const auto& c : cases)
    {
        // Starting from the opposite state means a switch that is left unchanged fails the check.
        corvane::animeOnOff = !c.on;
        // The text goes into the JSON unescaped; none of the cases holds a quote or a backslash.
        writeFile(juce::String(R"({"Option_Anime_OnOff": ")") + c.text + "\"}");
        processor->loadOptions();
        EXPECT_EQ(corvane::animeOnOff, c.on) << '"' << c.text << '"';
    }
}

// A missing update key sets the check on even though the global was false beforehand.
TEST_F(OptionsFile, a_file_without_the_update_key_turns_the_check_on)
{
    writeFile(R"({"Option_Anime_OnOff": true})");
    corvane::updateCheckOnOff = false;
    processor->loadOptions();
    EXPECT_TRUE(corvane::updateCheckOnOff);
    EXPECT_TRUE(corvane::animeOnOff);
}

TEST_F(OptionsFile, an_oversized_file_is_ignored_like_a_syntax_error)
{
    // The padding alone is Options_File_Max_Bytes long, so the whole file is over the limit. Its
    // valid slider weight of 2.0 must not be applied.
    writeFile("{\"Option_Slider_Weight\": \"2.0\", \"pad\": \"" +
              juce::String::repeatedString("x", static_cast<int>(corvane::Options_File_Max_Bytes)) + "\"}");
    processor->loadOptions();
    EXPECT_FALSE(processor->scaleSettled);
    EXPECT_DOUBLE_EQ(corvane::sliderWeight, 1.0);
}

TEST_F(OptionsFile, random_garbage_never_crashes_or_leaves_a_value_out_of_range)
{
    // A fixed seed makes every run the same 300 rounds, and the trace prints the seed with any
    // failure.
    const unsigned seed = 77;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const juce::String base =
        R"({"Option_Resize_Scale": 1.5, "Option_Slider_Weight": "1.2", "Option_Meter_Scale": "-2", )"
        R"("Lock_Check": true, "No_Tri_Load": true})";
    // The pieces are JSON punctuation, a NaN, an overflowing exponent, a null, an escaped zero and
    // raw bytes.
    const char* junk[] = {"nan", "{", "}", "[", "]", "\"", ",", ":", "1e999", "-", "null", "\\u0000", "\xc3\x28"};

    for (int round = 0; round < 300; ++round)
    {
        auto text = base;
        // Each round makes 1 to 5 edits to a fresh copy of the valid base.
        const int edits = 1 + static_cast<int>(random() % 5);
        for (int i = 0; i < edits; ++i)
        {
            // Each edit swaps 0 to 5 characters at a random position for one junk piece. For
            // example, at=10 with a skip of 3 drops characters 10 to 12 and inserts the piece
            // there. Every piece is non-empty, so the text never becomes empty and the modulo is
            // never by zero.
            const int at = static_cast<int>(random() % static_cast<unsigned>(text.length()));
            text = text.substring(0, at) + junk[random() % std::size(junk)] +
                   text.substring(at + static_cast<int>(random() % 6));
        }
        writeFile(text);
        processor->loadOptions();

        // These bounds are the same inclusive ranges that the range table shows loadOptions keeps.
        ASSERT_TRUE(processor->resizeScale >= 0.3f && processor->resizeScale <= 5.0f) << text;
        ASSERT_TRUE(corvane::sliderWeight >= 0.4 && corvane::sliderWeight <= 2.2) << text;
        ASSERT_TRUE(corvane::meterScale >= -20.0f && corvane::meterScale <= 20.0f) << text;
    }
}
} // namespace
