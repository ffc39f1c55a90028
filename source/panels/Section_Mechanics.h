// What the four section panels and KnobMaster share: design-unit rounding, image sizes, the value-label hide
// handshake between a panel's knobs, and the hidden-slider model selector. Message thread only.
#pragma once

#include "controls/Frame_Attachments.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <utility>
#include <vector>

class Knob_Kavo_Mod;
class Knob_Kavo_Simple;

namespace Section_Mechanics
{
// Design units to pixels. T truncates toward zero (negative indicator offsets included); R rounds a non-negative
// value to nearest by adding 0.5 first.
int T(double designValue, float uiScale);
int R(double designValue, float uiScale);

// A size taken from a picture: trunc(pixels x fraction x uiScale + offset). A null picture gives trunc(offset).
int imageSize(int pixels, double fraction, float uiScale, double offset);

// The three above with the scale bound once, so that layout code reads like its table: d.T(242), d.R(523.5),
// d.width(image, 0.8, 0.5).
struct Design
{
    float uiScale = 1.0f;

    int T(double v) const { return Section_Mechanics::T(v, uiScale); }
    int R(double v) const { return Section_Mechanics::R(v, uiScale); }
    int width(const juce::Image& image, double fraction, double offset) const
    {
        return imageSize(image.getWidth(), fraction, uiScale, offset);
    }
    int height(const juce::Image& image, double fraction, double offset) const
    {
        return imageSize(image.getHeight(), fraction, uiScale, offset);
    }
    // (x, y) from the design position (R or T as given by the caller), size from the picture.
    juce::Rectangle<int> imageBounds(int x, int y, const juce::Image& image, double fraction, double offset) const
    {
        return {x, y, width(image, fraction, offset), height(image, fraction, offset)};
    }
};

// An empty label with a clear background: the panels' backdrop and hover areas.
std::unique_ptr<juce::Label> makeClearLabel();

// True when any of the components is directly under the pointer (its children not counted).
bool anyUnderMouse(std::initializer_list<const juce::Component*> components);

// True when the pointer is over the panel's backdrop or one of its hover labels: the gaps between controls, where the
// knobs are asked to hide their value labels.
template <typename Labels> bool pointerInGap(const juce::Label& backdrop, const Labels& hoverLabels)
{
    if (backdrop.isMouseOver(false))
        return true;
    for (const auto& label : hoverLabels)
        if (label->isMouseOver(false))
            return true;
    return false;
}

// A step button over one printed mark of a stepped knob: invisible (alpha 0) but clickable, never taking keyboard
// focus, added to the panel above everything made before it.
std::unique_ptr<juce::TextButton> addStepButton(juce::Component& panel, juce::Button::Listener& listener);

template <size_t N>
void addStepButtons(juce::Component& panel, juce::Button::Listener& listener,
                    std::array<std::unique_ptr<juce::TextButton>, N>& buttons)
{
    for (auto& button : buttons)
        button = addStepButton(panel, listener);
}

// The value-label hide handshake of one panel. A knob sets labelHideState 1 when released on it; the panel's mouse
// handlers request (1 -> 2) when the pointer reaches a gap or a button, and its paint serves the request: the labels
// of requested knobs not under the pointer hide, and every knob goes to 3. Nothing repaints for a request.
class Label_Hide_Handshake
{
  public:
    Label_Hide_Handshake() = default;
    explicit Label_Hide_Handshake(std::vector<Knob_Kavo_Mod*> valueLabelKnobs) : knobs(std::move(valueLabelKnobs)) {}

    void setKnobs(std::vector<Knob_Kavo_Mod*> valueLabelKnobs) { knobs = std::move(valueLabelKnobs); }
    const std::vector<Knob_Kavo_Mod*>& getKnobs() const { return knobs; }

    // Ordered pairs (a, b): a gives up its label while b is under the pointer.
    void addNeighbours(Knob_Kavo_Mod& a, Knob_Kavo_Mod& b);
    void addNeighbours(Knob_Kavo_Mod& a, Knob_Kavo_Simple& b);

    // Mouse handlers: every knob at 1 goes to 2.
    void request();
    // Paint: when any knob is at 2, hides the labels of those not under the pointer and sets every knob to 3.
    // Returns whether a request was served.
    bool serve();
    // mouseEnter: the listed neighbour pairs.
    void hideNeighbours();

    // KnobMaster's immediate form: hides each knob's label unless the knob is under the pointer.
    static void hideAllExceptHovered(const std::vector<Knob_Kavo_Mod*>& knobs);

  private:
    std::vector<Knob_Kavo_Mod*> knobs;
    std::vector<std::pair<Knob_Kavo_Mod*, Knob_Kavo_Mod*>> modPairs;
    std::vector<std::pair<Knob_Kavo_Mod*, Knob_Kavo_Simple*>> simplePairs;
};

// A choice parameter shown by image toggles: a hidden slider (never a child) bound to the parameter. The
// attachment is made before the listener is added, so building the selector fires no change; afterwards the
// listener hears every change of the parameter (click, undo, preset, automation, state restore).
//
// The model shown and compared is this slider's value, which follows the parameter on the message thread; the
// audio thread's copy of the model may lag behind and is never consulted.
class Model_Selector
{
  public:
    Model_Selector(juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                   juce::Slider::Listener& listener);
    ~Model_Selector();

    // The parameter's current index as the hidden slider holds it.
    int current() const;

    // A click on the toggle of index `choice`: when it differs from the current one, moves the slider (the
    // attachment sets the parameter and the listener hears the change before this returns) within one undo
    // transaction named "AAA". Returns whether anything changed. Clicking the current choice records nothing.
    bool choose(int choice, juce::UndoManager& undoManager);

    bool owns(const juce::Slider* s) const { return s == slider.get(); }
    juce::Slider& getSlider() { return *slider; }

  private:
    std::unique_ptr<juce::Slider> slider;
    std::unique_ptr<corvane::Slider_Frame_Attachment> attachment;
    juce::Slider::Listener& listener;
};

// The "AAA" transaction name every model selection, A/B switch and preset step uses.
inline constexpr const char* transactionName = "AAA";
} // namespace Section_Mechanics
