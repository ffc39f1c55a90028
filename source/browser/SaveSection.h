// The save panel: a name field over a darkened editor, Save and Close. Saving writes the live parameter values as a
// user preset and tells the listener the file's path. A save that fails keeps the panel open with the failure shown
// and tells nobody. The panel also carries the "Export Preset" chooser.
//
// The main content (BrowserComponent) sizes the panel to the whole editor, shows it (loadImages, the 30 ms timer,
// setInitialPatchName, prepareToShow, `shown`, animateShowState) and reads and clears the public flags on its paint.
// Fades: 130 ms in, 190 ms out; at once with the animeOnOff option.
//
// Message thread only.
#pragma once

#include "browser/Browser_Look_And_Feels.h"
#include "presets/Preset_Choosers.h"
#include "presets/Preset_Lists.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class Kavo_Plugin_Template;

class SaveSection : public juce::Component,
                    public juce::TextEditor::Listener,
                    public corvane::FileListBoxModel::Listener,
                    public juce::Button::Listener,
                    public juce::Timer
{
  public:
    class Listener
    {
      public:
        virtual ~Listener() = default;
        // A preset was written; `path` is the full path of the file.
        virtual void presetSaved(const juce::String& path) = 0;
    };

    static constexpr int fadeInMs = 130;
    static constexpr int fadeOutMs = 190;

    explicit SaveSection(Kavo_Plugin_Template& processor);
    ~SaveSection() override;

    // First call: set-up and pictures; every call: the children's bounds at the processor's uiScale.
    void loadImages();
    void setUpChildren();
    void bufferToImage();
    // The name offered next time the panel opens: "Default" and "*Default" offer nothing, "*Name" offers "Name".
    void setInitialPatchName(const juce::String& currentName);
    // Selects the default bank and folder rows when none is, offers the initial name and focuses the field.
    void prepareToShow();
    // Fades in or out following `shown` (at once with animeOnOff). Closing empties the name field.
    void animateShowState();
    // After the animation option changed: the visible children at full alpha (option on) or ready to fade in.
    void applyAnimationOption();
    // "Export Preset": a chooser, then the preset file with the live values. `done` gets whether it was written
    // (not called on cancel).
    void exportPresetWithChooser(std::function<void(bool written)> done = {});

    // Saves the typed name as a user preset. False (panel kept open, failure shown, nobody told) when the name is
    // refused or the file could not be written; an empty name does nothing.
    bool savePreset();
    void addBank();
    void addFolder();
    void refreshBankAndFolderLists();

    // juce::Component
    void mouseUp(const juce::MouseEvent& event) override;
    void visibilityChanged() override;
    void paint(juce::Graphics&) override {}
    void resized() override;

    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void fileListSelectionChanged(corvane::FileListBoxModel* model) override;
    void buttonClicked(juce::Button* button) override;
    void buttonStateChanged(juce::Button*) override {}
    void timerCallback() override;

    Kavo_Plugin_Template& processor;
    bool imagesLoaded = false;
    bool imageBufferingDone = false;
    // The panel is meant to be open; set by the main content before animateShowState.
    bool shown = false;
    std::unique_ptr<juce::TextEditor> nameEditor;
    // Set when a save has written its file; the main content reads and clears it. A failed save leaves it alone.
    bool saveRequested = false;
    // Set when the panel becomes visible; the timer then focuses the name field.
    bool focusRequest = false;
    // Set whenever the panel closes or is hidden; the main content reads and clears it.
    bool closedFlag = false;
    juce::String initialPatchName;
    Kavo_Browser_Editor_Color editorLookAndFeel;
    // Never shown: their text names the bank or folder that addBank and addFolder create.
    std::unique_ptr<juce::TextEditor> newBankEditor, newFolderEditor;
    std::unique_ptr<juce::ListBox> bankList, folderList;
    std::unique_ptr<corvane::FileListBoxModel> bankModel, folderModel;
    std::unique_ptr<juce::ImageButton> closeButton, saveButton;
    std::unique_ptr<juce::TextButton> addBankButton, addFolderButton;
    Listener* listener = nullptr;
    std::unique_ptr<juce::ImageComponent> panelImage;
    std::unique_ptr<juce::Label> backgroundLabel;
    // Shows why the last save failed; empty and hidden otherwise.
    std::unique_ptr<juce::Label> failureLabel;
    juce::ComponentAnimator animator;
    juce::Point<int> panelImageSize{30, 100}, saveImageSize{30, 100}, closeImageSize{30, 100};

  private:
    // The children that fade: backgroundLabel, panelImage, closeButton, saveButton, nameEditor.
    std::array<juce::Component*, 5> fadingChildren() const;
    void close();
    void showFailure(const juce::String& text);

    corvane::Preset_Choosers presetChoosers;
    bool childrenSetUp = false;
};
