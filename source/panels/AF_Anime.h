// The Analog Flavor pop-up: six choice plates on a backdrop, a highlight behind the chosen one and a small output
// meter. The choice is the "Analog Flavor" parameter, bound through a hidden combo box, so clicks, automation,
// presets and undo all travel through the parameter and the processor follows it on its own. The plates fly out of
// the Analog Flavor button's spot and back unless animations are switched off. Message thread only.
#pragma once

#include "controls/Frame_Attachments.h"
#include "controls/Image_Meters.h"
#include "editor/Image_Sets.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

class Kavo_Plugin_Template;

// The pop-up's output meter: two peak and two RMS glows, all four on the left channel (the meter is a small
// reading of the output, and one channel keeps its two pairs in step). Its 82 ms timer runs while the pop-up is open.
class For_Anime_Meter : public juce::Component, public juce::Timer
{
  public:
    static constexpr int intervalMs = 82;

    explicit For_Anime_Meter(Kavo_Plugin_Template& processor);
    ~For_Anime_Meter() override;

    // The ranges from the top of the meter scale in dB (the integer part of meterScale).
    void setMeterRanges(int top);
    // Each glow at its design place times uiScale.
    void layoutMeters();
    void timerCallback() override;

    void paint(juce::Graphics&) override {}
    void paintOverChildren(juce::Graphics&) override {}
    void resized() override {}

    Kavo_Plugin_Template& processor;
    Main_Image_Set imageSet;
    std::array<std::unique_ptr<One_ImageMeter>, 4> glows;
};

class AF_Anime : public juce::Component, public juce::Button::Listener, public juce::ComboBox::Listener
{
  public:
    static constexpr int choiceCount = 6;

    explicit AF_Anime(Kavo_Plugin_Template& processor);
    ~AF_Anime() override;

    // The first call fetches the 33 pictures; every call places the backdrop and highlight and runs layoutPopup.
    void loadImages();
    // The plates collapsed at the button's spot (animations on) or in their grid places (animations off), and the
    // flight targets taken from there.
    void layoutPopup();
    // Opens while openRequested is set, closes otherwise.
    void openClose();
    void repaintChoices();
    void updateChoiceImages();
    // Takes the parameter's choice (the combo box's id) as the one shown.
    void takeChoiceFromParameter();

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void visibilityChanged() override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void comboBoxChanged(juce::ComboBox* box) override;

    // True while the closing animations are still running, or the pop-up still has to hide after them.
    bool isClosing() const { return hideWatch.isTimerRunning(); }

    Kavo_Plugin_Template& processor;
    bool openRequested = false;
    int storedChoiceId = 0;
    bool choiceClicked = false;
    bool flavorChanged = false;
    std::unique_ptr<juce::ComboBox> comboBox;
    std::unique_ptr<corvane::ComboBox_Frame_Attachment> attachment;
    bool imagesLoaded = false;
    bool clickedAny = false;
    std::unique_ptr<For_Anime_Meter> flavorMeter;
    std::unique_ptr<juce::ImageComponent> backdrop;
    std::unique_ptr<juce::ImageComponent> selectionHighlight;
    std::array<std::unique_ptr<juce::ImageComponent>, choiceCount> choiceImages;
    std::array<std::unique_ptr<juce::TextButton>, choiceCount> choiceButtons;
    std::unique_ptr<juce::Label> outsideLabel, panelLabel, captionLabel, gridLabel;
    juce::ComponentAnimator animator;
    int collapsedX = 540, collapsedY = 510;
    std::array<juce::Rectangle<int>, choiceCount> flyTargets;
    juce::Rectangle<int> collapseTarget;
    std::array<bool, choiceCount> refreshPending{};
    bool staticRefresh = true;
    std::array<bool, choiceCount> selectPending{};
    std::array<bool, choiceCount> normalShown{true, true, true, true, true, true};
    std::array<bool, choiceCount> hoverShown{true, true, true, true, true, true};
    std::array<juce::Image, 3> backdropImages;
    std::array<juce::Image, choiceCount> normalImages, hoverImages, selectedImages, flyImages, highlightImages;
    juce::Rectangle<int> choiceSize{0, 0, 30, 100}, highlightSize{0, 0, 30, 100}, backdropSize{0, 0, 30, 100};

  private:
    // Hides the pop-up once its closing animations are over. Paint alone would not do: without a later repaint the
    // transparent outside area would stay on top of the strip and take its clicks.
    struct Hide_Watch : juce::Timer
    {
        explicit Hide_Watch(AF_Anime& o) : owner(o) {}
        void timerCallback() override { owner.hideIfIdle(); }
        AF_Anime& owner;
    };
    bool hideIfIdle();
    void close();
    bool isCloseTarget(const juce::Component* c) const;

    Hide_Watch hideWatch{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AF_Anime)
};
