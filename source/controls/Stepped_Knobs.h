// Knobs without a value label: a filmstrip knob bound to a parameter (Knob_Kavo_Simple) and a rotating-picture knob
// (Knob_Kavo_Simple_Single, free when its parameter ID is empty). Both hide the pointer while dragging and put it back
// where the press began, and reset to a stored value on a modifier-click that did not move them. Message thread only.
#pragma once

#include "controls/Frame_Attachments.h"
#include "controls/Image_Knobs.h"

#include <juce_audio_processors/juce_audio_processors.h>

class Kavo_Plugin_Template;

// The drag distance in pixels for the full range: the processor's drag scale times the user's slider weight, taken in
// double and narrowed to float, times the knob's drag factor, truncated.
int knobDragSensitivity(const Kavo_Plugin_Template& processor, int dragFactor);

class Knob_Kavo_Simple : public juce::Component, public juce::Slider::Listener
{
  public:
    Knob_Kavo_Simple(Kavo_Plugin_Template& processor, const juce::String& parameterID, int dragFactor, int drawMargin);
    ~Knob_Kavo_Simple() override;

    void setKnobImage(const juce::Image& strip, int frames, int x, int y, float scale, bool isHorizontal);
    // Places the knob for the editor scale; call after giving the widget its bounds.
    void setScale(float uiScale);
    void updateDragSensitivity();
    void enableImageBuffering();
    void setResetValue(float value);

    void mouseMove(const juce::MouseEvent&) override {}
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics&) override {}
    void resized() override;
    void sliderValueChanged(juce::Slider* slider) override;
    void sliderDragStarted(juce::Slider* slider) override;
    void sliderDragEnded(juce::Slider* slider) override;

    bool bufferingWanted = false;
    std::unique_ptr<Multi_Image_Knob> knob;
    std::unique_ptr<juce::Label> overlay;
    int designX = 1, designY = 1;
    float imageScale = 1.0f;
    int frameCount = 1;
    bool horizontal = false;
    Kavo_Plugin_Template& processor;
    std::unique_ptr<corvane::Slider_Frame_Attachment> attachment;
    bool dropBufferWhileDragging = true;
    juce::Image knobImage;
    float resetValue = 1.0f;
    int dragFactor = 250;
    bool resetArmed = false;
};

std::unique_ptr<Knob_Kavo_Simple> makeKnobSimple(Kavo_Plugin_Template& processor, const juce::String& parameterID,
                                                 int dragFactor);

class Knob_Kavo_Simple_Single : public juce::Component, public juce::Slider::Listener
{
  public:
    Knob_Kavo_Simple_Single(Kavo_Plugin_Template& processor, const juce::String& parameterID, int dragFactor,
                            int drawMargin);
    ~Knob_Kavo_Simple_Single() override;

    void setKnobImage(const juce::Image& image, int x, int y, float scale);
    void setScale(float uiScale);
    void updateDragSensitivity();
    void setResetValue(float value);

    void mouseMove(const juce::MouseEvent&) override {}
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics&) override {}
    void resized() override;
    void sliderValueChanged(juce::Slider* slider) override;
    void sliderDragStarted(juce::Slider* slider) override;
    void sliderDragEnded(juce::Slider* slider) override;

    bool bufferingWanted = false; // never set: this knob is never buffered
    std::unique_ptr<Single_Image_Knob2> knob;
    std::unique_ptr<juce::Label> overlay;
    int designX = 1, designY = 1;
    float imageScale = 1.0f;
    Kavo_Plugin_Template& processor;
    std::unique_ptr<corvane::Slider_Frame_Attachment> attachment;
    bool dropBufferWhileDragging = true;
    juce::Image knobImage;
    float resetValue = 1.0f;
    int dragFactor = 250;
    bool resetArmed = false;
};

std::unique_ptr<Knob_Kavo_Simple_Single>
makeKnobSimpleSingle(Kavo_Plugin_Template& processor, const juce::String& parameterID, int dragFactor, int drawMargin);

// Shared pieces of the knob widgets.
namespace Knob_Support
{
// The empty, fully transparent label that catches the pointer around a knob.
std::unique_ptr<juce::Label> makeOverlay();
// An attachment for `parameterID`, or none when the ID names no parameter (the slider then stays free).
std::unique_ptr<corvane::Slider_Frame_Attachment> attach(Kavo_Plugin_Template& processor,
                                                         const juce::String& parameterID, juce::Slider& slider);
bool hasResetModifier(const juce::ModifierKeys& mods);
// Puts the pointer back where the press began.
void restorePointer(const juce::MouseEvent& e);
} // namespace Knob_Support
