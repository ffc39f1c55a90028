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

    // Whatever was written must lie inside the root, at any depth of the home.
    const auto home = corvane::fuzz::home();
    corvane::fuzz::checkNothingEscaped(root, {archive, home.getChildFile(".config"), home.getChildFile("Documents")});
    root.deleteRecursively();
    return 0;
}
