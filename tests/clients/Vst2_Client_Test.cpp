// JUCE's VST 2.4 client as the plug-in ships it, driven in this process as a host drives it: what a parameter's
// listeners (an editor's attachments) hear for a host's setParameter values.
#include <juce_audio_processors/juce_audio_processors.h>

// The VST 2.4 interface, from the same forwarding headers the plug-in is built with.
#include <pluginterfaces/vst2.x/aeffectx.h>

#include "clients/Heard_Values.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

extern "C" AEffect* VSTPluginMain(audioMasterCallback host);

namespace corvane_test
{
juce::AudioProcessor* vst2ProcessorOf(void* effect);
juce::Component* vst2EditorWindowOf(void* effect);
} // namespace corvane_test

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

// The content scale factor a host sets through effVendorSpecific: only what real screens use is taken.
TEST(Vst2Client, a_content_scale_factor_no_screen_uses_is_refused)
{
    auto* effect = VSTPluginMain(hostCallback);
    ASSERT_NE(effect, nullptr);
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    const auto setScale = [effect](float scale)
    {
        return effect->dispatcher(effect, effVendorSpecific,
                                  static_cast<int32_t>(juce::ByteOrder::bigEndianInt("PreS")),
                                  static_cast<intptr_t>(juce::ByteOrder::bigEndianInt("AeCs")), nullptr, scale);
    };
    for (const auto scale : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1.0f,
                             0.0f, 0.5f, 4.5f, 8.0f, 1000.0f})
        EXPECT_EQ(setScale(scale), 0) << scale;
    for (const auto scale : {1.0f, 1.5f, 2.0f, 4.0f})
        EXPECT_EQ(setScale(scale), 1) << scale;
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}

// Watches the window that holds the editor go, and whether that happens on the message thread: while it is torn down,
// JUCE's own message thread must not run, or it paints a window that is being freed.
struct Window_Watch : juce::ComponentListener
{
    void componentBeingDeleted(juce::Component&) override
    {
        deleted = true;
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    }

    bool deleted = false, onMessageThread = false;
};

// A host that removes the plug-in, or quits, with its window open: effClose without effEditClose.
TEST(Vst2Client, closing_with_the_editor_open_closes_the_editor_as_edit_close_does)
{
    auto* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "needs an X display (run under xvfb-run)";
    const auto parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 800, 600, 0, 0, 0);
    XMapWindow(display, parent);
    XFlush(display);

    auto* effect = VSTPluginMain(hostCallback);
    ASSERT_NE(effect, nullptr);
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    ASSERT_EQ(effect->dispatcher(effect, effEditOpen, 0, 0, reinterpret_cast<void*>(parent), 0.0f), 1);
    for (int i = 0; i < 10; ++i)
    {
        effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    auto* window = corvane_test::vst2EditorWindowOf(effect);
    ASSERT_NE(window, nullptr);
    Window_Watch watch;
    window->addComponentListener(&watch);

    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    EXPECT_TRUE(watch.deleted);
    EXPECT_TRUE(watch.onMessageThread);

    XDestroyWindow(display, parent);
    XCloseDisplay(display);
}
} // namespace
