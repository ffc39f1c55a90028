// The parts of the VST3 client that a host holds once it has loaded the module compiled into this program, and the
// block it hands over: shared by the in-process client tests and the benchmark that drives the same client. Include
// the VST3 interfaces first.
#pragma once

#include <juce_core/juce_core.h>

#include <cstring>
#include <initializer_list>
#include <type_traits>

extern "C" Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory();

namespace corvane_test::vst3
{
// The audio effect's component and its controller from the module's factory, initialised with `host`, their
// connection points and the component's processor, the main buses on; connected directly unless the host stands
// between them. Let go of as a host removing the plug-in does: disconnected, released, terminated.
struct Client_Parts
{
    explicit Client_Parts(Steinberg::FUnknown* host, bool connected = true)
    {
        using namespace Steinberg;
        auto* factory = GetPluginFactory();
        for (int32 i = 0; i < factory->countClasses() && component == nullptr; ++i)
        {
            PClassInfo info{};
            if (factory->getClassInfo(i, &info) == kResultOk && std::strcmp(info.category, kVstAudioEffectClass) == 0)
                factory->createInstance(info.cid, Vst::IComponent::iid, reinterpret_cast<void**>(&component));
        }
        TUID controllerClass{};
        component->initialize(host);
        component->getControllerClassId(controllerClass);
        factory->createInstance(controllerClass, Vst::IEditController::iid, reinterpret_cast<void**>(&controller));
        factory->release();
        controller->initialize(host);
        component->queryInterface(Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&componentPoint));
        controller->queryInterface(Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&controllerPoint));
        component->queryInterface(Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&audio));
        if (connected)
        {
            componentPoint->connect(controllerPoint);
            controllerPoint->connect(componentPoint);
        }
        component->activateBus(Vst::kAudio, Vst::kInput, 0, true);
        component->activateBus(Vst::kAudio, Vst::kOutput, 0, true);
    }

    ~Client_Parts()
    {
        componentPoint->disconnect(controllerPoint);
        controllerPoint->disconnect(componentPoint);
        for (auto* unknown : std::initializer_list<Steinberg::FUnknown*>{audio, componentPoint, controllerPoint})
            unknown->release();
        controller->terminate();
        controller->release();
        component->terminate();
        component->release();
    }

    Client_Parts(const Client_Parts&) = delete;
    Client_Parts& operator=(const Client_Parts&) = delete;

    // The setup a host gives before it activates: `announced` samples at most a block, at `rate`.
    Steinberg::tresult setUp(double rate, Steinberg::int32 announced,
                             Steinberg::int32 sampleSize = Steinberg::Vst::kSample32)
    {
        Steinberg::Vst::ProcessSetup setup{Steinberg::Vst::kRealtime, sampleSize, announced, rate};
        return audio->setupProcessing(setup);
    }

    // Active and processing, as a host starts the plug-in; and stopped again.
    void start()
    {
        component->setActive(true);
        audio->setProcessing(true);
    }

    void stop()
    {
        audio->setProcessing(false);
        component->setActive(false);
    }

    // Whether the controller lists a parameter called `title`, and its `info` if so.
    bool parameterInfo(const char* title, Steinberg::Vst::ParameterInfo& info)
    {
        for (Steinberg::int32 i = 0; i < controller->getParameterCount(); ++i)
            if (controller->getParameterInfo(i, info) == Steinberg::kResultOk &&
                juce::String(juce::CharPointer_UTF16(
                    reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(info.title))) == title)
                return true;
        return false;
    }

    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IConnectionPoint* componentPoint = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerPoint = nullptr;
    Steinberg::Vst::IAudioProcessor* audio = nullptr;
};

// A host's block of `numSamples` from `inputs` into `outputs` (pointers to two channels each) on the main buses, its
// samples marked as `sampleSize`. Holds the buses `data` points to, so it stays where it was made.
struct Stereo_Block
{
    template <typename Sample>
    Stereo_Block(Sample** inputs, Sample** outputs, Steinberg::int32 numSamples, Steinberg::int32 sampleSize,
                 Steinberg::Vst::IParameterChanges* changes)
    {
        in.numChannels = out.numChannels = 2;
        if constexpr (std::is_same_v<Sample, double>)
        {
            in.channelBuffers64 = inputs;
            out.channelBuffers64 = outputs;
        }
        else
        {
            in.channelBuffers32 = inputs;
            out.channelBuffers32 = outputs;
        }
        data.processMode = Steinberg::Vst::kRealtime;
        data.symbolicSampleSize = sampleSize;
        data.numSamples = numSamples;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &in;
        data.outputs = &out;
        data.inputParameterChanges = changes;
    }

    Stereo_Block(const Stereo_Block&) = delete;
    Stereo_Block& operator=(const Stereo_Block&) = delete;

    Steinberg::Vst::AudioBusBuffers in{}, out{};
    Steinberg::Vst::ProcessData data;
};
} // namespace corvane_test::vst3
