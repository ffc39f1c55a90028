// The chooser front ends of single presets for the browser: "Export Preset" and "Load parameters values from file".
// Each chooser is held here while open; destroying this object (the editor closing) makes a pending callback do
// nothing.
//
// Message thread only.
#pragma once

#include "presets/Preset_Files.h"

#include <functional>
#include <memory>

namespace corvane
{
class Preset_Choosers
{
  public:
    explicit Preset_Choosers(Kavo_Plugin_Template& processor);
    ~Preset_Choosers();

    // Asked before an existing file is replaced, with the final file name (after the preset extension is forced);
    // the default asks with an asynchronous OK/Cancel box.
    std::function<void(const juce::File& target, std::function<void(bool replace)> answer)> confirmOverwrite;

    // "Export Preset": writes the live values to the chosen file with the preset extension. `done` gets whether it
    // was written (not called on cancel).
    void chooseExportTarget(std::function<void(bool written)> done = {});

    // "Load parameters values from file": loads the chosen preset with the load locks; `done` gets whether it
    // loaded and the info to keep (not called on cancel).
    void chooseFileToLoad(std::function<void(bool loaded, const Preset_Info& info)> done = {});

  private:
    Kavo_Plugin_Template& processor;
    std::unique_ptr<juce::FileChooser> exportChooser, loadChooser;
    std::shared_ptr<bool> alive;
};
} // namespace corvane
