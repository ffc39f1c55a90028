// The value pop-up of the parameter knobs: the label (CustomLabel) whose text can be typed over, the editor it opens
// (Center_TextEditor, which keeps itself centred while the user types), the colours of both (LabelLookAndFeel), and
// the base of the knob (Knob_Kavo_Basic) with the label settings and one text writer per event. When the pop-up shows
// and hides is the knob's business (Knob_Kavo_Mod). Message thread only.
#pragma once

#include "editor/Scaled_Frames.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Colours of the value labels and their editors; the section panels use it for their own labels too.
class LabelLookAndFeel : public juce::LookAndFeel_V4
{
  public:
    LabelLookAndFeel();

    // As JUCE draws a label, without the clear fill and outline that would change no pixel.
    void drawLabel(juce::Graphics& g, juce::Label& label) override;
};

// A label that is there for the pointer only (a backdrop, a knob's hover area). JUCE draws a label's outline even in
// a clear colour, and a backdrop as large as the window turns that outline into an edge table of the whole repainted
// area at every paint: while such a label has nothing to show it draws nothing.
class Clear_Label : public juce::Label
{
  public:
    void paint(juce::Graphics& g) override;
    // No text, no edit, no background or outline: the label only catches the pointer.
    bool drawsNothing() const;
};

// The pop-up's plate: its picture stretched to the plate's bounds, made at that size (and the display's scale) when the
// plate gets its picture or its size, shared with every plate of the same picture and size, and drawn as one blit.
class Value_Plate : public juce::ImageComponent, private juce::AsyncUpdater
{
  public:
    Value_Plate();
    ~Value_Plate() override;

    // Makes the picture for the current image and size; call after setImage (a new size makes it by itself).
    void prepare();

    void paint(juce::Graphics& g) override;
    void resized() override;

    // The picture drawn, at the display's pixels (tests).
    const corvane::Scaled_Frames::Frame& shownPicture() const { return shown; }
    // Paints that had to resample because no picture was ready for the display's scale (tests).
    int resampledPaints() const { return resampledPaintCount; }

  private:
    void handleAsyncUpdate() override;

    std::shared_ptr<corvane::Scaled_Frames> scaled;
    corvane::Scaled_Frames::Frame shown;
    juce::Image preparedFrom;
    float pixelScale = 1.0f;
    int resampledPaintCount = 0;
};

class Center_TextEditor : public juce::TextEditor, public juce::ComponentListener, public juce::TextEditor::Listener
{
  public:
    explicit Center_TextEditor(const juce::String& name);
    ~Center_TextEditor() override;

    // Centres itself on the parent (the label) around its text.
    void recentre();

    void componentMovedOrResized(juce::Component& component, bool wasMoved, bool wasResized) override;
    void textEditorTextChanged(juce::TextEditor& editor) override;
};

class CustomLabel : public juce::Label
{
  public:
    explicit CustomLabel(float fontSizeInDesignUnits);
    ~CustomLabel() override;

    // Takes the text being typed as Return does; nothing while no editor is open.
    void takeTypedText();
    // True while typed text is being taken. JUCE closes the editor, which ends the label's modal state and sends the
    // pointer's entry to whatever lies under it, before it tells the label's listeners what was typed: a pop-up hidden
    // in between must leave its text for them.
    bool isTakingTypedText() const noexcept { return takingTypedText; }

    float fontSize;

  protected:
    juce::TextEditor* createEditorComponent() override;
    // Return, a click elsewhere and a loss of focus all take the typed text through here.
    void textEditorReturnKeyPressed(juce::TextEditor& typedInto) override;

  private:
    bool takingTypedText = false;
};

std::unique_ptr<CustomLabel> makeCustomLabel(float fontSize);

class Knob_Kavo_Basic : public juce::Component
{
  public:
    Knob_Kavo_Basic() = default;
    ~Knob_Kavo_Basic() override;

    // Show and hide the plate and label together (faded with labelFading); hiding also empties the text.
    void showValueLabel(juce::Label& label, juce::Component& background);
    void hideValueLabel(juce::Label& label, juce::Component& background);
    // A value just below zero would read "-0.0": writes the unsigned zero for 0 to 3 decimals.
    void fixNegativeZeroText(juce::Slider& knob, juce::Label& label, int decimalsShown);

    // The writers, one per event. Each checks its own precondition and writes the text of the current value.
    void showValueOnChange(juce::Slider& knob, juce::Label& label, juce::Component& background);
    void showValueOnDragStart(juce::Slider& knob, juce::Label& label, juce::Component& background);
    void showResetValue(juce::Slider& knob, juce::Label& label, juce::Component& background);
    void rewriteEditedValue(juce::Slider& knob, juce::Label& label, juce::Component& background);
    void showValueOnDoubleClick(juce::Slider& knob, juce::Label& label, juce::Component& background, int decimalsShown);
    void showValueOnWheel(juce::Slider& knob, juce::Label& label, juce::Component& background);
    void showValueOnHover(juce::Slider& knob, juce::Label& label, juce::Component& background);

    // The number text of `value` with `decimalsShown` decimals, scaled and suffixed.
    juce::String numberText(double value, int decimalsShown) const;
    // Writes the text for the current value. `endTextsAlways`: mode 3 shows an end text at or past each end even when
    // that text is empty (reset, typed value, double-click, wheel); otherwise an empty end text gives the number.
    void writeValueText(juce::Slider& knob, juce::Label& label, int decimalsShown, bool endTextsAlways);

    bool labelShown = false;
    juce::Image knobImage;
    juce::Image labelImage;
    int valueLabelMode = 0; // 0 none, 1 number, 3 end texts with the number between them
    int decimals = 0;
    float valueScale = 1.0f;
    juce::String suffix;
    float resetValue = 1.0f;
    juce::String minText;
    double minValue = 0.0;
    juce::String maxText;
    double maxValue = 1.0;
    juce::String parameterID;
    int labelDelayMs = 0;
    bool valueLabelEnabled = false;
    int dragFactor = 250;
    bool resetArmed = false;
    bool labelFading = false;
    juce::ComponentAnimator animator;
};
