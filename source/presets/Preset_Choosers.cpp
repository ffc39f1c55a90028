/*
 * Wraps single-preset export and load in asynchronous file choosers whose callbacks run after the
 * launching call has returned. Each callback holds a weak_ptr to the shared `alive` flag, which
 * the destructor sets false, and returns early when that flag is gone or false, so a late callback
 * never touches `this`. Export works out the file that will actually be written, asks
 * confirmOverwrite only when that file already exists, and then writes through writePresetFile.
 * Load goes through loadPresetFile and reports to `done`.
 */
#include "presets/Preset_Choosers.h"

#include "processor/Kavo_Plugin_Template.h"

namespace corvane
{
Preset_Choosers::Preset_Choosers(Kavo_Plugin_Template& p) : processor(p), alive(std::make_shared<bool>(true))
{
    confirmOverwrite = [](const juce::File& target, std::function<void(bool)> answer)
    {
        juce::AlertWindow::showOkCancelBox(
            juce::MessageBoxIconType::WarningIcon, "Export Preset",
            target.getFileName() + " already exists. Replace it?", "Replace", "Cancel", nullptr,
            juce::ModalCallbackFunction::create([answer](int result) { answer(result != 0); }));
    };
}

Preset_Choosers::~Preset_Choosers()
{
    *alive = false;
}

void Preset_Choosers::chooseExportTarget(std::function<void(bool)> done)
{
    // Assigning here keeps the chooser alive while it is open and replaces any chooser an earlier
    // call left behind.
    exportChooser = std::make_unique<juce::FileChooser>("Export Preset", juce::File(), "*." + Preset_Extension, true);

    // The chooser's own overwrite warning would ask about the typed name, not the file written.
    std::weak_ptr<bool> token = alive;
    exportChooser->launchAsync(juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                               [this, token, done](const juce::FileChooser& chooser)
                               {
                                   const auto owner = token.lock();
                                   // An empty result list means the user cancelled, so `done` is
                                   // not called.
                                   if (owner == nullptr || !*owner || chooser.getResults().isEmpty())
                                       return;

                                   const auto chosen = chooser.getResult();
                                   // This captures `this`, but it only runs after a token check
                                   // has confirmed the object still exists.
                                   const auto write = [this, chosen, done]
                                   {
                                       const auto written = writePresetFile(processor, chosen);
                                       if (done)
                                           done(written);
                                   };

                                   // The check uses the file that will be written, not the typed
                                   // one. For example, choosing "mix.txt" asks about an existing
                                   // "mix.Corvane_Preset". With no confirmOverwrite set, the file
                                   // is replaced without asking.
                                   if (!exportTargetFor(chosen).exists() || !confirmOverwrite)
                                       return write();

                                   confirmOverwrite(exportTargetFor(chosen),
                                                    [token, write](bool replace)
                                                    {
                                                        // The answer may arrive after this object is gone,
                                                        // so the flag is checked again. A declined replace
                                                        // writes nothing and never calls `done`.
                                                        const auto stillHere = token.lock();
                                                        if (stillHere != nullptr && *stillHere && replace)
                                                            write();
                                                    });
                               });
}

void Preset_Choosers::chooseFileToLoad(std::function<void(bool, const Preset_Info&)> done)
{
    // The chooser opens in the preset root, which getPresetRootFolder creates if it is missing.
    loadChooser = std::make_unique<juce::FileChooser>("Load parameters values from file", getPresetRootFolder(),
                                                      "*." + Preset_Extension, true);

    std::weak_ptr<bool> token = alive;
    loadChooser->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                             [this, token, done](const juce::FileChooser& chooser)
                             {
                                 const auto owner = token.lock();
                                 if (owner == nullptr || !*owner || chooser.getResults().isEmpty())
                                     return;

                                 Preset_Info info;
                                 // Passing true marks the info as loaded through a chooser. On a
                                 // refused file, `done` gets false and a default-constructed info.
                                 const auto loaded = loadPresetFile(processor, chooser.getResult(), true, info);
                                 if (done)
                                     done(loaded, info);
                             });
}
} // namespace corvane
