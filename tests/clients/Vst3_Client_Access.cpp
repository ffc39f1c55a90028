// The patched VST3 client, compiled here as the plug-in compiles it, and what the tests take from inside it: the
// processor behind a component, how many references its shared processor has, and a controller's own count.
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

namespace
{
// The reference count every controller keeps in its SDK base, reached as the processor is above.
struct Object_Count
{
    friend auto countOf(Object_Count);
};
template <auto member> struct Count_Access
{
    friend auto countOf(Object_Count) { return member; }
};
template struct Count_Access<&Steinberg::FObject::refCount>;
} // namespace

namespace corvane_test
{
Steinberg::int32* vst3ControllerReferenceCount(Steinberg::Vst::IEditController* controller)
{
    auto* client = dynamic_cast<juce::JuceVST3EditController*>(controller);
    if (client == nullptr)
        return nullptr;
    return &(static_cast<Steinberg::FObject&>(*client).*countOf(Object_Count{}));
}
} // namespace corvane_test
