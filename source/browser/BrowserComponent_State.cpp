// BrowserComponent: the browser state kept in the parameter tree, and the preset-name labels derived from it.
#include "browser/BrowserComponent.h"

#include "browser/Browser_Lock.h"
#include "browser/PatchBrowser.h"
#include "controls/Image_Buttons.h"
#include "panels/KnobMaster.h"
#include "presets/Preset_Lists.h"
#include "processor/Kavo_Plugin_Template.h"

void BrowserComponent::setPatchEdited(const juce::String& slot, bool edited)
{
    if (slot == "A" || slot == "B")
    {
        auto& flag = state.edited(slot == "A" ? 0 : 1);
        if (flag == edited)
            return;
        flag = edited;
    }
    labelDirty = true;
}

void BrowserComponent::syncBrowserState()
{
    const std::array<PatchBrowser*, 4> all = lists();

    // 1. A preset loaded from a file chooser names its slot; its rows mean nothing any more.
    for (int i = 0; i < 4; ++i)
    {
        auto& list = *all[(size_t)i];
        if (!list.loadedFromFile)
            continue;
        const int slot = i / 2;
        const bool userKind = (i % 2) == 1;
        auto& other = userKind ? factoryList(slot) : userList(slot);
        other.loadedFromFile = false;
        (userKind ? state.userName(slot) : state.factoryName(slot)) = list.getPatchName();
        list.storedRow = -1;
        other.storedRow = -1;
    }

    // 2. A row click starts the slot afresh.
    for (int i = 0; i < 4; ++i)
    {
        auto& model = *all[(size_t)i]->patchModel;
        if (!std::exchange(model.clickedFlag, false))
            continue;
        if (i == 1)
        {
            processor.patchNameFromTreeA = false;
            processor.patchNameFromTreeB = false;
        }
        else if (i == 3)
        {
            processor.patchNameFromTreeB = false;
        }
        setPatchEdited(i < 2 ? "A" : "B", false);
    }

    // 3. Rows.
    for (int i = 0; i < 4; ++i)
    {
        const int row = all[(size_t)i]->patchList->getSelectedRow(0);
        if (row != rowOf(i))
        {
            rowOf(i) = row;
            labelDirty = true;
        }
    }

    // 4. Slot kind follows the tab last chosen, once that tab's list has a row.
    for (int slot = 0; slot < 2; ++slot)
    {
        const bool userTab = slot == 0 ? tabChoiceA : tabChoiceB;
        if (userTab && state.userRow(slot) != -1)
        {
            state.showsUser(slot) = true;
            factoryList(slot).loadedFromFile = false;
        }
        else if (!userTab && state.factoryRow(slot) != -1)
        {
            state.showsUser(slot) = false;
            userList(slot).loadedFromFile = false;
        }
    }

    // 5. A file-loaded preset has no row.
    for (int i = 0; i < 4; ++i)
        if (std::exchange(all[(size_t)i]->loadedFromFile, false))
        {
            rowOf(i) = -1;
            labelDirty = true;
        }

    // 6. While a list shows, the pane's buttons and (with locks on) the lock panel are there.
    if (anyListVisible())
    {
        processor.browserParameterChange = true;
        for (auto* list : all)
            list->loadOnSelect = true;

        for (juce::Component* c :
             {static_cast<juce::Component*>(factoryTabButton.get()), static_cast<juce::Component*>(userTabButton.get()),
              static_cast<juce::Component*>(paneSaveButton.get()),
              static_cast<juce::Component*>(paneDeleteButton.get()),
              static_cast<juce::Component*>(loadFileButton.get()), static_cast<juce::Component*>(exportButton.get()),
              static_cast<juce::Component*>(lockToggle.get())})
        {
            c->setVisible(true);
            if (c->getParentComponent() != this)
                addChildComponent(c);
        }

        if (savePanel->saveRequested)
        {
            processor.patchNameFromTreeA = false;
            processor.patchNameFromTreeB = false;
            const int slot = state.abState;
            factoryList(slot).setVisible(false);
            auto& user = userList(slot);
            user.setAlpha(1.0f);
            user.setVisible(true);
            user.refreshAllLists();
        }

        if (processor.lockCheck)
        {
            lockPanel->setVisible(true);
            if (lockPanel->getParentComponent() != this)
                addChildComponent(lockPanel.get());
            lockPanel->addButtons();
            restoreFactoryButton->setVisible(true);
            if (restoreFactoryButton->getParentComponent() != this)
                addChildComponent(restoreFactoryButton.get());
        }
        else
        {
            lockPanel->removeButtons();
            removeChildComponent(lockPanel.get());
            removeChildComponent(restoreFactoryButton.get());
        }
    }

    // 7. Per visible list: the search field when nothing is chosen, one chosen list per slot, the Delete key.
    for (int i = 0; i < 4; ++i)
    {
        auto& list = *all[(size_t)i];
        if (!list.isVisible())
            continue;
        const int slot = i / 2;
        const bool userKind = (i % 2) == 1;
        if (rowOf(i) == -1)
        {
            list.searchEditor->setVisible(true);
            list.searchButton->setVisible(false);
        }
        if (list.patchList->getNumSelectedRows() > 0)
        {
            auto& other = userKind ? factoryList(slot) : userList(slot);
            other.patchList->deselectAllRows();
            (userKind ? state.factoryName(slot) : state.userName(slot)) = {};
            other.storedRow = -1;
        }
        if (userKind && std::exchange(list.patchModel->deleteRequested, false))
        {
            const auto path = list.getSelectedPresetFile();
            // The panel only opens for a file that is there to delete.
            if (path.isNotEmpty() && juce::File(path).existsAsFile())
            {
                deletePanel->loadImages();
                deletePanel->startTimer(30);
                deletePanel->setFileToDelete(path);
                deletePanel->setVisible(true);
                processor.panelOpen = true;
                deletePanel->shown = true;
                deletePanel->animateShowState();
            }
        }
    }

    // 8. The thirteen properties, every time; unchanged values record nothing.
    state.writeTo(stateTree, &processor.undoManager);

    // 9. Once after each successful save: the active slot shows its user list.
    if (savePanel->saveRequested)
    {
        processor.patchNameFromTreeA = false;
        processor.patchNameFromTreeB = false;
        const int slot = state.abState;
        state.showsUser(slot) = true;
        state.factoryRow(slot) = -1;
        setPatchEdited(slot == 0 ? "A" : "B", false);
        auto& user = userList(slot);
        if (state.userRow(slot) == -1)
        {
            user.searchEditor->setVisible(true);
            user.searchButton->setVisible(false);
            if (user.isShowing())
                user.searchEditor->grabKeyboardFocus();
        }
        if (user.patchList->getNumSelectedRows() > 0)
        {
            factoryList(slot).patchList->deselectAllRows();
            state.factoryName(slot) = {};
            factoryList(slot).storedRow = -1;
        }
        savePanel->saveRequested = false;
    }

    // 10. A double click on a preset closes the lists (its first click already loaded it).
    bool doubleClicked = false;
    for (auto* list : all)
        doubleClicked |= list->patchModel->doubleClickedFlag;
    if (doubleClicked)
        for (auto* list : all)
        {
            list->patchModel->doubleClickedFlag = false;
            list->setVisible(false);
        }

    // 11. A section control was used: the active slot is edited.
    if (std::exchange(processor.controlTouched, false))
    {
        setPatchEdited(state.abState == 0 ? "A" : "B", true);
        if (labelDirty)
            updatePatchNameLabel();
        if (presetNameLabel->getText() != lastNameText)
        {
            lastNameText = presetNameLabel->getText();
            presetNameLabel->repaint();
        }
        if (presetNameShadowLabel->getText() != lastShadowText)
        {
            lastShadowText = presetNameShadowLabel->getText();
            presetNameShadowLabel->repaint();
        }
        knobMaster->undoRedoImage->repaint();
    }
}

void BrowserComponent::updatePatchNameLabel()
{
    const int slot = state.abState;
    const int other = 1 - slot;
    juce::String name;
    if (state.showsUser(slot))
    {
        auto& list = userList(slot);
        const bool rowSelected = state.userRow(slot) != -1 || state.userRow(other) != -1;
        name = corvane::slotPresetName(rowSelected, list.getSelectedPresetFile(), state.userName(slot),
                                       list.searchEditor->isVisible());
        // After a host restore the user preset's name comes from the project until the user picks again.
        const bool fromTree = slot == 0 ? (processor.patchNameFromTreeA || processor.patchNameFromTreeB)
                                        : processor.patchNameFromTreeB.load();
        if (fromTree)
            name = stateTree[slot == 0 ? corvane::Browser_Ids::Undo_PatchName_User_A
                                       : corvane::Browser_Ids::Undo_PatchName_User_B]
                       .toString();
        state.userName(slot) = name;
    }
    else
    {
        auto& list = factoryList(slot);
        const bool rowSelected = state.factoryRow(slot) != -1 || state.factoryRow(other) != -1;
        name = corvane::slotPresetName(rowSelected, list.getSelectedPresetFile(), state.factoryName(slot),
                                       list.searchEditor->isVisible());
        state.factoryName(slot) = name;
    }

    const auto text = corvane::presetLabelText(name, state.edited(slot));
    presetNameLabel->setText(text, juce::dontSendNotification);
    presetNameShadowLabel->setText(text, juce::dontSendNotification);
    labelDirty = false;
}

void BrowserComponent::readStateFromTree()
{
    state.readFrom(stateTree);

    // A restored choice is found again by its name: rows move when presets are added or removed. A stored name that is
    // no longer listed selects nothing rather than whichever preset now sits at the old row. The parameters already
    // hold the restored values, so selecting never loads.
    const std::array<std::pair<PatchBrowser*, int>, 4> choices{
        std::pair{factoryListA.get(), 0}, std::pair{userListA.get(), 1}, std::pair{factoryListB.get(), 2},
        std::pair{userListB.get(), 3}};
    for (const auto& [list, index] : choices)
    {
        const int slot = index / 2;
        const bool userKind = (index % 2) == 1;
        const auto& name = userKind ? state.userName(slot) : state.factoryName(slot);
        const int storedRow = rowOf(index);
        int row = storedRow;
        if (storedRow >= 0 && name.isNotEmpty() && name != "Default" && name != "Search")
            row = rowNamed(*list, name);
        selectWithoutLoading(*list, row);
    }
}

void BrowserComponent::valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree != stateTree || !state.mirror(tree, property))
        return;

    namespace ids = corvane::Browser_Ids;
    PatchBrowser* list = nullptr;
    if (property == ids::Undo_PatchSelect_Factory_A)
        list = factoryListA.get();
    else if (property == ids::Undo_PatchSelect_Factory_B)
        list = factoryListB.get();
    else if (property == ids::Undo_PatchSelect_User_A)
        list = userListA.get();
    else if (property == ids::Undo_PatchSelect_User_B)
        list = userListB.get();

    // Undo and redo replay a choice whose parameter values the undo manager restores by itself: reloading the file
    // would overwrite them (and record a second change inside the undo).
    if (list != nullptr && list->patchList->getSelectedRow(0) != static_cast<int>(tree[property]))
        selectWithoutLoading(*list, static_cast<int>(tree[property]));
}
