// A project's state handed to setStateInformation, as a host restores it, followed by a block of audio.
#include "Fuzz_Support.h"

#include "processor/Kavo_Plugin_Template.h"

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

    processor->stateRestored = false;
    processor->setStateInformation(data, static_cast<int>(size));
    corvane::fuzz::deliverMessages();
    if (processor->stateRestored)
        corvane::fuzz::checkStateRoundTrip(*processor);

    corvane::fuzz::processBlockMustBeFinite(*processor);
    return 0;
}
