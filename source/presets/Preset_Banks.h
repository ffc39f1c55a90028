// Banks: one folder below the preset root with its preset folders, exchanged as a ZIP archive with the extension
// "zel". The file functions do the work; Bank_Choosers puts asynchronous file choosers in front of them for the
// browser's pane.
//
// Message thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace corvane
{
// Limits of an imported bank: entries looked at, and bytes per entry (a preset file's cap).
inline constexpr int Bank_Max_Entries = 4096;

// The file an export to `chosen` writes: its extension replaced by "zel".
juce::File bankTargetFor(const juce::File& chosen);

// What an export wrote and what it left out, for telling the user.
struct Bank_Export_Report
{
    int exported = 0;
    // Preset files and folders of the bank that are not in the archive, by their path relative to the preset root
    // (folders end in "/"; bytes that are not UTF-8 shown as U+FFFD).
    juce::StringArray leftOut;
    // A folder held more names than a listing reads; the names past those were not looked at.
    bool namesRanOut = false;
};

// Packs the preset files below <preset root>/bankName (recursive) that importBank takes back as they are into an
// archive, stored uncompressed, entries named by their path relative to the preset root
// ("Preset/UserPreset/Bass.Corvane_Preset"). Left out, and listed in `report` when given: symlinks (to files or to
// folders), files that are
// not regular or over the size cap, names the importer refuses or would change (control characters, a part starting
// with "~", ":", "\\"), content that is not a preset, files past the importer's entry limit, names that are not
// UTF-8 and folders past the listing's depth limit. Writes bankTargetFor(chosen) through a temporary file, replacing
// the target only on success. `bankName` must name one existing folder directly below the root. False on any failure.
bool exportBank(const juce::String& bankName, const juce::File& chosen, const juce::File& root = {},
                Bank_Export_Report* report = nullptr);

// An export's result in one message: "Exported 12 presets; 2 left out: a, b", or that nothing could be written.
juce::String describeBankExport(bool written, const Bank_Export_Report& report);

// Unpacks a bank archive below the preset root (or `root`). Only preset files that read as presets are written;
// symlinks, absolute or climbing names, other files and entries over the size cap are skipped. Returns the number
// of presets written, or -1 when the file is not a readable archive.
int importBank(const juce::File& archive, const juce::File& root = {});

// The browser pane's chooser front ends. Each chooser is held here while it is open; destroying this object (the
// editor closing) makes any pending callback do nothing.
class Bank_Choosers
{
  public:
    Bank_Choosers();
    ~Bank_Choosers();

    // Asked before an existing export target is replaced, with the final file name; answer through the function.
    // The default asks with an asynchronous OK/Cancel box.
    std::function<void(const juce::File& target, std::function<void(bool replace)> answer)> confirmOverwrite;

    // Told every export's result (describeBankExport). The default shows it in an asynchronous message box.
    std::function<void(const juce::String& message)> showExportResult;

    // "Export Bank As": chooses a file, then exportBank and showExportResult; `done` gets the result (not called on
    // cancel).
    void chooseExportTarget(const juce::String& bankName, std::function<void(bool written)> done = {});
    // "Import Bank": chooses an archive, then importBank; `done` gets the number of presets written.
    void chooseImportSource(std::function<void(int presetsWritten)> done = {});

  private:
    std::unique_ptr<juce::FileChooser> exportChooser, importChooser;
    std::shared_ptr<bool> alive;
};
} // namespace corvane
