#include "presets/Preset_Banks.h"

#include "presets/Archive_Reading.h"
#include "presets/Preset_Document.h"
#include "presets/Preset_Files.h"
#include "shared_constants/Bounded_Read.h"
#include "shared_constants/Folder_Listing.h"
#include "shared_constants/Safe_File_Write.h"
#include "shared_constants/Shared_Constants.h"
#include "shared_constants/User_Folders.h"

namespace corvane
{
namespace
{
juce::File rootOr(const juce::File& root)
{
    return root == juce::File() ? getPresetRootFolder() : root;
}

// An archive stores times from 1980 to 2107 only; JUCE's writer would shift a negative year offset (undefined) for a
// file dated earlier.
juce::Time zipEntryTime(const juce::File& file)
{
    const auto time = file.getLastModificationTime();
    if (time.getYear() < 1980)
        return juce::Time(1980, 0, 1, 0, 0, 0, 0, true);
    if (time.getYear() > 2107)
        return juce::Time(2107, 11, 31, 0, 0, 0, 0, true);
    return time;
}

juce::String presetWildcard()
{
    return "*." + Preset_Extension;
}
} // namespace

juce::File bankTargetFor(const juce::File& chosen)
{
    if (chosen == juce::File())
        return {};
    return chosen.withFileExtension(Bank_Extension);
}

bool exportBank(const juce::String& bankName, const juce::File& chosen, const juce::File& root)
{
    const auto base = rootOr(root);
    const auto bank = base.getChildFile(bankName);
    const auto target = bankTargetFor(chosen);
    if (bankName.isEmpty() || bank.getParentDirectory() != base || !bank.isDirectory() || bank.isSymbolicLink() ||
        target == juce::File())
        return false;

    juce::ZipFile::Builder builder;
    for (const auto& file : listFilesBelow(bank, presetWildcard()))
    {
        if (file.isSymbolicLink() || !resolvesInside(file, bank))
            continue;
        // Read through the checked reader like any file in the user's folders: a FIFO or device named like a preset
        // is not one and is left out, rather than blocking the export.
        auto bytes = readRegularFile(file, Preset_Max_File_Bytes);
        if (!bytes)
            continue;
        builder.addEntry(new juce::MemoryInputStream(std::move(*bytes)), 0, file.getRelativePathFrom(base),
                         zipEntryTime(file));
    }

    if (!target.getParentDirectory().isDirectory())
        return false;

    juce::MemoryOutputStream archive;
    if (!builder.writeToStream(archive, nullptr))
        return false;
    return replaceFileContent(target, archive.getData(), archive.getDataSize());
}

int importBank(const juce::File& archive, const juce::File& root)
{
    // A bank holds presets of a few kilobytes each; an archive far beyond that is not a bank.
    // The archive is read through the descriptor that was checked to be a regular file: a FIFO or a device chosen in
    // the file dialog is refused instead of blocking the message thread.
    constexpr juce::int64 maxArchiveBytes = 64 * 1024 * 1024;
    auto stream = openRegularFile(archive, maxArchiveBytes);
    if (stream == nullptr)
        return -1;

    const auto isPreset = [](const juce::String& name, const juce::MemoryBlock& bytes) {
        return name.endsWith("." + Preset_Extension) &&
               parsePresetSettings(bytes.getData(), bytes.getSize()).has_value();
    };
    return unpackArchive(*stream, rootOr(root), {Bank_Max_Entries, Preset_Max_File_Bytes, false}, isPreset);
}

Bank_Choosers::Bank_Choosers() : alive(std::make_shared<bool>(true))
{
    confirmOverwrite = [](const juce::File& target, std::function<void(bool)> answer)
    {
        juce::AlertWindow::showOkCancelBox(
            juce::MessageBoxIconType::WarningIcon, "Export Bank As",
            target.getFileName() + " already exists. Replace it?", "Replace", "Cancel", nullptr,
            juce::ModalCallbackFunction::create([answer](int result) { answer(result != 0); }));
    };
}

Bank_Choosers::~Bank_Choosers()
{
    *alive = false;
}

void Bank_Choosers::chooseExportTarget(const juce::String& bankName, std::function<void(bool)> done)
{
    // Without a usable home there is no preset root to export from, and JUCE's chooser would look the home up itself.
    const auto desktop = userDesktopFolder();
    if (desktop == juce::File())
        return;
    exportChooser = std::make_unique<juce::FileChooser>("Export Bank As", desktop, "*." + Bank_Extension, true);

    // The native chooser's own overwrite warning would ask about the typed name, not the ".zel" file written.
    const auto flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles;
    std::weak_ptr<bool> token = alive;
    exportChooser->launchAsync(flags,
                               [this, token, bankName, done](const juce::FileChooser& chooser)
                               {
                                   const auto stillHere = token.lock();
                                   if (stillHere == nullptr || !*stillHere || chooser.getResults().isEmpty())
                                       return;

                                   const auto chosen = chooser.getResult();
                                   const auto write = [bankName, chosen, done]
                                   {
                                       const auto written = exportBank(bankName, chosen);
                                       if (done)
                                           done(written);
                                   };

                                   if (!bankTargetFor(chosen).exists() || !confirmOverwrite)
                                       return write();

                                   confirmOverwrite(bankTargetFor(chosen),
                                                    [token, write](bool replace)
                                                    {
                                                        const auto owner = token.lock();
                                                        if (owner != nullptr && *owner && replace)
                                                            write();
                                                    });
                               });
}

void Bank_Choosers::chooseImportSource(std::function<void(int)> done)
{
    // As for export: no home, no preset root to import into.
    const auto desktop = userDesktopFolder();
    if (desktop == juce::File())
        return;
    importChooser = std::make_unique<juce::FileChooser>("Import Bank", desktop, "*." + Bank_Extension, true);

    std::weak_ptr<bool> token = alive;
    importChooser->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                               [token, done](const juce::FileChooser& chooser)
                               {
                                   const auto stillHere = token.lock();
                                   if (stillHere == nullptr || !*stillHere || chooser.getResults().isEmpty())
                                       return;
                                   const auto written = importBank(chooser.getResult());
                                   if (done)
                                       done(written);
                               });
}
} // namespace corvane
