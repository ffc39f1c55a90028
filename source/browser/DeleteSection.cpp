/*
 * Lets the user confirm and carry out the deletion of one user preset file. The owner sets the
 * file with setFileToDelete, calls loadImages (which builds the children once and lays them out
 * for the current uiScale), raises shown and calls animateShowState. The confirm button runs
 * confirmDeletion, which removes the file through the preset-file helpers and tells the listeners;
 * the panel closes only when that succeeds. Closing clears shown and fades through the shared
 * dialog helpers, whose timer step hides the panel once the fade is over; visibilityChanged then
 * drops the chosen file and lowers processor.panelOpen.
 */
#include "browser/DeleteSection.h"

#include "browser/Dialog_Panel.h"
#include "editor/Image_Sets.h"
#include "presets/Preset_Files.h"
#include "processor/Kavo_Plugin_Template.h"
#include "processor/Options.h"
#include "shared_constants/Shared_Constants.h"

namespace
{
using Id = CorvaneImages::Id;

// Text colour of the failure message, set apart from the cyan preset name.
const juce::Colour failureColour{0xFFFF6A5C};
} // namespace

DeleteSection::DeleteSection(Kavo_Plugin_Template& p)
    : processor(p), cancelButton(std::make_unique<juce::ImageButton>()),
      confirmButton(std::make_unique<juce::ImageButton>()), nameLabel(std::make_unique<juce::Label>("Patch Name")),
      panelImage(std::make_unique<juce::ImageComponent>()), backgroundLabel(std::make_unique<juce::Label>()),
      failureLabel(std::make_unique<juce::Label>())
{
}

// Stops the hide timer and any running fade before the children are destroyed, so neither can
// touch them. The backdrop label, registered in setUpChildren, outlives this body and must not
// keep pointing at the panel.
DeleteSection::~DeleteSection()
{
    stopTimer();
    animator.cancelAllAnimations(false);
    backgroundLabel->removeMouseListener(this);
}

// The backdrop must come first, because hideWhenFaded reads the first child's alpha to tell when a
// fade-out is over. The failure label is left out; it is shown and hidden directly.
std::array<juce::Component*, 5> DeleteSection::fadingChildren() const
{
    return {backgroundLabel.get(), panelImage.get(), cancelButton.get(), confirmButton.get(), nameLabel.get()};
}

// An empty path shows an empty name instead of being passed to presetDisplayName. Any failure left
// from an earlier attempt is cleared so that it does not appear against a new file.
void DeleteSection::setFileToDelete(const juce::String& path)
{
    fileToDelete = path;
    nameLabel->setText(path.isEmpty() ? juce::String() : corvane::presetDisplayName(path), juce::dontSendNotification);
    failureLabel->setText({}, juce::dontSendNotification);
    failureLabel->setVisible(false);
    repaint();
}

// Runs its body only once, guarded by childrenSetUp. The backdrop label sends its mouse events to
// this panel, so a release on the dimmed area reaches mouseUp.
void DeleteSection::setUpChildren()
{
    if (childrenSetUp)
        return;
    childrenSetUp = true;

    backgroundLabel->setColour(juce::Label::backgroundColourId, corvane::Colour_Navy);
    backgroundLabel->addMouseListener(this, true);
    addAndMakeVisible(*backgroundLabel);

    // The picture takes clicks itself, so a click on it never reaches the backdrop behind it.
    panelImage->setInterceptsMouseClicks(true, false);
    addAndMakeVisible(*panelImage);

    nameLabel->setColour(juce::Label::textColourId, corvane::Colour_Cyan);
    nameLabel->setJustificationType(juce::Justification::centred);
    nameLabel->setInterceptsMouseClicks(false, false);
    addAndMakeVisible(*nameLabel);

    for (auto* button : {cancelButton.get(), confirmButton.get()})
    {
        button->addListener(this);
        button->setWantsKeyboardFocus(false);
        addAndMakeVisible(*button);
    }

    failureLabel->setColour(juce::Label::textColourId, failureColour);
    failureLabel->setJustificationType(juce::Justification::centred);
    failureLabel->setInterceptsMouseClicks(false, false);
    // Added hidden; showFailure makes it visible.
    addChildComponent(*failureLabel);

    // With fades in use, the children start transparent so that the first animateShowState fades
    // them in from zero.
    if (!corvane::animeOnOff)
        for (auto* child : fadingChildren())
            child->setAlpha(0.0f);
}

// Fetches the images and records their sizes only on the first call. The layout below is redone on
// every call, so a changed uiScale takes effect.
void DeleteSection::loadImages()
{
    if (!imagesLoaded)
    {
        imagesLoaded = true;
        setUpChildren();

        const auto panel = fetchImage(Id::delete_panel);
        const auto confirm = fetchImage(Id::delete_button);
        const auto confirmOver = fetchImage(Id::delete_button_over);
        const auto cancel = fetchImage(Id::close_button);
        const auto cancelOver = fetchImage(Id::close_button_over);
        panelImage->setImage(panel, juce::RectanglePlacement::stretchToFit);
        corvane::dialog::setButtonImages(*confirmButton, confirm, confirmOver);
        corvane::dialog::setButtonImages(*cancelButton, cancel, cancelOver);
        panelImageSize = {panel.getWidth(), panel.getHeight()};
        confirmImageSize = {confirm.getWidth(), confirm.getHeight()};
        cancelImageSize = {cancel.getWidth(), cancel.getHeight()};
    }

    const float s = processor.uiScale;
    const auto frame = corvane::dialog::Frame::centredIn(*this, s);

    panelImage->setBounds(frame.box(0.0f, 0.0f, 420.0f, 133.0f));
    nameLabel->setBounds(frame.box(86.0f, 44.0f, 250.0f, 24.0f));
    nameLabel->setFont(corvane::Font_Roboto_Mono_Bold.getFont().withHeight(16.0f * s));
    cancelButton->setBounds(frame.box(41.0f, 87.0f, 145.5f, 45.5f));
    confirmButton->setBounds(frame.box(235.0f, 87.0f, 145.5f, 45.5f));
    failureLabel->setBounds(frame.box(86.0f, 68.0f, 250.0f, 18.0f));
    failureLabel->setFont(corvane::Font_Roboto_Mono_Bold.getFont().withHeight(12.0f * s));
}

// Buffering is switched on once; later calls do nothing.
void DeleteSection::bufferToImage()
{
    if (imageBufferingDone)
        return;
    panelImage->setBufferedToImage(true);
    imageBufferingDone = true;
}

void DeleteSection::animateShowState()
{
    corvane::dialog::animateShowState(*this, *this, animator, fadingChildren(), shown, fadeInMs, fadeOutMs);
}

void DeleteSection::applyAnimationOption()
{
    corvane::dialog::applyAnimationOption(*this, fadingChildren());
}

// Brought to the front so that the message is drawn above the panel picture it overlaps.
void DeleteSection::showFailure(const juce::String& text)
{
    failureLabel->setText(text, juce::dontSendNotification);
    failureLabel->setVisible(true);
    failureLabel->toFront(false);
}

// shown must be false before animateShowState runs, because the helper reads it to choose a
// fade-out. closedFlag lets the main content learn of the closing.
void DeleteSection::close()
{
    failureLabel->setVisible(false);
    shown = false;
    animateShowState();
    closedFlag = true;
}

// A default-constructed deletableFolder means the user preset folder. The path must be non-empty
// and absolute before a juce::File is built from it, because juce::File expects an absolute path.
// On failure, the panel stays open with the message and no listener is called.
bool DeleteSection::confirmDeletion()
{
    const auto folder = deletableFolder == juce::File() ? corvane::getUserPresetFolder() : deletableFolder;
    const bool deleted = fileToDelete.isNotEmpty() && juce::File::isAbsolutePath(fileToDelete) &&
                         corvane::deletePresetFile(juce::File(fileToDelete), folder);
    if (!deleted)
    {
        showFailure("The preset could not be deleted");
        return false;
    }

    failureLabel->setVisible(false);
    // Copied so that every listener receives the same path, even if one of them changes
    // fileToDelete, for example by hiding the panel.
    const auto path = fileToDelete;
    for (auto* l : listeners)
        l->presetDeleted(path);
    return true;
}

// A release over the picture is ignored; a release anywhere else on the backdrop closes the panel,
// just as cancel does.
void DeleteSection::mouseUp(const juce::MouseEvent&)
{
    if (panelImage->isMouseOver(false))
        return;
    close();
}

// Hiding by any route counts as closing, which also covers the hide timer.
void DeleteSection::visibilityChanged()
{
    if (!isVisible())
    {
        closedFlag = true;
        processor.panelOpen = false;
        // A later opening must never act on a file chosen for an earlier one.
        fileToDelete.clear();
    }
}

// Keeps the label in step with fileToDelete when that member was assigned directly rather than
// through setFileToDelete. The text is compared first so that painting sets it only when it
// differs.
void DeleteSection::paint(juce::Graphics&)
{
    const auto name = fileToDelete.isEmpty() ? juce::String() : corvane::presetDisplayName(fileToDelete);
    if (nameLabel->getText() != name)
        nameLabel->setText(name, juce::dontSendNotification);
}

// Only the backdrop follows the panel's size; the other children are placed in loadImages.
void DeleteSection::resized()
{
    backgroundLabel->setBounds(getLocalBounds());
}

void DeleteSection::buttonClicked(juce::Button* button)
{
    if (button == confirmButton.get())
    {
        if (confirmDeletion())
            close();
    }
    else if (button == cancelButton.get())
        close();
}

// Ticks are started by animateShowState while a closing panel is still visible.
void DeleteSection::timerCallback()
{
    corvane::dialog::hideWhenFaded(*this, *this, animator, fadingChildren(), shown);
}
