// Hostile project states: every blob that breaks the reader's limits is refused whole, the instance keeps its state
// exactly, and audio goes on.
#include "support/Chain_Helpers.h"

#include "processor/Owned_State.h"
#include "processor/State_Reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using corvane_test::makeProcessor;

namespace
{
std::string repeated(const std::string& text, int count)
{
    return juce::String::repeatedString(juce::String(text), count).toStdString();
}

// The binary layout a host stores: "VC2!", the text's length, the text and a zero byte.
juce::MemoryBlock blob(const std::string& xml, juce::uint32 declaredLength = 0)
{
    juce::MemoryOutputStream out;
    out.writeInt(0x21324356);
    out.writeInt(static_cast<int>(declaredLength != 0 ? declaredLength : static_cast<juce::uint32>(xml.size() + 1)));
    out.write(xml.data(), xml.size());
    out.writeByte(0);
    return out.getMemoryBlock();
}

std::string billionLaughs()
{
    std::string doctype = "<!DOCTYPE x [<!ENTITY a0 \"" + repeated("lol", 100000) + "\">";
    for (int level = 1; level < 10; ++level)
        doctype +=
            "<!ENTITY a" + std::to_string(level) + " \"" + repeated("&a" + std::to_string(level - 1) + ";", 10) + "\">";
    return doctype + "]><Corvane_Param x=\"&a9;\"/>";
}

// The bytes are made in the test itself: the largest cases hold tens of megabytes, which every test process would
// otherwise build at start-up.
struct State_Case
{
    const char* name;
    std::function<juce::MemoryBlock()> bytes;
};

void PrintTo(const State_Case& c, std::ostream* os)
{
    *os << c.name;
}

std::string manyAttributes()
{
    std::string a;
    for (int i = 0; i < 65; ++i)
        a += " a" + std::to_string(i) + "=\"1\"";
    return a;
}

std::vector<State_Case> hostileStates()
{
    const std::string root = "<Corvane_Param";
    const auto xml = [](const char* name, std::function<std::string()> text) {
        return State_Case{name, [text] { return blob(text()); }};
    };
    return {
        xml("entity_declared_in_a_document_type",
            [] { return "<!DOCTYPE x [<!ENTITY a \"&&a;\">]><Corvane_Param x=\"&a;\"/>"; }),
        xml("entity_expansion", [] { return billionLaughs(); }),
        xml("document_type_without_entities", [] { return "<!DOCTYPE Corvane_Param><Corvane_Param/>"; }),
        xml("nesting_100000_deep",
            [root] { return root + ">" + repeated("<a>", 100000) + repeated("</a>", 100000) + "</Corvane_Param>"; }),
        xml("nesting_past_the_depth_limit",
            [root] { return root + ">" + repeated("<a>", 8) + repeated("</a>", 8) + "</Corvane_Param>"; }),
        xml("attribute_of_50_megabytes", [root] { return root + " x=\"" + repeated("y", 50 << 20) + "\"/>"; }),
        xml("attribute_past_the_limit", [root] { return root + " x=\"" + repeated("y", 16 * 1024 + 1) + "\"/>"; }),
        xml("too_many_attributes", [root] { return root + manyAttributes() + "/>"; }),
        xml("500000_unknown_elements", [root] { return root + ">" + repeated("<x/>", 500000) + "</Corvane_Param>"; }),
        xml("3000_unknown_elements", [root] { return root + ">" + repeated("<x/>", 3000) + "</Corvane_Param>"; }),
        xml("lone_lead_byte_at_the_end", [root] { return root + " x=\"\xF4"; }),
        xml("invalid_utf8", [root] { return root + " x=\"\xC0\xAF\"/>"; }),
        xml("two_roots", [root] { return root + "/><Corvane_Param/>"; }),
        xml("malformed", [root] { return root + "><PARAM id=\"Trim\" value=\"0.3\"></Corvane_Param>"; }),
        xml("another_plugin_s_tree", [] { return "<Other_Param/>"; }),
        State_Case{"no_magic", [] { return juce::MemoryBlock("XXXX\x05\0\0\0<a/>\0", 13); }},
    };
}

class HostileState : public ::testing::TestWithParam<State_Case>
{
};

TEST_P(HostileState, is_refused_whole_and_audio_goes_on)
{
    auto processor = makeProcessor();
    corvane_test::prepare(*processor, 48000.0, 256);
    corvane_test::parameter(*processor, "Trim").setValueNotifyingHost(0.75f);
    juce::MemoryBlock before;
    processor->getStateInformation(before);

    const auto bytes = GetParam().bytes();
    processor->setStateInformation(bytes.getData(), static_cast<int>(bytes.getSize()));

    juce::MemoryBlock after;
    processor->getStateInformation(after);
    EXPECT_EQ(after, before);
    EXPECT_FALSE(processor->stateRestored.load());

    juce::AudioBuffer<float> buffer(2, 256);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample(0, i, std::sin(0.05f * static_cast<float>(i)));
    juce::MidiBuffer midi;
    processor->processBlock(buffer, midi);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE(std::isfinite(buffer.getSample(channel, i)));
    EXPECT_GT(buffer.getMagnitude(0, 0, buffer.getNumSamples()), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileState, ::testing::ValuesIn(hostileStates()),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(StateReader, reads_our_own_blobs_as_juce_s_reader_does)
{
    auto processor = makeProcessor();
    corvane_test::parameter(*processor, "Trim").setValueNotifyingHost(0.75f);
    juce::MemoryBlock saved;
    processor->getStateInformation(saved);

    const auto ours = corvane::readStateXml(saved.getData(), saved.getSize(), corvane::stateNames());
    const auto juces = juce::AudioProcessor::getXmlFromBinary(saved.getData(), static_cast<int>(saved.getSize()));
    ASSERT_NE(ours, nullptr);
    ASSERT_NE(juces, nullptr);
    EXPECT_TRUE(ours->isEquivalentTo(juces.get(), false));

    // A declared length past the bytes present is cut to them, as JUCE's reader cuts it.
    const std::string text =
        "<Corvane_Param a=\"&amp;&#x41;\"><PARAM id=\"Trim\" value=\"1\"/><!-- c --></Corvane_Param>";
    const auto longer = blob(text, 1000);
    const auto cut = corvane::readStateXml(longer.getData(), longer.getSize(),
                                           corvane::Known_Names{"Corvane_Param", "PARAM", "a", "id", "value"});
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->getStringAttribute("a"), "&A");
    EXPECT_EQ(cut->getNumChildElements(), 1);
    EXPECT_EQ(cut->getChildElement(0)->getStringAttribute("id"), "Trim");

    // A restore of the saved blob into a fresh instance still brings the value back.
    auto other = makeProcessor();
    other->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    EXPECT_NEAR(corvane_test::parameter(*other, "Trim").getValue(),
                corvane_test::parameter(*processor, "Trim").getValue(), 1e-6);
    EXPECT_NE(corvane_test::parameter(*other, "Trim").getValue(),
              corvane_test::parameter(*other, "Trim").getDefaultValue());
}
} // namespace

namespace
{
// Found by the state fuzz target: JUCE's number reader overflows on an exponent of many digits. Such a value, like
// any value that is not a finite number, restores the parameter's default; a well-formed value is kept exactly.
TEST(StateReader, a_value_that_is_not_a_finite_number_restores_the_default)
{
    auto processor = makeProcessor();
    auto& threshold = corvane_test::parameter(*processor, "Threshold");
    auto& trim = corvane_test::parameter(*processor, "Trim");
    threshold.setValueNotifyingHost(0.2f);

    juce::XmlElement xml("Corvane_Param");
    auto* bad = xml.createNewChildElement("PARAM");
    bad->setAttribute("id", "Threshold");
    bad->setAttribute("value", "-10.7777777777777777777e777777777777777700000000000000006714515034139233845");
    // The parameter tree finds a parameter's child by its "id" whatever the child's tag.
    auto* otherTag = xml.createNewChildElement("ARAM");
    otherTag->setAttribute("id", "Ratio");
    otherTag->setAttribute("value", "1e77777777777777");
    auto* good = xml.createNewChildElement("PARAM");
    good->setAttribute("id", "Trim");
    good->setAttribute("value", "+2.5");
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary(xml, state);

    processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    EXPECT_FLOAT_EQ(threshold.getValue(), threshold.getDefaultValue());
    auto& ratio = corvane_test::parameter(*processor, "Ratio");
    EXPECT_FLOAT_EQ(ratio.getValue(), ratio.getDefaultValue());
    EXPECT_FLOAT_EQ(trim.convertFrom0to1(trim.getValue()), 2.5f);
}
} // namespace
