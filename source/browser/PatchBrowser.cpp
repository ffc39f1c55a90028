/*
 * Shows the preset files of the factory or user folder, narrowed by a search field, together with
 * bank and folder lists. A selection change in the bank list refreshes the folder and patch lists,
 * a change in the folder list refreshes the patches, and choosing a patch row loads it into the
 * processor when loadOnSelect is set and no selection is being restored. Each refresh puts the
 * earlier selection back by path, not by row. setUpChildren wires listeners and adds the children
 * once, and layoutChildren then loadImages place them in fixed editor coordinates. The shared
 * alive flag lets asynchronous chooser callbacks that arrive after destruction do nothing.
 */
#include "browser/PatchBrowser.h"

#include "processor/Kavo_Plugin_Template.h"
#include "shared_constants/Shared_Constants.h"

namespace
{
using Id = CorvaneImages::Id;

constexpr int titleFactoryMember = 0;
constexpr int titleUserMember = 1;
constexpr int bottomMember = 2;
constexpr int bottomChosenMember = 3;
constexpr int searchIconMember = 4;

const juce::Colour searchHintColour{0xFF666666};

std::unique_ptr<juce::ListBox> makeList(const juce::String& name, juce::ListBoxModel& model)
{
    return std::make_unique<juce::ListBox>(name, &model);
}

std::unique_ptr<juce::TextButton> makeListButton(const juce::String& text, juce::Button::Listener& listener)
{
    auto button = std::make_unique<juce::TextButton>(text);
    button->setWantsKeyboardFocus(false);
    button->addListener(&listener);
    return button;
}

// Returns -1 when nothing is selected, which callers treat as no selection.
int firstSelectedRow(const juce::ListBox& list)
{
    return list.getNumSelectedRows() > 0 ? list.getSelectedRow(0) : -1;
}
} // namespace

// The patch and folder models report selection changes from construction onward; the bank model is
// connected only in setUpChildren.
PatchBrowser::PatchBrowser(Kavo_Plugin_Template& p, bool isUserList)
    : processor(p), backgroundImage(std::make_unique<juce::ImageComponent>()),
      titleImage(std::make_unique<juce::ImageComponent>()), patchModel(std::make_unique<corvane::FileListBoxModel>()),
      bankModel(std::make_unique<corvane::FileListBoxModel>()),
      folderModel(std::make_unique<corvane::FileListBoxModel>()),
      searchEditor(std::make_unique<juce::TextEditor>("Search")), searchButton(std::make_unique<juce::TextButton>()),
      bottomImage(std::make_unique<juce::ImageComponent>()), userList(isUserList), alive(std::make_shared<bool>(true))
{
    patchList = makeList("patches", *patchModel);
    bankList = makeList("banks", *bankModel);
    folderList = makeList("folders", *folderModel);
    for (auto& area : hoverAreas)
        area = std::make_unique<juce::Label>();

    importBankButton = makeListButton("Import Bank", *this);
    exportBankButton = makeListButton("Export Bank", *this);
    exportBankButton->setEnabled(false);
    allBanksButton = makeListButton("All", *this);
    allFoldersButton = makeListButton("All", *this);
    clearSearchButton = makeListButton("X", *this);
    doneButton = makeListButton("Done", *this);

    folderModel->listener = this;
    patchModel->listener = this;

    // The callback holds only a weak token, so it can tell whether the browser is gone without
    // keeping the flag alive. The chooser is kept in loadChooser because an asynchronous chooser
    // must outlive the launch call.
    std::weak_ptr<bool> token = alive;
    chooseFileToLoad = [this, token](std::function<void(const juce::File&)> chosen)
    {
        loadChooser = std::make_unique<juce::FileChooser>("Load parameters values from file", juce::File(),
                                                          "*." + corvane::Preset_Extension, true);
        loadChooser->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                 [token, chosen](const juce::FileChooser& chooser)
                                 {
                                     const auto owner = token.lock();
                                     // A cancelled dialog yields no results and calls nothing.
                                     if (owner == nullptr || !*owner || chooser.getResults().isEmpty())
                                         return;
                                     chosen(chooser.getResult());
                                 });
    };
}

// Clearing the flag first makes any chooser callback still pending return without touching this
// object.
PatchBrowser::~PatchBrowser()
{
    *alive = false;
    searchEditor->removeListener(this);
    searchButton->removeListener(this);
    // Lists first: they call their models while going away.
    patchList.reset();
    folderList.reset();
    bankList.reset();
}

// Runs its body only once, guarded by childrenSetUp.
void PatchBrowser::setUpChildren()
{
    if (childrenSetUp)
        return;
    childrenSetUp = true;

    addAndMakeVisible(*backgroundImage);

    bankModel->listener = this;
    // Bank entries are whatever the preset root folder holds that matches "*".
    bankModel->scanFolders({corvane::getPresetRootFolder().getFullPathName()}, "*", false);

    for (auto* list : {bankList.get(), folderList.get()})
    {
        list->setMultipleSelectionEnabled(false);
        // Clicking a selected bank or folder row again deselects it, which getSelectedOrAllFiles
        // then reads as "all".
        list->setClickingTogglesRowSelection(true);
    }
    for (auto* list : {bankList.get(), folderList.get(), patchList.get()})
    {
        list->updateContent();
        list->setColour(juce::ListBox::backgroundColourId, corvane::Colour_Clear);
    }

    searchEditor->addListener(this);
    searchEditor->setPopupMenuEnabled(false);
    searchEditor->setSelectAllWhenFocused(true);
    searchEditor->setTextToShowWhenEmpty({}, searchHintColour);
    searchEditor->applyFontToAllText(corvane::Font_Roboto_Mono_Bold.getFont().withHeight(12.0f));

    // The button is a transparent hit area over the search field; paintOverChildren draws the icon
    // it stands for.
    searchButton->setAlpha(0.0f);
    searchButton->setWantsKeyboardFocus(false);
    searchButton->addListener(this);

    // Running both handlers once fills the folder and patch lists from the starting bank state.
    fileListSelectionChanged(bankModel.get());
    fileListSelectionChanged(folderModel.get());

    bottomImage->setImage(imageSet[bottomMember]);
    titleImage->setImage(imageSet[userList ? titleUserMember : titleFactoryMember]);
    bottomImage->setInterceptsMouseClicks(false, false);
    titleImage->setInterceptsMouseClicks(false, false);

    for (auto& area : hoverAreas)
    {
        area->setColour(juce::Label::textColourId, corvane::Colour_Clear);
        area->setColour(juce::Label::backgroundColourId, corvane::Colour_Clear);
        addAndMakeVisible(*area);
    }
    addAndMakeVisible(*patchList);
    addAndMakeVisible(*searchEditor);
    addAndMakeVisible(*searchButton);
    addAndMakeVisible(*bottomImage);
    addAndMakeVisible(*titleImage);

    searchEditor->setVisible(true);
    searchButton->setVisible(false);
}

// The background picture is shown at half its pixel size, and the variant with locks is one pixel
// narrower. The third hover area grows to cover the lock column only when locks are shown.
// layoutChildren shrinks that area back to 10 x 10, so this call must come after it.
void PatchBrowser::loadImages(bool lockShown)
{
    const auto picture = fetchImage(lockShown ? Id::browser_background_locks : Id::browser_background);
    backgroundImage->setImage(picture, juce::RectanglePlacement::stretchToFit);
    const int width = picture.getWidth() / 2 - (lockShown ? 1 : 0);
    backgroundImage->setBounds(551, -8, width, picture.getHeight() / 2);
    hoverAreas[2]->setBounds(lockShown ? juce::Rectangle<int>(870, 1, 170, 450) : juce::Rectangle<int>(870, 1, 10, 10));
}

void PatchBrowser::bufferToImage()
{
    if (imageBufferingDone)
        return;
    backgroundImage->setBufferedToImage(true);
    imageBufferingDone = true;
}

// The list starts at 31 + 20 + 2 = 53, and listHeight = 423 - 20 - 30 - 40 + 24 = 357.
void PatchBrowser::layoutChildren()
{
    hoverAreas[0]->setBounds(560, 1, 325, 450);
    hoverAreas[1]->setBounds(539, -47, 360, 55);
    hoverAreas[2]->setBounds(870, 1, 10, 10);

    patchList->setRowHeight(21);
    searchEditor->setBounds(595, 31, 257, 20);
    const int listHeight = static_cast<int>(423 - searchEditor->getHeight() - 30 - 40 + 24);
    patchList->setBounds(586, searchEditor->getBottom() + 2, 281, listHeight);

    const auto& bottom = imageSet[bottomMember];
    bottomImage->setBounds(581, 416, bottom.getWidth() / 2, bottom.getHeight() / 2);
    const auto& title = imageSet[userList ? titleUserMember : titleFactoryMember];
    titleImage->setBounds(patchList->getX() + 40, 5, title.getWidth() / 2 + 3, title.getHeight() / 2 + 3);
    searchButton->setBounds(searchEditor->getBounds());
}

// The selection is captured as paths before rescanning. Only file lists are narrowed by the search
// text. restoringSelection is raised while the selection is put back, so the patch handler marks
// the row without loading it.
void PatchBrowser::refreshList(juce::ListBox& list, corvane::FileListBoxModel& model, const juce::StringArray& folders,
                               bool wantFiles)
{
    const auto previous = corvane::getSelectedFiles(list, model);
    if (wantFiles)
    {
        model.scanFolders(folders, "*." + corvane::Preset_Extension, true);
        model.paths = corvane::filterByName(model.paths, searchEditor->getText());
    }
    else
        model.scanFolders(folders, "*", false);
    list.updateContent();

    // A row number left selected from before the refresh may now name another file; it must not stay marked, or
    // the delete panel would be handed the wrong preset.
    const auto selectedNow = corvane::getSelectedFiles(list, model);
    // Example: row 3 held "B" before and holds "D" after filtering. "D" is not among the earlier
    // paths, so every row is cleared, and restoreListSelection then reselects "B" at its new row
    // if it is still listed.
    bool stale = false;
    for (const auto& path : selectedNow)
        stale = stale || !previous.contains(path);

    const juce::ScopedValueSetter<bool> restoring(restoringSelection, true);
    if (stale)
        list.deselectAllRows();
    corvane::restoreListSelection(list, model, previous);
}

void PatchBrowser::refreshBankList()
{
    refreshList(*bankList, *bankModel, {corvane::getPresetRootFolder().getFullPathName()}, false);
}

void PatchBrowser::refreshFolderList()
{
    refreshList(*folderList, *folderModel, corvane::getSelectedOrAllFiles(*bankList, *bankModel), false);
}

void PatchBrowser::refreshPatchList()
{
    // folderKind 0 means the factory folder; any other value means the user folder.
    const auto folder = folderKind == 0 ? corvane::getFactoryPresetFolder() : corvane::getUserPresetFolder();
    refreshList(*patchList, *patchModel, {folder.getFullPathName()}, true);
}

void PatchBrowser::refreshAllLists()
{
    refreshBankList();
    refreshFolderList();
    refreshPatchList();
}

// Moves by delta and wraps around. With 5 rows, row 4 plus 1 gives (5 + 4 + 1) % 5 = 0, and row 0
// minus 1 gives 4. With no selection it selects row 0, and that selection goes through the normal
// handler, which may load.
void PatchBrowser::stepPreset(int delta)
{
    const int rows = patchModel->getNumRows();
    if (rows <= 0)
        return;

    const int first = firstSelectedRow(*patchList);
    if (first < 0)
    {
        patchList->selectRow(0);
        return;
    }
    patchList->selectRow((rows + first + delta) % rows, false, true);
}

// The list's last selected row becomes storedRow while it is still selected. storedRow is then
// reselected, or everything is cleared when it is out of range. This is not guarded by
// restoringSelection, so callers clear loadOnSelect first.
void PatchBrowser::syncSelectedRow()
{
    const int last = patchList->getLastRowSelected();
    if (last >= 0 && patchList->isRowSelected(last) && last != storedRow)
        storedRow = last;

    if (juce::isPositiveAndBelow(storedRow, patchModel->getNumRows()))
        patchList->selectRow(storedRow, false, true);
    else
        patchList->deselectAllRows();
}

// The patch handler still marks the choice, but restoringSelection keeps it from loading.
void PatchBrowser::selectRowWithoutLoading(int row)
{
    const juce::ScopedValueSetter<bool> restoring(restoringSelection, true);
    if (juce::isPositiveAndBelow(row, patchModel->getNumRows()))
        patchList->selectRow(row, false, true);
    else
        patchList->deselectAllRows();
}

juce::String PatchBrowser::getPatchName() const
{
    return presetInfo.patchName;
}

// Returns an empty string when no row is selected or the row lies beyond the scanned paths.
juce::String PatchBrowser::getSelectedPresetFile() const
{
    const int row = firstSelectedRow(*patchList);
    return juce::isPositiveAndBelow(row, patchModel->paths.size()) ? patchModel->paths[row] : juce::String();
}

void PatchBrowser::importPresetWithChooser()
{
    if (!chooseFileToLoad)
        return;
    std::weak_ptr<bool> token = alive;
    chooseFileToLoad(
        [this, token](const juce::File& file)
        {
            const auto owner = token.lock();
            if (owner != nullptr && *owner)
                loadPresetFile(file, true);
        });
}

// presetInfo and loadedFromFile change only when the load succeeds; a failed load leaves them as
// they were.
bool PatchBrowser::loadPresetFile(const juce::File& file, bool fromChooser)
{
    corvane::Preset_Info info;
    if (!corvane::loadPresetFile(processor, file, fromChooser, info))
        return false;
    presetInfo = info;
    loadedFromFile = fromChooser;
    return true;
}

void PatchBrowser::hideAndClearSearch()
{
    // Clearing with notification fires textEditorTextChanged, so the list is unfiltered before the
    // pane hides.
    searchEditor->setText({}, true);
    setVisible(false);
}

// Only entries into the pane itself count. Reaching its own area outside every hover area means
// the pointer has left the browser, so the pane hides. Unless suppressRowSync was set, the stored
// row is then reselected without loading. suppressRowSync holds for one such exit only.
void PatchBrowser::mouseEnter(const juce::MouseEvent& event)
{
    if (event.eventComponent != this)
        return;
    for (auto& area : hoverAreas)
        if (area->isMouseOver(false))
            return;

    hideAndClearSearch();
    if (!suppressRowSync)
    {
        loadOnSelect = false;
        syncSelectedRow();
    }
    suppressRowSync = false;
}

void PatchBrowser::visibilityChanged()
{
    if (isVisible())
    {
        searchEditor->setText({}, true);
        if (isShowing())
            searchEditor->grabKeyboardFocus();
        bankList->updateContent();
        folderList->updateContent();
        // The search was emptied silently when the pane was hidden, so clearing it again changes no text and
        // notifies nobody: the list would open still filtered by the old search.
        refreshPatchList();
    }
    else
    {
        // Cleared silently, so no refresh runs while the pane is hidden.
        searchEditor->setText({}, false);
        wasHidden = true;
    }
}

// The search icon is drawn only while a row is selected and the field is empty.
void PatchBrowser::paintOverChildren(juce::Graphics& g)
{
    if (patchList->getNumSelectedRows() == 0 || searchEditor->getText().isNotEmpty())
        return;

    // The selected preset is marked by the search icon in place of the field until the field is clicked.
    searchEditor->setVisible(false);
    searchButton->setVisible(true);
    const auto field = searchEditor->getBounds();
    g.drawImageWithin(imageSet[searchIconMember], field.getX(), field.getY() + 5, 13, 13,
                      juce::RectanglePlacement::stretchToFit);
}

// An export needs exactly one selected bank.
void PatchBrowser::fileListSelectionChanged(corvane::FileListBoxModel* model)
{
    if (model == bankModel.get())
    {
        refreshFolderList();
        exportBankButton->setEnabled(bankList->getNumSelectedRows() == 1);
        refreshPatchList();
    }
    else if (model == folderModel.get())
        refreshPatchList();
    else if (model == patchModel.get())
    {
        // A deselection produces an empty path and is ignored. For the user list, the picture and
        // userPresetChosen change even while a selection is being restored; only the load itself
        // is held back.
        const auto path = getSelectedPresetFile();
        if (path.isEmpty())
            return;
        if (userList)
        {
            bottomImage->setImage(imageSet[bottomChosenMember]);
            userPresetChosen = true;
        }
        if (loadOnSelect && !restoringSelection)
            loadPresetFile(juce::File(path), false);
    }
}

// Every change in the text narrows the patch list again.
void PatchBrowser::textEditorTextChanged(juce::TextEditor&)
{
    refreshPatchList();
}

void PatchBrowser::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    if (isVisible())
        setVisible(false);
}

// Clicking the icon area reopens the field. The current row is remembered for syncSelectedRow, and
// then cleared so the icon stops drawing. That deselection reaches the patch handler with an empty
// path and loads nothing.
void PatchBrowser::buttonClicked(juce::Button* button)
{
    if (button == searchButton.get())
    {
        searchEditor->setVisible(true);
        searchButton->setVisible(false);
        searchEditor->grabKeyboardFocus();
        storedRow = firstSelectedRow(*patchList);
        patchList->deselectAllRows();
    }
    else if (button == clearSearchButton.get() || button == doneButton.get())
        hideAndClearSearch();
    else if (button == importBankButton.get())
        bankChoosers.chooseImportSource(
            [this](int)
            {
                refreshBankList();
                refreshFolderList();
                refreshPatchList();
            });
    else if (button == exportBankButton.get())
    {
        // The export is offered for the first selected bank, or for the first of all banks when
        // none is selected.
        const auto banks = corvane::getSelectedOrAllFiles(*bankList, *bankModel);
        if (!banks.isEmpty())
            bankChoosers.chooseExportTarget(juce::File(banks[0]).getFileName());
    }
    else if (button == allBanksButton.get())
    {
        // With no bank and no folder selected, later refreshes treat every entry as chosen.
        bankList->deselectAllRows();
        folderList->deselectAllRows();
        bankList->updateContent();
        folderList->updateContent();
    }
    else if (button == allFoldersButton.get())
    {
        folderList->deselectAllRows();
        folderList->updateContent();
    }
}
