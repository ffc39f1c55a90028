// Kavo_Plugin_Template, A/B snapshot: the live parameters are one slot, abSnapshot holds the other slot's normalised
// values as attributes named by parameter ID.

#include "processor/Kavo_Plugin_Template.h"

#include "processor/Number_Text.h"

#include <cmath>

namespace
{
juce::AudioProcessorParameterWithID* withId(juce::AudioProcessorParameter* parameter)
{
    return dynamic_cast<juce::AudioProcessorParameterWithID*>(parameter);
}
} // namespace

void Kavo_Plugin_Template::captureParameters(juce::XmlElement& target)
{
    target.removeAllAttributes();

    for (auto* parameter : getParameters())
        if (auto* p = withId(parameter))
            target.setAttribute(p->paramID, corvane::serialiseDouble(static_cast<double>(parameter->getValue())));
}

void Kavo_Plugin_Template::swapAbSnapshot()
{
    juce::XmlElement live("Temp");
    captureParameters(live);

    for (auto* parameter : getParameters())
    {
        auto* p = withId(parameter);
        if (p == nullptr)
            continue;

        // A missing attribute keeps the live value; text without a number reads 0; a value that is not a finite
        // number (a snapshot is plain text) falls back to the default rather than reaching the parameter.
        auto value = abSnapshot.hasAttribute(p->paramID) ? abSnapshot.getStringAttribute(p->paramID).getDoubleValue()
                                                         : static_cast<double>(parameter->getValue());
        if (!std::isfinite(value))
            value = static_cast<double>(parameter->getDefaultValue());

        parameter->setValueNotifyingHost(static_cast<float>(value));
    }

    abSnapshot = live;
}
