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

// What importBank writes, given an entry's name as unpackArchive hands it over (already made safe) and its bytes.
bool importerTakes(const juce::String& name, const juce::MemoryBlock& bytes)
{
    return name.endsWith("." + Preset_Extension) && parsePresetSettings(bytes.getData(), bytes.getSize()).has_value();
}

// A name fit for one line of a message: control characters (a newline in a file name) as U+FFFD.
juce::String shownName(const juce::String& name)
{
    juce::String shown;
    for (auto p = name.getCharPointer(); !p.isEmpty(); ++p)
        shown << ((*p < 0x20 || *p == 0x7F) ? juce::String::charToString(0xFFFD) : juce::String::charToString(*p));
    return shown;
}
} // namespace

juce::File bankTargetFor(const juce::File& chosen)
{
    if (chosen == juce::File())
        return {};
    return chosen.withFileExtension(Bank_Extension);
}

bool exportBank(const juce::String& bankName, const juce::File& chosen, const juce::File& root,
                Bank_Export_Report* report)
{
    Bank_Export_Report result;
    if (report != nullptr)
        *report = result;

    const auto base = rootOr(root);
    const auto bank = base.getChildFile(bankName);
    const auto target = bankTargetFor(chosen);
    if (bankName.isEmpty() || bank.getParentDirectory() != base || !bank.isDirectory() || bank.isSymbolicLink() ||
        target == juce::File())
        return false;

    Walk_Skips skips;
    juce::ZipFile::Builder builder;
    for (const auto& file : listFilesBelow(bank, presetWildcard(), Folder_Max_Depth, Folder_Max_Names, &skips))
    {
        const auto name = file.getRelativePathFrom(base);
        // Read through the checked reader like any file in the user's folders: a FIFO or device named like a preset
        // is not one and is left out, rather than blocking the export.
        auto bytes = file.isSymbolicLink() || !resolvesInside(file, bank)
                         ? std::nullopt
                         : readRegularFile(file, Preset_Max_File_Bytes);
        // The archive holds only what an import gives back under the same name: an entry the importer skips, or
        // writes elsewhere, would vanish from the bank on its way through the file without anyone being told.
        if (!bytes || result.exported >= Bank_Max_Entries || safeEntryName(name) != name ||
            !importerTakes(name, *bytes))
        {
            result.leftOut.add(name);
            continue;
        }
        builder.addEntry(new juce::MemoryInputStream(std::move(*bytes)), 0, name, zipEntryTime(file));
        ++result.exported;
    }
    for (const auto& skipped : skips.notUtf8)
        result.leftOut.add(bankName + "/" + skipped);
    for (const auto& skipped : skips.tooDeep)
        result.leftOut.add(bankName + "/" + skipped);
    for (const auto& skipped : skips.notEntered)
        result.leftOut.add(bankName + "/" + skipped);
    result.namesRanOut = skips.namesRanOut;
    if (report != nullptr)
        *report = result;

    if (!target.getParentDirectory().isDirectory())
        return false;

    juce::MemoryOutputStream archive;
    if (!builder.writeToStream(archive, nullptr))
        return false;
    return replaceFileContent(target, archive.getData(), archive.getDataSize());
}

juce::String describeBankExport(bool written, const Bank_Export_Report& report)
{
    if (!written)
        return "The bank could not be exported";

    auto text = "Exported " + juce::String(report.exported) + (report.exported == 1 ? " preset" : " presets");
    if (!report.leftOut.isEmpty())
    {
        // A message box holds a few lines; the first names tell the user where to look.
        constexpr int namesShown = 10;
        juce::StringArray names;
        for (int i = 0; i < juce::jmin(namesShown, report.leftOut.size()); ++i)
            names.add(shownName(report.leftOut[i]));
        if (report.leftOut.size() > namesShown)
            names.add("and " + juce::String(report.leftOut.size() - namesShown) + " more");
        text << "; " << report.leftOut.size() << " left out: " << names.joinIntoString(", ");
    }
    if (report.namesRanOut)
        text << "; a folder holds more names than are read, and those past them were left out";
    return text;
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

    return unpackArchive(*stream, rootOr(root), {Bank_Max_Entries, Preset_Max_File_Bytes, false}, importerTakes);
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
    showExportResult = [](const juce::String& message)
    { juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::InfoIcon, "Export Bank As", message); };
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
                                   const auto write = [this, bankName, chosen, done]
                                   {
                                       Bank_Export_Report report;
                                       const auto written = exportBank(bankName, chosen, {}, &report);
                                       if (showExportResult)
                                           showExportResult(describeBankExport(written, report));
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
