// A bank archive chosen for import: unpacked into a preset root of its own, which is emptied again after each input.
#include "Fuzz_Support.h"

#include "presets/Preset_Banks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvane::fuzz::initialise();

    const auto archive = corvane::fuzz::home().getChildFile("import.zel");
    corvane::fuzz::writeBytes(archive, data, size);

    const auto root = corvane::fuzz::home().getChildFile("bank-root");
    root.createDirectory();
    corvane::importBank(archive, root);

    // Whatever was written must lie inside the root.
    const auto home = corvane::fuzz::home();
    for (const auto& entry : home.findChildFiles(juce::File::findFilesAndDirectories, false))
        if (entry != archive && entry != root && entry.getFileName() != ".config" && entry.getFileName() != "Documents")
            __builtin_trap();
    root.deleteRecursively();
    return 0;
}
