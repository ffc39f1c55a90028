// Decoding the pictures an opening window needs side by side instead of one after another, and the pictures its first
// paint can do without after it.
#pragma once

#include "Corvane_Images.h"
#include "editor/Compact_Filmstrip.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace corvane
{
// Decodes the pictures that the image cache does not hold yet on a few worker threads, adds them to the cache and
// returns once all are decoded. The caller keeps the result until its own fetches (message thread) have taken the
// pictures from the cache, so that no cache clean-up can drop them in between. Message thread.
std::vector<juce::Image> prefetchImages(const std::vector<CorvaneImages::Id>& ids);

// Filmstrips decoded one after another on a worker thread of their own into compact filmstrips (Compact_Filmstrip.h),
// each handed to the message thread when done: for large strips a first paint can do without (the holder paints from
// what it has and repaints on arrival). Nothing is decoded before start(). Destroying it lets the worker finish the
// strip in hand and joins it, so no decoding outlives its holder.
class Deferred_Filmstrips : private juce::AsyncUpdater
{
  public:
    using Strip = std::shared_ptr<const Compact_Filmstrip>;
    // Called on the message thread for each strip decoded (null when it does not decode); the strip is in the
    // filmstrip cache by then.
    using Arrival = std::function<void(CorvaneImages::Id, const Strip&)>;

    explicit Deferred_Filmstrips(Arrival arrival);
    ~Deferred_Filmstrips() override;

    // The strip from the filmstrip cache when it is decoded already; otherwise null now, and the arrival call later.
    // Asking again for a strip on its way changes nothing. Message thread.
    Strip fetch(CorvaneImages::Id id);
    // Whether a strip asked for has not arrived yet. Message thread.
    bool pending() const { return !waiting.empty(); }
    // Decoding begins: strips asked for before wait for this (a first paint should not share the cores with them).
    // Message thread.
    void start();

  private:
    void handleAsyncUpdate() override;
    void work();

    Arrival arrival;
    std::vector<CorvaneImages::Id> waiting; // asked for, not arrived (message thread)
    std::mutex lock;
    std::condition_variable wake;
    std::vector<CorvaneImages::Id> queue;                  // guarded by lock
    std::vector<std::pair<CorvaneImages::Id, Strip>> done; // guarded by lock
    bool stopping = false;                                 // guarded by lock
    bool started = false;                                  // message thread
    std::thread worker;                                    // started on the first strip not cached
};
} // namespace corvane
