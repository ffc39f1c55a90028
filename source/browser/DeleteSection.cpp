#include "browser/DeleteSection.h"

#include "editor/Image_Sets.h"
#include "presets/Preset_Files.h"
#include "processor/Kavo_Plugin_Template.h"
#include "processor/Options.h"
#include "shared_constants/Shared_Constants.h"

namespace
{
using Id = CorvaneImages::Id;

const juce::Colour failureColour{0xFFFF6A5C};

void setButtonImages(juce::ImageButton& button, const juce::Image& normal, const juce::Image& over)
{
    button.setImages(false, true, false, normal, 1.0f, juce::Colours::transparentBlack, over, 1.0f,
                     juce::Colours::transparentBlack, over, 1.0f, juce::Colours::transparentBlack);
}
} // namespace

DeleteSection::DeleteSection(Kavo_Plugin_Template& p)
    : processor(p), cancelButton(std::make_unique<juce::ImageButton>()),
      confirmButton(std::make_unique<juce::ImageButton>()), nameLabel(std::make_unique<juce::Label>("Patch Name")),
      panelImage(std::make_unique<juce::ImageComponent>()), backgroundLabel(std::make_unique<juce::Label>()),
      failureLabel(std::make_unique<juce::Label>())
{
}

DeleteSection::~DeleteSection()
{
    stopTimer();
    animator.cancelAllAnimations(false);
    backgroundLabel->removeMouseListener(this);
}

std::array<juce::Component*, 5> DeleteSection::fadingChildren() const
{
    return {backgroundLabel.get(), panelImage.get(), cancelButton.get(), confirmButton.get(), nameLabel.get()};
}

void DeleteSection::setFileToDelete(const juce::String& path)
{
    fileToDelete = path;
    nameLabel->setText(path.isEmpty() ? juce::String() : corvane::presetDisplayName(path), juce::dontSendNotification);
    failureLabel->setText({}, juce::dontSendNotification);
    failureLabel->setVisible(false);
    repaint();
}

void DeleteSection::setUpChildren()
{
    if (childrenSetUp)
        return;
    childrenSetUp = true;

    backgroundLabel->setColour(juce::Label::backgroundColourId, corvane::Colour_Navy);
    backgroundLabel->addMouseListener(this, true);
    addAndMakeVisible(*backgroundLabel);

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
    addChildComponent(*failureLabel);

    if (!corvane::animeOnOff)
        for (auto* child : fadingChildren())
            child->setAlpha(0.0f);
}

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
        setButtonImages(*confirmButton, confirm, confirmOver);
        setButtonImages(*cancelButton, cancel, cancelOver);
        panelImageSize = {panel.getWidth(), panel.getHeight()};
        confirmImageSize = {confirm.getWidth(), confirm.getHeight()};
        cancelImageSize = {cancel.getWidth(), cancel.getHeight()};
    }

    const float s = processor.uiScale;
    const float x = (static_cast<float>(getWidth()) - 420.0f * s) / 2.0f + s;
    const float y = (static_cast<float>(getHeight()) - 133.0f * s) / 2.0f - 88.0f * s;
    const auto box = [](float bx, float by, float bw, float bh)
    {
        return juce::Rectangle<int>(static_cast<int>(bx), static_cast<int>(by), static_cast<int>(bw),
                                    static_cast<int>(bh));
    };

    panelImage->setBounds(box(x, y, 420.0f * s, 133.0f * s));
    nameLabel->setBounds(box(x + 86.0f * s, y + 44.0f * s, 250.0f * s, 24.0f * s));
    nameLabel->setFont(corvane::Font_Roboto_Mono_Bold.getFont().withHeight(16.0f * s));
    cancelButton->setBounds(box(x + 41.0f * s, y + 87.0f * s, 145.5f * s, 45.5f * s));
    confirmButton->setBounds(box(x + 235.0f * s, y + 87.0f * s, 145.5f * s, 45.5f * s));
    failureLabel->setBounds(box(x + 86.0f * s, y + 68.0f * s, 250.0f * s, 18.0f * s));
    failureLabel->setFont(corvane::Font_Roboto_Mono_Bold.getFont().withHeight(12.0f * s));
}

void DeleteSection::bufferToImage()
{
    if (imageBufferingDone)
        return;
    panelImage->setBufferedToImage(true);
    imageBufferingDone = true;
}

void DeleteSection::animateShowState()
{
    if (!corvane::animeOnOff)
    {
        for (auto* child : fadingChildren())
        {
            if (shown)
                animator.fadeIn(child, fadeInMs);
            else
                animator.fadeOut(child, fadeOutMs);
        }
    }
    else if (!shown && isVisible())
    {
        setVisible(false);
        stopTimer();
    }
    else if (shown)
    {
        for (auto* child : fadingChildren())
        {
            child->setAlpha(1.0f);
            child->setVisible(true);
        }
    }

    // The timer hides the panel after the fade; see SaveSection.
    if (!shown && isVisible() && !isTimerRunning())
        startTimer(30);
}

void DeleteSection::applyAnimationOption()
{
    for (auto* child : fadingChildren())
    {
        if (corvane::animeOnOff)
        {
            child->setAlpha(1.0f);
            if (child->getParentComponent() != this)
                addChildComponent(*child);
            child->setVisible(true);
        }
        else
            child->setAlpha(0.0f);
    }
}

void DeleteSection::showFailure(const juce::String& text)
{
    failureLabel->setText(text, juce::dontSendNotification);
    failureLabel->setVisible(true);
    failureLabel->toFront(false);
}

void DeleteSection::close()
{
    failureLabel->setVisible(false);
    shown = false;
    animateShowState();
    closedFlag = true;
}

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
    const auto path = fileToDelete;
    for (auto* l : listeners)
        l->presetDeleted(path);
    return true;
}

void DeleteSection::mouseUp(const juce::MouseEvent&)
{
    if (panelImage->isMouseOver(false))
        return;
    close();
}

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

void DeleteSection::paint(juce::Graphics&)
{
    const auto name = fileToDelete.isEmpty() ? juce::String() : corvane::presetDisplayName(fileToDelete);
    if (nameLabel->getText() != name)
        nameLabel->setText(name, juce::dontSendNotification);
}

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

void DeleteSection::timerCallback()
{
    const bool faded = backgroundLabel->getAlpha() <= 0.0f || !backgroundLabel->isVisible();
    if (!shown && !animator.isAnimating() && faded && isVisible())
    {
        setVisible(false);
        stopTimer();
    }
}
