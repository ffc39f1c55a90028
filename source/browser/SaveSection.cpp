/*
 * Builds the save panel's children once, and on every loadImages call lays them out inside a
 * dialog frame scaled by the processor's uiScale. Return, Escape, a click off the panel picture
 * and the Save and Close buttons all lead to savePreset or close. Both set shown to false, run
 * animateShowState and raise closedFlag last; the timer hides the panel once the fade is done and
 * serves the focus request left by visibilityChanged. The bank and folder lists are never added as
 * children: they only track the preset root's banks and the selected bank's folders, which the
 * hidden editors and addBank/addFolder create.
 */
#include "browser/SaveSection.h"

#include "browser/Dialog_Panel.h"
#include "editor/Image_Sets.h"
#include "presets/Preset_Files.h"
#include "processor/Kavo_Plugin_Template.h"
#include "processor/Options.h"
#include "shared_constants/Shared_Constants.h"

namespace
{
using Id = CorvaneImages::Id;

const juce::Colour hiddenListBackground{0xFF323232};
const juce::Colour failureColour{0xFFFF6A5C};
} // namespace

SaveSection::SaveSection(Kavo_Plugin_Template& p)
    : processor(p), nameEditor(std::make_unique<juce::TextEditor>("Patch Name")),
      newBankEditor(std::make_unique<juce::TextEditor>("Add Bank")),
      newFolderEditor(std::make_unique<juce::TextEditor>("Add Folder")),
      bankModel(std::make_unique<corvane::FileListBoxModel>()),
      folderModel(std::make_unique<corvane::FileListBoxModel>()), closeButton(std::make_unique<juce::ImageButton>()),
      saveButton(std::make_unique<juce::ImageButton>()), addBankButton(std::make_unique<juce::TextButton>("+")),
      addFolderButton(std::make_unique<juce::TextButton>("+")), panelImage(std::make_unique<juce::ImageComponent>()),
      backgroundLabel(std::make_unique<juce::Label>()), failureLabel(std::make_unique<juce::Label>()), presetChoosers(p)
{
    // Each list keeps a raw pointer to its model, so every list must be gone before its model is;
    // the destructor resets them first.
    bankList = std::make_unique<juce::ListBox>("banks", bankModel.get());
    folderList = std::make_unique<juce::ListBox>("folders", folderModel.get());
    bankList->setColour(juce::ListBox::backgroundColourId, hiddenListBackground);
    // Only the bank model reports selection changes, so that choosing a bank rescans the folder
    // list; folder selections are not heard.
    bankModel->listener = this;
}

SaveSection::~SaveSection()
{
    // The timer and the fades would otherwise call into children that are being destroyed.
    stopTimer();
    animator.cancelAllAnimations(false);
    for (auto* editor : {nameEditor.get(), newBankEditor.get(), newFolderEditor.get()})
    {
        editor->removeListener(this);
        // editorLookAndFeel is a member destroyed before nameEditor, so every editor is detached
        // from it first.
        editor->setLookAndFeel(nullptr);
    }
    backgroundLabel->removeMouseListener(this);
    // The models are declared after the lists and would be destroyed before them; resetting the
    // lists here keeps each model alive longer than its list.
    bankList.reset();
    folderList.reset();
}

std::array<juce::Component*, 5> SaveSection::fadingChildren() const
{
    return {backgroundLabel.get(), panelImage.get(), closeButton.get(), saveButton.get(), nameEditor.get()};
}

void SaveSection::setUpChildren()
{
    // loadImages calls this on its first call, so a direct call beforehand does not repeat the
    // set-up.
    if (childrenSetUp)
        return;
    childrenSetUp = true;

    backgroundLabel->setColour(juce::Label::backgroundColourId, corvane::Colour_Navy);
    // With nested events on, a click anywhere on the full-size background reaches mouseUp, which
    // closes the panel.
    backgroundLabel->addMouseListener(this, true);
    addAndMakeVisible(*backgroundLabel);

    // The panel picture takes its own clicks, and mouseUp returns early while the pointer is over
    // it, so clicks on the panel never close it.
    panelImage->setInterceptsMouseClicks(true, false);
    addAndMakeVisible(*panelImage);

    refreshBankAndFolderLists();
    folderList->setColour(juce::ListBox::backgroundColourId, hiddenListBackground);

    nameEditor->addListener(this);
    nameEditor->setPopupMenuEnabled(false);
    nameEditor->setLookAndFeel(&editorLookAndFeel);
    nameEditor->setJustification(juce::Justification::centredLeft);
    addAndMakeVisible(*nameEditor);

    for (auto* editor : {newBankEditor.get(), newFolderEditor.get()})
    {
        editor->addListener(this);
        editor->setTextToShowWhenEmpty(editor == newBankEditor.get() ? "New Bank" : "New Folder",
                                       corvane::Colour_Grey_B0);
        editor->applyFontToAllText(corvane::Font_Roboto_Mono_Bold.getFont().withHeight(12.0f));
        editor->setLookAndFeel(&editorLookAndFeel);
    }
    for (auto* button : {closeButton.get(), saveButton.get()})
    {
        button->addListener(this);
        button->setWantsKeyboardFocus(false);
        addAndMakeVisible(*button);
    }
    for (auto* button : {addBankButton.get(), addFolderButton.get()})
    {
        button->addListener(this);
        button->setWantsKeyboardFocus(false);
    }

    failureLabel->setColour(juce::Label::textColourId, failureColour);
    failureLabel->setJustificationType(juce::Justification::centred);
    failureLabel->setInterceptsMouseClicks(false, false);
    addChildComponent(*failureLabel);

    // The preset folders exist before anything is saved into them.
    newBankEditor->setText("Preset", false);
    // addBank also selects the bank row it made or found, and addFolder needs that selection: with
    // no bank row selected both folder calls below would return without creating anything.
    addBank();
    newFolderEditor->setText(corvane::Factory_Preset_Folder, false);
    addFolder();
    newFolderEditor->setText("UserPreset", false);
    addFolder();

    // With animeOnOff off, the fading children start transparent, ready for animateShowState to
    // fade them in.
    if (!corvane::animeOnOff)
        for (auto* child : fadingChildren())
            child->setAlpha(0.0f);
}

void SaveSection::loadImages()
{
    // Later calls skip set-up and picture loading and only recompute bounds and font heights for
    // the current scale.
    if (!imagesLoaded)
    {
        imagesLoaded = true;
        setUpChildren();

        const auto panel = fetchImage(Id::save_panel);
        const auto save = fetchImage(Id::save_button);
        const auto saveOver = fetchImage(Id::save_button_over);
        const auto closeNormal = fetchImage(Id::close_button);
        const auto closeOver = fetchImage(Id::close_button_over);
        panelImage->setImage(panel, juce::RectanglePlacement::stretchToFit);
        corvane::dialog::setButtonImages(*saveButton, save, saveOver);
        corvane::dialog::setButtonImages(*closeButton, closeNormal, closeOver);
        panelImageSize = {panel.getWidth(), panel.getHeight()};
        saveImageSize = {save.getWidth(), save.getHeight()};
        closeImageSize = {closeNormal.getWidth(), closeNormal.getHeight()};
    }

    const float s = processor.uiScale;
    const auto frame = corvane::dialog::Frame::centredIn(*this, s);

    // Boxes are in the panel's 420 by 133 design units and are turned into bounds by the frame at
    // scale s.
    panelImage->setBounds(frame.box(0.0f, 0.0f, 420.0f, 133.0f));
    nameEditor->setBounds(frame.box(87.0f, 44.0f, 250.0f, 24.0f));
    // The font height follows the scale, so it is set again on each call: at uiScale 1.5 the name
    // is 24 px high.
    nameEditor->applyFontToAllText(corvane::Font_Roboto_Mono_Bold.getFont().withHeight(16.0f * s));
    closeButton->setBounds(frame.box(41.0f, 87.0f, 145.5f, 45.5f));
    saveButton->setBounds(frame.box(235.0f, 87.0f, 145.5f, 45.5f));
    // The failure line fills the gap between the name field (which ends at 68) and the buttons
    // (which start at 87): 68 plus 18 is 86.
    failureLabel->setBounds(frame.box(87.0f, 68.0f, 250.0f, 18.0f));
    failureLabel->setFont(corvane::Font_Roboto_Mono_Bold.getFont().withHeight(12.0f * s));
}

void SaveSection::bufferToImage()
{
    if (imageBufferingDone)
        return;
    panelImage->setBufferedToImage(true);
    imageBufferingDone = true;
}

void SaveSection::setInitialPatchName(const juce::String& currentName)
{
    initialPatchName = corvane::offeredPresetName(currentName);
}

void SaveSection::prepareToShow()
{
    // Only an empty selection is replaced by row 0, so a bank or folder chosen earlier stays
    // selected across openings.
    if (bankList->getNumSelectedRows() == 0)
        bankList->selectRow(0);
    if (folderList->getNumSelectedRows() == 0)
        folderList->selectRow(0);
    failureLabel->setText({}, juce::dontSendNotification);
    failureLabel->setVisible(false);
    nameEditor->setText(initialPatchName, true);
    nameEditor->grabKeyboardFocus();
    // Rescanning after the selection makes the folder rows follow the selected bank and include
    // folders made since the last opening.
    refreshBankAndFolderLists();
}

void SaveSection::animateShowState()
{
    corvane::dialog::animateShowState(*this, *this, animator, fadingChildren(), shown, fadeInMs, fadeOutMs);

    // Opening keeps the offered name; closing leaves an empty field for the next time.
    if (!shown)
        nameEditor->clear();
}

void SaveSection::applyAnimationOption()
{
    corvane::dialog::applyAnimationOption(*this, fadingChildren());
}

void SaveSection::exportPresetWithChooser(std::function<void(bool)> done)
{
    presetChoosers.chooseExportTarget(std::move(done));
}

void SaveSection::showFailure(const juce::String& text)
{
    failureLabel->setText(text, juce::dontSendNotification);
    failureLabel->setVisible(true);
    // Passing false leaves keyboard focus in the name field, so the user can correct the name at
    // once.
    failureLabel->toFront(false);
}

void SaveSection::close()
{
    failureLabel->setVisible(false);
    shown = false;
    animateShowState();
    closedFlag = true;
}

bool SaveSection::savePreset()
{
    const auto typed = nameEditor->getText();
    if (typed.isEmpty())
        return false;

    const auto written = corvane::savePreset(processor, typed);
    // corvane::savePreset signals failure with a default-constructed File.
    if (written == juce::File())
    {
        // When sanitising leaves nothing, the name itself is blamed; otherwise the write failed.
        showFailure(corvane::sanitisePresetName(typed).isEmpty() ? "This name cannot be used"
                                                                 : "The preset could not be saved");
        return false;
    }

    // Raised only once the file exists: the main content treats the flag as a finished save (user list shown, the
    // slot's edited mark cleared), and a refused name must leave all of that as it was.
    saveRequested = true;
    failureLabel->setVisible(false);
    // Cleared before the fade starts so that the field is empty at the next opening.
    nameEditor->clear();
    shown = false;
    animateShowState();
    // The listener is told only after the panel has begun to close, and closedFlag is raised last.
    if (listener != nullptr)
        listener->presetSaved(written.getFullPathName());
    closedFlag = true;
    return true;
}

void SaveSection::addBank()
{
    const auto name = newBankEditor->getText();
    if (name.isEmpty())
        return;
    const auto folder = corvane::getPresetRootFolder().getChildFile(name);
    // Names that resolve outside the root, such as "../x", are ignored without creating anything.
    if (!folder.isAChildOf(corvane::getPresetRootFolder()))
        return;
    if (!folder.exists())
        folder.createDirectory();
    newBankEditor->clear();
    refreshBankAndFolderLists();
    bankList->selectRow(bankModel->indexOfFile(folder.getFullPathName()), false, true);
    bankList->updateContent();
}

void SaveSection::addFolder()
{
    const auto name = newFolderEditor->getText();
    // A new folder goes into the first selected bank; without a selected bank nothing happens.
    if (name.isEmpty() || bankList->getNumSelectedRows() == 0)
        return;
    const juce::File bank(bankModel->paths[bankList->getSelectedRow(0)]);
    const auto folder = bank.getChildFile(name);
    if (!folder.isAChildOf(bank))
        return;
    if (!folder.exists())
        folder.createDirectory();
    newFolderEditor->clear();
    refreshBankAndFolderLists();
    folderList->selectRow(folderModel->indexOfFile(folder.getFullPathName()), false, true);
    folderList->updateContent();
}

void SaveSection::refreshBankAndFolderLists()
{
    // Bank rows come from the preset root; with no bank selected the folder list keeps its old
    // rows.
    bankModel->scanFolders({corvane::getPresetRootFolder().getFullPathName()}, "*", false);
    bankList->updateContent();
    if (bankList->getNumSelectedRows() > 0)
    {
        folderModel->scanFolders({bankModel->paths[bankList->getSelectedRow(0)]}, "*", false);
        folderList->updateContent();
    }
}

void SaveSection::mouseUp(const juce::MouseEvent&)
{
    // A click that ends over the panel picture keeps the panel open; any other click closes it.
    if (panelImage->isMouseOver(false))
        return;
    close();
}

void SaveSection::visibilityChanged()
{
    // Focus is not taken here; the timer takes it on its next tick.
    if (isVisible())
        focusRequest = true;
    else
    {
        closedFlag = true;
        // A hide from any path, not only close or savePreset, clears the processor's panel-open
        // mark.
        processor.panelOpen = false;
    }
}

void SaveSection::resized()
{
    // The background covers the whole panel, so every click outside the panel picture lands on it.
    backgroundLabel->setBounds(getLocalBounds());
}

void SaveSection::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    // Return in the folder editor adds a folder; in any other editor it saves the preset.
    if (&editor == newFolderEditor.get())
        addFolder();
    else
        savePreset();
}

void SaveSection::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    // A hidden panel ignores Escape and does not start another fade-out.
    if (isVisible())
        close();
}

void SaveSection::fileListSelectionChanged(corvane::FileListBoxModel* model)
{
    if (model == bankModel.get())
        refreshBankAndFolderLists();
}

void SaveSection::buttonClicked(juce::Button* button)
{
    if (button == saveButton.get())
    {
        if (nameEditor->getText().isNotEmpty())
            savePreset();
    }
    else if (button == closeButton.get())
        close();
    else if (button == addBankButton.get())
        addBank();
    else if (button == addFolderButton.get())
        addFolder();
}

void SaveSection::timerCallback()
{
    // Called on every tick: the panel is hidden once the fade-out has finished while shown is
    // false.
    corvane::dialog::hideWhenFaded(*this, *this, animator, fadingChildren(), shown);
    if (focusRequest)
    {
        focusRequest = false;
        // A field that is not on screen cannot take focus, so the request is dropped.
        if (nameEditor->isShowing())
            nameEditor->grabKeyboardFocus();
    }
}
