// A project's state handed to setStateInformation, as a host restores it, followed by a block of audio.
#include "Fuzz_Support.h"

#include "processor/Kavo_Plugin_Template.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvane::fuzz::initialise();
    // Never deleted, like JUCE itself here (see Fuzz_Support.cpp).
    static auto* processor = []
    {
        auto* made = new Kavo_Plugin_Template();
        made->setPlayConfigDetails(2, 2, 48000.0, 64);
        made->prepareToPlay(48000.0, 64);
        return made;
    }();
    static auto& buffer = *new juce::AudioBuffer<float>(2, 64);
    static auto& midi = *new juce::MidiBuffer();

    processor->stateRestored = false;
    processor->setStateInformation(data, static_cast<int>(size));
    corvane::fuzz::deliverMessages();
    if (processor->stateRestored)
        corvane::fuzz::checkStateRoundTrip(*processor);

    buffer.clear();
    buffer.setSample(0, 0, 0.5f);
    processor->processBlock(buffer, midi);
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int sample = 0; sample < buffer.getNumSamples(); ++sample)
            if (!std::isfinite(buffer.getSample(channel, sample)))
                __builtin_trap();
    return 0;
}
