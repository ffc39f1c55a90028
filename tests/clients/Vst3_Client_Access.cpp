// The patched VST3 client, compiled here as the plug-in compiles it, and the one thing the tests take from inside it:
// the processor behind a component.
#include CORVANE_PATCHED_CLIENT

namespace corvane_test
{
juce::AudioProcessor* vst3ProcessorOf(Steinberg::Vst::IComponent* component)
{
    auto* client = dynamic_cast<juce::JuceVST3Component*>(component);
    return client != nullptr ? &client->getPluginInstance() : nullptr;
}
} // namespace corvane_test
