// The options file as an editor opening reads it, into one processor kept for the whole run.
#include "Fuzz_Support.h"

#include "processor/Kavo_Plugin_Template.h"
#include "processor/Options.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvane::fuzz::initialise();
    // Never deleted, like JUCE itself here (see Fuzz_Support.cpp).
    static auto* processor = new Kavo_Plugin_Template();

    const auto file = corvane::optionsFile();
    corvane::fuzz::writeBytes(file, data, size);
    processor->loadOptions();
    corvane::fuzz::deliverMessages();

    // Whatever the file says, the values used for drawing stay in their ranges.
    if (!(processor->resizeScale >= 0.3f && processor->resizeScale <= 5.0f))
        __builtin_trap();
    if (!(corvane::sliderWeight >= 0.4 && corvane::sliderWeight <= 2.2))
        __builtin_trap();
    if (!(corvane::meterScale >= -20.0f && corvane::meterScale <= 20.0f))
        __builtin_trap();
    return 0;
}
