// JUCE's sliders and labels keep their value in a juce::Value and listen to it themselves. A plain Value tells its
// listeners by posting a message, so every value a host's automation shows on a knob, and every text its value
// pop-up writes, cost a message through the queue (a lock, a write and a wake-up of the message thread) only for the
// component to hear of a change it made itself. A value held here tells them at once, in the same call; the component
// finds the value it already has and does nothing more. Message thread only, as the components are.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace corvane
{
class Synchronous_Value_Source : public juce::Value::ValueSource
{
  public:
    explicit Synchronous_Value_Source(const juce::var& initial) : value(initial) {}

    juce::var getValue() const override { return value; }
    void setValue(const juce::var& newValue) override
    {
        if (newValue.equalsWithSameType(value))
            return;
        value = newValue;
        sendChangeMessage(true);
    }

  private:
    juce::var value;
};

// Makes `value` (a component's own) hold its value in a source that tells its listeners at once.
inline void tellListenersAtOnce(juce::Value& value)
{
    value.referTo(juce::Value(new Synchronous_Value_Source(value.getValue())));
}
} // namespace corvane
