// Names from outside (JSON keys of presets, the options file and the update reply; attribute names of a restored
// state) never reach JUCE's process-wide string pool, while our own names still come back.
#include "support/State_Blob.h"
#include "support/Test_Helpers.h"

#include "presets/Preset_Document.h"
#include "processor/Options.h"
#include "shared_constants/Shared_Constants.h"
#include "update/Latest_Version_Checker.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Whether the pool held `name` before this look-up. A look-up of a string the pool lacks inserts that very string,
// which then comes back at the probe's own address; a name the pool had comes back as the pool's copy.
bool inPool(const char* name)
{
    const juce::String probe(name);
    const auto pooled = juce::StringPool::getGlobalPool().getPooledString(probe);
    return pooled.getCharPointer().getAddress() != probe.getCharPointer().getAddress();
}

class OutsideNames : public ::testing::Test
{
  protected:
    // Unused names leave the pool only when it collects, at most every 30 seconds: collecting now keeps the next
    // collection away, so a name a reader pooled and let go is still there to be found.
    void SetUp() override { juce::StringPool::getGlobalPool().garbageCollect(); }

    static void expectNotPooled(std::initializer_list<const char*> names)
    {
        for (const auto* name : names)
            EXPECT_FALSE(inPool(name)) << name;
    }
};

TEST_F(OutsideNames, json_readers_keep_our_members_and_pool_no_other_name)
{
    // Names that sort before every other, as the ones that moved the whole pool did.
    const std::string preset =
        R"({"Info":"Preset NameX","!outside root":{"!outside nested":[{"!outside in array":1}]},)"
        R"("Corvane":"Version 1.0.0","settings":{"Trim":0.25,"!outside setting":0.5,)"
        R"("Hi Gain":"0.75"}})";
    const auto settings = corvane::parsePresetSettings(preset.data(), preset.size());
    ASSERT_TRUE(settings.has_value());
    ASSERT_EQ(settings->size(), 2u);
    EXPECT_EQ((*settings)[0].id, "Trim");
    EXPECT_DOUBLE_EQ((*settings)[0].value, 0.25);
    EXPECT_EQ((*settings)[1].id, "Hi Gain");
    EXPECT_DOUBLE_EQ((*settings)[1].value, 0.75);

    const auto reply = ("{\"!outside reply\":{\"!outside deeper\":2},\"" + corvane::Update_Product_Key +
                        "\":\"9.8.7\",\"new-release\":\"yes\"}")
                           .toStdString();
    const auto info = corvane::parseLatestVersionReply(reply.data(), reply.size());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->version, "9.8.7");

    auto processor = corvane_test::makeProcessor();
    ASSERT_TRUE(corvane::optionsFolder().createDirectory());
    ASSERT_TRUE(corvane::optionsFile().replaceWithText(
        R"({"!outside option":{"!outside option member":true},"Option_Slider_Weight":1.5,"Lock_Check":true})"));
    processor->loadOptions();
    EXPECT_DOUBLE_EQ(corvane::sliderWeight, 1.5);
    EXPECT_TRUE(processor->lockCheck);
    corvane::sliderWeight = 1.0;

    expectNotPooled({"!outside root", "!outside nested", "!outside in array", "!outside setting", "!outside reply",
                     "!outside deeper", "!outside option", "!outside option member"});
    // The probe itself finds a name that is there.
    EXPECT_TRUE(inPool("Option_Slider_Weight"));
}

using corvane_test::stateBlob;

TEST_F(OutsideNames, a_restored_state_keeps_our_values_and_pools_no_other_name)
{
    const auto blob = stateBlob(R"(<Corvane_Param _outside_root="1" Undo_PatchName_Factory_A="Warm">)"
                                R"(<PARAM id="Trim" value="2.5" _outside_param="x"/>)"
                                R"(<_outside_tag _outside_child="y"><PARAM _outside_grandchild="z"/></_outside_tag>)"
                                R"(</Corvane_Param>)");

    for (const auto type : {juce::AudioProcessor::wrapperType_VST, juce::AudioProcessor::wrapperType_VST3})
    {
        auto processor = corvane_test::makeProcessor(type);
        processor->setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
        auto& trim = corvane_test::parameter(*processor, "Trim");
        EXPECT_FLOAT_EQ(trim.getValue(), trim.convertTo0to1(2.5f));
        EXPECT_EQ(processor->valueTreeState.state[corvane::Browser_Ids::Undo_PatchName_Factory_A].toString(), "Warm");

        juce::MemoryBlock saved;
        processor->getStateInformation(saved);
        EXPECT_FALSE(saved.toString().contains("_outside"));
    }

    expectNotPooled({"_outside_root", "_outside_param", "_outside_tag", "_outside_child", "_outside_grandchild"});
}
} // namespace
