// The patched VST 2.4 client, compiled here as the plug-in compiles it, and the one thing the tests take from inside
// it: the processor behind an effect, which the client keeps private.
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
} // namespace

namespace corvane_test
{
juce::AudioProcessor* vst2ProcessorOf(void* effect)
{
    auto* wrapper = static_cast<JuceVSTWrapper*>(static_cast<Vst2::AEffect*>(effect)->object);
    return (wrapper->*memberOf(Wrapper_Processor{})).get();
}
} // namespace corvane_test
