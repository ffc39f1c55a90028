// Component states as JUCE's VST3 client frames them, genuine and hostile, for the in-process tests, the host harness
// and the fuzz seeds. The genuine private tree is written by JUCE's own ValueTree writer, so the reader is checked
// against what the client really writes, not against our reading of it.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstring>
#include <functional>
#include <optional>

namespace corvane_test::vst3
{
// [our state] [int64 0] [tree] [int64 size] ["JUCEPrivateData"]; `declaredSize` replaces the true size of the tree.
inline juce::MemoryBlock framed(const juce::MemoryBlock& ours, const juce::MemoryBlock& tree,
                                std::optional<juce::uint64> declaredSize = std::nullopt)
{
    juce::MemoryOutputStream out;
    out.write(ours.getData(), ours.getSize());
    out.writeInt64(0);
    out.write(tree.getData(), tree.getSize());
    out.writeInt64(static_cast<juce::int64>(declaredSize.value_or(tree.getSize())));
    out << "JUCEPrivateData";
    return out.getMemoryBlock();
}

// What the client writes for a plug-in without a bypass parameter of its own.
inline juce::MemoryBlock genuineTree(const juce::var& bypass)
{
    juce::ValueTree tree("JUCEPrivateData");
    tree.setProperty("Bypass", bypass, nullptr);
    juce::MemoryOutputStream out;
    tree.writeToStream(out);
    return out.getMemoryBlock();
}

// Hand-made trees in the same encoding, for the forms JUCE's writer would not produce.
class Tree_Writer
{
  public:
    Tree_Writer& string(const char* text)
    {
        out.write(text, std::strlen(text) + 1);
        return *this;
    }
    Tree_Writer& count(int value)
    {
        out.writeCompressedInt(value);
        return *this;
    }
    Tree_Writer& bytes(std::initializer_list<int> values)
    {
        for (auto value : values)
            out.writeByte(static_cast<char>(value));
        return *this;
    }
    Tree_Writer& repeat(int times, const std::function<void(Tree_Writer&)>& part)
    {
        for (int i = 0; i < times; ++i)
            part(*this);
        return *this;
    }
    juce::MemoryBlock block() const { return out.getMemoryBlock(); }

  private:
    juce::MemoryOutputStream out;
};

constexpr int varArray = 7;

// A tree `depth` levels deep: each level one child and no property.
inline juce::MemoryBlock deepTree(int depth)
{
    return Tree_Writer()
        .string("JUCEPrivateData")
        .count(0)
        .count(1)
        .repeat(depth, [](Tree_Writer& w) { w.string("a").count(0).count(1); })
        .string("a")
        .count(0)
        .count(0)
        .block();
}

// "Bypass" holding an array of an array of ... `depth` deep.
inline juce::MemoryBlock nestedArrays(int depth)
{
    return Tree_Writer()
        .string("JUCEPrivateData")
        .count(1)
        .string("Bypass")
        .repeat(depth, [](Tree_Writer& w) { w.count(5).bytes({varArray}).count(1); })
        .count(1)
        .bytes({2})
        .count(0)
        .block();
}

// "Bypass" holding an array that claims 2^31 elements (read by JUCE as a signed int).
inline juce::MemoryBlock hugeArrayCount()
{
    return Tree_Writer()
        .string("JUCEPrivateData")
        .count(1)
        .string("Bypass")
        .count(5)
        .bytes({varArray, 4, 0, 0, 0, 0x80})
        .count(0)
        .block();
}
} // namespace corvane_test::vst3
