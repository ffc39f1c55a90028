/*
 * Checks what a freshly made processor reports to a host: its name, program answers, MIDI and
 * latency answers, bus layouts, and the format code taken from the wrapper type. Each test builds
 * its own instance through makeProcessor, so no state carries from one test to the next. The
 * parameterised suites feed tables of layouts and wrapper types through TestWithParam, and PrintTo
 * plus a name lambda label each row. Further tests check the initial state tree and A/B snapshot,
 * that two instances share nothing, and that the plugin entry point hands back an object the
 * caller owns.
 */
#include "support/Test_Helpers.h"

#include <gtest/gtest.h>

using corvane_test::makeProcessor;
using corvane_test::parameter;

namespace
{
TEST(ProcessorObject, a_fresh_instance_shows_the_host_its_identity)
{
    auto processor = makeProcessor();

    EXPECT_EQ(processor->getName(), juce::String("Corvane"));
    EXPECT_EQ(processor->getNumPrograms(), 1);
    EXPECT_EQ(processor->getCurrentProgram(), 0);
    EXPECT_EQ(processor->getProgramName(0), juce::String("Default"));
    // An index past the single program still answers "Default", so a host asking for a stale
    // program number gets a name rather than an empty string.
    EXPECT_EQ(processor->getProgramName(7), juce::String("Default"));
    EXPECT_EQ(processor->getLatencySamples(), 0);
    EXPECT_FALSE(processor->acceptsMidi());
    EXPECT_FALSE(processor->producesMidi());
    EXPECT_FALSE(processor->isMidiEffect());
    EXPECT_EQ(processor->getTailLengthSeconds(), 0.0);
    EXPECT_TRUE(processor->supportsDoublePrecisionProcessing());
    EXPECT_TRUE(processor->hasEditor());

    // ASSERT rather than EXPECT so the getBus(…, 0) calls below never run against a missing bus.
    ASSERT_EQ(processor->getBusCount(true), 1);
    ASSERT_EQ(processor->getBusCount(false), 1);
    EXPECT_EQ(processor->getBus(true, 0)->getName(), juce::String("Main In"));
    EXPECT_EQ(processor->getBus(false, 0)->getName(), juce::String("Main Out"));
    EXPECT_EQ(processor->getBus(true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ(processor->getBus(false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE(processor->getBus(true, 0)->isEnabled());
    EXPECT_TRUE(processor->getBus(false, 0)->isEnabled());
}

// One row of the layout table: an input set, an output set, whether checkBusesLayoutSupported
// should accept the pair, and the label used for the test name.
struct LayoutCase
{
    juce::AudioChannelSet input;
    juce::AudioChannelSet output;
    bool accepted;
    const char* name;
};

// gtest calls this overload to print a failing LayoutCase, so a failure shows the row label
// instead of raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

class BusLayouts : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P(BusLayouts, are_accepted_only_when_the_input_equals_a_mono_or_stereo_output)
{
    auto processor = makeProcessor();
    // A layout with exactly one input and one output bus, matching the single bus on each side of
    // the processor.
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(GetParam().input);
    layout.outputBuses.add(GetParam().output);
    EXPECT_EQ(processor->checkBusesLayoutSupported(layout), GetParam().accepted);
}

// Only mono_mono and stereo_stereo pass: matching LCR or 5.1 sets, mismatched widths and a
// disabled side on either end are all refused. The lambda turns each row's name into the test
// name.
INSTANTIATE_TEST_SUITE_P(
    Table, BusLayouts,
    ::testing::Values(
        LayoutCase{juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono(), true, "mono_mono"},
        LayoutCase{juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), true, "stereo_stereo"},
        LayoutCase{juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), false, "mono_stereo"},
        LayoutCase{juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono(), false, "stereo_mono"},
        LayoutCase{juce::AudioChannelSet::disabled(), juce::AudioChannelSet::stereo(), false, "none_stereo"},
        LayoutCase{juce::AudioChannelSet::createLCR(), juce::AudioChannelSet::createLCR(), false, "lcr_lcr"},
        LayoutCase{juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create5point1(), false, "surround"},
        LayoutCase{juce::AudioChannelSet::stereo(), juce::AudioChannelSet::disabled(), false, "stereo_none"}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(ProcessorObject, the_host_can_switch_to_mono_and_back)
{
    auto processor = makeProcessor();
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add(juce::AudioChannelSet::mono());
    mono.outputBuses.add(juce::AudioChannelSet::mono());
    ASSERT_TRUE(processor->setBusesLayout(mono));
    EXPECT_EQ(processor->getTotalNumInputChannels(), 1);
    EXPECT_EQ(processor->getTotalNumOutputChannels(), 1);

    juce::AudioProcessor::BusesLayout stereoToMono;
    stereoToMono.inputBuses.add(juce::AudioChannelSet::stereo());
    stereoToMono.outputBuses.add(juce::AudioChannelSet::mono());
    // A refused layout must leave the current one in place, so the input stays at the single mono
    // channel set above.
    EXPECT_FALSE(processor->setBusesLayout(stereoToMono));
    EXPECT_EQ(processor->getTotalNumInputChannels(), 1);
}

struct FormatCase
{
    juce::AudioProcessor::WrapperType type;
    int code;
    const char* name;
};

void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.name;
}

class FormatCode : public ::testing::TestWithParam<FormatCase>
{
};

// The wrapper type passed to makeProcessor must be stored as given, and pluginFormatCode must be
// derived from it.
TEST_P(FormatCode, follows_the_client_that_created_the_instance)
{
    auto processor = makeProcessor(GetParam().type);
    EXPECT_EQ(processor->wrapperType, GetParam().type);
    EXPECT_EQ(processor->pluginFormatCode, GetParam().code);
}

// Only AAX, VST2, VST3 and AU map to nonzero codes (1 to 4); AUv3, standalone and undefined all
// give 0.
INSTANTIATE_TEST_SUITE_P(Table, FormatCode,
                         ::testing::Values(FormatCase{juce::AudioProcessor::wrapperType_AAX, 1, "aax"},
                                           FormatCase{juce::AudioProcessor::wrapperType_VST, 2, "vst2"},
                                           FormatCase{juce::AudioProcessor::wrapperType_VST3, 3, "vst3"},
                                           FormatCase{juce::AudioProcessor::wrapperType_AudioUnit, 4, "au"},
                                           FormatCase{juce::AudioProcessor::wrapperType_AudioUnitv3, 0, "auv3"},
                                           FormatCase{juce::AudioProcessor::wrapperType_Standalone, 0, "standalone"},
                                           FormatCase{juce::AudioProcessor::wrapperType_Undefined, 0, "undefined"}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(ProcessorObject, the_state_tree_carries_the_browser_properties_from_the_start)
{
    auto processor = makeProcessor();
    const auto state = processor->valueTreeState.state;

    EXPECT_EQ(state.getType(), juce::Identifier("Corvane_Param"));
    // Equal counts mean the tree holds the browser properties and nothing else.
    EXPECT_EQ(state.getNumProperties(), corvane::Browser_Property_Count);

    namespace ids = corvane::Browser_Ids;
    // The four patch-select slots start at -1, the five undo and edit flags below at 0, and the
    // four patch names at "Default"; each check also requires the stored type, int or string.
    for (const auto* id : {&ids::Undo_PatchSelect_Factory_A, &ids::Undo_PatchSelect_Factory_B,
                           &ids::Undo_PatchSelect_User_A, &ids::Undo_PatchSelect_User_B})
    {
        EXPECT_TRUE(state[*id].isInt()) << id->toString();
        EXPECT_EQ(static_cast<int>(state[*id]), -1) << id->toString();
    }
    for (const auto* id : {&ids::Undo_Factory_or_UserA, &ids::Undo_Factory_or_UserB, &ids::Undo_Change_AB,
                           &ids::Patch_Edit_A, &ids::Patch_Edit_B})
    {
        EXPECT_TRUE(state[*id].isInt()) << id->toString();
        EXPECT_EQ(static_cast<int>(state[*id]), 0) << id->toString();
    }
    for (const auto* id : {&ids::Undo_PatchName_Factory_A, &ids::Undo_PatchName_User_A, &ids::Undo_PatchName_Factory_B,
                           &ids::Undo_PatchName_User_B})
    {
        EXPECT_TRUE(state[*id].isString()) << id->toString();
        EXPECT_EQ(state[*id].toString(), juce::String("Default")) << id->toString();
    }

    // The properties are written without the undo manager: a fresh instance has nothing to undo.
    EXPECT_FALSE(processor->undoManager.canUndo());
}

TEST(ProcessorObject, both_ab_slots_start_at_the_defaults)
{
    auto processor = makeProcessor();
    const auto& snapshot = processor->abSnapshot;

    // 32 attributes, one per parameter, in the same order as getParameters, which the index walk
    // below relies on.
    ASSERT_EQ(snapshot.getNumAttributes(), 32);
    int index = 0;
    for (auto* p : processor->getParameters())
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(p);
        ASSERT_NE(withId, nullptr);
        EXPECT_EQ(snapshot.getAttributeName(index++), withId->paramID);
        // The snapshot stores doubles, so the value is narrowed to float before comparing it with
        // the parameter's float default.
        EXPECT_EQ(static_cast<float>(snapshot.getDoubleAttribute(withId->paramID)), p->getDefaultValue())
            << withId->paramID;
        EXPECT_EQ(p->getValue(), p->getDefaultValue()) << withId->paramID;
    }
}

TEST(ProcessorObject, two_instances_are_independent)
{
    auto first = makeProcessor();
    auto second = makeProcessor();

    // Changes go to the first instance only; each value read from the second must still be its
    // default.
    parameter(*first, "Threshold").setValueNotifyingHost(0.2f);
    first->valueTreeState.state.setProperty(corvane::Browser_Ids::Undo_PatchName_User_A, "Mine", nullptr);
    first->uiScale = 1.5f;

    EXPECT_FLOAT_EQ(parameter(*second, "Threshold").getValue(), 1.0f);
    EXPECT_EQ(second->valueTreeState.state[corvane::Browser_Ids::Undo_PatchName_User_A].toString(),
              juce::String("Default"));
    EXPECT_FLOAT_EQ(second->uiScale, 1.0f);
    // Each instance must own its own gain reduction parameter object, not share one.
    EXPECT_NE(first->gainReductionParameter, second->gainReductionParameter);
}

TEST(ProcessorObject, hosts_creating_through_the_entry_point_get_an_owned_processor)
{
    // createPluginFilter returns a raw pointer; the unique_ptr takes ownership so the test deletes
    // the instance.
    std::unique_ptr<juce::AudioProcessor> created(createPluginFilter());
    ASSERT_NE(created, nullptr);
    EXPECT_NE(dynamic_cast<Kavo_Plugin_Template*>(created.get()), nullptr);
    // 32 matches the A/B snapshot size checked above.
    EXPECT_EQ(created->getParameters().size(), 32);
}
} // namespace
