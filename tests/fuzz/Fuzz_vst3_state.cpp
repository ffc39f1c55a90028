// A VST3 component state handed to the plug-in as a host hands it: to IComponent::setState of JUCE's VST3 client (the
// patched one the plug-in ships, compiled into this program), in a memory stream, on a host thread while the client's
// own message thread runs; then a block of audio through IAudioProcessor::process, which must stay finite. What the
// component then saves must come back byte for byte from a fresh component it is restored into, trailer included,
// through a stream that reads short: a state that is accepted but cannot be restored shows up here.
#include "Fuzz_Support.h"

#include "processor/Vst3_State_Trailer.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The interfaces only: their code is compiled into this program with JUCE's VST3 client.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

extern "C" Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory();

namespace
{
using namespace Steinberg;

constexpr int32 blockSize = 64;

// The class id of the audio component, as a host finds it in the factory.
const TUID& componentClass()
{
    static TUID cid{};
    static const bool found = []
    {
        auto* factory = GetPluginFactory();
        for (int32 i = 0; factory != nullptr && i < factory->countClasses(); ++i)
        {
            PClassInfo info{};
            if (factory->getClassInfo(i, &info) == kResultOk && std::strcmp(info.category, kVstAudioEffectClass) == 0)
            {
                std::memcpy(cid, info.cid, sizeof(TUID));
                return true;
            }
        }
        return false;
    }();
    if (!found)
        __builtin_trap();
    return cid;
}

// A memory stream whose reads hand over at most `piece` bytes each.
class Short_Read_Stream : public MemoryStream
{
  public:
    Short_Read_Stream(const void* bytes, size_t count, int32 maximum)
        : MemoryStream(const_cast<void*>(bytes), static_cast<TSize>(count)), piece(maximum)
    {
    }

    tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        return MemoryStream::read(buffer, std::min(numBytes, piece), numBytesRead);
    }

  private:
    int32 piece;
};

// A component set up as a host sets one up for playback: initialised, 48 kHz, blocks of 64, active and processing.
class Component
{
  public:
    Component()
    {
        void* made = nullptr;
        if (GetPluginFactory()->createInstance(componentClass(), Vst::IComponent::iid, &made) != kResultOk ||
            made == nullptr)
            __builtin_trap();
        component = static_cast<Vst::IComponent*>(made);
        if (component->initialize(nullptr) != kResultOk ||
            component->queryInterface(Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&audio)) != kResultOk)
            __builtin_trap();
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, blockSize, 48000.0};
        audio->setupProcessing(setup);
        component->setActive(true);
        audio->setProcessing(true);
    }

    ~Component()
    {
        audio->setProcessing(false);
        component->setActive(false);
        component->terminate();
        audio->release();
        component->release();
    }

    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    // The host's bytes as they stand, in the SDK's memory stream (it reports its size, as most hosts' streams do).
    // A `piece` above 0 hands over at most that many bytes a read, as hosts' and network storage's streams may.
    void restore(const void* data, size_t size, int32 piece = 0)
    {
        auto* stream = piece > 0 ? new Short_Read_Stream(data, size, piece)
                                 : new MemoryStream(const_cast<void*>(data), static_cast<TSize>(size));
        component->setState(stream);
        stream->release();
        waitForMessageThread();
    }

    juce::MemoryBlock save()
    {
        auto* stream = new MemoryStream();
        if (component->getState(stream) != kResultOk)
            __builtin_trap();
        juce::MemoryBlock bytes(stream->getData(), static_cast<size_t>(stream->getSize()));
        stream->release();
        return bytes;
    }

    // One block of a single impulse, as a host sends after a restore.
    void processMustBeFinite()
    {
        static float channels[4][blockSize];
        std::memset(channels, 0, sizeof(channels));
        channels[0][0] = 0.5f;
        float* inputs[]{channels[0], channels[1]};
        float* outputs[]{channels[2], channels[3]};
        Vst::AudioBusBuffers in{}, out{};
        in.numChannels = 2;
        in.channelBuffers32 = inputs;
        out.numChannels = 2;
        out.channelBuffers32 = outputs;
        Vst::ProcessData data;
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = blockSize;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &in;
        data.outputs = &out;
        if (audio->process(data) != kResultOk)
            __builtin_trap();
        for (int channel = 2; channel < 4; ++channel)
            for (const auto sample : channels[channel])
                if (!std::isfinite(sample))
                    __builtin_trap();
    }

  private:
    // A restore on a host thread is installed on the message thread: waiting for a message posted after it leaves the
    // component with nothing pending, so that what it saves next and its release do not race the installation.
    static void waitForMessageThread()
    {
        auto* manager = juce::MessageManager::getInstance();
        if (manager->isThisTheMessageThread())
        {
            corvane::fuzz::deliverMessages();
            return;
        }
        juce::WaitableEvent delivered;
        juce::MessageManager::callAsync([&delivered] { delivered.signal(); });
        if (!delivered.wait(10000))
            __builtin_trap();
    }

    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* audio = nullptr;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvane::fuzz::initialise();
    // Never deleted, like JUCE itself here (see Fuzz_Support.cpp). Each input restores over what the last one left.
    static auto* component = new Component();
    // The last state whose round trip held: an input that leaves the state as it was needs no second look.
    static auto* checked = new juce::MemoryBlock();

    // Longer streams are refused by the client before it reads them; the host harness hands it such streams.
    if (size > corvane::maxVst3StateBytes)
        return -1;

    component->restore(data, size);
    component->processMustBeFinite();

    const auto saved = component->save();
    if (saved == *checked)
        return 0;
    // The fresh component reads the saved state through a stream that reads short, in pieces the input chooses.
    Component fresh;
    fresh.restore(saved.getData(), saved.getSize(), 1 + static_cast<int32>(size > 0 ? data[size - 1] : 0));
    if (fresh.save() != saved)
    {
        // CORVANE_FUZZ_DUMP names a folder that receives both states, to see what differs.
        if (const char* dump = std::getenv("CORVANE_FUZZ_DUMP"))
        {
            juce::File(dump).getChildFile("saved.bin").replaceWithData(saved.getData(), saved.getSize());
            const auto again = fresh.save();
            juce::File(dump).getChildFile("again.bin").replaceWithData(again.getData(), again.getSize());
        }
        __builtin_trap();
    }
    *checked = saved;
    return 0;
}
