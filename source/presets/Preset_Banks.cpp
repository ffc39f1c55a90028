#include "presets/Preset_Banks.h"

#include "presets/Archive_Reading.h"
#include "presets/Preset_Document.h"
#include "presets/Preset_Files.h"
#include "shared_constants/Shared_Constants.h"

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
    for (const auto& file : bank.findChildFiles(juce::File::findFiles, true, presetWildcard()))
    {
        if (file.isSymbolicLink() || !resolvesInside(file, bank))
            continue;
        auto stream = std::make_unique<juce::FileInputStream>(file);
        if (!stream->openedOk())
            return false;
        builder.addEntry(stream.release(), 0, file.getRelativePathFrom(base), zipEntryTime(file));
    }

    if (!target.getParentDirectory().isDirectory())
        return false;

    juce::TemporaryFile temporary(target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out(temporary.getFile(), 16384);
        if (out.failedToOpen() || !builder.writeToStream(out, nullptr))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}

int importBank(const juce::File& archive, const juce::File& root)
{
    // A bank holds presets of a few kilobytes each; an archive far beyond that is not a bank.
    constexpr juce::int64 maxArchiveBytes = 64 * 1024 * 1024;
    if (!archive.existsAsFile() || archive.getSize() > maxArchiveBytes)
        return -1;

    juce::ZipFile zip(archive);
    if (zip.getNumEntries() == 0)
        return -1;

    const auto isPreset = [](const juce::String& name, const juce::MemoryBlock& bytes)
    {
        return name.endsWith("." + Preset_Extension) &&
               parsePresetSettings(
                   juce::String::fromUTF8(static_cast<const char*>(bytes.getData()), static_cast<int>(bytes.getSize())))
                   .has_value();
    };
    return unpackArchive(zip, rootOr(root), {Bank_Max_Entries, Preset_Max_File_Bytes, false}, isPreset);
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
    exportChooser = std::make_unique<juce::FileChooser>(
        "Export Bank As", juce::File::getSpecialLocation(juce::File::userDesktopDirectory), "*." + Bank_Extension,
        true);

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
    importChooser = std::make_unique<juce::FileChooser>(
        "Import Bank", juce::File::getSpecialLocation(juce::File::userDesktopDirectory), "*." + Bank_Extension, true);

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
