// Decoding the pictures an opening window needs side by side instead of one after another, and the pictures its first
// paint can do without after it.
#pragma once

#include "Corvane_Images.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <condition_variable>
#include <functional>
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

// Pictures decoded one after another on a worker thread of their own, each handed to the message thread when done:
// for large pictures a first paint can do without (the holder paints from what it has and repaints on arrival).
// Nothing is decoded before start(). Destroying it lets the worker finish the picture in hand and joins it, so no
// decoding outlives its holder.
class Deferred_Pictures : private juce::AsyncUpdater
{
  public:
    // Called on the message thread for each picture decoded; the picture is in the image cache by then.
    using Arrival = std::function<void(CorvaneImages::Id, const juce::Image&)>;

    explicit Deferred_Pictures(Arrival arrival);
    ~Deferred_Pictures() override;

    // The picture from the image cache when it is decoded already; otherwise an invalid image now, and the arrival
    // call later. Asking again for a picture on its way changes nothing. Message thread.
    juce::Image fetch(CorvaneImages::Id id);
    // Whether a picture asked for has not arrived yet. Message thread.
    bool pending() const { return !waiting.empty(); }
    // Decoding begins: pictures asked for before wait for this (a first paint should not share the cores with them).
    // Message thread.
    void start();

  private:
    void handleAsyncUpdate() override;
    void work();

    Arrival arrival;
    std::vector<CorvaneImages::Id> waiting; // asked for, not arrived (message thread)
    std::mutex lock;
    std::condition_variable wake;
    std::vector<CorvaneImages::Id> queue;                        // guarded by lock
    std::vector<std::pair<CorvaneImages::Id, juce::Image>> done; // guarded by lock
    bool stopping = false;                                       // guarded by lock
    bool started = false;                                        // message thread
    std::thread worker;                                          // started on the first picture not cached
};
} // namespace corvane
