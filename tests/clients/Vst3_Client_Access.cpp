// The patched VST3 client, compiled here as the plug-in compiles it, and what the tests take from inside it: the
// processor behind a component, and how many references its shared processor has.
#include CORVANE_PATCHED_CLIENT

namespace corvane_test
{
juce::AudioProcessor* vst3ProcessorOf(Steinberg::Vst::IComponent* component)
{
    auto* client = dynamic_cast<juce::JuceVST3Component*>(component);
    return client != nullptr ? &client->getPluginInstance() : nullptr;
}
} // namespace corvane_test

namespace
{
// An explicit instantiation may name a private member; the friend it defines hands the member pointer out.
struct Component_Processor
{
    friend auto memberOf(Component_Processor);
};
template <auto member> struct Member_Access
{
    friend auto memberOf(Component_Processor) { return member; }
};
template struct Member_Access<&juce::JuceVST3Component::comPluginInstance>;
} // namespace

namespace corvane_test
{
int vst3ProcessorReferences(Steinberg::Vst::IComponent* component)
{
    auto* client = dynamic_cast<juce::JuceVST3Component*>(component);
    if (client == nullptr)
        return -1;
    auto& processor = client->*memberOf(Component_Processor{});
    processor->addRef();
    return static_cast<int>(processor->release());
}
} // namespace corvane_test
