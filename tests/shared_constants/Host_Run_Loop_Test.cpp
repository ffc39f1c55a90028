// A host's GUI thread runs the plug-in's work a call at a time: when a descriptor the plug-in registered is ready
// (JUCE's message queue among them), the host calls its callback once and goes back to serving every other plug-in
// and itself. Here the test is that host: it polls the registered descriptors and calls each ready one's callback.
#include "support/Hang_Guard.h"
#include "support/Registered_Descriptors.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace
{
// One pass of a host's run loop: every registered descriptor that is ready now gets one call. False when none was.
bool hostPass()
{
    std::vector<pollfd> fds;
    if (!corvane_test::pollRegistered(fds, 0))
        return false;
    for (const auto& fd : fds)
        if ((fd.revents & POLLIN) != 0)
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(fd.fd);
    return true;
}

// Host passes until `done`, waiting for a descriptor to become ready between them; false if it never came.
bool hostPassesUntil(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + corvane_test::hangGuard;
    while (!done())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        if (!hostPass())
            std::this_thread::yield();
    }
    return true;
}

// Whatever an earlier test left in the queue is run first, so that each case starts from an empty queue.
void drainQueue()
{
    bool drained = false;
    juce::MessageManager::callAsync([&drained] { drained = true; });
    ASSERT_TRUE(hostPassesUntil([&drained] { return drained; }));
}

// A message that, when run, posts the next one, until `length` have run.
struct Chain
{
    int length = 0;
    int ran = 0;

    void post()
    {
        juce::MessageManager::callAsync(
            [this]
            {
                if (++ran < length)
                    post();
            });
    }
};
} // namespace

TEST(HostRunLoop, one_call_of_the_message_queue_runs_only_what_was_waiting_and_leaves_nothing_behind)
{
    drainQueue();

    // Work that keeps posting more work (a timer round that paints and posts the next round, a chain of async
    // updates): one call runs the one message that was waiting, the rest runs in the calls that follow.
    Chain chain{40};
    chain.post();
    ASSERT_TRUE(hostPass());
    EXPECT_EQ(chain.ran, 1);
    EXPECT_TRUE(hostPassesUntil([&chain] { return chain.ran == chain.length; }));

    // A message that runs longer than a frame ends the call: what waits behind it is left to the next call.
    int quickRan = 0;
    juce::MessageManager::callAsync([] { std::this_thread::sleep_for(std::chrono::milliseconds(30)); });
    for (int i = 0; i < 3; ++i)
        juce::MessageManager::callAsync([&quickRan] { ++quickRan; });
    ASSERT_TRUE(hostPass());
    EXPECT_EQ(quickRan, 0);
    EXPECT_TRUE(hostPassesUntil([&quickRan] { return quickRan == 3; }));

    // More messages waiting than the queue's descriptor holds bytes for: a host that calls only while the descriptor
    // is ready still runs every one of them.
    constexpr int many = 1000;
    int manyRan = 0;
    for (int i = 0; i < many; ++i)
        juce::MessageManager::callAsync([&manyRan] { ++manyRan; });
    EXPECT_TRUE(hostPassesUntil([&manyRan] { return manyRan == many; }));
}
