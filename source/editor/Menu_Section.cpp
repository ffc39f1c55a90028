/*
 * Builds the options menu that covers the editor: a backdrop, an about panel, the update-check
 * area, a weight knob, option toggles and a noise selector. Every position is a design coordinate
 * times processor.uiScale, applied in layoutMenu and layoutAboutPanel. A click flips one of the
 * shared option values, redraws its picture and raises a flag in menuChanges, which the editor
 * serves and clears later. The update check runs on the checker's own thread; timerCallback and
 * paint read its published result, and showUpdateResult turns that result into the status line and
 * download button. Opening and closing either fade the children through animator or, when
 * animeOnOff is set, show or hide them at once.
 */
#include "editor/Menu_Section.h"

#include "presets/Content_Installer.h"
#include "processor/Kavo_Plugin_Template.h"
#include "processor/Options.h"
#include "shared_constants/Shared_Constants.h"
#include "update/Latest_Version_Checker.h"

namespace corvane
{
namespace
{
constexpr juce::uint32 Backdrop_Colour = 0xF5001016;
constexpr juce::uint32 Status_Orange = 0xFFFFA500;
// Fade lengths in milliseconds. Opening uses Fade_In_Ms, closing uses the short or the long one
// depending on the child, and an update result fades in over Result_Fade_Ms.
constexpr int Fade_In_Ms = 130;
constexpr int Fade_Out_Short_Ms = 130;
constexpr int Fade_Out_Long_Ms = 190;
constexpr int Result_Fade_Ms = 650;

// Design coordinate times the scale, truncated toward zero.
int T(double designValue, float s)
{
    // Truncation, not rounding: T(685, 1.5f) is 1027.5, which becomes 1027.
    return (int)(designValue * (double)s);
}

// Only the size comes from the picture: its pixel size times factor times the scale, truncated.
// For example, a 200 by 100 picture with factor 0.6 at s = 1.5 gives 180 by 90. The position must
// already be scaled by the caller.
juce::Rectangle<int> imageBounds(int x, int y, const juce::Image& image, double factor, float s)
{
    return {x, y, (int)(image.getWidth() * factor * (double)s), (int)(image.getHeight() * factor * (double)s)};
}

// Every colour is clear and the button takes no focus, so it acts as an invisible click area over
// a picture.
void makeClearTextButton(juce::TextButton& button)
{
    button.setWantsKeyboardFocus(false);
    button.setColour(juce::TextButton::buttonColourId, Colour_Clear);
    button.setColour(juce::TextButton::buttonOnColourId, Colour_Clear);
    button.setColour(juce::TextButton::textColourOffId, Colour_Clear);
    button.setColour(juce::TextButton::textColourOnId, Colour_Clear);
}

// The hover state reuses the normal picture tinted by overOverlay; only the pressed state has its
// own picture.
void setPictureButtonImages(juce::ImageButton& button, const juce::Image& normal, const juce::Image& down,
                            juce::Colour overOverlay)
{
    button.setImages(true, true, true, normal, 1.0f, juce::Colours::transparentBlack, normal, 1.0f, overOverlay, down,
                     1.0f, juce::Colours::transparentBlack, 0.0f);
}

// The toggle shows one picture and repaints at once, so a changed option shows without waiting for
// a layout.
void showToggleImage(On_Off_Push_Image_Button& toggle, const juce::Image& image)
{
    toggle.button->setFilmstrip(image, 1, false, true);
    toggle.button->repaint();
}

juce::Image yearImageFor(int year)
{
    // Eight pictures, one for each year from 2022 to 2029.
    static constexpr CorvaneImages::Id years[] = {CorvaneImages::Id::menu_year_2022, CorvaneImages::Id::menu_year_2023,
                                                  CorvaneImages::Id::menu_year_2024, CorvaneImages::Id::menu_year_2025,
                                                  CorvaneImages::Id::menu_year_2026, CorvaneImages::Id::menu_year_2027,
                                                  CorvaneImages::Id::menu_year_2028, CorvaneImages::Id::menu_year_2029};
    // yearImageYear keeps the year within 2022..2029, so the index stays within 0..7. For example,
    // 2025 gives index 3, and 2031 falls back to 2022, giving index 0.
    return fetchImage(years[Menu_Section::yearImageYear(year) - 2022]);
}
} // namespace

void Safe_Hyperlink_Button::clicked()
{
    // The link goes through launchExternalLink instead of the hyperlink button's own click
    // handling.
    launchExternalLink(getURL().toString(true));
}

Menu_Section::Menu_Section(Kavo_Plugin_Template& p) : processor(p)
{
    // 1. The menu hears the pointer over itself and every child, so that a release on the backdrop closes it.
    addMouseListener(this, true);

    // 2. The backdrop and the two shields that keep clicks on the panels from closing the menu.
    backdrop = std::make_unique<juce::Label>();
    backdrop->setColour(juce::Label::backgroundColourId, juce::Colour(Backdrop_Colour));
    addAndMakeVisible(*backdrop);
    aboutShield = std::make_unique<juce::Label>();
    optionsShield = std::make_unique<juce::Label>();
    for (auto* shield : {aboutShield.get(), optionsShield.get()})
    {
        shield->setColour(juce::Label::backgroundColourId, Colour_Clear);
        addAndMakeVisible(*shield);
    }

    // 3. The about panel with the option captions; the year line is added when it is loaded.
    backgroundImage = std::make_unique<juce::ImageComponent>();
    backgroundImage->setInterceptsMouseClicks(false, false);
    addAndMakeVisible(*backgroundImage);
    yearImage = std::make_unique<juce::ImageComponent>();
    // Not added as a child here; loadYearImage adds it once the picture is set.
    yearImage->setInterceptsMouseClicks(false, false);

    // 4, 5. The guide opener over the guide line and the web-site link.
    guideButton = std::make_unique<juce::TextButton>("PDF");
    guideButton->setButtonText("PDF");
    guideButton->addListener(this);
    makeClearTextButton(*guideButton);
    addAndMakeVisible(*guideButton);

    webLink = std::make_unique<Safe_Hyperlink_Button>(juce::String(), juce::URL(Maker_Web_Site));
    webLink->setColour(juce::HyperlinkButton::textColourId, juce::Colours::grey.brighter(0.4f));
    webLink->setWantsKeyboardFocus(false);
    addAndMakeVisible(*webLink);

    // 6. The hidden trigger of the diagnostic overlay, over the right end of the year line.
    debugButton = std::make_unique<juce::TextButton>();
    debugButton->addListener(this);
    makeClearTextButton(*debugButton);
    addAndMakeVisible(*debugButton);

    // 7, 8. The update area.
    updateSwitch = std::make_unique<On_Off_Push_Image_Button>(0);
    updateSwitch->button->setOnOffImages(images[22], images[21], true);
    updateSwitch->button->addListener(this);
    // Added hidden; applyAnimationOption or an opening fade makes it visible.
    addChildComponent(*updateSwitch);

    checkNowButton = std::make_unique<juce::ImageButton>();
    checkNowButton->addListener(this);
    checkNowButton->setWantsKeyboardFocus(false);
    setPictureButtonImages(*checkNowButton, images[23], images[24], juce::Colour(0x0FFFFFFFu));
    addChildComponent(*checkNowButton);

    // 9. Our version, and the outcome of the check.
    versionLabel = std::make_unique<juce::Label>();
    versionLabel->setColour(juce::Label::textColourId, juce::Colours::grey);
    // The version line is visible from the start; the status line beside it below starts hidden.
    versionLabel->setText("v " + Version_String, juce::dontSendNotification);
    versionLabel->setJustificationType(juce::Justification::centred);
    versionLabel->setInterceptsMouseClicks(false, false);
    addAndMakeVisible(*versionLabel);

    statusLabel = std::make_unique<juce::Label>();
    statusLabel->setColour(juce::Label::textColourId, juce::Colours::grey);
    statusLabel->setText("No Check", juce::dontSendNotification);
    statusLabel->setJustificationType(juce::Justification::centred);
    statusLabel->setInterceptsMouseClicks(false, false);
    // It reads "No Check" until showUpdateResult replaces it with an outcome.
    addChildComponent(*statusLabel);

    // 10.
    downloadButton = std::make_unique<juce::ImageButton>();
    downloadButton->addListener(this);
    downloadButton->setWantsKeyboardFocus(false);
    setPictureButtonImages(*downloadButton, images[25], images[26], juce::Colours::white.withAlpha(0.1f));
    addChildComponent(*downloadButton);

    // 11. The knob weight: 0.8 .. 2.0 with 1.0 at the middle of the turn.
    weightKnob = makeKnobSimpleSingle(processor, {}, knobDragFactor, 0);
    weightKnob->setKnobImage(images[27], 0, 0, 0.55f);
    weightKnob->setResetValue(1.0f);
    {
        auto& knob = *weightKnob->knob;
        knob.setRange(0.8, 2.0, 0.0);
        knob.skewEnabled = true;
        knob.skewCentre = 1.0;
        // The skew puts 1.0 at the middle of the turn. The lower half then spans only 0.2 and the
        // upper half spans 1.0.
        knob.setSkewFactorFromMidPoint(1.0);
        knob.setValue(sliderWeight, juce::sendNotificationAsync);
        knob.startAngleDegrees = -knobStartAngle;
        knob.updateAngle(knobAngleRange);
        knob.addListener(this);
    }
    addAndMakeVisible(*weightKnob);

    // 12.
    resetButton = std::make_unique<On_Off_Push_Image_Button>(0);
    resetButton->setImages(images[39], images[39], images[40], true);
    resetButton->button->addListener(this);
    addChildComponent(*resetButton);

    // 13. The meter scale: kept only as the value the options file stores; it is never given bounds.
    meterKnob = makeKnobSimpleSingle(processor, {}, knobDragFactor, 0);
    meterKnob->setKnobImage(images[27], 0, 0, 0.55f);
    meterKnob->setResetValue(0.0f);
    {
        auto& knob = *meterKnob->knob;
        // With an interval of 2, the value snaps to -8, -6, -4, -2, 0 or 2.
        knob.setRange(-8.0, 2.0, 2.0);
        knob.setValue(meterScale, juce::sendNotificationAsync);
        knob.startAngleDegrees = -knobStartAngle;
        knob.updateAngle(knobAngleRange);
        knob.addListener(this);
    }
    addAndMakeVisible(*meterKnob);

    // 14. The option toggles; their pictures come from the option values at each layout.
    for (auto* toggle : {&materialToggle, &animeToggle, &step1Toggle, &step2Toggle, &noiseSelector})
    {
        *toggle = std::make_unique<On_Off_Push_Image_Button>(0);
        (*toggle)->button->addListener(this);
        // Hidden until shown. layoutMenu sets each toggle's picture from its option value.
        addChildComponent(**toggle);
    }

    // 15. Three transparent buttons over the Disable, Mute and On parts of the noise selector.
    for (auto& button : noiseButtons)
    {
        button = std::make_unique<juce::TextButton>();
        button->addListener(this);
        button->setWantsKeyboardFocus(false);
        makeClearTextButton(*button);
        addAndMakeVisible(*button);
        // Alpha 0 on top of clear colours; the selector picture under them shows the choice.
        button->setAlpha(0.0f);
    }

    // 16. "Analog Noise" through a slider that is never shown: the attachment keeps it on the parameter, so a host's
    // automation or a preset moves the selector's picture too.
    noiseSlider = std::make_unique<juce::Slider>();
    // The slider is never added as a child, so it is never drawn. Its listener redraws the
    // selector whenever the parameter moves.
    noiseAttachment = corvane::attachSlider(processor.valueTreeState, "Analog Noise", *noiseSlider);
    noiseSlider->addListener(this);

    // 17.
    debugButton->setAlpha(0.0f);
    guideButton->setAlpha(0.0f);
    // Sets the starting alpha of the main children from animeOnOff.
    applyAnimationOption();
}

Menu_Section::~Menu_Section()
{
    // The timer and fades stop first so that neither touches children during teardown.
    stopTimer();
    animator.cancelAllAnimations(false);
    removeMouseListener(this);
    noiseSlider->removeListener(this);
    // The attachment is dropped while the slider it is bound to still exists.
    noiseAttachment.reset();
    weightKnob->knob->removeListener(this);
    meterKnob->knob->removeListener(this);
}

// The fourteen components whose alpha and visibility applyAnimationOption sets together. The
// shields, the noise buttons, guideButton, webLink, debugButton and downloadButton are left out.
std::vector<juce::Component*> Menu_Section::mainChildren() const
{
    return {backdrop.get(),     backgroundImage.get(), yearImage.get(),    weightKnob.get(),   resetButton.get(),
            updateSwitch.get(), checkNowButton.get(),  versionLabel.get(), statusLabel.get(),  materialToggle.get(),
            animeToggle.get(),  step1Toggle.get(),     step2Toggle.get(),  noiseSelector.get()};
}

void Menu_Section::applyAnimationOption()
{
    // With animeOnOff set, every main child is shown at full alpha, and the download button only
    // while a link is offered.
    if (animeOnOff)
    {
        for (auto* child : mainChildren())
        {
            child->setAlpha(1.0f);
            addAndMakeVisible(*child);
        }
        if (!downloadLink.isEmpty())
        {
            downloadButton->setAlpha(1.0f);
            downloadButton->setVisible(true);
        }
        return;
    }

    // Otherwise only the alpha drops to 0 and visibility is left as it is; animateShowState's
    // fades bring the children in when the menu opens.
    for (auto* child : mainChildren())
        child->setAlpha(0.0f);
    downloadButton->setAlpha(0.0f);
}

void Menu_Section::setLayoutMode(int mode)
{
    layoutMode = mode;
    // Only mode 1 has an offset; any other mode gives 0.
    layoutOffset = mode == 1 ? Mode1_Offset : 0;
}

void Menu_Section::setWeightKnobValue(double value)
{
    weightKnob->knob->setValue(value, juce::sendNotificationAsync);
}

void Menu_Section::setMeterKnobValue(double value)
{
    meterKnob->knob->setValue(value, juce::sendNotificationAsync);
}

void Menu_Section::layoutMenu()
{
    const float s = processor.uiScale;

    // The shields cover the about and options panels, so a release there is not over the backdrop
    // and the menu stays open.
    aboutShield->setBounds(T(685, s), T(170, s), T(570, s), T(210, s));
    optionsShield->setBounds(T(290, s), T(372, s), T(890, s), T(280, s));
    guideButton->setBounds(T(811, s), T(194, s), T(130, s), T(22, s));
    webLink->setBounds(T(740, s), T(238, s), T(138, s), T(22, s));
    updateSwitch->setBounds(imageBounds(T(1115, s), T(194, s), images[21], 0.6, s));
    checkNowButton->setBounds(imageBounds(T(986, s), T(238, s), images[23], 0.6, s));

    const auto labelFont = Font_Baloo2_SemiBold.getFont().withHeight(14.0f * s);
    versionLabel->setBounds(T(1014, s), T(302, s), T(70, s), T(17, s));
    versionLabel->setFont(labelFont);
    statusLabel->setBounds(T(1117, s), T(302, s), T(110, s), T(17, s));
    statusLabel->setFont(labelFont);
    downloadButton->setBounds(imageBounds(T(986, s), T(337, s), images[23], 0.6, s));

    const auto& knobImage = images[27];
    // Unlike T, knobBoundsRounding is added before truncation.
    weightKnob->setBounds((int)(368.0f * s + knobBoundsRounding), (int)(424.0f * s + knobBoundsRounding),
                          (int)((float)knobImage.getWidth() * 0.6f * s + knobBoundsRounding),
                          (int)((float)knobImage.getHeight() * 0.6f * s + knobBoundsRounding));
    weightKnob->setScale(s);

    materialToggle->setBounds(imageBounds(T(836, s), T(445, s), images[29], 0.3, s));
    animeToggle->setBounds(imageBounds(T(1047, s), T(445, s), images[31], 0.3, s));
    step1Toggle->setBounds(imageBounds(T(533, s), T(453, s), images[32], 0.3, s));
    step2Toggle->setBounds(imageBounds(T(659, s), T(453, s), images[34], 0.3, s));
    noiseSelector->setBounds(imageBounds(T(315, s), T(582, s), images[36], 0.3, s));
    // The three areas start 84 design units apart and are 82 wide, leaving 2-unit gaps. At s = 1
    // they start at x = 317, 401 and 485.
    const int noiseX[] = {317, 401, 485};
    for (size_t i = 0; i < noiseButtons.size(); ++i)
        noiseButtons[i]->setBounds(T(noiseX[i], s), T(583, s), T(82, s), T(20, s));
    resetButton->setBounds(imageBounds(T(851, s), T(568, s), images[39], 0.6, s));

    // The pictures are chosen again after the bounds change, so they match the current option
    // values.
    updateUpdateCheckImage();
    updateMaterialClickImage();
    updateAnimeImage();
    updateStep1Image();
    updateStep2Image();
    updateNoiseImages();
    layoutAboutPanel();
}

void Menu_Section::layoutAboutPanel()
{
    const float s = processor.uiScale;
    const auto about = fetchImage(CorvaneImages::Id::menu_about);
    backgroundImage->setImage(about, juce::RectanglePlacement::stretchToFit);
    backgroundImage->setBounds(T(205, s), T(142, s), (int)(about.getWidth() * 0.6 * (double)s),
                               (int)(about.getHeight() * 0.6 * (double)s));

    loadYearImage();
    // The height gets one extra pixel before truncation, while the width does not.
    yearImage->setBounds(T(459, s), T(272, s), (int)(yearImageData.getWidth() * 0.59 * (double)s),
                         (int)(yearImageData.getHeight() * 0.59 * (double)s + 1.0));

    debugButton->setBounds(T(569, s), T(270, s), T(65, s), T(20, s));
}

int Menu_Section::yearImageYear(int localYear)
{
    // Any year outside 2022..2029 shows as 2022. For example, 2021 and 2030 both give 2022.
    return localYear >= 2022 && localYear <= 2029 ? localYear : 2022;
}

void Menu_Section::loadYearImage()
{
    // Read from the local clock at each about-panel layout, so an open menu crossing a new year
    // shows it at the next layout.
    yearImageData = yearImageFor(juce::Time::getCurrentTime().getYear());
    yearImage->setImage(yearImageData, juce::RectanglePlacement::stretchToFit);
    addAndMakeVisible(*yearImage);
}

void Menu_Section::enableImageBuffering()
{
    // Runs once; later calls return here.
    if (imagesBuffered)
        return;
    backgroundImage->setBufferedToImage(true);
    yearImage->setBufferedToImage(true);
    imagesBuffered = true;
}

void Menu_Section::updateUpdateCheckImage()
{
    showToggleImage(*updateSwitch, updateCheckOnOff ? images[21] : images[22]);
}

void Menu_Section::updateMaterialClickImage()
{
    showToggleImage(*materialToggle, materialClick ? images[29] : images[28]);
}

void Menu_Section::updateAnimeImage()
{
    showToggleImage(*animeToggle, animeOnOff ? images[31] : images[30]);
}

void Menu_Section::updateStep1Image()
{
    showToggleImage(*step1Toggle, step1OnOff ? images[32] : images[33]);
}

void Menu_Section::updateStep2Image()
{
    showToggleImage(*step2Toggle, step2OnOff ? images[34] : images[35]);
}

void Menu_Section::updateNoiseImages()
{
    // The parameter, not the audio thread's copy of it: the picture must follow a choice made while the host is not
    // processing.
    const int mode = (int)noiseSlider->getValue();
    showToggleImage(*noiseSelector, mode == 0 ? images[36] : mode == 1 ? images[37] : images[38]);
    noiseSelector->repaint();
}

void Menu_Section::setNoiseMode(int mode)
{
    // The attachment turns this into one host gesture on "Analog Noise"; the processor follows the parameter.
    noiseSlider->setValue((double)mode, juce::sendNotificationSync);
    updateNoiseImages();
}

void Menu_Section::animateShowState()
{
    // With animeOnOff set there are no fades: closing hides the menu at once and stops the timer.
    if (animeOnOff)
    {
        if (!open && isVisible())
        {
            setVisible(false);
            stopTimer();
        }
        else if (open)
        {
            // The option may have been switched on by another instance's menu after this one faded out; the
            // controls are then shown at once instead of staying hidden.
            applyAnimationOption();
            statusLabel->setAlpha(1.0f);
            statusLabel->setVisible(true);
        }
        return;
    }

    // Opening fades in the main children. guideButton, webLink and debugButton stay at their zero
    // alpha, and the noise buttons stay invisible.
    if (open)
    {
        for (auto* child : std::initializer_list<juce::Component*>{
                 backdrop.get(), backgroundImage.get(), yearImage.get(), weightKnob.get(), resetButton.get(),
                 updateSwitch.get(), versionLabel.get(), checkNowButton.get(), materialToggle.get(), animeToggle.get(),
                 step1Toggle.get(), step2Toggle.get(), noiseSelector.get()})
            animator.fadeIn(child, Fade_In_Ms);

        // When a download is offered, the status line fades in with it over the longer result
        // fade.
        if (!downloadLink.isEmpty())
        {
            animator.fadeIn(statusLabel.get(), Result_Fade_Ms);
            animator.fadeIn(downloadButton.get(), Result_Fade_Ms);
        }
        else
        {
            animator.fadeIn(statusLabel.get(), Fade_In_Ms);
        }
        return;
    }

    // The backdrop, the about picture, the year line and the text fade out slowly; the controls
    // fade out quickly.
    const std::pair<juce::Component*, int> fades[] = {
        {backdrop.get(), Fade_Out_Long_Ms},        {yearImage.get(), Fade_Out_Long_Ms},
        {weightKnob.get(), Fade_Out_Short_Ms},     {resetButton.get(), Fade_Out_Short_Ms},
        {updateSwitch.get(), Fade_Out_Short_Ms},   {checkNowButton.get(), Fade_Out_Short_Ms},
        {versionLabel.get(), Fade_Out_Long_Ms},    {statusLabel.get(), Fade_Out_Long_Ms},
        {downloadButton.get(), Fade_Out_Short_Ms}, {materialToggle.get(), Fade_Out_Short_Ms},
        {animeToggle.get(), Fade_Out_Short_Ms},    {step1Toggle.get(), Fade_Out_Short_Ms},
        {step2Toggle.get(), Fade_Out_Short_Ms},    {noiseSelector.get(), Fade_Out_Short_Ms},
        {backgroundImage.get(), Fade_Out_Long_Ms}};
    for (const auto& [child, ms] : fades)
        animator.fadeOut(child, ms);
}

void Menu_Section::timerCallback()
{
    // The check publishes its outcome from its own thread; the outcome shows in paint.
    const int status = publishedUpdateResult()->status;
    if (status != lastSeenStatus)
    {
        lastSeenStatus = status;
        // The repaint makes paint call showUpdateResult, which shows the new outcome.
        repaint();
    }

    // A fade-out hides the backdrop at once and animates a stand-in picture, so the backdrop's own alpha stays 1:
    // the menu is done closing once the backdrop is hidden (or transparent) and no fade runs any more.
    const bool backdropGone = !backdrop->isVisible() || backdrop->getAlpha() == 0.0f;
    // Hiding here ends the close and, through visibilityChanged, clears processor.panelOpen.
    if (!animator.isAnimating() && backdropGone && isVisible())
    {
        setVisible(false);
        stopTimer();
    }
}

void Menu_Section::mouseUp(const juce::MouseEvent&)
{
    // isMouseOver(false) counts only the backdrop itself, so releases over children or shields
    // leave the menu open.
    if (backdrop->isMouseOver(false))
    {
        open = false;
        animateShowState();
    }
}

void Menu_Section::visibilityChanged()
{
    if (isVisible())
    {
        layoutAboutPanel();
        updateNoiseImages();
        return;
    }
    // Marks the menu as closed for whoever reads closedNotice.
    closedNotice = true;
    processor.panelOpen = false;
}

void Menu_Section::resized()
{
    backdrop->setBounds(getLocalBounds());
}

void Menu_Section::paint(juce::Graphics&)
{
    // Draws nothing; paint only serves as the moment to pick up a new update result.
    showUpdateResult();
}

void Menu_Section::showUpdateResult()
{
    // Once a download is offered it stays offered for the life of this menu.
    if (updateCheckPending || !downloadLink.isEmpty())
        return;

    // One published result, held while it is shown: a check running now publishes a new one beside it.
    const auto result = publishedUpdateResult();
    const int status = result->status;
    // Each status is handled once. checkNowButton resets shownStatus to -1 so that a repeat check
    // shows even the same outcome.
    if (status == shownStatus)
        return;
    shownStatus = status;

    switch (status)
    {
    case 1:
    {
        const auto& link = result->downloadUrl;
        // Without an acceptable link the version still shows, but there is nothing to download.
        downloadLink = isAllowedExternalLink(link) ? juce::URL(link) : juce::URL();
        // Starts at alpha 0 so that either the immediate show or the fade below reveals it.
        statusLabel->setAlpha(0.0f);
        statusLabel->setColour(juce::Label::textColourId, juce::Colour(Status_Orange));
        statusLabel->setText("v " + result->version, juce::dontSendNotification);
        std::vector<juce::Component*> shown{statusLabel.get()};
        if (!downloadLink.isEmpty())
            shown.push_back(downloadButton.get());
        else
            downloadButton->setVisible(false);
        for (auto* c : shown)
        {
            if (animeOnOff)
            {
                c->setAlpha(1.0f);
                c->setVisible(true);
            }
            else
            {
                animator.fadeIn(c, Result_Fade_Ms);
            }
        }
        // Shared with the editor, whose startUpdateCheckIfDue then stops polling.
        updateAvailable = true;
        break;
    }
    case 2:
        statusLabel->setColour(juce::Label::textColourId, juce::Colour(Status_Orange));
        statusLabel->setText("No Internet Connect", juce::dontSendNotification);
        break;
    case 3:
        statusLabel->setColour(juce::Label::textColourId, juce::Colours::grey);
        statusLabel->setText("No New Update", juce::dontSendNotification);
        break;
    // Any other status, such as a check still running, leaves the status line as it is.
    default:
        break;
    }
}

void Menu_Section::sliderValueChanged(juce::Slider* slider)
{
    // A change only records the value and raises the flag; the editor applies the weight to the
    // panels when it serves it.
    if (slider == weightKnob->knob.get())
    {
        sliderWeight = slider->getValue();
        menuChanges.weightChanged = true;
    }
    if (slider == noiseSlider.get())
        updateNoiseImages();
}

void Menu_Section::buttonClicked(juce::Button* button)
{
    if (button == guideButton.get())
    {
        openUserGuide();
    }
    else if (button == materialToggle->button.get())
    {
        // Each toggle below follows the same order: flip the shared value, redraw its picture,
        // then raise its flag for the editor.
        materialClick = !materialClick;
        updateMaterialClickImage();
        menuChanges.materialChanged = true;
    }
    else if (button == animeToggle->button.get())
    {
        animeOnOff = !animeOnOff;
        updateAnimeImage();
        menuChanges.animeChanged = true;
    }
    else if (button == step1Toggle->button.get())
    {
        step1OnOff = !step1OnOff;
        updateStep1Image();
        menuChanges.step1Changed = true;
    }
    else if (button == step2Toggle->button.get())
    {
        step2OnOff = !step2OnOff;
        updateStep2Image();
        menuChanges.step2Changed = true;
    }
    else if (button == noiseButtons[0].get() || button == noiseButtons[1].get() || button == noiseButtons[2].get())
    {
        // The buttons map in order to modes 0, 1 and 2: Disable, Mute and On.
        setNoiseMode(button == noiseButtons[0].get() ? 0 : button == noiseButtons[1].get() ? 1 : 2);
    }
    else if (button == updateSwitch->button.get())
    {
        updateCheckOnOff = !updateCheckOnOff;
        updateUpdateCheckImage();
        menuChanges.updateSwitchChanged = true;
    }
    else if (button == checkNowButton.get())
    {
        // The check runs on the checker's own thread so the window never waits for the network; a press while a
        // check runs is ignored, and the timer shows the outcome when it is published.
        auto& checker = LatestVersionCheckerAndUpdater::getInstance();
        if (!checker.isThreadRunning())
        {
            // The -1 values make the next published status count as new in both timerCallback and
            // showUpdateResult.
            shownStatus = -1;
            lastSeenStatus = -1;
            checker.startThread();
        }
        // A manual press also cancels a pending automatic check.
        updateCheckPending = false;
    }
    else if (button == downloadButton.get())
    {
        if (!downloadLink.isEmpty())
            launchExternalLink(downloadLink.toString(true));
    }
    else if (button == resetButton->button.get())
    {
        // Only the menu's own values and pictures reset here. The editor's applyMenuChanges resets
        // the weight, the meter range, the steps and possibly the window scale when it serves
        // resetRequest.
        materialClick = false;
        animeOnOff = false;
        step1OnOff = false;
        step2OnOff = false;
        updateMaterialClickImage();
        updateAnimeImage();
        updateStep1Image();
        updateStep2Image();
        // Mode 1 is Mute, and it reaches the host as a parameter change through the attachment.
        setNoiseMode(1);
        for (auto* c :
             {materialToggle.get(), animeToggle.get(), step1Toggle.get(), step2Toggle.get(), noiseSelector.get()})
            c->repaint();
        menuChanges.resetRequest = true;
        repaintRequest = true;
    }
    else if (button == debugButton.get())
    {
        // The overlay can be turned on only while processor.powerOn is false; the editor then
        // draws it in paintOverChildren.
        if (!processor.powerOn.load())
            processor.showDebugOverlay = true;
    }
}
} // namespace corvane
