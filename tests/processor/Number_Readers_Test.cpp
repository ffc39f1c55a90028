// Every place that takes a number from text, given the same texts: each must take or refuse a text as the others do.
// The readers once disagreed on blanks (some trimmed, some refused " 1"), so a value that restored from a project
// could be refused in a preset or the options file.
#include "presets/Preset_Files.h"
#include "processor/Kavo_Plugin_Template.h"
#include "processor/Options.h"
#include "shared_constants/Shared_Constants.h"
#include "support/Test_Helpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using corvane_test::makeProcessor;
using corvane_test::parameter;

namespace
{
// Each text either spells 1 or is refused.
const struct
{
    std::string text;
    bool taken;
} texts[] = {
    {"1", true},
    {" 1", true},
    {"1 ", true},
    {"\t1\r\n", true},
    {"\n +1.0e0 \t", true},
    {"  ", false},
    {"", false},
    // Only space, tab, CR and LF are blanks.
    {"\v1", false},
    {"1\f", false},
    {"\xC2\xA0"
     "1",
     false},
    {"1 1", false},
    {"- 1", false},
    {"+ 1", false},
    {"1x", false},
    {" nan ", false},
    {"1,0", false},
    {" 0x1 ", false},
};

juce::String fromUtf8(const std::string& text)
{
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

struct Reader
{
    const char* name;
    // What the text, given to the reader, changes: a parameter's plain value or an option.
    std::function<double(const juce::String&)> effect;
    double whenTaken, whenRefused;
};

double plainValue(Kavo_Plugin_Template& processor, const char* id)
{
    auto& p = parameter(processor, id);
    return static_cast<double>(p.convertFrom0to1(p.getValue()));
}

class NumberReaders : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        corvane::optionsFolder().deleteRecursively();
        corvane::meterScale = 0.0f;
        corvane::animeOnOff = false;
    }

    // The options file with one key holding the text, read as the plug-in reads it at start.
    void loadOption(const char* key, const juce::String& text)
    {
        auto object = std::make_unique<juce::DynamicObject>();
        object->setProperty(key, text);
        ASSERT_TRUE(corvane::optionsFolder().createDirectory());
        ASSERT_TRUE(corvane::optionsFile().replaceWithText(juce::JSON::toString(juce::var(object.release()))));
        corvane::meterScale = 0.0f;
        corvane::animeOnOff = false;
        hostView->loadOptions();
    }

    std::unique_ptr<Kavo_Plugin_Template> hostView = makeProcessor();

    const std::vector<Reader> readers{
        {"project_restore",
         [](const juce::String& text)
         {
             auto source = makeProcessor();
             auto xml = source->valueTreeState.copyState().createXml();
             for (auto* param : xml->getChildWithTagNameIterator("PARAM"))
                 if (param->getStringAttribute("id") == ParamId::Preamp)
                     param->setAttribute("value", text);
             juce::MemoryBlock blob;
             juce::AudioProcessor::copyXmlToBinary(*xml, blob);
             auto processor = makeProcessor();
             processor->setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
             return plainValue(*processor, ParamId::Preamp);
         },
         1.0, 10.0},
        // A preset holds normalised values: 1 is the top of Preamp's range.
        {"preset_value",
         [](const juce::String& text)
         {
             const auto file = juce::File::getSpecialLocation(juce::File::userHomeDirectory)
                                   .getChildFile("case." + corvane::Preset_Extension);
             EXPECT_TRUE(file.replaceWithText("{\"settings\": {\"Preamp\": " + juce::JSON::toString(text) + "}}"));
             auto processor = makeProcessor();
             corvane::Preset_Info info;
             EXPECT_TRUE(corvane::loadPresetFile(*processor, file, false, info));
             return plainValue(*processor, ParamId::Preamp);
         },
         80.0, 10.0},
        {"option_number",
         [this](const juce::String& text)
         {
             loadOption("Option_Meter_Scale", text);
             return static_cast<double>(corvane::meterScale);
         },
         1.0, 0.0},
        {"option_switch",
         [this](const juce::String& text)
         {
             loadOption("Option_Anime_OnOff", text);
             return corvane::animeOnOff ? 1.0 : 0.0;
         },
         1.0, 0.0},
        {"host_typed_text",
         [this](const juce::String& text)
         {
             auto& p = parameter(*hostView, ParamId::Preamp);
             return static_cast<double>(p.convertFrom0to1(p.getValueForText(text)));
         },
         1.0, 10.0},
        {"host_typed_threshold",
         [this](const juce::String& text)
         {
             auto& p = parameter(*hostView, ParamId::Threshold);
             return static_cast<double>(p.convertFrom0to1(p.getValueForText(text)));
         },
         1.0, 10.0},
    };
};

TEST_F(NumberReaders, take_or_refuse_the_same_texts)
{
    for (const auto& reader : readers)
        for (const auto& t : texts)
        {
            const auto text = fromUtf8(t.text);
            EXPECT_NEAR(reader.effect(text), t.taken ? reader.whenTaken : reader.whenRefused, 1.0e-4)
                << reader.name << " given \"" << juce::URL::addEscapeChars(text, false) << '"';
        }
}
} // namespace
