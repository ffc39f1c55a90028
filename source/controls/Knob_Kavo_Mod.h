// The continuous knob of the section panels: a filmstrip slider bound to one parameter, with a value pop-up that
// shows while the knob is used and hides by itself. One timer serves the pop-up, its purpose in timerState:
// 1 hover delay (labelDelayMs), 2 drag poll (30 ms), 3 hide delay (800 ms). Message thread only.
#pragma once

#include "controls/Frame_Attachments.h"
#include "controls/Image_Knobs.h"
#include "controls/Value_Label.h"
#include "editor/Update_Pacer.h"

#include <juce_audio_processors/juce_audio_processors.h>

class Kavo_Plugin_Template;
class Knob_Kavo_Simple;

class Knob_Kavo_Mod : public Knob_Kavo_Basic,
                      public juce::Slider::Listener,
                      public juce::Label::Listener,
                      public juce::Timer
{
  public:
    static constexpr int dragPollMs = 30;
    static constexpr int hideDelayMs = 800;

    Knob_Kavo_Mod(Kavo_Plugin_Template& processor, const juce::String& parameterID, int dragFactor, float labelFontSize,
                  int labelDelayMs, int drawMargin);
    ~Knob_Kavo_Mod() override;

    // Set-up, called by the panels.
    void setKnobImage(const juce::Image& strip, int frames, int x, int y, float scale, bool isHorizontal);
    void setScale(float scale);
    void setValueLabelImage(const juce::Image& plate, float plateX, float plateY, float labelX, float labelY,
                            float plateImageScale, float scale, float offset);
    void setValueLabelNumber(int newDecimals, float newValueScale, const juce::String& newSuffix, float newResetValue);
    void setValueLabelEndTexts(int newDecimals, float newValueScale, const juce::String& newSuffix, float newResetValue,
                               const juce::String& newMinText, double newMinValue, const juce::String& newMaxText,
                               double newMaxValue);
    void updateDragSensitivity();
    void enableImageBuffering();
    void setLabelFading(bool on) { labelFading = on; }
    void setPrecisionBonus() { precisionBonus = 1; }

    // Hides a shown pop-up and, with a hover delay, re-arms the hover timer.
    void hideValueLabelAndRearm();
    void hideLabelWhenOverModKnob(Knob_Kavo_Mod& other);
    void hideLabelWhenOverSimpleKnob(Knob_Kavo_Simple& other);
    // A host's value that the knob or its pop-up's text has yet to show, waiting for its turn.
    bool valueWaiting() const { return knob->frameWaiting() || changePacer.isWaiting(); }

    void resized() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint(juce::Graphics& g) override;
    void sliderValueChanged(juce::Slider* slider) override;
    void sliderDragStarted(juce::Slider* slider) override;
    void sliderDragEnded(juce::Slider* slider) override;
    void labelTextChanged(juce::Label* label) override;
    void timerCallback() override;

    bool bufferingWanted = false;
    std::unique_ptr<Multi_Image_Knob> knob;
    std::unique_ptr<Value_Plate> labelBackground;
    std::unique_ptr<CustomLabel> valueLabel;
    std::unique_ptr<juce::Label> overlay;
    int designX = 1, designY = 1;
    float imageScale = 1.0f;
    int frameCount = 1;
    bool horizontal = false;
    int precisionBonus = 0;
    int selfHideState = 0;  // 1 released on the knob, 2 pointer then on the surroundings, 3 hidden by paint
    int labelHideState = 0; // 1 set here on release; 2 and 3 written by the owning panel
    bool hoverShown = false;
    bool wheelShown = false;
    bool changeShown = false;
    double lastPolledValue = 0.00001;
    int timerState = 0;
    Kavo_Plugin_Template& processor;
    LabelLookAndFeel lookAndFeel;
    std::unique_ptr<corvane::Slider_Frame_Attachment> attachment;

  private:
    bool writesLabel() const { return valueLabelMode == 1 || valueLabelMode == 3; }
    void stopTimerIfState(int state);

    // A value from outside (a host, undo, a restored project): the pop-up shows it and hides after a while, unless
    // the pointer rests on the knob.
    void showOutsideChange();

    // A host's values reach the pop-up at the same pace as the knob's frame.
    corvane::Update_Pacer changePacer{*this, [this] { showOutsideChange(); }};
};

std::unique_ptr<Knob_Kavo_Mod> makeKnobMod(Kavo_Plugin_Template& processor, const char* parameterID, int dragFactor,
                                           float labelFontSize, int labelDelayMs);
