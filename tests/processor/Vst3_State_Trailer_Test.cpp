// The VST3 component state's frame and the client's private tree behind our state: the genuine forms are read as
// JUCE's client reads them, and every hostile form is refused after a few bytes, with our own state still restored.
#include "support/Chain_Helpers.h"
#include "support/Vst3_State_Bytes.h"

#include "processor/Vst3_State_Trailer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using corvane_test::makeProcessor;
namespace vst3 = corvane_test::vst3;

namespace
{
// nullopt when the tree is refused; otherwise the bypass switch it holds.
std::optional<bool> readTree(const juce::MemoryBlock& tree)
{
    return corvane::readVst3PrivateData(tree.getData(), tree.getSize());
}

TEST(Vst3PrivateData, reads_the_switch_as_juce_s_writer_stores_it)
{
    // Hosts' projects hold the bool form; the int forms are what a var holding a number writes.
    const std::pair<juce::var, bool> cases[] = {
        {juce::var(true), true},
        {juce::var(false), false},
        {juce::var(1), true},
        {juce::var(0), false},
        {juce::var(juce::int64(1) << 40), true},
        {juce::var(juce::int64(0)), false},
    };
    // Each var kind must give the expected switch; for example, an int64 of 2^40 counts as true
    // because it is non-zero.
    for (const auto& [value, expected] : cases)
    {
        // Labels any failure with the var's text, since the cases have no names.
        SCOPED_TRACE(value.toString().toStdString());
        EXPECT_EQ(readTree(vst3::genuineTree(value)), expected);
    }
}

// bytes is a factory, so large inputs such as the 150000-deep tree and the 1 MB blob are built
// only when their test runs, not when the suite is instantiated.
struct Tree_Case
{
    const char* name;
    std::function<juce::MemoryBlock()> bytes;
};

void PrintTo(const Tree_Case& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<Tree_Case> hostileTrees()
{
    using vst3::Tree_Writer;
    // A genuine tree whose switch holds a var of another kind, for the cases that store bypass as
    // a string, a double, undefined or binary.
    const auto bypassAs = [](const juce::var& value) { return [value] { return vst3::genuineTree(value); }; };
    // A genuine tree with the switch true, minus its last drop bytes.
    const auto cut = [](int drop)
    {
        return [drop]
        {
            auto tree = vst3::genuineTree(true);
            tree.setSize(tree.getSize() - static_cast<size_t>(drop));
            return tree;
        };
    };
    return {
        {"nested_150000_deep", [] { return vst3::deepTree(150000); }},
        {"one_child", [] { return vst3::deepTree(0); }},
        {"nested_var_arrays", [] { return vst3::nestedArrays(150000); }},
        {"array_count_of_2_to_the_31", [] { return vst3::hugeArrayCount(); }},
        {"bypass_as_a_string", bypassAs("1")},
        {"bypass_as_a_double", bypassAs(1.0)},
        {"bypass_undefined", bypassAs(juce::var())},
        {"bypass_as_binary", bypassAs(juce::var(juce::MemoryBlock(1 << 20)))},
        {"no_property",
         []
         {
             // A real ValueTree of the right type, written with no property at all.
             juce::MemoryOutputStream out;
             juce::ValueTree("JUCEPrivateData").writeToStream(out);
             return out.getMemoryBlock();
         }},
        {"another_type", [] { return Tree_Writer().string("JUCEPrivate").count(0).count(0).block(); }},
        {"another_property",
         [] {
             // Right type and one property. The property is named "Other"; the count after it is a
             // payload size of 1, followed by one byte and a child count of 0.
             return Tree_Writer()
                 .string("JUCEPrivateData")
                 .count(1)
                 .string("Other")
                 .count(1)
                 .bytes({2})
                 .count(0)
                 .block();
         }},
        {"two_properties",
         []
         {
             // The same Bypass property written twice, under a property count of 2.
             return Tree_Writer()
                 .string("JUCEPrivateData")
                 .count(2)
                 .repeat(2, [](Tree_Writer& w) { w.string("Bypass").count(1).bytes({2}); })
                 .count(0)
                 .block();
         }},
        {"negative_property_count", [] { return Tree_Writer().string("JUCEPrivateData").count(-1).count(0).block(); }},
        {"count_of_more_than_four_bytes",
         [] {
             // Raw bytes stand where the property count belongs, in place of a regular count.
             return Tree_Writer().string("JUCEPrivateData").bytes({5, 1, 0, 0, 0, 0}).count(0).block();
         }},
        {"bool_with_a_payload_size_of_2",
         [] {
             return Tree_Writer()
                 .string("JUCEPrivateData")
                 .count(1)
                 .string("Bypass")
                 .count(2)
                 .bytes({2, 0})
                 .count(0)
                 .block();
         }},
        {"int_cut_short",
         [] {
             // The payload size claims 5 bytes, but only 2 follow, and the child count is missing.
             return Tree_Writer().string("JUCEPrivateData").count(1).string("Bypass").count(5).bytes({1, 1}).block();
         }},
        {"a_byte_after_the_tree",
         []
         {
             // A genuine tree followed by a single extra byte.
             juce::MemoryBlock tree = vst3::genuineTree(true);
             tree.append("x", 1);
             return tree;
         }},
        {"cut_by_one_byte", cut(1)},
        {"type_without_its_terminator", [] { return juce::MemoryBlock("JUCEPrivateData", 15); }},
        {"empty", [] { return juce::MemoryBlock(); }},
    };
}

class HostileVst3PrivateData : public ::testing::TestWithParam<Tree_Case>
{
};

// Every case must give nullopt: neither true nor false is read from a malformed tree.
TEST_P(HostileVst3PrivateData, is_refused)
{
    EXPECT_EQ(readTree(GetParam().bytes()), std::nullopt);
}

// The name generator turns each case name into the test name, so names must be valid identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, HostileVst3PrivateData, ::testing::ValuesIn(hostileTrees()),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The frame alone, on small fixed bytes: where our part ends and whether there is a tree to read.
TEST(Vst3StateSplit, finds_the_parts_only_where_the_frame_adds_up)
{
    // Eight fixed bytes stand for our state, so the expected sizes can be worked out by hand.
    const juce::MemoryBlock ours("VC2!ours", 8);
    const auto tree = vst3::genuineTree(true);
    const size_t frameTail = 8 + 15; // the size field and the identifier

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        size_t stateBytes;
        size_t trailerBytes;
    };
    // The first byte after our part is the start of the separator; here it is set to 1.
    auto nonZeroSeparator = vst3::framed(ours, tree);
    static_cast<char*>(nonZeroSeparator.getData())[ours.getSize()] = 1;
    // Length of the genuine frame, used below for the sizes expected when the frame does not add
    // up.
    const auto genuineSize = vst3::framed(ours, tree).getSize();

    const Case cases[] = {
        {"genuine", vst3::framed(ours, tree), ours.getSize(), tree.getSize()},
        {"empty_tree", vst3::framed(ours, {}), ours.getSize(), 0},
        {"no_identifier", ours, ours.getSize(), 0},
        {"identifier_only", juce::MemoryBlock("JUCEPrivateData", 15), 15, 0},
        {"size_near_2_to_the_63", vst3::framed(ours, tree, 0x7FFFFFFFFFFFFFF0ull), genuineSize - frameTail, 0},
        {"size_of_2_to_the_64_minus_1", vst3::framed(ours, tree, ~0ull), genuineSize - frameTail, 0},
        {"size_a_little_too_large", vst3::framed(ours, tree, tree.getSize() + ours.getSize() + 1),
         genuineSize - frameTail, 0},
        {"size_leaving_no_room_for_the_separator", vst3::framed({}, tree, tree.getSize() + 1),
         genuineSize - 8 - frameTail, 0},
        {"separator_not_zero", nonZeroSeparator, genuineSize - frameTail, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto split = corvane::splitVst3State(c.bytes.getData(), c.bytes.getSize());
        EXPECT_EQ(split.stateBytes, c.stateBytes);
        EXPECT_EQ(split.trailerBytes, c.trailerBytes);
        if (split.trailerBytes > 0)
        {
            // The tree begins 8 bytes after our part, past the separator.
            EXPECT_EQ(split.trailerOffset, ours.getSize() + 8);
            // The reported span holds exactly the tree that was framed.
            EXPECT_EQ(juce::MemoryBlock(c.bytes.begin() + split.trailerOffset, split.trailerBytes), tree);
        }
    }
}

// Every reproduction framed behind a real state of ours: the tree is refused (or absent) and our part, handed to
// setStateInformation as the patched client hands it, restores the saved values into a fresh instance.
TEST(Vst3StateSplit, a_hostile_tail_never_costs_the_project_its_state)
{
    auto saved = makeProcessor();
    corvane_test::setPlain(*saved, "Trim", 3.5f);
    corvane_test::setPlain(*saved, "Threshold", -12.0f);
    juce::MemoryBlock ours;
    // A real saved state with two values moved off their defaults, so the restore can be checked.
    saved->getStateInformation(ours);

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };
    const auto tree = vst3::genuineTree(true);
    const Case cases[] = {
        {"deep_tree", vst3::framed(ours, vst3::deepTree(150000))},
        {"nested_var_arrays", vst3::framed(ours, vst3::nestedArrays(150000))},
        {"array_count_of_2_to_the_31", vst3::framed(ours, vst3::hugeArrayCount())},
        {"size_near_2_to_the_63", vst3::framed(ours, tree, 0x7FFFFFFFFFFFFFF0ull)},
        {"size_a_little_too_large", vst3::framed(ours, tree, tree.getSize() + 16)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto split = corvane::splitVst3State(c.bytes.getData(), c.bytes.getSize());
        // Where the frame adds up, the tree behind it must be refused; where it does not, there is
        // no tree to read.
        if (split.trailerBytes > 0)
        {
            EXPECT_EQ(corvane::readVst3PrivateData(c.bytes.begin() + split.trailerOffset, split.trailerBytes),
                      std::nullopt);
        }

        auto restored = makeProcessor();
        // Only the stateBytes prefix is handed over, cast to int as setStateInformation takes it.
        restored->setStateInformation(c.bytes.getData(), static_cast<int>(split.stateBytes));
        EXPECT_TRUE(restored->stateRestored.load());
        for (const auto* id : {"Trim", "Threshold"})
        {
            // Compared as normalized values, so each restored parameter must match the one that
            // was saved.
            EXPECT_EQ(corvane_test::parameter(*restored, id).getValue(), corvane_test::parameter(*saved, id).getValue())
                << id;
        }
    }
}
} // namespace
