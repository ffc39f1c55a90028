// The patched VST 2.4 client, compiled here as the plug-in compiles it, and the two things the tests take from inside
// it: the processor behind an effect and the window component that holds its editor, which the client keeps private.
// The client also exports its entry point under the name `main`, for hosts that look it up by that name; in a test
// program that name is the program's own, so the label is dropped here.
#define asm(label)
#include CORVANE_PATCHED_CLIENT
#undef asm

namespace
{
// An explicit instantiation may name a private member; the friend it defines hands the member pointer out.
template <typename Tag, typename Tag::Member member> struct Member_Access
{
    friend typename Tag::Member memberOf(Tag) { return member; }
};

struct Wrapper_Processor
{
    using Member = std::unique_ptr<juce::AudioProcessor> JuceVSTWrapper::*;
    friend Member memberOf(Wrapper_Processor);
};
template struct Member_Access<Wrapper_Processor, &JuceVSTWrapper::processor>;

struct Wrapper_Editor
{
    using Member = std::unique_ptr<JuceVSTWrapper::EditorCompWrapper> JuceVSTWrapper::*;
    friend Member memberOf(Wrapper_Editor);
};
template struct Member_Access<Wrapper_Editor, &JuceVSTWrapper::editorComp>;

JuceVSTWrapper& wrapperOf(void* effect)
{
    return *static_cast<JuceVSTWrapper*>(static_cast<Vst2::AEffect*>(effect)->object);
}
} // namespace

namespace corvane_test
{
juce::AudioProcessor* vst2ProcessorOf(void* effect)
{
    return (wrapperOf(effect).*memberOf(Wrapper_Processor{})).get();
}

// (The client's headers define `Component` as juce::Component.)
Component* vst2EditorWindowOf(void* effect)
{
    return (wrapperOf(effect).*memberOf(Wrapper_Editor{})).get();
}
} // namespace corvane_test
