// One preset pane of the browser: the presets of the factory or the user folder in a list with a search field. The
// main content (BrowserComponent) owns four of them (factory and user, for slot A and slot B), shows and hides them,
// and reads and clears the public flags below on its next paint.
//
// All coordinates inside the pane are design units: the main content gives every pane the bounds (0, 110, 1456, 832)
// and the transform scale(uiScale).
//
// Message thread only.
#pragma once

#include "editor/Image_Sets.h"
#include "presets/Preset_Banks.h"
#include "presets/Preset_Choosers.h"
#include "presets/Preset_Files.h"
#include "presets/Preset_Lists.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class Kavo_Plugin_Template;

class PatchBrowser : public juce::Component,
                     public corvane::FileListBoxModel::Listener,
                     public juce::TextEditor::Listener,
                     public juce::Button::Listener
{
  public:
    PatchBrowser(Kavo_Plugin_Template& processor, bool userList);
    ~PatchBrowser() override;

    // First-open set-up: children added, lists filled, search field shown.
    void setUpChildren();
    // The panel picture with (lockShown) or without room for the lock panel, and the hover area beside the list.
    void loadImages(bool lockShown);
    // Once per pane: the panel picture goes into image buffering.
    void bufferToImage();
    void setLayoutMode(int mode) { layoutMode = mode; }
    void layoutChildren();

    // Refill a list, keeping the selected paths that are still listed.
    void refreshBankList();
    void refreshFolderList();
    // The presets of the pane's folder (factory for folderKind 0, else user) whose names contain the search text.
    void refreshPatchList();
    void refreshAllLists();

    // Moves the selection one row (delta -1 or +1), wrapping; with nothing selected selects row 0. The selection
    // change loads the preset while loadOnSelect is set. An empty list is left alone.
    void stepPreset(int delta);
    void previousPreset() { stepPreset(-1); }
    void nextPreset() { stepPreset(1); }
    // Keeps the selected row in storedRow when it moved, then selects storedRow (-1 or past the end: none).
    void syncSelectedRow();
    // Selects a row of the preset list (-1: none) without loading it, whatever loadOnSelect says; for selections
    // replayed from the browser state.
    void selectRowWithoutLoading(int row);

    // The "patch_name" of the last loaded preset; empty before the first load.
    juce::String getPatchName() const;
    // Path of the first selected preset row, or empty.
    juce::String getSelectedPresetFile() const;

    // "Load parameters values from file": a chooser; the chosen preset is loaded with loadedFromFile set.
    void importPresetWithChooser();
    // Applies a preset with the load locks; a refused or damaged file changes nothing. True when it loaded.
    bool loadPresetFile(const juce::File& file, bool fromChooser);

    // juce::Component
    void mouseEnter(const juce::MouseEvent& event) override;
    void visibilityChanged() override;
    void paint(juce::Graphics&) override {}
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override {}

    void fileListSelectionChanged(corvane::FileListBoxModel* model) override;
    void textEditorTextChanged(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void buttonClicked(juce::Button* button) override;

    Kavo_Plugin_Template& processor;
    // "patch_name" and "folder_name" of the last preset loaded.
    corvane::Preset_Info presetInfo;
    bool imageBufferingDone = false;
    std::unique_ptr<juce::ImageComponent> backgroundImage, titleImage;
    std::unique_ptr<juce::ListBox> patchList;
    std::unique_ptr<corvane::FileListBoxModel> patchModel;
    // Bank and folder lists: kept filled, never shown.
    std::unique_ptr<juce::ListBox> bankList;
    std::unique_ptr<corvane::FileListBoxModel> bankModel;
    std::unique_ptr<juce::ListBox> folderList;
    std::unique_ptr<corvane::FileListBoxModel> folderModel;
    std::unique_ptr<juce::TextEditor> searchEditor;
    // Transparent button over the search field while a selected preset is marked there.
    std::unique_ptr<juce::TextButton> searchButton;
    // Preset row remembered when the search field opens; re-selected when the pane closes by hovering away.
    int storedRow = -1;
    // Choosing a preset row loads it. Set and cleared by the main content.
    bool loadOnSelect = true;
    // The last load came from "Load parameters values from file".
    bool loadedFromFile = false;
    // Set when the pane is hidden; the main content's paint reads and clears it.
    bool wasHidden = false;
    // Transparent areas over which the pointer keeps the pane open.
    std::array<std::unique_ptr<juce::Label>, 3> hoverAreas;
    // 0: the factory preset folder; anything else: the user preset folder. Set by the main content.
    int folderKind = 0;
    // The next hover-close leaves loadOnSelect and the selection alone (set after a deletion).
    bool suppressRowSync = false;
    // A user pane's preset row was chosen; the main content reads and clears it.
    bool userPresetChosen = false;
    std::unique_ptr<juce::ImageComponent> bottomImage;
    int layoutMode = 1;
    Browser_Image_Set imageSet;
    const bool userList;
    // The bank buttons are kept up to date but never added to the pane.
    std::unique_ptr<juce::TextButton> importBankButton, exportBankButton, allBanksButton, allFoldersButton,
        clearSearchButton, doneButton;

    // Chooser front ends; replaceable so that tests can answer for the user.
    std::function<void(std::function<void(const juce::File&)>)> chooseFileToLoad;

  private:
    void refreshList(juce::ListBox& list, corvane::FileListBoxModel& model, const juce::StringArray& folders,
                     bool wantFiles);
    void hideAndClearSearch();

    corvane::Bank_Choosers bankChoosers;
    std::unique_ptr<juce::FileChooser> loadChooser;
    std::shared_ptr<bool> alive;
    // Set while a refresh re-selects rows: a re-selected preset is not loaded again.
    bool restoringSelection = false;
    bool childrenSetUp = false;
};
