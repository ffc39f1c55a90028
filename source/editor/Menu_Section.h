// The options menu: a cover over the whole main content, drawn from pictures, where the user sets the options that
// the options file keeps, picks the "Analog Noise" mode, resets the options, opens the user guide or the maker's web
// site, follows the update check and (with "Power" off) turns on the editor's diagnostic overlay.
//
// The menu changes process-wide option values (processor/Options.h) and raises one change flag per option; the
// editor serves and clears the flags in its paintOverChildren and writes the options file. The menu never writes the
// file itself. "Analog Noise" is changed only through its parameter: the processor follows the parameter.
//
// Owner protocol (the main content): open by starting the timer at 100 ms, setting the processor's panelOpen, making
// the menu visible, giving it keyboard focus, setting `open` and calling animateShowState(); close by clearing `open`
// and calling animateShowState(). After a fade-out the menu hides itself at the next timer tick. Message thread only.
#pragma once

#include "controls/Frame_Attachments.h"
#include "controls/Image_Buttons.h"
#include "controls/Stepped_Knobs.h"
#include "editor/Editor_Parts.h"
#include "editor/Image_Sets.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class Kavo_Plugin_Template;

namespace corvane
{
// A link button that opens its address only when it passes the external-link rule, through xdg-open with an
// argument vector (JUCE's own launcher goes through a shell on Linux).
class Safe_Hyperlink_Button : public juce::HyperlinkButton
{
  public:
    using juce::HyperlinkButton::HyperlinkButton;

  protected:
    void clicked() override;
};

class Menu_Section : public juce::Component,
                     public juce::Timer,
                     public juce::Slider::Listener,
                     public juce::Button::Listener,
                     public Options_Menu
{
  public:
    explicit Menu_Section(Kavo_Plugin_Template& processor);
    ~Menu_Section() override;

    // Every control at its design position times the processor's uiScale, the toggle pictures refreshed, then the
    // about panel. The owner calls it when the pointer enters an options button and from its resized while shown.
    void layoutMenu();
    // Shows or hides the controls following `open`: fades (130 ms in; 130 or 190 ms out), or at once with
    // animeOnOff set.
    void animateShowState();
    // Once per menu: the two large pictures are buffered to images before the first fade.
    void enableImageBuffering();
    // The owner's layout mode, kept with its vertical offset (Mode1_Offset in mode 1, else 0).
    void setLayoutMode(int mode);

    // Options_Menu (the editor's side).
    Menu_Changes& changes() override { return menuChanges; }
    void setWeightKnobValue(double value) override;
    void setMeterKnobValue(double value) override;

    // juce::Component
    void mouseDown(const juce::MouseEvent&) override {}
    void mouseUp(const juce::MouseEvent& event) override;
    void visibilityChanged() override;
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics&) override {}
    void resized() override;

    // juce::Timer
    void timerCallback() override;

    // juce::Slider::Listener
    void sliderValueChanged(juce::Slider* slider) override;
    void sliderDragStarted(juce::Slider*) override {}
    void sliderDragEnded(juce::Slider*) override {}

    // juce::Button::Listener
    void buttonClicked(juce::Button* button) override;
    void buttonStateChanged(juce::Button*) override {}

    // The about-panel line of the local calendar year: 2022 to 2029 have their own, every other year shows 2022's.
    static int yearImageYear(int localYear);

    static constexpr int Mode1_Offset = 82;

    bool imagesBuffered = false;
    bool open = false;
    std::unique_ptr<juce::TextButton> debugButton;
    bool closedNotice = false;
    float knobStartAngle = 135.0f;
    float knobAngleRange = 270.0f;
    int knobDragFactor = 270;
    float knobBoundsRounding = 0.5f;
    std::unique_ptr<Knob_Kavo_Simple_Single> weightKnob;
    std::unique_ptr<On_Off_Push_Image_Button> updateSwitch;
    std::unique_ptr<juce::ImageButton> checkNowButton;
    std::unique_ptr<juce::Label> versionLabel;
    std::unique_ptr<juce::Label> statusLabel;
    std::unique_ptr<juce::ImageButton> downloadButton;
    juce::URL downloadLink;
    std::unique_ptr<On_Off_Push_Image_Button> resetButton;
    bool repaintRequest = false;
    std::unique_ptr<Knob_Kavo_Simple_Single> meterKnob;
    std::unique_ptr<On_Off_Push_Image_Button> materialToggle;
    std::unique_ptr<On_Off_Push_Image_Button> animeToggle;
    std::unique_ptr<On_Off_Push_Image_Button> step1Toggle;
    std::unique_ptr<On_Off_Push_Image_Button> step2Toggle;
    std::unique_ptr<On_Off_Push_Image_Button> noiseSelector;
    std::array<std::unique_ptr<juce::TextButton>, 3> noiseButtons;
    std::unique_ptr<juce::Slider> noiseSlider;
    std::unique_ptr<corvane::Slider_Frame_Attachment> noiseAttachment;
    Kavo_Plugin_Template& processor;
    Browser_Image_Set images;
    juce::ComponentAnimator animator;
    std::unique_ptr<juce::Label> backdrop;
    std::unique_ptr<juce::Label> aboutShield;
    std::unique_ptr<juce::Label> optionsShield;
    std::unique_ptr<juce::ImageComponent> backgroundImage;
    std::unique_ptr<juce::ImageComponent> yearImage;
    juce::Image yearImageData;
    std::unique_ptr<juce::TextButton> guideButton;
    std::unique_ptr<Safe_Hyperlink_Button> webLink;

    // The editor's change flags (weightChanged, meterChanged, ... resetRequest).
    Menu_Changes menuChanges;
    int layoutMode = 0;
    int layoutOffset = 0;

  private:
    void applyAnimationOption();
    void layoutAboutPanel();
    void loadYearImage();
    void updateUpdateCheckImage();
    void updateMaterialClickImage();
    void updateAnimeImage();
    void updateStep1Image();
    void updateStep2Image();
    void updateNoiseImages();
    void setNoiseMode(int mode);
    void showUpdateResult();
    std::vector<juce::Component*> mainChildren() const;

    int lastSeenStatus = -1; // the update status the timer saw last
    int shownStatus = 0;     // the update status the labels show

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Menu_Section)
};
} // namespace corvane
