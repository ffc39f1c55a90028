// The master section at the right end of the strip: the "OverSampling" and "Routing" push buttons, the "Condition"
// knob (the unit's age, "NEW" to "AGED"), the "MasterGain" knob and "Power", over static backdrops and scales.
//
// Every change reaches the sound through its parameter; the panel itself only arms the master switch fade before a
// switch that would click, and raises the condition-overlay requests that the editor and the compressor panel serve.
// Message thread only.
#pragma once

#include "controls/Frame_Attachments.h"
#include "controls/Image_Buttons.h"
#include "controls/Knob_Kavo_Mod.h"
#include "controls/Value_Label.h"
#include "editor/Image_Sets.h"
#include "panels/Section_Mechanics.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>

class Kavo_Plugin_Template;

class Knob4_Mas : public juce::Component,
                  public juce::Slider::Listener,
                  public juce::Button::Listener,
                  public juce::Label::Listener
{
  public:
    static constexpr int hoverLabelCount = 14;

    explicit Knob4_Mas(Kavo_Plugin_Template& processor);
    ~Knob4_Mas() override;

    // Every child at the processor's uiScale.
    void layoutControls();
    // Static pictures and knobs into image buffers; only the first call acts.
    void enableImageBuffering();

    // The knobs with value labels ("Condition", "MasterGain") and the inner sliders whose drag extent follows the
    // user's slider weight, for the master panel.
    std::vector<Knob_Kavo_Mod*> valueLabelKnobs();
    std::vector<juce::Slider*> weightedSliders();

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent&) override {}
    void mouseUp(const juce::MouseEvent&) override {}

    void sliderValueChanged(juce::Slider*) override {}
    void sliderDragStarted(juce::Slider*) override {}
    void sliderDragEnded(juce::Slider*) override;
    void buttonClicked(juce::Button* button) override;
    void buttonStateChanged(juce::Button* button) override;
    void labelTextChanged(juce::Label*) override {}

    Kavo_Plugin_Template& processor;
    Main_Image_Set imageSet;
    LabelLookAndFeel labelLookAndFeel;
    static constexpr int conditionDragFactor = 300;
    static constexpr int masterGainDragFactor = 400;

    std::unique_ptr<juce::Label> backgroundLabel;
    std::unique_ptr<On_Off_Push_Image_Button> overSamplingButton;
    std::unique_ptr<corvane::Button_Frame_Attachment> overSamplingAttachment;
    std::unique_ptr<On_Off_Push_Image_Button> routingButton;
    std::unique_ptr<corvane::Button_Frame_Attachment> routingAttachment;
    std::unique_ptr<Knob_Kavo_Mod> conditionKnob;
    std::unique_ptr<Knob_Kavo_Mod> masterGainKnob;
    std::unique_ptr<Single_Image_Button> powerButton;
    // Backdrops of the push buttons, the strip under Routing, the two knob scales, the Power backdrop, the column.
    std::unique_ptr<juce::ImageComponent> overSamplingBackdrop, routingBackdrop, routingStrip;
    std::unique_ptr<juce::ImageComponent> conditionScale, masterGainScale, powerBackdrop;
    std::unique_ptr<juce::ImageComponent> columnImage;
    juce::Image columnPicture;
    std::array<std::unique_ptr<juce::Label>, hoverLabelCount> hoverLabels;
    bool imageBufferingDone = false;

  private:
    bool anyButtonUnderMouse() const;

    Section_Mechanics::Label_Hide_Handshake labelHiding;
};
