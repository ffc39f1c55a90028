// What a parameter's listeners (an editor's attachments) hear from a plug-in client, shared by the clients' tests.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace corvane_test
{
// Every value a listener hears, with what the parameter held as it heard it.
class Heard_Values final : public juce::AudioProcessorParameter::Listener
{
  public:
    explicit Heard_Values(juce::AudioProcessor& processorIn) : processor(processorIn)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener(this);
    }
    ~Heard_Values() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener(this);
    }

    struct Heard
    {
        int index;
        float value, kept;
    };
    std::vector<Heard> heard;

  private:
    void parameterValueChanged(int index, float value) override
    {
        heard.push_back({index, value, processor.getParameters().getUnchecked(index)->getValue()});
    }
    void parameterGestureChanged(int, bool) override {}

    juce::AudioProcessor& processor;
};
} // namespace corvane_test
