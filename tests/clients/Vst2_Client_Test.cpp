// JUCE's VST 2.4 client as the plug-in ships it, driven in this process as a host drives it: what a parameter's
// listeners (an editor's attachments) hear for a host's setParameter values, and blocks of any length, on whatever
// buffers a host hands.
#include <juce_audio_processors/juce_audio_processors.h>

// The VST 2.4 interface, from the same forwarding headers the plug-in is built with.
#include <pluginterfaces/vst2.x/aeffectx.h>

#include "clients/Heard_Values.h"
#include "processor/Host_Input.h"
#include "processor/Kavo_Plugin_Template.h"
#include "support/Hang_Guard.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <algorithm>
#include <array>
#include <atomic>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <utility>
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
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        deleted = true;
    }

    std::atomic<bool> deleted{false}, onMessageThread{false};
};

// A window of the host's on an X display, with the plug-in opened and its editor open in the window.
struct Editor_In_Window
{
    Display* display = nullptr;
    Window parent{};
    AEffect* effect = nullptr;
};

// Opens one as a host shows the editor; on the display `opened` has, or on a display of its own.
void openEditor(Editor_In_Window& opened)
{
    if (opened.display == nullptr)
        opened.display = XOpenDisplay(nullptr);
    auto* display = opened.display;
    ASSERT_NE(display, nullptr) << "needs an X display (run under xvfb-run)";
    opened.parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 800, 600, 0, 0, 0);
    XMapWindow(display, opened.parent);
    XFlush(display);

    auto* effect = opened.effect = VSTPluginMain(hostCallback);
    ASSERT_NE(effect, nullptr);
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    ASSERT_EQ(effect->dispatcher(effect, effEditOpen, 0, 0, reinterpret_cast<void*>(opened.parent), 0.0f), 1);
}

// The window that holds the open editor, once a host has idled it for a while.
juce::Component* editorWindowAfterIdles(AEffect* effect)
{
    for (int i = 0; i < 10; ++i)
    {
        effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return corvane_test::vst2EditorWindowOf(effect);
}

// A host that removes the plug-in, or quits, with its window open: effClose without effEditClose.
TEST(Vst2Client, closing_with_the_editor_open_closes_the_editor_as_edit_close_does)
{
    Editor_In_Window opened;
    ASSERT_NO_FATAL_FAILURE(openEditor(opened));
    const auto [display, parent, effect] = opened;
    auto* window = editorWindowAfterIdles(effect);
    ASSERT_NE(window, nullptr);
    Window_Watch watch;
    window->addComponentListener(&watch);

    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    EXPECT_TRUE(watch.deleted);
    EXPECT_TRUE(watch.onMessageThread);

    XDestroyWindow(display, parent);
    XCloseDisplay(display);
}

// Some hosts send effClose from a thread other than the one that drives the editor. Two such hosts, each with the
// editor open in its window: one whose editor thread goes on idling while the other thread closes, and one whose
// editor thread waits for the closing thread. The first has its editor closed on the message thread that drives it;
// the second gets its effClose back all the same. A second instance, without an editor, keeps the plug-in's JUCE
// alive while the first is deleted.
TEST(Vst2Client, closing_from_another_thread_with_the_editor_open_closes_it_on_the_message_thread)
{
    auto* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "needs an X display (run under xvfb-run)";
    auto* keeper = VSTPluginMain(hostCallback);
    ASSERT_NE(keeper, nullptr);
    keeper->dispatcher(keeper, effOpen, 0, 0, nullptr, 0.0f);

    for (const bool hostIdlesWhileClosing : {true, false})
    {
        SCOPED_TRACE(hostIdlesWhileClosing ? "the editor thread idles" : "the editor thread waits for the close");
        Editor_In_Window opened{display};
        ASSERT_NO_FATAL_FAILURE(openEditor(opened));
        const auto parent = opened.parent;
        auto* effect = opened.effect;
        auto* window = editorWindowAfterIdles(effect);
        ASSERT_NE(window, nullptr);
        Window_Watch watch;
        window->addComponentListener(&watch);

        std::thread closer([effect] { effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f); });
        if (hostIdlesWhileClosing)
        {
            // Idles until the window is gone, then no more: the closing thread deletes the effect right after.
            const auto deadline = std::chrono::steady_clock::now() + corvane_test::hangGuard;
            while (!watch.deleted && std::chrono::steady_clock::now() < deadline)
            {
                effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        closer.join();

        EXPECT_TRUE(watch.deleted);
        if (hostIdlesWhileClosing)
        {
            EXPECT_TRUE(watch.onMessageThread) << "the editor was deleted on the closing thread";
        }
        XDestroyWindow(display, parent);
        XFlush(display);
    }

    keeper->dispatcher(keeper, effClose, 0, 0, nullptr, 0.0f);
    XCloseDisplay(display);
}

// A host's GUI thread serves every plug-in: one idle runs what is pending for about a frame, and leaves work that keeps
// posting more work (a timer round that paints and posts the next, async updates one after another) to the idles that
// follow, where nothing of it is lost.
TEST(Vst2Client, one_idle_leaves_work_that_keeps_coming_to_the_next_idles)
{
    Editor_In_Window opened;
    ASSERT_NO_FATAL_FAILURE(openEditor(opened));
    const auto [display, parent, effect] = opened;

    // Each link takes 2 ms and posts the next: the chain takes about a second, a hundred times an idle's share.
    struct Chain
    {
        int length = 500, ran = 0;
        void post()
        {
            juce::MessageManager::callAsync(
                [this]
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    if (++ran < length)
                        post();
                });
        }
    } chain;
    chain.post();
    effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
    EXPECT_LT(chain.ran, chain.length);

    const auto deadline = std::chrono::steady_clock::now() + corvane_test::hangGuard;
    while (chain.ran < chain.length && std::chrono::steady_clock::now() < deadline)
        effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(chain.ran, chain.length);

    effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    XDestroyWindow(display, parent);
    XCloseDisplay(display);
}
} // namespace

namespace
{
// An effect opened, set to 48 kHz and `blockSize` samples (any value a host may pass) and resumed, its random draws
// fixed, so that two instances set up alike process alike.
class Vst2_Instance
{
  public:
    explicit Vst2_Instance(intptr_t blockSize, bool doublePrecision = false)
    {
        effect = VSTPluginMain(hostCallback);
        effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
        if (auto* plugin = dynamic_cast<Kavo_Plugin_Template*>(corvane_test::vst2ProcessorOf(effect)))
            plugin->seedRandomSources(1);
        if (doublePrecision)
            effect->dispatcher(effect, effSetProcessPrecision, 0, kVstProcessPrecision64, nullptr, 0.0f);
        effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
        effect->dispatcher(effect, effSetBlockSize, 0, blockSize, nullptr, 0.0f);
        // The saturation models draw their noise words from the C library's generator while preparing.
        std::srand(1);
        effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
    }

    ~Vst2_Instance()
    {
        effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    }

    void process(float** inputs, float** outputs, int32_t numSamples)
    {
        effect->processReplacing(effect, inputs, outputs, numSamples);
    }
    void process(double** inputs, double** outputs, int32_t numSamples)
    {
        effect->processDoubleReplacing(effect, inputs, outputs, numSamples);
    }

    AEffect* effect = nullptr;
};

// The channels a host hands: two inputs and two outputs of its own, any of which an arrangement may replace.
template <typename Sample> struct Host_Buffers
{
    explicit Host_Buffers(int length) : channels(4, std::vector<Sample>(static_cast<size_t>(length), Sample(7)))
    {
        for (int i = 0; i < length; ++i)
        {
            channels[0][static_cast<size_t>(i)] = static_cast<Sample>(0.4 * std::sin(0.0311 * i));
            channels[1][static_cast<size_t>(i)] = static_cast<Sample>(0.3 * std::sin(0.0173 * i));
        }
        inputs = {channels[0].data(), channels[1].data()};
        outputs = {channels[2].data(), channels[3].data()};
    }

    // Processes the signal in host blocks of `block`, each given to the instance in calls of at most `call` samples.
    void run(Vst2_Instance& instance, int block, int call, bool noInputArray = false)
    {
        const int length = static_cast<int>(channels[0].size());
        for (int blockStart = 0; blockStart < length; blockStart += block)
            for (int at = blockStart; at < std::min(length, blockStart + block); at += call)
            {
                auto offset = [at](Sample* channel) { return channel != nullptr ? channel + at : nullptr; };
                Sample* in[]{offset(inputs[0]), offset(inputs[1])};
                Sample* out[]{offset(outputs[0]), offset(outputs[1])};
                instance.process(noInputArray ? nullptr : in, out,
                                 std::min({call, length - at, blockStart + block - at}));
            }
    }

    std::vector<std::vector<Sample>> channels;
    std::array<Sample*, 2> inputs{}, outputs{};
};

template <typename Sample> bool finiteAndAudible(const std::vector<Sample>& channel)
{
    double energy = 0.0;
    for (const auto v : channel)
    {
        if (!std::isfinite(static_cast<double>(v)))
            return false;
        energy += static_cast<double>(v) * static_cast<double>(v);
    }
    return energy > 1.0;
}

// Each way a host hands its buffers, in blocks far past the size it set, against separate buffers in the same blocks
// cut at the prepared size: a NULL input is silence, a NULL output is processed and dropped, and outputs on one buffer
// leave it what the last of them holds.
template <typename Sample> void expectArrangementsAsPreparedBlocks(intptr_t blockSize, int block, bool doublePrecision)
{
    const int prepared = corvane::preparedBlockSize(blockSize);
    enum class Hand
    {
        separate,
        inPlace,
        sharedOutput,
        nullOutput,
        nullInput,
        noInputArray,
    };
    const std::pair<Hand, const char*> hands[]{{Hand::separate, "separate buffers"},
                                               {Hand::inPlace, "in place"},
                                               {Hand::sharedOutput, "outputs[1] == outputs[0]"},
                                               {Hand::nullOutput, "outputs[1] == NULL"},
                                               {Hand::nullInput, "inputs[1] == NULL"},
                                               {Hand::noInputArray, "no input array"}};
    for (const auto& [hand, name] : hands)
    {
        SCOPED_TRACE(name);
        Vst2_Instance hosted(blockSize, doublePrecision), reference(blockSize, doublePrecision);
        Host_Buffers<Sample> longBlocks(2 * block), preparedBlocks(2 * block);
        if (hand == Hand::nullInput || hand == Hand::noInputArray)
        {
            std::fill(preparedBlocks.channels[1].begin(), preparedBlocks.channels[1].end(), Sample(0));
            if (hand == Hand::noInputArray)
                std::fill(preparedBlocks.channels[0].begin(), preparedBlocks.channels[0].end(), Sample(0));
        }
        switch (hand)
        {
        case Hand::inPlace:
            longBlocks.outputs = longBlocks.inputs;
            break;
        case Hand::sharedOutput:
            longBlocks.outputs[1] = longBlocks.outputs[0];
            break;
        case Hand::nullOutput:
            longBlocks.outputs[1] = nullptr;
            break;
        case Hand::nullInput:
            longBlocks.inputs[1] = nullptr;
            break;
        default:
            break;
        }
        longBlocks.run(hosted, block, block, hand == Hand::noInputArray);
        preparedBlocks.run(reference, block, prepared);

        const auto& expected = preparedBlocks.channels;
        const auto& got = longBlocks.channels;
        switch (hand)
        {
        case Hand::inPlace:
            EXPECT_TRUE(got[0] == expected[2] && got[1] == expected[3]);
            break;
        case Hand::sharedOutput:
            EXPECT_TRUE(got[2] == expected[3]);
            break;
        case Hand::nullOutput:
            EXPECT_TRUE(got[2] == expected[2]);
            EXPECT_TRUE(std::all_of(got[3].begin(), got[3].end(), [](Sample v) { return v == Sample(7); }));
            break;
        default:
            EXPECT_TRUE(got[2] == expected[2] && got[3] == expected[3]);
            break;
        }
        // Silence in, silence out without an input array.
        if (hand != Hand::noInputArray)
        {
            EXPECT_TRUE(finiteAndAudible(expected[2]));
        }
    }
}

TEST(Vst2ClientBlocks, a_block_of_any_length_on_any_buffers_gives_what_blocks_of_the_prepared_size_give)
{
    struct Case
    {
        const char* name;
        intptr_t blockSize;
        int block;
        bool doublePrecision;
    };
    const Case cases[]{
        {"block size 512, blocks of 4096", 512, 4096, false},
        {"block size 512, blocks of 2048 in double", 512, 2048, true},
        {"block size 0, blocks of 2048", 0, 2048, false},
        {"block size 2^30, blocks of 40000", intptr_t{1} << 30, 40000, false},
        {"block size 2^32 + 64, blocks of 4096", (intptr_t{1} << 32) + 64, 4096, false},
    };
    // JUCE's Linux clients stop their shared message thread with their last instance, and an instance made after that
    // in the same process waits for it for ever: one instance lives through all the cases.
    const Vst2_Instance keeper(512);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.doublePrecision)
            expectArrangementsAsPreparedBlocks<double>(c.blockSize, c.block, true);
        else
            expectArrangementsAsPreparedBlocks<float>(c.blockSize, c.block, false);
    }
}

TEST(Vst2ClientBlocks, lengths_and_arrays_no_host_should_send_write_nothing)
{
    Vst2_Instance instance(512);
    Host_Buffers<float> buffers(512);
    float* in[]{buffers.inputs[0], buffers.inputs[1]};
    float* out[]{buffers.outputs[0], buffers.outputs[1]};
    instance.process(in, out, -1);
    instance.process(in, nullptr, 512);
    instance.process(static_cast<float**>(nullptr), nullptr, 512);
    EXPECT_TRUE(std::all_of(buffers.channels[2].begin(), buffers.channels[2].end(), [](float v) { return v == 7.0f; }));
    EXPECT_TRUE(std::all_of(buffers.channels[3].begin(), buffers.channels[3].end(), [](float v) { return v == 7.0f; }));

    Host_Buffers<float> after(2048);
    after.run(instance, 2048, 2048);
    EXPECT_TRUE(finiteAndAudible(after.channels[2]));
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
