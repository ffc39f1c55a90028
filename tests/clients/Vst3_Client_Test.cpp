// JUCE's VST3 client as the plug-in ships it, driven in this process as a host drives it: what a parameter's
// listeners (an editor's attachments) hear for a host's values, and the host's text read within its buffers.
#include <juce_audio_processors/juce_audio_processors.h>

// The interfaces only: their code is compiled into this program with the client.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include "support/Vst3_Host_Objects.h"

#include "clients/Heard_Values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

extern "C" Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory();

namespace corvane_test
{
juce::AudioProcessor* vst3ProcessorOf(Steinberg::Vst::IComponent* component);
}

namespace
{
using corvane_test::Heard_Values;

using namespace Steinberg;

// A component and its controller, connected directly and set up for blocks of 64 at 48 kHz, but not processing: the
// controller hands its values on to the processor only while the host is not playing.
class Vst3_Client : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        auto* factory = GetPluginFactory();
        ASSERT_NE(factory, nullptr);
        for (int32 i = 0; i < factory->countClasses() && component == nullptr; ++i)
        {
            PClassInfo info{};
            if (factory->getClassInfo(i, &info) == kResultOk && std::strcmp(info.category, kVstAudioEffectClass) == 0)
                factory->createInstance(info.cid, Vst::IComponent::iid, reinterpret_cast<void**>(&component));
        }
        ASSERT_NE(component, nullptr);
        ASSERT_EQ(component->initialize(&host), kResultOk);
        TUID controllerClass{};
        ASSERT_EQ(component->getControllerClassId(controllerClass), kResultOk);
        ASSERT_EQ(
            factory->createInstance(controllerClass, Vst::IEditController::iid, reinterpret_cast<void**>(&controller)),
            kResultOk);
        factory->release();
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        component->queryInterface(Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&componentPoint));
        controller->queryInterface(Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&controllerPoint));
        component->queryInterface(Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&audio));
        ASSERT_TRUE(componentPoint != nullptr && controllerPoint != nullptr && audio != nullptr);
        componentPoint->connect(controllerPoint);
        controllerPoint->connect(componentPoint);
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, blockSize, 48000.0};
        audio->setupProcessing(setup);
        component->setActive(true);
        processor = corvane_test::vst3ProcessorOf(component);
        ASSERT_NE(processor, nullptr);
    }

    void TearDown() override
    {
        if (component != nullptr)
            component->setActive(false);
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect(controllerPoint);
            controllerPoint->disconnect(componentPoint);
        }
        for (auto* unknown : std::initializer_list<FUnknown*>{audio, componentPoint, controllerPoint})
            if (unknown != nullptr)
                unknown->release();
        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }
        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
    }

    // One block of silence carrying `changes`.
    void process(Vst::IParameterChanges& changes)
    {
        std::vector<float> channels(4 * blockSize, 0.0f);
        float* inputs[]{channels.data(), channels.data() + blockSize};
        float* outputs[]{channels.data() + 2 * blockSize, channels.data() + 3 * blockSize};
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
        data.inputParameterChanges = &changes;
        EXPECT_EQ(audio->process(data), kResultOk);
    }

    // The controller's IDs of the processor's parameters, in the processor's order.
    std::vector<Vst::ParamID> parameterIds()
    {
        std::vector<Vst::ParamID> ids;
        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info{};
            if (controller->getParameterInfo(i, info) == kResultOk && (info.flags & Vst::ParameterInfo::kIsBypass) == 0)
                ids.push_back(info.id);
        }
        return ids;
    }

    static constexpr int32 blockSize = 64;
    corvane_test::vst3::Host_Application host;
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    Vst::IAudioProcessor* audio = nullptr;
    juce::AudioProcessor* processor = nullptr;
};

// Values a host may send: not a number, outside 0..1, and one between a stepped parameter's steps.
const float sentValues[]{std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(),
                         -1.0f,
                         2.0f,
                         0.37f};

TEST_F(Vst3_Client, listeners_hear_the_value_each_parameter_keeps_from_the_controller_and_from_a_block)
{
    const auto ids = parameterIds();
    ASSERT_GE(ids.size(), 31u);
    Heard_Values listener(*processor);

    struct Path
    {
        const char* name;
        std::function<void(double)> send;
    };
    const Path paths[]{
        {"setParamNormalized",
         [&](double value)
         {
             for (const auto id : ids)
                 controller->setParamNormalized(id, value);
         }},
        {"a block's parameter changes",
         [&](double value)
         {
             std::vector<std::pair<Vst::ParamID, double>> points;
             for (const auto id : ids)
                 points.push_back({id, value});
             corvane_test::vst3::Block_Changes changes(points);
             process(changes);
         }},
    };
    for (const auto& path : paths)
        for (const auto sent : sentValues)
        {
            SCOPED_TRACE(std::string(path.name) + " " + std::to_string(sent));
            path.send(0.5);
            listener.heard.clear();
            path.send(sent);
            for (const auto& [index, value, kept] : listener.heard)
            {
                EXPECT_TRUE(value == kept && value >= 0.0f && value <= 1.0f)
                    << processor->getParameters().getUnchecked(index)->getName(64) << " heard " << value << ", keeps "
                    << kept;
            }
            if (!std::isnan(sent))
            {
                EXPECT_FALSE(listener.heard.empty());
            }
        }
}

// A sample rate the plug-in is not made for is refused where the host proposes it, and the host's activation then
// prepares the plug-in at the last setup it accepted.
TEST_F(Vst3_Client, sample_rates_outside_the_plug_in_s_range_are_refused_in_the_setup)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    component->setActive(false);
    struct Proposal
    {
        double rate;
        tresult answer;
    };
    const Proposal proposals[]{{8000.0, kResultTrue}, {-48000.0, kResultFalse}, {0.0, kResultFalse},
                               {nan, kResultFalse},   {7999.0, kResultFalse},   {768001.0, kResultFalse},
                               {1e9, kResultFalse},   {inf, kResultFalse},      {768000.0, kResultTrue},
                               {1e12, kResultFalse}};
    for (const auto& proposal : proposals)
    {
        SCOPED_TRACE(proposal.rate);
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, blockSize, proposal.rate};
        EXPECT_EQ(audio->setupProcessing(setup), proposal.answer);
    }
    EXPECT_EQ(component->setActive(true), kResultOk);
    EXPECT_EQ(processor->getSampleRate(), 768000.0);
}

// Parameter indices outside the list are refused, and a value that is not a number shows the default's text.
TEST_F(Vst3_Client, parameter_queries_outside_the_list_or_the_numbers_are_answered_without_throwing)
{
    const int32 count = controller->getParameterCount();
    for (const int32 index :
         {-1, count, count + 1, std::numeric_limits<int32>::min(), std::numeric_limits<int32>::max()})
    {
        SCOPED_TRACE(index);
        Vst::ParameterInfo info{};
        tresult answer = kResultOk;
        EXPECT_NO_THROW(answer = controller->getParameterInfo(index, info));
        EXPECT_EQ(answer, kInvalidArgument);
    }

    for (int32 i = 0; i < count; ++i)
    {
        Vst::ParameterInfo info{};
        ASSERT_EQ(controller->getParameterInfo(i, info), kResultOk);
        SCOPED_TRACE(i);
        Vst::String128 shown{}, atDefault{};
        ASSERT_EQ(controller->getParamStringByValue(info.id, std::numeric_limits<double>::quiet_NaN(), shown),
                  kResultOk);
        ASSERT_EQ(controller->getParamStringByValue(info.id, info.defaultNormalizedValue, atDefault), kResultOk);
        EXPECT_EQ(std::u16string(shown), std::u16string(atDefault));
    }
}

TEST_F(Vst3_Client, host_text_is_read_within_the_host_s_buffer)
{
    // The channel name, filled to the buffer's last unit as several published versions of the SDK's own attribute
    // list do.
    Vst::ChannelContext::IInfoListener* infoListener = nullptr;
    ASSERT_EQ(
        controller->queryInterface(Vst::ChannelContext::IInfoListener::iid, reinterpret_cast<void**>(&infoListener)),
        kResultOk);
    corvane_test::vst3::Host_Attributes attributes;
    attributes.strings[Vst::ChannelContext::kChannelNameKey] = [](Vst::TChar* string, uint32 sizeInBytes)
    {
        std::fill(string, string + sizeInBytes / sizeof(Vst::TChar), u'A');
        return true;
    };
    EXPECT_EQ(infoListener->setChannelContextInfos(&attributes), kResultOk);
    infoListener->release();

    // The host's name, read by a controller as it is initialised.
    corvane_test::vst3::Host_Application longNamed;
    longNamed.fillsName = true;
    Vst::IEditController* second = nullptr;
    auto* factory = GetPluginFactory();
    TUID controllerClass{};
    ASSERT_EQ(component->getControllerClassId(controllerClass), kResultOk);
    ASSERT_EQ(factory->createInstance(controllerClass, Vst::IEditController::iid, reinterpret_cast<void**>(&second)),
              kResultOk);
    factory->release();
    EXPECT_EQ(second->initialize(&longNamed), kResultOk);
    second->terminate();
    second->release();

    // Text typed for a parameter comes without a size: it is read up to a String128's length, here the exact size of
    // the host's buffer.
    const auto ids = parameterIds();
    ASSERT_FALSE(ids.empty());
    auto typed = std::make_unique<Vst::TChar[]>(128);
    std::fill(typed.get(), typed.get() + 128, u'7');
    Vst::ParamValue value = -1.0;
    controller->getParamValueByString(ids.front(), typed.get(), value);
    EXPECT_TRUE(value >= 0.0 && value <= 1.0) << value;
}
} // namespace
