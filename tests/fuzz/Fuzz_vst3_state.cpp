// A VST3 component state as the host's setState hands it to JUCE's client, read as our patched client reads it: the
// frame split off, the private tree read for the bypass switch, our part handed to setStateInformation; then a block
// of audio. What is accepted must come back the same: our part saved, framed as the client frames it, and restored
// into a fresh instance, gives the same parameter values; an accepted tree, written again by JUCE's own writer, gives
// the same switch.
#include "Fuzz_Support.h"

#include "processor/Kavo_Plugin_Template.h"
#include "processor/Vst3_State_Trailer.h"

#include <memory>
#include <optional>

namespace
{
// The tree's switch and our part, as the patched client takes them from a component state.
struct Restore
{
    std::optional<bool> bypass;
    bool accepted = false;
};

Restore restore(Kavo_Plugin_Template& processor, const void* data, size_t size)
{
    Restore result;
    const auto split = corvane::splitVst3State(data, size);
    if (split.trailerBytes > 0)
        result.bypass =
            corvane::readVst3PrivateData(static_cast<const char*>(data) + split.trailerOffset, split.trailerBytes);

    processor.stateRestored = false;
    if (split.stateBytes > 0)
        processor.setStateInformation(data, static_cast<int>(split.stateBytes));
    corvane::fuzz::deliverMessages();
    result.accepted = processor.stateRestored.load();
    return result;
}

// The component state the client saves: our state, then its frame around JUCE's own writing of the tree.
juce::MemoryBlock componentState(Kavo_Plugin_Template& processor, bool bypass)
{
    juce::MemoryBlock ours;
    processor.getStateInformation(ours);
    juce::ValueTree tree("JUCEPrivateData");
    tree.setProperty("Bypass", bypass, nullptr);
    juce::MemoryOutputStream out;
    out.write(ours.getData(), ours.getSize());
    out.writeInt64(0);
    const auto start = out.getPosition();
    tree.writeToStream(out);
    out.writeInt64(out.getPosition() - start);
    out << "JUCEPrivateData";
    return out.getMemoryBlock();
}

Kavo_Plugin_Template* prepared()
{
    auto* made = new Kavo_Plugin_Template();
    made->setPlayConfigDetails(2, 2, 48000.0, 64);
    made->prepareToPlay(48000.0, 64);
    return made;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvane::fuzz::initialise();
    // Never deleted, like JUCE itself here (see Fuzz_Support.cpp).
    static auto* processor = prepared();

    // The client refuses a longer stream before it reads it.
    if (size > corvane::maxVst3StateBytes)
        return -1;

    const auto first = restore(*processor, data, size);

    corvane::fuzz::processBlockMustBeFinite(*processor);

    if (!first.accepted)
        return 0;

    const auto saved = componentState(*processor, first.bypass.value_or(false));
    const auto fresh = std::unique_ptr<Kavo_Plugin_Template>(new Kavo_Plugin_Template());
    const auto second = restore(*fresh, saved.getData(), saved.getSize());
    if (!second.accepted || second.bypass != first.bypass.value_or(false))
        __builtin_trap();
    const auto& before = processor->getParameters();
    const auto& after = fresh->getParameters();
    if (before.size() != after.size())
        __builtin_trap();
    // The gain-reduction meter is a parameter outside the state: it follows the audio, not a restore.
    for (int i = 0; i < before.size(); ++i)
        if (before[i]->getName(64) != ParamId::Gain_Reduction_Name && before[i]->getValue() != after[i]->getValue())
            __builtin_trap();
    return 0;
}
