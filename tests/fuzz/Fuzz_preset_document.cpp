// A preset file as the browser reads it: from disk through the bounded reader, and from memory as bank import does.
#include "Fuzz_Support.h"

#include "presets/Preset_Document.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvane::fuzz::initialise();

    const auto file = corvane::fuzz::home().getChildFile("fuzz.cvp");
    corvane::fuzz::writeBytes(file, data, size);
    const auto fromFile = corvane::readPresetSettings(file);
    const auto fromMemory = corvane::parsePresetSettings(data, size);

    if (fromFile.has_value() != fromMemory.has_value() && size <= static_cast<size_t>(corvane::Preset_Max_File_Bytes))
        __builtin_trap();
    if (fromMemory)
        for (const auto& setting : *fromMemory)
            if (!(setting.value >= 0.0 && setting.value <= 1.0))
                __builtin_trap();
    return 0;
}
