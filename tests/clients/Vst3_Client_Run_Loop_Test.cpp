// JUCE's VST3 client as the plug-in ships it, with its editors open in a Linux host's windows: each view's frame offers
// the host's run loop, through which the module's messages, timers and paints run on the host's GUI thread. Also the
// client's parts that a host's order of calls decides: the sizes it gives a frame, the parameter changes it flushes
// while stopped, and a controller handed to its component while the host releases it.
#include <juce_audio_processors/juce_audio_processors.h>

// The interfaces only: their code is compiled into this program with the client.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include "support/Hang_Guard.h"
#include "support/Vst3_Host_Objects.h"

#include "clients/Vst3_Client_Parts.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

extern "C" Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory();

namespace corvane_test
{
juce::AudioProcessor* vst3ProcessorOf(Steinberg::Vst::IComponent* component);
Steinberg::int32* vst3ControllerReferenceCount(Steinberg::Vst::IEditController* controller);
} // namespace corvane_test

namespace
{
using namespace Steinberg;

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wnon-virtual-dtor")

// A host's GUI loop on Linux: calls the handler registered for a descriptor when it is readable. Lives on the stack.
class Host_Run_Loop : public Linux::IRunLoop
{
  public:
    tresult PLUGIN_API queryInterface(const TUID interfaceId, void** object) override
    {
        using FUnknownPrivate::iidEqual;
        if (iidEqual(interfaceId, FUnknown_iid) || iidEqual(interfaceId, Linux::IRunLoop_iid))
        {
            *object = this;
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        if (handler == nullptr)
            return kInvalidArgument;
        handlers.push_back({handler, fd});
        return kResultTrue;
    }
    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override
    {
        handlers.erase(std::remove_if(handlers.begin(), handlers.end(),
                                      [handler](const Registered& entry) { return entry.first == handler; }),
                       handlers.end());
        return kResultTrue;
    }
    tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval) override
    {
        if (handler == nullptr)
            return kInvalidArgument;
        timers.push_back(handler);
        return kResultTrue;
    }
    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override
    {
        timers.erase(std::remove(timers.begin(), timers.end(), handler), timers.end());
        return kResultTrue;
    }

    // Runs the loop until `done` holds, or the hang guard is up. Returns whether `done` held.
    template <typename Predicate> bool runUntil(Predicate&& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + corvane_test::hangGuard;
        while (!done())
        {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            runOnce();
        }
        return true;
    }

    using Registered = std::pair<Linux::IEventHandler*, Linux::FileDescriptor>;
    std::vector<Registered> handlers;
    std::vector<Linux::ITimerHandler*> timers;

  private:
    void runOnce()
    {
        // A handler may change the registrations: each one still registered is called.
        const auto registered = handlers;
        std::vector<pollfd> watched;
        for (const auto& entry : registered)
            watched.push_back({entry.second, POLLIN, 0});
        if (poll(watched.data(), watched.size(), 5) > 0)
            for (size_t i = 0; i < watched.size(); ++i)
                if ((watched[i].revents & POLLIN) != 0 &&
                    std::find(handlers.begin(), handlers.end(), registered[i]) != handlers.end())
                    registered[i].first->onFDIsSet(registered[i].second);
        for (auto* timer : std::vector<Linux::ITimerHandler*>(timers))
            timer->onTimer();
    }
};

// The host's window around a view, which offers the view its run loop. The host sizes it as the view asks and then
// tells the view its new size, as JUCE's own hosting classes do.
class Host_Frame : public IPlugFrame
{
  public:
    explicit Host_Frame(Host_Run_Loop& runLoop) : loop(runLoop) {}

    tresult PLUGIN_API queryInterface(const TUID interfaceId, void** object) override
    {
        using FUnknownPrivate::iidEqual;
        if (iidEqual(interfaceId, FUnknown_iid) || iidEqual(interfaceId, IPlugFrame_iid))
        {
            *object = this;
            return kResultOk;
        }
        if (iidEqual(interfaceId, Linux::IRunLoop_iid))
        {
            *object = &loop;
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) override
    {
        if (view == nullptr || newSize == nullptr)
            return kInvalidArgument;
        const auto changed = newSize->getWidth() != size.getWidth() || newSize->getHeight() != size.getHeight();
        size = {0, 0, newSize->getWidth(), newSize->getHeight()};
        if (changed)
        {
            auto told = size;
            view->onSize(&told);
        }
        return kResultTrue;
    }

    Host_Run_Loop& loop;
    ViewRect size{};
};

JUCE_END_IGNORE_WARNINGS_GCC_LIKE

// A component and its controller, set up for blocks of 64 at 48 kHz and active, connected directly unless the host
// stands between them.
class Hosted_Instance
{
  public:
    explicit Hosted_Instance(bool connected = true) : parts(&host, connected)
    {
        parts.setUp(48000.0, 64);
        parts.component->setActive(true);
        processor = corvane_test::vst3ProcessorOf(parts.component);
    }

    ~Hosted_Instance() { parts.component->setActive(false); }

    // The component lets go of its controller, as a host removing the plug-in does first.
    void disconnect() { parts.componentPoint->disconnect(parts.controllerPoint); }

    // The processor's parameter the host knows as `name`, and its ID.
    std::pair<juce::AudioProcessorParameter*, Vst::ParamID> parameter(const char* name)
    {
        Vst::ParameterInfo info{};
        if (parts.parameterInfo(name, info))
            for (auto* p : processor->getParameters())
                if (p->getName(64) == name)
                    return {p, info.id};
        ADD_FAILURE() << "no parameter " << name;
        return {nullptr, 0};
    }

    corvane_test::vst3::Host_Application host;
    corvane_test::vst3::Client_Parts parts;
    juce::AudioProcessor* processor = nullptr;
};

// An X window of the host's that holds a view.
class Host_Window
{
  public:
    explicit Host_Window(Display* displayIn) : display(displayIn)
    {
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1200, 900, 0, 0, 0);
        XMapWindow(display, window);
        XFlush(display);
    }
    ~Host_Window()
    {
        XDestroyWindow(display, window);
        XFlush(display);
    }

    Display* display;
    ::Window window = 0;
};

// A view of an instance's editor, opened in a window of the host's with `frame`, and closed and released as a host
// does when it goes.
class Open_View
{
  public:
    Open_View(Hosted_Instance& instance, Host_Frame& frameIn, Display* display) : window(display), frame(frameIn)
    {
        view = instance.parts.controller->createView(Vst::ViewType::kEditor);
        if (view == nullptr)
            return;
        view->setFrame(&frame);
        attached = view->attached(reinterpret_cast<void*>(window.window), kPlatformTypeX11EmbedWindowID) == kResultTrue;
    }
    ~Open_View() { close(); }

    void close()
    {
        if (view == nullptr)
            return;
        if (attached)
            view->removed();
        view->setFrame(nullptr);
        view->release();
        view = nullptr;
    }

    ViewRect size()
    {
        ViewRect rect{};
        EXPECT_EQ(view->getSize(&rect), kResultTrue);
        return rect;
    }

    Host_Window window;
    Host_Frame& frame;
    IPlugView* view = nullptr;
    bool attached = false;
};

struct Display_Connection
{
    Display_Connection() : display(XOpenDisplay(nullptr)) {}
    ~Display_Connection()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
    Display* display;
};

struct Tick_Counter : juce::Timer
{
    void timerCallback() override { ++ticks; }
    std::atomic<int> ticks{0};
};

struct Paint_Counter : juce::Component
{
    void paint(juce::Graphics& g) override
    {
        g.fillAll(juce::Colours::red);
        ++paints;
    }
    int paints = 0;
};

// Two editors open, each in a frame of its own that gives the host's run loop; one is closed. Hosts built on JUCE's
// own hosting classes give every frame the same run loop.
TEST(Vst3ClientRunLoop, closing_one_of_two_editors_leaves_the_other_running_on_the_host_s_run_loop)
{
    const Display_Connection connection;
    ASSERT_NE(connection.display, nullptr) << "needs an X display (run under xvfb-run)";

    for (const bool oneRunLoop : {true, false})
    {
        SCOPED_TRACE(oneRunLoop ? "one run loop for both frames" : "a run loop for each frame");
        Host_Run_Loop first, second;
        Host_Frame closedFrame(first), openFrame(oneRunLoop ? first : second);
        Hosted_Instance closedOne, openOne;
        Open_View open(openOne, openFrame, connection.display);
        Open_View closed(closedOne, closedFrame, connection.display);
        ASSERT_TRUE(open.attached && closed.attached);

        closed.close();
        ASSERT_FALSE(openFrame.loop.handlers.empty()) << "the module's event loop left the open editor's run loop";
        if (!oneRunLoop)
        {
            EXPECT_TRUE(closedFrame.loop.handlers.empty());
        }

        // The open editor's timers fire and it paints, through the host's run loop alone.
        Tick_Counter timer;
        timer.startTimer(1);
        EXPECT_TRUE(openFrame.loop.runUntil([&] { return timer.ticks.load() >= 3; }));
        timer.stopTimer();
        auto* editor = openOne.processor->getActiveEditor();
        ASSERT_NE(editor, nullptr);
        Paint_Counter probe;
        editor->addAndMakeVisible(probe);
        probe.setBounds(0, 0, 16, 16);
        probe.paints = 0;
        probe.repaint();
        EXPECT_TRUE(openFrame.loop.runUntil([&] { return probe.paints > 0; }));
        editor->removeChildComponent(&probe);

        // A host thread that takes the message manager's lock gets it from the host's GUI loop.
        std::atomic<bool> returned{false};
        std::thread hostThread(
            [&]
            {
                openOne.disconnect();
                returned = true;
            });
        EXPECT_TRUE(openFrame.loop.runUntil([&] { return returned.load(); }));
        // Were it stuck, the last view's going hands the module's messages back to its own thread, which frees it.
        open.close();
        hostThread.join();
    }
}

// A host that sizes its frame to a rect and tells the view, without asking the view first which size it can take.
TEST(Vst3ClientRunLoop, after_on_size_the_host_s_frame_and_the_editor_have_the_same_size)
{
    const Display_Connection connection;
    ASSERT_NE(connection.display, nullptr) << "needs an X display (run under xvfb-run)";
    Host_Run_Loop loop;
    Host_Frame frame(loop);
    Hosted_Instance instance;
    Open_View open(instance, frame, connection.display);
    ASSERT_TRUE(open.attached);
    const auto opened = open.size();
    ASSERT_EQ(frame.size.getWidth(), opened.getWidth());
    ASSERT_EQ(frame.size.getHeight(), opened.getHeight());
    auto* constrainer = instance.processor->getActiveEditor()->getConstrainer();
    ASSERT_NE(constrainer, nullptr);
    const auto maxWidth = constrainer->getMaximumWidth(), maxHeight = constrainer->getMaximumHeight();

    struct Sized
    {
        const char* name;
        ViewRect sent;
        tresult answer;
    };
    const Sized cases[]{
        {"too small", {0, 0, 10, 10}, kResultFalse},
        {"too large", {0, 0, 4 * maxWidth, 4 * maxHeight}, kResultFalse},
        {"too wide", {0, 0, 3 * maxWidth, opened.getHeight()}, kResultFalse},
        {"as opened", {0, 0, opened.getWidth(), opened.getHeight()}, kResultTrue},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        frame.size = c.sent;
        auto told = c.sent;
        EXPECT_EQ(open.view->onSize(&told), c.answer);
        const auto now = open.size();
        EXPECT_EQ(frame.size.getWidth(), now.getWidth());
        EXPECT_EQ(frame.size.getHeight(), now.getHeight());
        EXPECT_TRUE(now.getWidth() <= maxWidth && now.getHeight() <= maxHeight)
            << now.getWidth() << " x " << now.getHeight();
        if (c.answer == kResultTrue)
        {
            EXPECT_EQ(now.getWidth(), c.sent.getWidth());
            EXPECT_EQ(now.getHeight(), c.sent.getHeight());
        }
    }
}

// A host that is stopped hands its parameter changes over in a block of no samples, with or without buses.
TEST(Vst3ClientRunLoop, parameter_changes_in_a_block_of_no_samples_reach_the_processor)
{
    Hosted_Instance instance;
    const auto [gain, id] = instance.parameter("MasterGain");
    ASSERT_NE(gain, nullptr);

    std::vector<float> channels(4, 0.0f);
    float* inputs[]{channels.data(), channels.data() + 1};
    float* outputs[]{channels.data() + 2, channels.data() + 3};
    Vst::AudioBusBuffers in{}, out{};
    in.numChannels = out.numChannels = 2;
    in.channelBuffers32 = inputs;
    out.channelBuffers32 = outputs;

    struct Flush
    {
        const char* name;
        bool withBuses;
        int32 offset;
        double value;
    };
    const Flush cases[]{
        {"no buses", false, 0, 0.2},
        {"no buses, a point past the block", false, 7, 0.8},
        {"its buses", true, 0, 0.3},
        {"its buses, a point past the block", true, 64, 0.7},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto changes = corvane_test::vst3::Block_Changes::withOffsets({{id, c.offset, c.value}});
        Vst::ProcessData data;
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = 0;
        data.numInputs = data.numOutputs = c.withBuses ? 1 : 0;
        data.inputs = c.withBuses ? &in : nullptr;
        data.outputs = c.withBuses ? &out : nullptr;
        data.inputParameterChanges = &changes;
        EXPECT_EQ(instance.parts.audio->process(data), kResultTrue);
        EXPECT_NEAR(gain->getValue(), c.value, 1e-6);
    }
}

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wnon-virtual-dtor")

// The controller's peer as a host that stands between a component and its controller: keeps the message the
// controller sends, for the test to hand to the component when it chooses.
class Message_Keeper : public Vst::IConnectionPoint
{
  public:
    ~Message_Keeper()
    {
        if (kept != nullptr)
            kept->release();
    }

    tresult PLUGIN_API queryInterface(const TUID interfaceId, void** object) override
    {
        using FUnknownPrivate::iidEqual;
        if (iidEqual(interfaceId, FUnknown_iid) || iidEqual(interfaceId, Vst::IConnectionPoint_iid))
        {
            *object = this;
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API connect(Vst::IConnectionPoint*) override { return kResultOk; }
    tresult PLUGIN_API disconnect(Vst::IConnectionPoint*) override { return kResultOk; }
    tresult PLUGIN_API notify(Vst::IMessage* message) override
    {
        if (message == nullptr || kept != nullptr)
            return kResultFalse;
        message->addRef();
        kept = message;
        return kResultOk;
    }

    Vst::IMessage* kept = nullptr;
};

JUCE_END_IGNORE_WARNINGS_GCC_LIKE

// A host that releases its last reference to a controller on one thread while, on another, the component takes the
// message in which the controller said it waits for its component. The controller's count passes zero, and the SDK
// then marks it as being destroyed, before the destructor takes the controller off the waiting list: in both states
// the component must not take it (a reference taken then would outlive the controller).
TEST(Vst3ClientRunLoop, a_component_takes_no_controller_whose_last_reference_is_gone)
{
    Message_Keeper keeper;
    Hosted_Instance instance(false);
    ASSERT_EQ(instance.parts.controllerPoint->connect(&keeper), kResultTrue);
    ASSERT_NE(keeper.kept, nullptr);
    auto* count = corvane_test::vst3ControllerReferenceCount(instance.parts.controller);
    ASSERT_NE(count, nullptr);
    auto references = *count;

    // The count each state puts in place for the component's take (none: the references the controller has).
    struct State
    {
        const char* name;
        std::optional<int32> count;
        bool taken;
    };
    const State states[]{
        {"its count has reached zero", 0, false},
        {"it is marked as being destroyed", -1000, false},
        {"the host holds it", std::nullopt, true},
    };
    for (const auto& state : states)
    {
        SCOPED_TRACE(state.name);
        const auto placed = state.count.value_or(references);
        *count = placed;
        EXPECT_EQ(instance.parts.componentPoint->notify(keeper.kept), kResultTrue);
        // A reference the component took stays counted, so that the teardown releases what is held.
        const auto taken = *count - placed;
        references += taken;
        *count = references;
        EXPECT_EQ(taken, state.taken ? 1 : 0);
    }
}
} // namespace
