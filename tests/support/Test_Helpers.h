// Small helpers shared by the processor tests.
#pragma once

#include "processor/Kavo_Plugin_Template_Stages.h"
#include "support/Hang_Guard.h"

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

namespace juce
{
// The message loop's own dispatch step (juce_events). The plug-in build has no modal loops, so the tests run the
// message thread's queue with it directly.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace corvane_test
{
// Runs the message thread's queue (the caller must be the message thread) until `done` holds or the time is up, as a
// host's idle loop would. Returns whether `done` held.
template <typename Predicate> bool runMessagesUntil(Predicate&& done, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::yield();
    }
    return true;
}

// The same for something that is bound to come (a worker's result, a posted message, a timer's tick): only a hang
// ends the wait, after the hang guard.
template <typename Predicate> bool runMessagesUntil(Predicate&& done)
{
    return runMessagesUntil(std::forward<Predicate>(done), hangGuard);
}

// Runs the message thread's queue for at least `time` and until every message posted before the call has been
// delivered. One call of the queue takes only about a frame's worth of messages, so on a loaded machine a span alone
// can end with a posted message (a text editor's Return, an async update) still waiting; what the caller then checks
// must not depend on how fast the machine was.
inline void pumpMessages(std::chrono::milliseconds time)
{
    auto delivered = std::make_shared<bool>(false);
    if (!juce::MessageManager::callAsync([delivered] { *delivered = true; }))
        *delivered = true;
    const auto spanEnds = std::chrono::steady_clock::now() + time;
    runMessagesUntil([&delivered, spanEnds] { return *delivered && std::chrono::steady_clock::now() >= spanEnds; });
}

// A processor built as the given format's client would build it.
inline std::unique_ptr<Kavo_Plugin_Template>
makeProcessor(juce::AudioProcessor::WrapperType type = juce::AudioProcessor::wrapperType_Undefined)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin(type);
    auto processor = std::make_unique<Kavo_Plugin_Template>();
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

// Every parameter's normalised value, in host order.
inline std::vector<float> normalisedValues(juce::AudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* p : processor.getParameters())
        values.push_back(p->getValue());
    return values;
}

inline juce::RangedAudioParameter& parameter(Kavo_Plugin_Template& processor, const juce::String& id)
{
    auto* p = processor.valueTreeState.getParameter(id);
    if (p == nullptr)
        throw std::runtime_error(("no parameter " + id).toStdString());
    return *p;
}
} // namespace corvane_test
