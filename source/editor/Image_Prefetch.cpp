/*
 * Decodes embedded pictures in two ways. prefetchImages spreads the cache misses over up to four
 * threads and blocks until all are decoded. Deferred_Filmstrips passes ids from fetch through a
 * locked queue to one worker thread; each result waits in done until handleAsyncUpdate files it in
 * the filmstrip cache and calls arrival. In both, worker threads only decode, and the caches are
 * touched on the calling thread.
 */
#include "editor/Image_Prefetch.h"

#include "editor/Image_Sets.h"

#include "editor/Picture_Decoding.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace corvane
{
std::vector<juce::Image> prefetchImages(const std::vector<CorvaneImages::Id>& ids)
{
    std::vector<CorvaneImages::Id> missing;
    for (const auto id : ids)
    {
        const auto& d = CorvaneImages::get(id);
        // Empty data, pictures already cached and repeated ids are skipped: ids {A, B, A} with B
        // cached leave missing as {A}.
        if (d.size() > 0 && !juce::ImageCache::getFromHashCode(imageCacheKey(d)).isValid() &&
            std::find(missing.begin(), missing.end(), id) == missing.end())
            missing.push_back(id);
    }

    // Taken up largest first: a long strip started last would keep every other worker waiting for it. The result
    // keeps the order of first mention.
    std::vector<size_t> order(missing.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&missing](size_t a, size_t b)
                     { return CorvaneImages::get(missing[a]).size() > CorvaneImages::get(missing[b]).size(); });

    // Workers only decode; the cache is filled from this thread afterwards, so they never touch it.
    std::vector<juce::Image> decoded(missing.size());
    std::atomic<size_t> next{0};
    const auto work = [&]
    {
        // Each pass claims the next slot with an atomic increment, so every slot is decoded by
        // exactly one thread and no two threads write the same element of decoded.
        for (auto k = next++; k < order.size(); k = next++)
        {
            const auto i = order[k];
            const auto& d = CorvaneImages::get(missing[i]);
            decoded[i] = decodePicture(d);
        }
    };
    // The calling thread works too, so one fewer thread is spawned: 6 misses on 8 cores give 4
    // workers, 3 of them spawned. With no misses the count is 0 and nothing is spawned.
    // hardware_concurrency may report 0, hence the max.
    const auto workers = std::min<size_t>({missing.size(), 4, std::max(1u, std::thread::hardware_concurrency())});
    std::vector<std::thread> threads;
    for (size_t w = 1; w < workers; ++w)
        threads.emplace_back(work);
    work();
    for (auto& t : threads)
        t.join();

    for (size_t i = 0; i < missing.size(); ++i)
        juce::ImageCache::addImageToCache(decoded[i], imageCacheKey(CorvaneImages::get(missing[i])));
    return decoded;
}

Deferred_Filmstrips::Deferred_Filmstrips(Arrival a) : arrival(std::move(a)) {}

Deferred_Filmstrips::~Deferred_Filmstrips()
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    wake.notify_all();
    if (worker.joinable())
        worker.join();
    // After the join nothing more is added to done, and any callback still pending is cancelled.
    cancelPendingUpdate();
}

Deferred_Filmstrips::Strip Deferred_Filmstrips::fetch(CorvaneImages::Id id)
{
    if (CorvaneImages::get(id).size() <= 0)
        return nullptr;
    auto cached = cachedFilmstrip(id);
    if (cached != nullptr || std::find(waiting.begin(), waiting.end(), id) != waiting.end())
        return cached;
    waiting.push_back(id);
    {
        const std::lock_guard<std::mutex> guard(lock);
        queue.push_back(id);
    }
    // Before start() ids only collect in the queue; afterwards each new one wakes the worker.
    if (started)
        start();
    return nullptr;
}

void Deferred_Filmstrips::start()
{
    started = true;
    // With nothing waiting, no thread is made; the next uncached fetch calls start() again.
    if (waiting.empty())
        return;
    if (!worker.joinable())
        worker = std::thread([this] { work(); });
    wake.notify_all();
}

void Deferred_Filmstrips::work()
{
    std::unique_lock<std::mutex> guard(lock);
    for (;;)
    {
        wake.wait(guard, [this] { return stopping || !queue.empty(); });
        // Stopping is checked before the queue, so ids still queued at destruction are dropped
        // undecoded.
        if (stopping)
            return;
        const auto id = queue.front();
        queue.erase(queue.begin());
        // Decoding runs unlocked, so fetch and handleAsyncUpdate are not held up meanwhile.
        guard.unlock();
        auto strip = Compact_Filmstrip::decode(id);
        guard.lock();
        done.emplace_back(id, std::move(strip));
        triggerAsyncUpdate();
    }
}

void Deferred_Filmstrips::handleAsyncUpdate()
{
    std::vector<std::pair<CorvaneImages::Id, Strip>> arrived;
    {
        const std::lock_guard<std::mutex> guard(lock);
        arrived.swap(done);
    }
    for (auto& [id, strip] : arrived)
    {
        waiting.erase(std::remove(waiting.begin(), waiting.end(), id), waiting.end());
        // Someone may have filed the strip in the meantime: everyone shares that one.
        strip = addFilmstripToCache(id, strip);
        arrival(id, strip);
    }
}
} // namespace corvane
