#include "panels/Section_Mechanics.h"

#include "controls/Knob_Kavo_Mod.h"
#include "controls/Stepped_Knobs.h"
#include "shared_constants/Shared_Constants.h"

#include <cmath>

namespace Section_Mechanics
{
int T(double designValue, float uiScale)
{
    return static_cast<int>(std::trunc(designValue * static_cast<double>(uiScale)));
}

int R(double designValue, float uiScale)
{
    return static_cast<int>(std::trunc(designValue * static_cast<double>(uiScale) + 0.5));
}

int imageSize(int pixels, double fraction, float uiScale, double offset)
{
    return static_cast<int>(std::trunc(pixels * fraction * static_cast<double>(uiScale) + offset));
}

std::unique_ptr<juce::Label> makeClearLabel()
{
    auto label = std::make_unique<Clear_Label>();
    label->setColour(juce::Label::backgroundColourId, corvane::Colour_Clear);
    return label;
}

bool anyUnderMouse(std::initializer_list<const juce::Component*> components)
{
    for (auto* c : components)
        if (c != nullptr && c->isMouseOver(false))
            return true;
    return false;
}

std::unique_ptr<juce::TextButton> addStepButton(juce::Component& panel, juce::Button::Listener& listener)
{
    auto button = std::make_unique<juce::TextButton>();
    button->addListener(&listener);
    button->setWantsKeyboardFocus(false);
    button->setAlpha(0.0f);
    panel.addAndMakeVisible(*button);
    return button;
}

void Label_Hide_Handshake::addNeighbours(Knob_Kavo_Mod& a, Knob_Kavo_Mod& b)
{
    modPairs.emplace_back(&a, &b);
}

void Label_Hide_Handshake::addNeighbours(Knob_Kavo_Mod& a, Knob_Kavo_Simple& b)
{
    simplePairs.emplace_back(&a, &b);
}

void Label_Hide_Handshake::request()
{
    for (auto* k : knobs)
        if (k->labelHideState == 1)
            k->labelHideState = 2;
}

bool Label_Hide_Handshake::serve()
{
    bool requested = false;
    for (auto* k : knobs)
        requested = requested || k->labelHideState == 2;
    if (!requested)
        return false;
    for (auto* k : knobs)
        if (k->labelHideState == 2 && !k->isMouseOver(false))
            k->hideValueLabelAndRearm();
    for (auto* k : knobs)
        k->labelHideState = 3;
    return true;
}

void Label_Hide_Handshake::hideNeighbours()
{
    for (auto& [a, b] : modPairs)
        a->hideLabelWhenOverModKnob(*b);
    for (auto& [a, b] : simplePairs)
        a->hideLabelWhenOverSimpleKnob(*b);
}

void Label_Hide_Handshake::hideAllExceptHovered(const std::vector<Knob_Kavo_Mod*>& knobs)
{
    for (auto* k : knobs)
        if (k != nullptr && !k->isMouseOver(false))
            k->hideValueLabelAndRearm();
}

Model_Selector::Model_Selector(juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                               juce::Slider::Listener& l)
    : slider(std::make_unique<juce::Slider>()), listener(l)
{
    // The attachment copies the parameter into the slider; the listener is added only afterwards so that this
    // first copy is not taken for a change.
    attachment = corvane::attachSlider(state, parameterID, *slider);
    slider->addListener(&listener);
}

Model_Selector::~Model_Selector()
{
    slider->removeListener(&listener);
    attachment.reset();
    slider.reset();
}

int Model_Selector::current() const
{
    return static_cast<int>(slider->getValue());
}

bool Model_Selector::choose(int choice, juce::UndoManager& undoManager)
{
    if (current() == choice)
        return false;
    // The attachment opens an unnamed transaction of its own when it sets the parameter, and the parameter tree
    // records the change later, from its timer; naming the transaction after the attachment has acted makes that
    // record land in a transaction called "AAA".
    undoManager.beginNewTransaction(transactionName);
    slider->setValue(choice, juce::sendNotificationSync);
    undoManager.beginNewTransaction(transactionName);
    return true;
}
} // namespace Section_Mechanics
