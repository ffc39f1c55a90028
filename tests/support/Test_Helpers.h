// Small helpers shared by the processor tests.
#pragma once

#include "processor/Kavo_Plugin_Template.h"

#include <memory>
#include <vector>

namespace corvane_test
{
// A processor built as the given format's client would build it.
inline std::unique_ptr<Kavo_Plugin_Template>
makeProcessor(juce::AudioProcessor::WrapperType type = juce::AudioProcessor::wrapperType_Undefined)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin(type);
    auto processor = std::make_unique<Kavo_Plugin_Template>();
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

// Every parameter's normalised value, in host order.
inline std::vector<float> normalisedValues(juce::AudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* p : processor.getParameters())
        values.push_back(p->getValue());
    return values;
}

inline juce::RangedAudioParameter& parameter(Kavo_Plugin_Template& processor, const juce::String& id)
{
    auto* p = processor.valueTreeState.getParameter(id);
    if (p == nullptr)
        throw std::runtime_error(("no parameter " + id).toStdString());
    return *p;
}
} // namespace corvane_test
