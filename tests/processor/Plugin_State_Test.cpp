/*
 * Tests how the processor saves its state as a binary XML blob and restores it, through small
 * helpers around getStateInformation and setStateInformation. Blobs come from three places: a
 * processor's own save, JUCE's copyXmlToBinary, or hand-written XML text wrapped in the same
 * header, so the reader also meets text JUCE's writer would never produce. The tests check the
 * byte layout, round trips of every parameter and of the browser properties in browserIds, and the
 * dropping of whatever the plug-in does not own. They also check size limits and how slot B moves
 * into slot A on restore. Rejected, damaged and randomly mutated blobs must leave the state as it
 * was, or at least leave every parameter finite and within 0 to 1.
 */
#include "processor/Owned_State.h"
#include "processor/State_Reader.h"
#include "support/Test_Helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <thread>

using corvane_test::makeProcessor;
using corvane_test::normalisedValues;
using corvane_test::parameter;

namespace
{
namespace ids = corvane::Browser_Ids;

// Returns the blob exactly as a host would receive it from the processor.
juce::MemoryBlock saveState(Kavo_Plugin_Template& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    return block;
}

void restore(Kavo_Plugin_Template& processor, const juce::MemoryBlock& block)
{
    // The size is narrowed to int because setStateInformation takes an int, as a host passes it.
    processor.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
}

juce::MemoryBlock blobFromXml(const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    // Gives JUCE's standard layout: the magic, a little-endian length, the XML text and a trailing
    // zero byte.
    juce::AudioProcessor::copyXmlToBinary(xml, block);
    return block;
}

// A blob around XML text as it stands, for text JUCE's writer would never produce.
juce::MemoryBlock blobFromText(const std::string& xml)
{
    // Builds the same layout as copyXmlToBinary by hand. The length field counts only the text, so
    // the blob is 4 + 4 + text + 1 bytes long. For example, 100 bytes of text give a 109-byte
    // blob.
    juce::MemoryBlock block;
    // Appends directly into block (the false means do not append to existing content), so flush
    // must run before the block is returned.
    juce::MemoryOutputStream out(block, false);
    out.write("VC2!", 4);
    out.writeInt(static_cast<int>(xml.size()));
    out.write(xml.data(), xml.size());
    out.writeByte(0);
    out.flush();
    return block;
}

// A saved blob is the magic, a length, text and a zero byte. The text is single-line XML whose
// root holds only the browser properties as attributes and one PARAM child per stored parameter,
// each at its default.
TEST(PluginState, a_fresh_blob_has_the_binary_xml_layout_defaults_and_browser_properties)
{
    auto processor = makeProcessor();
    const auto block = saveState(*processor);
    const auto* bytes = static_cast<const uint8_t*>(block.getData());
    const auto size = block.getSize();

    // At least nine bytes are needed to read the 8-byte header and the final zero without running
    // off the end.
    ASSERT_GT(size, 9u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 4), "VC2!");
    const auto length = juce::ByteOrder::littleEndianInt(bytes + 4);
    // Header plus trailing zero take 9 bytes, so a 109-byte blob must declare 100 bytes of text.
    EXPECT_EQ(length, size - 9);
    EXPECT_EQ(bytes[size - 1], 0);

    // The text starts after the 4-byte magic and the 4-byte length.
    const auto text = juce::String::fromUTF8(reinterpret_cast<const char*>(bytes + 8), static_cast<int>(length));
    EXPECT_TRUE(text.startsWith("<?xml"));
    EXPECT_FALSE(text.containsChar('\n'));

    auto xml = juce::parseXML(text);
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("Corvane_Param"));
    EXPECT_EQ(xml->getNumAttributes(), corvane::Browser_Property_Count);
    EXPECT_EQ(xml->getIntAttribute("Undo_PatchSelect_Factory_A"), -1);
    EXPECT_EQ(xml->getIntAttribute("Undo_PatchSelect_User_B"), -1);
    // The fallback of 9 lets the check tell a stored 0 apart from a missing attribute, which would
    // otherwise also read as 0.
    EXPECT_EQ(xml->getIntAttribute("Undo_Change_AB", 9), 0);
    EXPECT_EQ(xml->getStringAttribute("Undo_PatchName_User_A"), juce::String("Default"));
    EXPECT_EQ(xml->getIntAttribute("Patch_Edit_B", 9), 0);

    EXPECT_EQ(xml->getNumChildElements(), ParamId::Tree_Parameter_Count);
    int found = 0;
    for (auto* child : xml->getChildWithTagNameIterator("PARAM"))
    {
        const auto id = child->getStringAttribute("id");
        // The gain-reduction parameter must never appear among the saved children.
        ASSERT_NE(id, juce::String("reduction"));
        auto& p = parameter(*processor, id);
        // The tree stores values in the parameter's own range, not normalised, so the default is
        // converted with convertFrom0to1 before comparing.
        EXPECT_DOUBLE_EQ(child->getDoubleAttribute("value"),
                         static_cast<double>(p.convertFrom0to1(p.getDefaultValue())))
            << id;
        ++found;
    }
    EXPECT_EQ(found, ParamId::Tree_Parameter_Count);
}

// Every parameter moved away from its default, reproducibly.
void moveEveryParameter(Kavo_Plugin_Template& processor, unsigned seed)
{
    // Seeded, so a given seed always moves each parameter to the same value.
    std::mt19937 random(seed);
    for (auto* id : ParamId::All)
    {
        auto& p = parameter(processor, id);
        // The max keeps at least two positions, so the division by steps - 1 below is never by
        // zero.
        const auto steps = std::max(2, p.getNumSteps());
        // Starts at the default so the loop body runs at least once.
        float target = p.getDefaultValue();
        // Draws a random step index k, takes k / (steps - 1) and snaps it through the parameter's
        // range, so the target is a value the parameter can really hold. With 4 steps and k = 2
        // the draw is 2/3. Draws that land within 1e-6 of the default are repeated.
        while (std::abs(target - p.getDefaultValue()) < 1.0e-6f)
            target = p.convertTo0to1(p.convertFrom0to1(static_cast<float>(random() % static_cast<unsigned>(steps)) /
                                                       static_cast<float>(steps - 1)));
        // Goes through the host-notifying path, as an automation change from a host would.
        p.setValueNotifyingHost(target);
    }
}

// Every moved parameter must arrive in a second instance. The restore must also raise
// stateRestored and applyParametersPending, and must not leave anything undoable.
TEST(PluginState, every_parameter_round_trips_through_a_second_instance_even_when_saved_at_once)
{
    auto source = makeProcessor();
    // Every parameter away from its default, and no message loop between the change and the save.
    moveEveryParameter(*source, 1234);

    const auto block = saveState(*source);
    auto destination = makeProcessor();
    restore(*destination, block);

    for (auto* id : ParamId::All)
        EXPECT_FLOAT_EQ(parameter(*destination, id).getValue(), parameter(*source, id).getValue()) << id;

    EXPECT_TRUE(destination->stateRestored);
    EXPECT_TRUE(destination->applyParametersPending);
    // A restore that put steps on the undo history would let the user undo the loading of a
    // project.
    EXPECT_FALSE(destination->undoManager.canUndo());
}

// The state's reader keeps every name its writer writes: a state with every parameter and every browser property away
// from a fresh instance's reads back, through the reader's list of names, as the same XML, attribute for attribute.
TEST(PluginState, the_reader_keeps_every_field_the_writer_writes)
{
    auto source = makeProcessor();
    moveEveryParameter(*source, 4321);
    // Each property the writer writes moves away from what a fresh instance holds: a name to another name, a number
    // to another number.
    auto& state = source->valueTreeState.state;
    // Walks whatever properties the tree holds, so a browser property added later is covered
    // without touching this test.
    for (int i = 0; i < state.getNumProperties(); ++i)
    {
        const auto name = state.getPropertyName(i);
        const auto before = state[name].toString();
        // A value of digits and minus signs is treated as a number and gets i + 1. Anything else
        // gets a name with a multi-byte UTF-8 character and the index. Either way it differs from
        // what a fresh instance holds.
        const juce::var moved = before.containsOnly("-0123456789")
                                    ? juce::var(i + 1)
                                    : juce::var(juce::String::fromUTF8("Name \xc3\xa9 ") + juce::String(i));
        // With a null undo manager, the edits leave no undo history.
        state.setProperty(name, moved, nullptr);
    }

    // What the writer wrote, read by JUCE's reader, which keeps every name.
    const auto xmlOf = [](const juce::MemoryBlock& blob)
    { return juce::AudioProcessor::getXmlFromBinary(blob.getData(), static_cast<int>(blob.getSize())); };
    const auto blob = saveState(*source);
    const auto written = xmlOf(blob);
    // The baseline: what a fresh, unchanged instance saves.
    const auto fresh = xmlOf(saveState(*makeProcessor()));
    ASSERT_TRUE(written != nullptr && fresh != nullptr);

    // Every field is away from a fresh state's, and the writer wrote the 13 browser properties and one element per
    // parameter.
    ASSERT_EQ(written->getNumAttributes(), corvane::Browser_Property_Count);
    // Compares each written attribute by name with the baseline. An attribute the baseline lacks
    // reads as an empty string there.
    for (int i = 0; i < written->getNumAttributes(); ++i)
        EXPECT_NE(written->getAttributeValue(i), fresh->getStringAttribute(written->getAttributeName(i)))
            << written->getAttributeName(i);
    ASSERT_EQ(written->getNumChildElements(), ParamId::Tree_Parameter_Count);
    for (const auto* child : written->getChildIterator())
    {
        // Looks up the baseline child by id, because order alone does not pair children up.
        const auto* before = fresh->getChildByAttribute("id", child->getStringAttribute("id"));
        ASSERT_NE(before, nullptr);
        EXPECT_NE(child->getStringAttribute("value"), before->getStringAttribute("value"))
            << child->getStringAttribute("id");
    }

    // The plug-in's reader, limited to the names in stateNames(), must drop nothing the writer
    // wrote.
    const auto read = corvane::readStateXml(blob.getData(), blob.getSize(), corvane::stateNames());
    ASSERT_NE(read, nullptr);
    const auto kept = corvane::ownedStateXml(*read);
    // Passing false makes attribute order count as well, so the reader must also keep the writer's
    // order.
    EXPECT_TRUE(kept->isEquivalentTo(written.get(), false)) << kept->toString().toStdString() << "\n"
                                                            << written->toString().toStdString();
}

// The thirteen browser properties the plug-in owns. Tests use the list to compare restored
// properties and to check that a restored tree holds no other property.
const juce::Identifier* const browserIds[] = {&ids::Patch_Edit_A,
                                              &ids::Patch_Edit_B,
                                              &ids::Undo_PatchSelect_Factory_A,
                                              &ids::Undo_PatchSelect_Factory_B,
                                              &ids::Undo_PatchSelect_User_A,
                                              &ids::Undo_PatchSelect_User_B,
                                              &ids::Undo_Factory_or_UserA,
                                              &ids::Undo_Factory_or_UserB,
                                              &ids::Undo_Change_AB,
                                              &ids::Undo_PatchName_Factory_A,
                                              &ids::Undo_PatchName_User_A,
                                              &ids::Undo_PatchName_Factory_B,
                                              &ids::Undo_PatchName_User_B};

// Saves `accepted` and restores the blob into a fresh instance, which must take it with the same 31 values and the
// same browser properties.
void expectSavedStateRestoresTheSame(Kavo_Plugin_Template& accepted)
{
    const auto blob = saveState(accepted);
    // An eighth of the reader's limit leaves room for anything the writer's escaping adds.
    EXPECT_LT(blob.getSize(), corvane::State_Limits{}.maxBlobBytes / 8);

    auto fresh = makeProcessor();
    restore(*fresh, blob);
    // The message reports the blob size, the figure that matters when a limit refuses the state.
    ASSERT_TRUE(fresh->stateRestored) << "a state we saved was refused (" << blob.getSize() << " bytes)";
    for (auto* id : ParamId::All)
        EXPECT_EQ(parameter(*fresh, id).getValue(), parameter(accepted, id).getValue()) << id;
    // Compared as strings so that a number and the same number held as text count as equal.
    for (const auto* id : browserIds)
        EXPECT_EQ(fresh->valueTreeState.state[*id].toString(), accepted.valueTreeState.state[*id].toString())
            << id->toString();
}

// One character our writer escapes into something longer, and how it is written in the hostile text (raw where XML
// allows it, so the text is as small as it can be for what it holds).
struct GrowthForm
{
    const char* name;
    std::string raw;     // the character as it is held, UTF-8
    // Single quotes delimit the attribute, so a double quote may stand raw here.
    std::string written; // the character inside a single-quoted attribute
};

// Lets gtest name a failing case by its form instead of dumping its bytes.
void PrintTo(const GrowthForm& form, std::ostream* os)
{
    *os << form.name;
}

// Appends whole copies of unit while the next one still fits, so the result never passes bytes and
// never splits a multi-byte character. With the 5-byte unit "&amp;" and 12 bytes, the result is
// two units, 10 bytes.
std::string repeatedTo(const std::string& unit, size_t bytes)
{
    std::string text;
    while (text.size() + unit.size() <= bytes)
        text += unit;
    return text;
}

class StateThatGrowsWhenSaved : public ::testing::TestWithParam<GrowthForm>
{
};

// A project of some 880 KB: the browser names as long as we keep them and the parameters' elements, all full of the
// character, and 250 elements' worth of attributes we do not own full of it too. Written out by JUCE, each character
// takes several bytes and the blob passes the reader's limit unless only what we own is kept.
TEST_P(StateThatGrowsWhenSaved, is_accepted_and_restores_the_same)
{
    // Each case supplies one character, held raw and written inside an attribute.
    const auto& form = GetParam();
    const auto fill = [&form](size_t bytes) { return repeatedTo(form.written, bytes); };
    // The longest name of whole characters within Max_Browser_Name_Bytes, as it is held in the
    // tree.
    const auto name = repeatedTo(form.raw, corvane::Max_Browser_Name_Bytes);
    // The same number of characters in written form. name.size() / raw.size() counts the
    // characters, which are then repeated as written units.
    const auto writtenName = repeatedTo(form.written, name.size() / form.raw.size() * form.written.size());

    auto source = makeProcessor();
    moveEveryParameter(*source, 99);

    // Hand-written so the text stays as small as the character allows. Foreign is an attribute the
    // plug-in does not own, filled to about 12000 bytes.
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Corvane_Param Undo_Change_AB='0' "
                      "Undo_Factory_or_UserA='0' Undo_Factory_or_UserB='0' Undo_PatchSelect_Factory_A='3' "
                      "Patch_Edit_A='1' Undo_PatchName_Factory_A='" +
                      writtenName + "' Undo_PatchName_User_A='" + writtenName + "' Undo_PatchName_Factory_B='" +
                      writtenName + "' Undo_PatchName_User_B='" + writtenName + "' Foreign='" + fill(12000) + "'>";
    // The values as our own save writes them.
    int elements = 0;
    // Taken from a copy of the source's tree, so each PARAM id and value reads just as the
    // plug-in's own save writes it.
    const auto saved = source->valueTreeState.copyState().createXml();
    for (const auto* param : saved->getChildWithTagNameIterator("PARAM"))
    {
        // Each real parameter element carries a foreign note attribute of about 3400 bytes that
        // the reader must drop.
        xml += "<PARAM id='" + param->getStringAttribute("id").toStdString() + "' value='" +
               param->getStringAttribute("value").toStdString() + "' note='" + fill(3400) + "'/>";
        ++elements;
    }
    ASSERT_EQ(elements, ParamId::Tree_Parameter_Count);
    // Pads to 250 elements with foreign Extra elements, each holding two attributes of about 1700
    // bytes.
    for (; elements < 250; ++elements)
        xml += "<Extra a='" + fill(1700) + "' b='" + fill(1700) + "'/>";
    xml += "</Corvane_Param>";

    const auto blob = blobFromText(xml);
    // Large enough that keeping everything would push the blob past the limit once re-saved, yet
    // still under the limit the reader enforces on input.
    ASSERT_GT(blob.getSize(), 850u * 1024);
    ASSERT_LT(blob.getSize(), corvane::State_Limits{}.maxBlobBytes);

    // Within every limit of the reader, so it must be taken: a save that grows is our writer's business, not a reason
    // to refuse what the user's project holds.
    auto processor = makeProcessor();
    restore(*processor, blob);
    // Printing the size shows how near the limit a refused blob came.
    ASSERT_TRUE(processor->stateRestored) << blob.getSize() << " bytes";

    for (auto* id : ParamId::All)
        EXPECT_EQ(parameter(*processor, id).getValue(), parameter(*source, id).getValue()) << id;
    // The name arrives back in raw form, so any escaping was undone while reading.
    EXPECT_EQ(processor->valueTreeState.state[ids::Undo_PatchName_User_A].toString(),
              juce::String::fromUTF8(name.data(), static_cast<int>(name.size())));
    // The restored state must in turn save small and restore to the same values.
    expectSavedStateRestoresTheSame(*processor);
}

// One case per character that escaping can lengthen, in raw form and in the form written inside a
// single-quoted attribute. The case name becomes the gtest suffix.
INSTANTIATE_TEST_SUITE_P(
    Table, StateThatGrowsWhenSaved,
    ::testing::Values(GrowthForm{"greater_than", ">", ">"}, GrowthForm{"less_than", "<", "&lt;"},
                      GrowthForm{"ampersand", "&", "&amp;"}, GrowthForm{"double_quote", "\"", "\""},
                      GrowthForm{"control_character", "\x1f", "\x1f"}, GrowthForm{"tab_by_reference", "\t", "&#9;"},
                      GrowthForm{"two_byte_character", "\xc3\xa9", "\xc3\xa9"},
                      GrowthForm{"outside_the_basic_plane", "\xf0\x9f\x8e\x9b", "\xf0\x9f\x8e\x9b"}),
    [](const auto& c) { return std::string(c.param.name); });

// Feeds one hand-made state full of edge cases. The restore must keep a name exactly at the byte
// cap and drop the one a byte over, and drop a number one byte over its cap. It must drop foreign
// attributes and elements and a nested PARAM, use the first of two Trim elements, and give
// Condition, which lacks a value, its default.
TEST(PluginState, a_restore_keeps_only_what_the_plugin_owns)
{
    const auto atCap = std::string(corvane::Max_Browser_Name_Bytes, 'n');
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Corvane_Param Undo_PatchName_Factory_A='" + atCap +
        "' Undo_PatchName_User_A='" + atCap + "n' Foreign='' Other='x' Undo_PatchSelect_Factory_A='" +
        std::string(corvane::Max_Browser_Number_Bytes + 1, '1') +
        "'><PARAM id='Trim' value='2.5' note='x'><PARAM id='Threshold' value='-5'/></PARAM>"
        "<PARAM id='Trim' value='-7.5'/><Other id='Condition' value='90'/><PARAM id='reduction' value='1'/>"
        "<PARAM id='Nobody' value='1'/><PARAM id='Condition'/></Corvane_Param>";
    // Wrapped by hand because JUCE's writer would not produce single-quoted attributes.
    const auto blob = blobFromText(xml);

    auto processor = makeProcessor();
    restore(*processor, blob);
    ASSERT_TRUE(processor->stateRestored);
    // A copy of the handle sharing the same tree, so the checks below see the restored state.
    const auto tree = processor->valueTreeState.state;

    // The first child of a parameter counts, and only a "PARAM" one; a child without a value gives the default.
    EXPECT_FLOAT_EQ(parameter(*processor, "Trim").getValue(), parameter(*processor, "Trim").convertTo0to1(2.5f));
    // Threshold exists only nested inside Trim, and Condition only as a non-PARAM element and as a
    // PARAM without a value. Both must end at their defaults.
    for (const char* id : {"Threshold", "Condition"})
        EXPECT_FLOAT_EQ(parameter(*processor, id).getValue(), parameter(*processor, id).getDefaultValue()) << id;

    EXPECT_EQ(tree[ids::Undo_PatchName_Factory_A].toString(), juce::String(atCap));
    EXPECT_FALSE(tree.hasProperty(ids::Undo_PatchName_User_A));
    EXPECT_FALSE(tree.hasProperty(ids::Undo_PatchSelect_Factory_A));
    // Every property left on the root must be one of the thirteen owned browser properties.
    for (int i = 0; i < tree.getNumProperties(); ++i)
        EXPECT_NE(std::find_if(std::begin(browserIds), std::end(browserIds),
                               [&](const auto* id) { return *id == tree.getPropertyName(i); }),
                  std::end(browserIds))
            << tree.getPropertyName(i).toString();

    // Exactly one child per stored parameter, so the unknown Nobody id and reduction were dropped
    // too.
    EXPECT_EQ(tree.getNumChildren(), ParamId::Tree_Parameter_Count);
    for (const auto& child : tree)
    {
        EXPECT_TRUE(child.hasType("PARAM"));
        EXPECT_EQ(child.getNumChildren(), 0);
        // The note attribute on Trim must be gone as well, leaving only id and value.
        for (int i = 0; i < child.getNumProperties(); ++i)
            EXPECT_TRUE(child.getPropertyName(i) == juce::Identifier("id") ||
                        child.getPropertyName(i) == juce::Identifier("value"))
                << child.getPropertyName(i).toString();
    }
}

// A restore followed by a save must reproduce the blob byte for byte, including a name with
// characters the writer escapes.
TEST(PluginState, a_saved_state_restores_and_saves_again_byte_for_byte)
{
    auto source = makeProcessor();
    moveEveryParameter(*source, 7);
    auto state = source->valueTreeState.state;
    // Puts in every character XML escapes inside an attribute, plus a multi-byte one.
    state.setProperty(ids::Undo_PatchName_Factory_A, juce::String::fromUTF8("Bright \xc3\xa9 & \"warm\" <2>"), nullptr);
    state.setProperty(ids::Undo_PatchSelect_Factory_A, 12, nullptr);
    const auto first = saveState(*source);

    auto restored = makeProcessor();
    restore(*restored, first);
    ASSERT_TRUE(restored->stateRestored);
    // MemoryBlock equality compares size and bytes.
    EXPECT_EQ(saveState(*restored), first);
}

// Even the largest names made of the most-escaped character save well under the reader's limit,
// and foreign properties and children are left out of the save.
TEST(PluginState, what_we_save_stays_within_what_we_accept_whatever_the_tree_holds)
{
    auto processor = makeProcessor();
    moveEveryParameter(*processor, 3);
    auto state = processor->valueTreeState.state;
    // The longest names we keep, made of the character that grows most when written out.
    const juce::String longest = juce::String::repeatedString("\"", static_cast<int>(corvane::Max_Browser_Name_Bytes));
    for (const auto* id : {&ids::Undo_PatchName_Factory_A, &ids::Undo_PatchName_User_A, &ids::Undo_PatchName_Factory_B,
                           &ids::Undo_PatchName_User_B})
        state.setProperty(*id, longest, nullptr);
    // What the plug-in does not own is never written, however large.
    const auto huge = juce::String::repeatedString(">", 300000);
    // A foreign property and a foreign child, each about 300000 bytes of text that would grow
    // further when escaped.
    state.setProperty("Foreign", huge, nullptr);
    juce::ValueTree foreign("Foreign");
    foreign.setProperty("text", huge, nullptr);
    state.appendChild(foreign, nullptr);

    const auto blob = saveState(*processor);
    // If foreign data were written, the blob could not stay under an eighth of the limit.
    EXPECT_LT(blob.getSize(), corvane::State_Limits{}.maxBlobBytes / 8);
    // Skips the 8-byte header and the trailing zero to get at the XML text alone.
    const auto text =
        juce::String::fromUTF8(static_cast<const char*>(blob.getData()) + 8, static_cast<int>(blob.getSize()) - 9);
    EXPECT_FALSE(text.contains("Foreign"));

    auto restored = makeProcessor();
    restore(*restored, blob);
    ASSERT_TRUE(restored->stateRestored);
    for (auto* id : ParamId::All)
        EXPECT_EQ(parameter(*restored, id).getValue(), parameter(*processor, id).getValue()) << id;
    // Slot A holds a factory preset, so the restore starts slot B's factory name afresh; the other names stay.
    for (const auto* id : {&ids::Undo_PatchName_Factory_A, &ids::Undo_PatchName_User_A, &ids::Undo_PatchName_User_B})
        EXPECT_EQ(restored->valueTreeState.state[*id].toString(), longest) << id->toString();
}

// Gain reduction is a meter, not a setting: it must stay out of the blob, and a restore must not
// overwrite its live value.
TEST(PluginState, gain_reduction_is_never_saved_or_restored)
{
    auto processor = makeProcessor();
    // Gain reduction is set through storeGainReduction rather than through a host-style value
    // change.
    storeGainReduction(*processor->gainReductionParameter, 0.7f);
    const auto block = saveState(*processor);
    EXPECT_FALSE(juce::String::fromUTF8(static_cast<const char*>(block.getData()), static_cast<int>(block.getSize()))
                     .contains("reduction"));

    // Changes the value after the save, so a restore that touched the meter would set it back to
    // 0.7.
    storeGainReduction(*processor->gainReductionParameter, 0.2f);
    restore(*processor, block);
    // The cast reaches the base-class getValue, as a host sees the parameter.
    EXPECT_FLOAT_EQ(static_cast<juce::AudioProcessorParameter*>(processor->gainReductionParameter)->getValue(), 0.2f);
}

// One restore scenario. changeAB, userA and userB describe the saved state. The other fields are
// what the restore must produce: names, preset indices, origins and the patchNameFromTree flags.
struct RestoreCase
{
    const char* name;
    int changeAB;
    bool userA, userB;
    // Expected after the restore.
    const char* factoryNameA;
    const char* factoryNameB;
    const char* userNameA;
    const char* userNameB;
    int selectFactoryA, selectFactoryB, selectUserA, selectUserB;
    bool factoryOrUserA, factoryOrUserB;
    bool fromTreeA, fromTreeB;
};

// Lets gtest name a failing case by its scenario.
void PrintTo(const RestoreCase& c, std::ostream* os)
{
    *os << c.name;
}

class BrowserPropertiesOnRestore : public ::testing::TestWithParam<RestoreCase>
{
};

// A restore always leaves the saved active sound in slot A. The other kind of name in slot B is
// reset, Undo_Change_AB goes to 0 and both edit flags are cleared. The result must then save,
// reopen and save the same bytes.
TEST_P(BrowserPropertiesOnRestore, put_the_restored_sound_in_slot_a)
{
    const auto& c = GetParam();
    auto source = makeProcessor();
    auto state = source->valueTreeState.state;
    // Nonzero means slot B was active when saved.
    state.setProperty(ids::Undo_Change_AB, c.changeAB, nullptr);
    state.setProperty(ids::Undo_Factory_or_UserA, c.userA ? 1 : 0, nullptr);
    state.setProperty(ids::Undo_Factory_or_UserB, c.userB ? 1 : 0, nullptr);
    state.setProperty(ids::Undo_PatchName_Factory_A, "FacA", nullptr);
    state.setProperty(ids::Undo_PatchName_Factory_B, "FacB", nullptr);
    state.setProperty(ids::Undo_PatchName_User_A, "UsrA", nullptr);
    state.setProperty(ids::Undo_PatchName_User_B, "UsrB", nullptr);
    state.setProperty(ids::Undo_PatchSelect_Factory_A, 3, nullptr);
    state.setProperty(ids::Undo_PatchSelect_Factory_B, 7, nullptr);
    state.setProperty(ids::Undo_PatchSelect_User_A, 4, nullptr);
    state.setProperty(ids::Undo_PatchSelect_User_B, 5, nullptr);
    // Set so the check below shows that a restore clears edit flags.
    state.setProperty(ids::Patch_Edit_A, 1, nullptr);
    state.setProperty(ids::Patch_Edit_B, 1, nullptr);
    // With slot B active, its origin as other writers may leave it: missing (read as a factory preset) or a number
    // other than 1.
    if (c.changeAB != 0 && c.userB)
        state.setProperty(ids::Undo_Factory_or_UserB, 2, nullptr);
    else if (c.changeAB != 0)
        state.removeProperty(ids::Undo_Factory_or_UserB, nullptr);

    auto restored = makeProcessor();
    // Restored into a second instance, so nothing can come from the source's memory.
    restore(*restored, saveState(*source));
    const auto tree = restored->valueTreeState.state;

    EXPECT_EQ(tree[ids::Undo_PatchName_Factory_A].toString(), juce::String(c.factoryNameA));
    EXPECT_EQ(tree[ids::Undo_PatchName_Factory_B].toString(), juce::String(c.factoryNameB));
    EXPECT_EQ(tree[ids::Undo_PatchName_User_A].toString(), juce::String(c.userNameA));
    EXPECT_EQ(tree[ids::Undo_PatchName_User_B].toString(), juce::String(c.userNameB));
    EXPECT_EQ(static_cast<int>(tree[ids::Undo_PatchSelect_Factory_A]), c.selectFactoryA);
    EXPECT_EQ(static_cast<int>(tree[ids::Undo_PatchSelect_Factory_B]), c.selectFactoryB);
    EXPECT_EQ(static_cast<int>(tree[ids::Undo_PatchSelect_User_A]), c.selectUserA);
    EXPECT_EQ(static_cast<int>(tree[ids::Undo_PatchSelect_User_B]), c.selectUserB);
    EXPECT_EQ(static_cast<bool>(tree[ids::Undo_Factory_or_UserA]), c.factoryOrUserA);
    EXPECT_EQ(static_cast<bool>(tree[ids::Undo_Factory_or_UserB]), c.factoryOrUserB);
    EXPECT_EQ(static_cast<int>(tree[ids::Undo_Change_AB]), 0);
    EXPECT_FALSE(static_cast<bool>(tree[ids::Patch_Edit_A]));
    EXPECT_FALSE(static_cast<bool>(tree[ids::Patch_Edit_B]));
    EXPECT_EQ(restored->patchNameFromTreeA.load(), c.fromTreeA);
    EXPECT_EQ(restored->patchNameFromTreeB.load(), c.fromTreeB);

    // Reopened, the project saves the same again.
    const auto saved = saveState(*restored);
    auto reopened = makeProcessor();
    restore(*reopened, saved);
    // A second round trip must be stable, so the values a restore chooses must also survive their
    // own save.
    EXPECT_EQ(saveState(*reopened), saved);
}

// Traced cases: a_factory keeps slot A's factory preset 3 and resets slot B's factory name.
// b_factory moves slot B's factory name FacB and preset 7 into slot A, so both origins end as
// factory even though userA was set. b_user moves UsrB into the user name of slot A, resets the
// user name of slot B and raises only patchNameFromTreeB.
INSTANTIATE_TEST_SUITE_P(Table, BrowserPropertiesOnRestore,
                         ::testing::Values(RestoreCase{"a_factory", 0, false, true, "FacA", "Default", "UsrA", "UsrB",
                                                       3, -1, -1, -1, false, false, false, false},
                                           RestoreCase{"a_user", 0, true, false, "FacA", "FacB", "UsrA", "Default", -1,
                                                       -1, 4, -1, true, true, true, false},
                                           RestoreCase{"b_factory", 1, true, false, "FacB", "Default", "UsrA", "UsrB",
                                                       7, -1, -1, -1, false, false, false, false},
                                           RestoreCase{"b_user", 1, false, true, "FacA", "FacB", "UsrB", "Default", -1,
                                                       -1, -1, -1, true, true, false, true}),
                         [](const auto& c) { return std::string(c.param.name); });

// A refused blob must leave parameters, tree and flags as they were. A null pointer with zero size
// must do the same.
TEST(PluginState, a_rejected_blob_leaves_the_tree_the_browser_properties_and_every_flag_alone)
{
    auto processor = makeProcessor();
    parameter(*processor, "Threshold").setValueNotifyingHost(0.3f);
    auto state = processor->valueTreeState.state;
    state.setProperty(ids::Patch_Edit_A, 1, nullptr);
    state.setProperty(ids::Patch_Edit_B, 1, nullptr);
    state.setProperty(ids::Undo_Change_AB, 1, nullptr);
    state.setProperty(ids::Undo_Factory_or_UserB, true, nullptr);
    state.setProperty(ids::Undo_PatchName_User_B, "Mine", nullptr);
    state.setProperty(ids::Undo_PatchSelect_Factory_A, 5, nullptr);
    // Cleared by hand so the checks can show that a refused blob does not raise it again.
    processor->applyParametersPending = false;
    // Saving first also brings the tree's parameter values up to date.
    const auto good = saveState(*processor);
    // A deep copy, so later changes to the live tree cannot change the reference.
    const auto treeBefore = state.createCopy();

    juce::XmlElement other("SomethingElse");
    other.createNewChildElement("PARAM")->setAttribute("id", "Threshold");
    // Refused in turn: a valid binary XML with the wrong root tag, a bare header that declares
    // zero bytes of text, and below, the first half of a good blob.
    std::vector<juce::MemoryBlock> rejected{blobFromXml(other), juce::MemoryBlock("VC2!\0\0\0\0", 8)};
    rejected.emplace_back(good.getData(), good.getSize() / 2);

    for (const auto& blob : rejected)
    {
        restore(*processor, blob);
        EXPECT_FLOAT_EQ(parameter(*processor, "Threshold").getValue(), 0.3f);
        EXPECT_FALSE(processor->stateRestored);
        EXPECT_FALSE(processor->applyParametersPending);
        EXPECT_FALSE(processor->patchNameFromTreeA);
        EXPECT_FALSE(processor->patchNameFromTreeB);
        EXPECT_TRUE(processor->valueTreeState.state.isEquivalentTo(treeBefore));
    }
    processor->setStateInformation(nullptr, 0);
    EXPECT_TRUE(processor->valueTreeState.state.isEquivalentTo(treeBefore));
    EXPECT_FALSE(processor->applyParametersPending);

    // An accepted blob rewrites them, and raises its flags.
    restore(*processor, good);
    EXPECT_TRUE(processor->stateRestored);
    EXPECT_TRUE(processor->applyParametersPending);
    // Patch_Edit_A was 1 before; an accepted restore clears it.
    EXPECT_FALSE(static_cast<bool>(processor->valueTreeState.state[ids::Patch_Edit_A]));
}

// A state with one parameter's element removed is still accepted. The remaining value arrives and
// the missing one is left finite.
TEST(PluginState, a_tree_missing_some_parameters_is_accepted)
{
    auto source = makeProcessor();
    parameter(*source, "Threshold").setValueNotifyingHost(0.3f);
    parameter(*source, "Condition").setValueNotifyingHost(0.9f);
    auto xml = source->valueTreeState.copyState().createXml();
    for (auto* child : xml->getChildWithTagNameIterator("PARAM"))
        if (child->getStringAttribute("id") == "Condition")
        {
            // Deletes the element, then stops: iterating on after removing from the list being
            // walked is not safe.
            xml->removeChildElement(child, true);
            break;
        }

    auto restored = makeProcessor();
    restore(*restored, blobFromXml(*xml));
    EXPECT_TRUE(restored->stateRestored);
    EXPECT_FLOAT_EQ(parameter(*restored, "Threshold").getValue(), 0.3f);
    // Only finiteness is checked here; the test below pins the missing value to its default.
    EXPECT_TRUE(std::isfinite(parameter(*restored, "Condition").getValue()));
}

// A parameter that a restored state lacks, or holds without a value, goes to its default (JUCE's rule for
// replaceState). On a host thread it must go there at once with the others, not when the message thread installs the
// tree; and the next save must hold every value: JUCE writes a value into the tree only when a parameter changes, so
// one already at its default was saved without it, and a fresh instance saved the same state differently.
TEST(PluginState, a_state_lacking_parameters_sets_their_defaults_and_saves_every_value)
{
    // Trim has a value and Ratio has none; Condition and every other parameter are absent.
    const auto partial = blobFromText("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Corvane_Param>"
                                      "<PARAM id='Trim' value='2.5'/><PARAM id='Ratio'/></Corvane_Param>");
    // Runs once on the calling thread and once on a separate thread, which stands in for a host
    // thread.
    for (const bool hostThread : {false, true})
    {
        SCOPED_TRACE(hostThread ? "host thread" : "message thread");
        auto processor = makeProcessor();
        // Moved away from their defaults first, so the restore is what must bring them back.
        parameter(*processor, "Condition").setValueNotifyingHost(0.9f);
        parameter(*processor, "Ratio").setValueNotifyingHost(0.9f);
        // Saved once, as hosts do: JUCE's tree now holds every value and writes none again unless it changes.
        (void)saveState(*processor);

        juce::MemoryBlock saved;
        const auto restoreAndSave = [&]
        {
            restore(*processor, partial);
            saved = saveState(*processor);
        };
        // join waits for the restore and save to finish before any check reads the processor, and
        // no message loop runs in between.
        if (hostThread)
            std::thread(restoreAndSave).join();
        else
            restoreAndSave();

        // Before the message thread has run.
        for (const char* id : {"Condition", "Ratio", "Mid Gain"})
            EXPECT_FLOAT_EQ(parameter(*processor, id).getValue(), parameter(*processor, id).getDefaultValue()) << id;
        EXPECT_FLOAT_EQ(parameter(*processor, "Trim").getValue(), parameter(*processor, "Trim").convertTo0to1(2.5f));

        // Read through the plug-in's reader so the check sees the elements as the plug-in keeps
        // them.
        const auto xml = corvane::readStateXml(saved.getData(), saved.getSize(), corvane::stateNames());
        ASSERT_NE(xml, nullptr);
        EXPECT_EQ(xml->getNumChildElements(), ParamId::Tree_Parameter_Count);
        for (const auto* child : xml->getChildIterator())
            EXPECT_TRUE(child->hasAttribute("value")) << child->getStringAttribute("id");

        auto reopened = makeProcessor();
        restore(*reopened, saved);
        EXPECT_EQ(normalisedValues(*reopened), normalisedValues(*processor));
        // A fresh instance restored from the save must itself save the same bytes.
        EXPECT_EQ(saveState(*reopened), saved);
    }
}

// Values in a project that parse as nan, inf or -inf must give their parameter's default, while
// finite values still arrive.
TEST(PluginState, non_finite_values_in_a_project_become_defaults)
{
    auto source = makeProcessor();
    parameter(*source, "Trim").setValueNotifyingHost(0.9f);
    auto xml = source->valueTreeState.copyState().createXml();
    for (auto* child : xml->getChildWithTagNameIterator("PARAM"))
    {
        const auto id = child->getStringAttribute("id");
        // Three different parameters get the three non-finite forms, so each is checked once.
        if (id == "MasterGain")
            child->setAttribute("value", "nan");
        else if (id == "Condition")
            child->setAttribute("value", "inf");
        else if (id == "Threshold")
            child->setAttribute("value", "-inf");
    }

    auto restored = makeProcessor();
    // Moved first, so a default can come only from the restore and not from a parameter that was
    // never touched.
    parameter(*restored, "MasterGain").setValueNotifyingHost(0.9f);
    restore(*restored, blobFromXml(*xml));

    EXPECT_FLOAT_EQ(parameter(*restored, "Trim").getValue(), parameter(*source, "Trim").getValue());
    for (const char* id : {"MasterGain", "Condition", "Threshold"})
    {
        auto& p = parameter(*restored, id);
        EXPECT_FLOAT_EQ(p.getValue(), p.getDefaultValue()) << id;
    }
}

// Each damaged blob must be refused through restoreState, leaving stateRestored false and every
// value unchanged. A length field larger than the data is instead accepted.
TEST(PluginState, damaged_blobs_change_nothing_and_never_crash)
{
    auto processor = makeProcessor();
    parameter(*processor, "Hi Gain").setValueNotifyingHost(0.8f);
    const auto before = normalisedValues(*processor);
    const auto good = saveState(*processor);

    std::vector<juce::MemoryBlock> damaged;
    damaged.emplace_back(good.getData(), 8);                  // header only
    damaged.emplace_back(good.getData(), good.getSize() / 2); // truncated XML
    damaged.emplace_back();                                   // empty
    auto wrongMagic = good;
    static_cast<char*>(wrongMagic.getData())[0] = 'X';
    damaged.push_back(wrongMagic);
    auto zeroLength = good;
    juce::ByteOrder::littleEndianInt(zeroLength.getData());
    // Zeroes the four length bytes, so the header declares no text at all.
    std::memset(static_cast<char*>(zeroLength.getData()) + 4, 0, 4);
    damaged.push_back(zeroLength);
    auto negativeLength = good;
    // All four bytes at 0xFF make the length field read as -1 as a signed int.
    std::memset(static_cast<char*>(negativeLength.getData()) + 4, 0xFF, 4);
    damaged.push_back(negativeLength);

    for (const auto& block : damaged)
    {
        // Reset before each attempt so a stale true from an earlier restore cannot hide a wrong
        // acceptance.
        processor->stateRestored = false;
        // The VST3 client answers the host's setState with what restoreState says.
        EXPECT_FALSE(processor->restoreState(block.getData(), block.getSize()));
        EXPECT_FALSE(processor->stateRestored);
        EXPECT_EQ(normalisedValues(*processor), before);
    }
    processor->setStateInformation(nullptr, 0);
    // A null pointer with a nonzero size must not be read from.
    processor->setStateInformation(nullptr, 100);
    EXPECT_EQ(normalisedValues(*processor), before);

    // A length field larger than the data is cut to the data.
    auto hugeLength = good;
    // Sets bytes 4 to 7 to 0x7F and then the lowest byte to 0xFF. Read little-endian this is
    // 0x7F7F7FFF, a large positive length far past the data.
    std::memset(static_cast<char*>(hugeLength.getData()) + 4, 0x7F, 4);
    static_cast<unsigned char*>(hugeLength.getData())[4] = 0xFF;
    EXPECT_TRUE(processor->restoreState(hugeLength.getData(), hugeLength.getSize()));
    EXPECT_TRUE(processor->stateRestored);
    // The blob is the processor's own current state, so accepting it leaves every value as it was.
    EXPECT_EQ(normalisedValues(*processor), before);
}

// Four hundred seeded mutations of a fresh save, alternating raw byte damage with XML text edits.
// After each restore, whether accepted or not, every parameter must be finite and within 0 to 1.
TEST(PluginState, random_mutations_of_a_blob_never_crash_or_leave_a_non_finite_parameter)
{
    const unsigned seed = 20261213;
    // The seed goes into every failure message so a failing round can be replayed.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);

    auto processor = makeProcessor();
    const auto good = saveState(*processor);
    const auto text =
        juce::String::fromUTF8(static_cast<const char*>(good.getData()) + 8, static_cast<int>(good.getSize()) - 9);
    // Fragments chosen to produce non-finite or out-of-range numbers, broken markup, invalid UTF-8
    // or plain deletions.
    const char* junk[] = {"nan", "inf", "-1e39", "1e39", "\"", "<", ">", "&amp;", "PARAM", "value=", "\xff\xfe", ""};

    for (int round = 0; round < 400; ++round)
    {
        juce::MemoryBlock block = good;
        if (round % 2 == 0)
        {
            // Byte-level damage anywhere, including the header.
            auto* bytes = static_cast<unsigned char*>(block.getData());
            // One to eight bytes overwritten at random positions, the header included.
            const int flips = 1 + static_cast<int>(random() % 8);
            for (int i = 0; i < flips; ++i)
                bytes[random() % block.getSize()] = static_cast<unsigned char>(random());
            if (random() % 4 == 0)
                block.setSize(random() % block.getSize());
        }
        else
        {
            // Text-level damage that keeps a parsable blob more often.
            auto mutated = text;
            const int edits = 1 + static_cast<int>(random() % 4);
            for (int i = 0; i < edits; ++i)
            {
                // Each edit inserts one fragment at a random point and deletes up to 11 characters
                // after it.
                const int at = static_cast<int>(random() % static_cast<unsigned>(mutated.length()));
                const int cut = static_cast<int>(random() % 12);
                mutated = mutated.substring(0, at) + junk[random() % std::size(junk)] + mutated.substring(at + cut);
            }
            // Only text that still parses is re-wrapped by JUCE's writer, so these rounds reach
            // value handling rather than stopping at the header. Unparsable text skips the round.
            if (auto xml = juce::parseXML(mutated))
                block = blobFromXml(*xml);
            else
                continue;
        }

        restore(*processor, block);
        // Checks every parameter the processor exposes, not only those in ParamId::All.
        for (auto* p : processor->getParameters())
        {
            ASSERT_TRUE(std::isfinite(p->getValue())) << "round " << round;
            ASSERT_GE(p->getValue(), 0.0f);
            ASSERT_LE(p->getValue(), 1.0f);
        }
    }
}
} // namespace
