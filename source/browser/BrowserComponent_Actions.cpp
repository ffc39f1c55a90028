// BrowserComponent: what the preset bar's and the panes' buttons do.
#include "browser/BrowserComponent.h"

#include "browser/Browser_Lock.h"
#include "browser/PatchBrowser.h"
#include "controls/Image_Buttons.h"
#include "editor/Menu_Section.h"
#include "panels/KnobMaster.h"
#include "presets/Content_Installer.h"
#include "presets/Preset_Files.h"
#include "presets/Preset_Lists.h"
#include "processor/Kavo_Plugin_Template.h"
#include "shared_constants/Shared_Constants.h"
#include "shared_constants/User_Folders.h"

void BrowserComponent::buttonClicked(juce::Button* button)
{
    auto& km = *knobMaster;
    if (button == paneSaveButton.get())
        openSavePanel();
    else if (button == paneDeleteButton.get())
    {
        // The delete panel opens only while one of the two user lists reports a chosen user
        // preset; otherwise the click does nothing here except reassign the undo and redo handlers
        // below.
        if (userListA->userPresetChosen || userListB->userPresetChosen)
            openDeletePanel();
    }
    else if (button == km.savePanelButton.get())
        toggleSavePanel();
    else if (button == km.optionsButtons[0].get() || button == km.optionsButtons[1].get() ||
             button == km.optionsButtons[2].get())
        toggleOptionsMenu();
    else if (button == lockToggle->button.get())
        toggleLockPanel();
    else if (button == restoreFactoryButton.get())
        restoreFactoryPresets();
    else if (button == km.slotAButton.get())
        switchSlot(0);
    else if (button == km.slotBButton.get())
        switchSlot(1);
    else if (button == km.copyButton.get())
        copySlot();
    else if (button == factoryTabButton.get() || button == userTabButton.get())
        showListFor(state.abState, button == userTabButton.get());
    else if (button == browseButton.get())
        browse();
    else if (button == exportButton.get())
        savePanel->exportPresetWithChooser();
    else if (button == loadFileButton.get())
    {
        // The chosen file loads later, from the chooser's callback; its values belong to a step of their own.
        flushParametersToTree();
        // The flush above puts control moves made before the click into the previous step, so this
        // transaction holds only what the chooser's file sets.
        processor.undoManager.beginNewTransaction("AAA");
        (state.showsUser(state.abState) ? userList(state.abState) : factoryList(state.abState))
            .importPresetWithChooser();
    }
    else if (button == km.previousButton.get())
        stepPreset(-1);
    else if (button == km.nextButton.get())
        stepPreset(1);

    // Runs after every click, matched or not, so the undo and redo buttons pick up whatever the
    // action just added to the history.
    assignUndoRedoActions();
}

// Panels
// ---------------------------------------------------------------------------------------------------------------

void BrowserComponent::openSavePanel()
{
    // Images and the panel's 30 ms timer are set up before it becomes visible. The name field
    // starts from the label's current text, and setting shown before animateShowState makes the
    // animation a fade-in.
    savePanel->loadImages();
    savePanel->startTimer(30);
    savePanel->setVisible(true);
    processor.panelOpen = true;
    savePanel->setInitialPatchName(presetNameLabel->getText());
    savePanel->prepareToShow();
    savePanel->shown = true;
    savePanel->animateShowState();
}

// A visible panel is faded out: shown is cleared and its timer stopped before the animation
// starts. A hidden panel goes through openSavePanel.
void BrowserComponent::toggleSavePanel()
{
    if (savePanel->isVisible())
    {
        savePanel->shown = false;
        savePanel->stopTimer();
        savePanel->animateShowState();
        return;
    }
    openSavePanel();
}

void BrowserComponent::openDeletePanel()
{
    // Only a visible user list takes part. If both lists qualify, the call for B comes last, so
    // B's path is the one passed most recently to the panel.
    for (auto* list : {userListA.get(), userListB.get()})
    {
        if (!list->isVisible())
            continue;
        const auto path = list->getSelectedPresetFile();
        // Only a file that is there can be deleted; without one the panel stays shut and the meters keep running.
        if (path.isEmpty() || !juce::File(path).existsAsFile())
            continue;
        deletePanel->loadImages();
        deletePanel->startTimer(30);
        deletePanel->setFileToDelete(path);
        deletePanel->setVisible(true);
        processor.panelOpen = true;
    }
    // The panel's visibility tells whether any list had an existing file; without one the fade-in
    // is skipped.
    if (!deletePanel->isVisible())
        return;
    deletePanel->shown = true;
    deletePanel->animateShowState();
}

void BrowserComponent::toggleOptionsMenu()
{
    if (optionsMenu->isVisible())
    {
        closeOptionsMenu();
        return;
    }
    // The 100 ms timer drives the menu's animation. Focus is only asked for when the menu is on
    // screen, because a component that is not showing cannot take keyboard focus.
    optionsMenu->startTimer(100);
    processor.panelOpen = true;
    optionsMenu->setVisible(true);
    if (optionsMenu->isShowing())
        optionsMenu->grabKeyboardFocus();
    optionsMenu->open = true;
    optionsMenu->animateShowState();
}

void BrowserComponent::closeOptionsMenu()
{
    // The menu hides itself from its timer once its fade-out has run, so the timer keeps going until then.
    optionsMenu->open = false;
    // Checking first avoids restarting a running timer, which would reset its countdown.
    if (!optionsMenu->isTimerRunning())
        optionsMenu->startTimer(100);
    optionsMenu->animateShowState();
}

// The flag is raised even when the alpha test fails, so takeLockToggleChanged reports every click,
// including one during the fade-in.
void BrowserComponent::toggleLockPanel()
{
    // During its fade-in the toggle is not yet meant to be clickable.
    if (lockToggle->getAlpha() == 1.0f)
    {
        processor.lockCheck = !processor.lockCheck;
        refreshLockIndicators();
    }
    lockToggleChanged = true;
}

void BrowserComponent::refreshLockIndicators()
{
    // Set 6 is the locked picture and set 5 the unlocked one; each list also reloads its images
    // for the same lock state.
    lockToggle->setSingleImage(browserImageSet[processor.lockCheck ? 6 : 5], true);
    for (auto* list : lists())
        list->loadImages(processor.lockCheck);
}

// After the factory files are installed, all four lists are refreshed so both slots show them.
void BrowserComponent::restoreFactoryPresets()
{
    corvane::installFactoryPresets();
    for (auto* list : lists())
        list->refreshAllLists();
}

// A/B and copy
// ---------------------------------------------------------------------------------------------------------

void BrowserComponent::switchSlot(int slot)
{
    // The flush and new transaction make the switch its own undo step. Clicking the active slot
    // still opens a step and redraws the plate. For example, with A active, clicking B swaps in
    // the snapshot, sets abState to 1 and flushes again, so the swapped values land in the new
    // step.
    processor.browserParameterChange = true;
    flushParametersToTree();
    processor.undoManager.beginNewTransaction("AAA");
    if (slot != state.abState)
    {
        processor.swapAbSnapshot();
        state.abState = slot;
        flushParametersToTree();
    }
    showAbImage(corvane::abPlateMember(state.abState));
    labelDirty = true;
    repaintLabelsAndPlate();
}

void BrowserComponent::copySlot()
{
    // For the two slots 0 and 1, `to` is always the other slot: 0 copies to 1 and 1 copies to 0.
    const int from = state.abState;
    const int to = 1 - from;
    auto& fromFactory = factoryList(from);
    auto& fromUser = userList(from);
    auto& toFactory = factoryList(to);
    auto& toUser = userList(to);

    const bool userKind = state.showsUser(from);
    auto& source = userKind ? fromUser : fromFactory;
    auto& target = userKind ? toUser : toFactory;

    // Only the name of the kind being copied survives. The other kind's names are cleared in both
    // slots, so neither slot names a preset of that kind.
    if (userKind)
    {
        state.userName(to) = state.userName(from);
        state.factoryName(from) = {};
        state.factoryName(to) = {};
    }
    else
    {
        state.factoryName(to) = state.factoryName(from);
        state.userName(from) = {};
        state.userName(to) = {};
    }

    toFactory.patchList->deselectAllRows();
    toUser.patchList->deselectAllRows();
    (userKind ? fromFactory : fromUser).storedRow = -1;
    toFactory.storedRow = -1;
    toUser.storedRow = -1;

    const int row = source.patchList->getSelectedRow(0);
    (userKind ? state.userRow(to) : state.factoryRow(to)) = row;
    // The other slot names the same preset; its values come from the snapshot below, not from the file.
    target.loadOnSelect = false;
    selectWithoutLoading(target, row);
    target.storedRow = source.storedRow;
    // A row of -1 means nothing is selected in the source, so the target shows its search field
    // instead of its search button.
    if (row == -1)
    {
        target.searchEditor->setVisible(true);
        target.searchButton->setVisible(false);
    }
    state.showsUser(to) = userKind;

    // The live values become the snapshot that the other slot's values come from.
    processor.captureParameters(processor.abSnapshot);
}

// Lists
// ----------------------------------------------------------------------------------------------------------------

void BrowserComponent::showListFor(int slot, bool userKind)
{
    (slot == 0 ? tabChoiceA : tabChoiceB) = userKind;
    // The choice is remembered per slot. The shown list is set to full opacity because browse
    // starts lists at alpha 0 and fades them in. The hidden list syncs its selected row so that it
    // matches its model.
    auto& shown = userKind ? userList(slot) : factoryList(slot);
    auto& hidden = userKind ? factoryList(slot) : userList(slot);
    hidden.setVisible(false);
    shown.setAlpha(1.0f);
    shown.setVisible(true);
    shown.refreshAllLists();
    hidden.syncSelectedRow();
    const int row = userKind ? state.userRow(slot) : state.factoryRow(slot);
    if (row == -1 && shown.searchEditor->isShowing())
        shown.searchEditor->grabKeyboardFocus();
}

void BrowserComponent::browse()
{
    for (auto* list : lists())
        list->setUpChildren();

    // A set preset-load lock can only turn lockCheck on here, never off.
    for (const bool lock : processor.presetLoadLocks)
        if (lock)
            processor.lockCheck = true;

    const int slot = state.abState;
    corvane::installFactoryPresets();
    lockPanel->layoutButtons();
    refreshLockIndicators();
    savePanel->setVisible(false);
    deletePanel->setVisible(false);
    savePanel->bufferToImage();
    deletePanel->bufferToImage();

    auto& factory = factoryList(slot);
    auto& user = userList(slot);
    auto& list = state.showsUser(slot) ? user : factory;
    const int row = state.showsUser(slot) ? state.userRow(slot) : state.factoryRow(slot);

    // This button toggles: if either of the slot's lists is visible, both are hidden. Otherwise
    // the chosen list and the lock toggle fade in together.
    if (factory.isVisible() || user.isVisible())
    {
        factory.setVisible(false);
        user.setVisible(false);
    }
    else
    {
        for (juce::Component* c :
             {static_cast<juce::Component*>(&list), static_cast<juce::Component*>(lockToggle.get())})
        {
            if (c->getParentComponent() != this)
                addChildComponent(c);
            c->setAlpha(0.0f);
            c->setVisible(true);
            // The bounds stay the same and only alpha moves to 1. With the default fadeInMs of 5.0
            // the fade lasts 5 ms.
            listAnimator.animateComponent(c, c->getBounds(), 1.0f, static_cast<int>(fadeInMs), true, 0.0, 0.0);
        }
        // With no row chosen, focus goes to the search field; otherwise it goes to the list, so
        // keys move through its rows.
        if (row == -1)
        {
            if (list.searchEditor->isShowing())
                list.searchEditor->grabKeyboardFocus();
        }
        else if (list.isShowing())
        {
            list.grabKeyboardFocus();
        }
    }

    // The refresh and scroll run whether the lists were just shown or hidden.
    list.refreshAllLists();
    if (row >= 0)
        list.patchList->scrollToEnsureRowIsOnscreen(row);
}

void BrowserComponent::stepPreset(int direction)
{
    processor.browserParameterChange = true;

    const int slot = state.abState;
    const auto documents = corvane::userDocumentsFolder();
    // The default preset sits under the documents folder at
    // Base_Path/Preset/Factory_Preset_Folder. If the documents folder is unknown or that file is
    // missing, the factory presets are installed again and the slot's factory list is refreshed
    // before stepping.
    const auto defaultPreset = corvane::childOf(documents, corvane::Base_Path)
                                   .getChildFile("Preset")
                                   .getChildFile(corvane::Factory_Preset_Folder)
                                   .getChildFile("-Default-." + corvane::Preset_Extension);
    if (documents == juce::File() || !defaultPreset.existsAsFile())
    {
        corvane::installFactoryPresets();
        factoryList(slot).refreshAllLists();
    }

    processor.patchNameFromTreeA = false;
    processor.patchNameFromTreeB = false;
    // One undo step takes back the whole step: the parameters the preset set and the browser state the next
    // service writes.
    flushParametersToTree();
    processor.undoManager.beginNewTransaction("AAA");
    // Lists load on selection only during the step. The flag is cleared again afterwards, so later
    // selections elsewhere do not load presets.
    for (auto* list : lists())
        list->loadOnSelect = true;
    setPatchEdited(slot == 0 ? "A" : "B", false);
    // While this is set, the selection the step makes loads inside this action's transaction.
    actionTransactionOpen = true;

    if (state.showsUser(slot))
    {
        auto& list = userList(slot);
        list.stepPreset(direction);
        state.userName(slot) = list.getPatchName();
    }
    else
    {
        auto& list = factoryList(slot);
        // "Default" is the slot with nothing chosen: the first step only finds the first row (the default preset),
        // the second moves on from it.
        if (state.factoryName(slot) == "Default")
            list.stepPreset(direction);
        list.stepPreset(direction);
        state.factoryName(slot) = list.getPatchName();
    }

    actionTransactionOpen = false;
    // Records the loaded preset's values now, in the step's own transaction.
    flushParametersToTree();
    for (auto* list : lists())
        list->loadOnSelect = false;
    labelDirty = true;
    repaintLabelsAndPlate();
}

// Undo and redo
// --------------------------------------------------------------------------------------------------------

void BrowserComponent::assignUndoRedoActions()
{
    // The undo handler is only installed once there is something to undo, and
    // browserParameterChange is raised with it. Once set, both handlers stay in place.
    auto& km = *knobMaster;
    if (processor.undoManager.canUndo())
    {
        processor.browserParameterChange = true;
        km.undoButton->onClick = [this] { undoAction(); };
    }
    km.redoButton->onClick = [this] { redoAction(); };
}

void BrowserComponent::undoAction()
{
    // Every list's loadedFromFile ends up false; the loop only writes them when one of them is
    // set.
    bool anyFromFile = false;
    for (auto* list : lists())
        anyFromFile |= list->loadedFromFile;
    if (anyFromFile)
        for (auto* list : lists())
            list->loadedFromFile = false;
    // A control moved just before the click must be in the history before undo picks the step to revert.
    flushParametersToTree();
    processor.undoManager.undo();
    showAbImage(corvane::abPlateMember(state.abState));
    labelDirty = true;
    repaintLabelsAndPlate();
}

void BrowserComponent::redoAction()
{
    processor.browserParameterChange = true;
    processor.undoManager.redo();
    // The plate is drawn from state.abState as it stands after the redo.
    showAbImage(corvane::abPlateMember(state.abState));
    labelDirty = true;
    repaintLabelsAndPlate();
}

void BrowserComponent::updateUndoRedoButtons()
{
    auto& km = *knobMaster;
    const bool canUndo = processor.undoManager.canUndo();
    const bool canRedo = processor.undoManager.canRedo();
    // setEnabled is only called when a button's state differs from the manager's.
    if (km.undoButton->isEnabled() != canUndo || km.redoButton->isEnabled() != canRedo)
    {
        km.undoButton->setEnabled(canUndo);
        km.redoButton->setEnabled(canRedo);
    }
    // undoRedoMember caches the plate shown, so an unchanged combination is not drawn again.
    const int member = corvane::undoRedoPlateMember(canUndo, canRedo);
    // A held button keeps its pressed picture until it is released.
    if (!km.undoButton->isMouseButtonDown() && !km.redoButton->isMouseButtonDown() && member != undoRedoMember)
        showUndoRedoImage(member);
}

// Save and delete results
// ----------------------------------------------------------------------------------------------

void BrowserComponent::presetSaved(const juce::String& path)
{
    const int slot = state.abState;
    state.showsUser(slot) = true;
    auto& list = userList(slot);
    // The refresh comes before the path lookup so that the new file is among patchModel's paths.
    // Folder row 1 and folderKind 1 are set before the saved preset's row is chosen.
    list.patchList->deselectAllRows();
    list.folderList->deselectAllRows();
    list.bankList->deselectAllRows();
    list.refreshAllLists();
    list.folderList->selectRow(1);
    list.folderKind = 1;
    // The saved file already holds the live values: choosing its row must not load it again.
    selectWithoutLoading(list, indexOfString(list.patchModel->paths, path));
}

void BrowserComponent::presetDeleted(const juce::String&)
{
    // Each visible user list drops its selection and offers its search field again, and
    // suppressRowSync is set on it.
    for (auto* list : {userListA.get(), userListB.get()})
    {
        if (!list->isVisible())
            continue;
        list->refreshAllLists();
        list->patchList->deselectAllRows();
        list->searchEditor->setVisible(true);
        list->searchButton->setVisible(false);
        if (list->searchEditor->isShowing())
            list->searchEditor->grabKeyboardFocus();
        list->suppressRowSync = true;
    }
    // Both user lists, visible or not, lose their chosen preset. The delete button then stays
    // inert until a new user preset is chosen, and each bottom picture switches to set 2.
    for (auto* list : {userListA.get(), userListB.get()})
    {
        list->userPresetChosen = false;
        list->bottomImage->setImage(browserImageSet[2]);
    }
}
