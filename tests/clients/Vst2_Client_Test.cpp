// JUCE's VST 2.4 client as the plug-in ships it, driven in this process as a host drives it: what a parameter's
// listeners (an editor's attachments) hear for a host's setParameter values.
#include <juce_audio_processors/juce_audio_processors.h>

// The VST 2.4 interface, from the same forwarding headers the plug-in is built with.
#include <pluginterfaces/vst2.x/aeffectx.h>

#include "clients/Heard_Values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

extern "C" AEffect* VSTPluginMain(audioMasterCallback host);

namespace corvane_test
{
juce::AudioProcessor* vst2ProcessorOf(void* effect);
}

namespace
{
using corvane_test::Heard_Values;

intptr_t hostCallback(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

TEST(Vst2Client, listeners_hear_the_value_each_parameter_keeps_from_set_parameter)
{
    auto* effect = VSTPluginMain(hostCallback);
    ASSERT_NE(effect, nullptr);
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    auto* processor = corvane_test::vst2ProcessorOf(effect);
    ASSERT_NE(processor, nullptr);
    const int count = effect->numParams;
    ASSERT_GE(count, 31);

    {
        Heard_Values listener(*processor);
        // Not a number, outside 0..1, and one between a stepped parameter's steps.
        const float sentValues[]{std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(),
                                 -1.0f,
                                 2.0f,
                                 0.37f};
        for (const auto sent : sentValues)
        {
            SCOPED_TRACE(std::to_string(sent));
            for (int i = 0; i < count; ++i)
                effect->setParameter(effect, i, 0.5f);
            listener.heard.clear();
            for (int i = 0; i < count; ++i)
                effect->setParameter(effect, i, sent);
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

    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}
// VST 2.4 has no way to refuse a sample rate: at one the plug-in is not made for it stays unprepared when the host
// resumes it, and its blocks come out silent, until a rate it is made for.
TEST(Vst2Client, a_sample_rate_outside_the_plug_in_s_range_leaves_it_silent)
{
    auto* effect = VSTPluginMain(hostCallback);
    ASSERT_NE(effect, nullptr);
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    constexpr int block = 256;
    const auto play = [effect]
    {
        std::vector<float> channels(4 * block);
        for (int i = 0; i < block; ++i)
            channels[static_cast<size_t>(i)] = channels[static_cast<size_t>(block + i)] =
                0.25f * static_cast<float>(std::sin(0.13 * i));
        float* inputs[]{channels.data(), channels.data() + block};
        float* outputs[]{channels.data() + 2 * block, channels.data() + 3 * block};
        float peak = 0.0f;
        bool finite = true;
        for (int round = 0; round < 8; ++round)
        {
            effect->processReplacing(effect, inputs, outputs, block);
            for (int i = 2 * block; i < 4 * block; ++i)
            {
                finite = finite && std::isfinite(channels[static_cast<size_t>(i)]);
                peak = std::max(peak, std::abs(channels[static_cast<size_t>(i)]));
            }
        }
        return finite ? peak : std::numeric_limits<float>::quiet_NaN();
    };
    const auto runAt = [&](float rate)
    {
        effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, rate);
        effect->dispatcher(effect, effSetBlockSize, 0, block, nullptr, 0.0f);
        effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
        const auto peak = play();
        effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
        return peak;
    };

    EXPECT_GT(runAt(48000.0f), 0.01f);
    for (const float rate : {-48000.0f, 0.0f, std::numeric_limits<float>::quiet_NaN(), 1.0e9f, 1.0e12f,
                             std::numeric_limits<float>::infinity()})
    {
        SCOPED_TRACE(std::to_string(rate));
        EXPECT_EQ(runAt(rate), 0.0f);
    }
    EXPECT_GT(runAt(48000.0f), 0.01f);

    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}
} // namespace
