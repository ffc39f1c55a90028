#include "editor/Image_Prefetch.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace corvane
{
namespace
{
// The key juce::ImageCache::getFromMemory files a picture under: its data pointer.
juce::int64 cacheKey(const CorvaneImages::Data& d)
{
    return (juce::int64)(juce::pointer_sized_int)d.pointer();
}
} // namespace

std::vector<juce::Image> prefetchImages(const std::vector<CorvaneImages::Id>& ids)
{
    std::vector<CorvaneImages::Id> missing;
    for (const auto id : ids)
    {
        const auto& d = CorvaneImages::get(id);
        if (d.size() > 0 && !juce::ImageCache::getFromHashCode(cacheKey(d)).isValid() &&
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
        for (auto k = next++; k < order.size(); k = next++)
        {
            const auto i = order[k];
            const auto& d = CorvaneImages::get(missing[i]);
            decoded[i] = juce::ImageFileFormat::loadFrom(d.pointer(), (size_t)d.size());
        }
    };
    const auto workers = std::min<size_t>({missing.size(), 4, std::max(1u, std::thread::hardware_concurrency())});
    std::vector<std::thread> threads;
    for (size_t w = 1; w < workers; ++w)
        threads.emplace_back(work);
    work();
    for (auto& t : threads)
        t.join();

    for (size_t i = 0; i < missing.size(); ++i)
        juce::ImageCache::addImageToCache(decoded[i], cacheKey(CorvaneImages::get(missing[i])));
    return decoded;
}

Deferred_Pictures::Deferred_Pictures(Arrival a) : arrival(std::move(a)) {}

Deferred_Pictures::~Deferred_Pictures()
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    wake.notify_all();
    if (worker.joinable())
        worker.join();
    cancelPendingUpdate();
}

juce::Image Deferred_Pictures::fetch(CorvaneImages::Id id)
{
    const auto& d = CorvaneImages::get(id);
    if (d.size() <= 0)
        return {};
    const auto cached = juce::ImageCache::getFromHashCode(cacheKey(d));
    if (cached.isValid() || std::find(waiting.begin(), waiting.end(), id) != waiting.end())
        return cached;
    waiting.push_back(id);
    {
        const std::lock_guard<std::mutex> guard(lock);
        queue.push_back(id);
    }
    if (!worker.joinable())
        worker = std::thread([this] { work(); });
    wake.notify_all();
    return {};
}

void Deferred_Pictures::work()
{
    std::unique_lock<std::mutex> guard(lock);
    for (;;)
    {
        wake.wait(guard, [this] { return stopping || !queue.empty(); });
        if (stopping)
            return;
        const auto id = queue.front();
        queue.erase(queue.begin());
        guard.unlock();
        const auto& d = CorvaneImages::get(id);
        auto image = juce::ImageFileFormat::loadFrom(d.pointer(), (size_t)d.size());
        guard.lock();
        done.emplace_back(id, std::move(image));
        triggerAsyncUpdate();
    }
}

void Deferred_Pictures::handleAsyncUpdate()
{
    std::vector<std::pair<CorvaneImages::Id, juce::Image>> arrived;
    {
        const std::lock_guard<std::mutex> guard(lock);
        arrived.swap(done);
    }
    for (auto& [id, image] : arrived)
    {
        waiting.erase(std::remove(waiting.begin(), waiting.end(), id), waiting.end());
        // Someone may have fetched the picture in the meantime: everyone shares that one.
        const auto key = cacheKey(CorvaneImages::get(id));
        const auto cached = juce::ImageCache::getFromHashCode(key);
        if (cached.isValid())
            image = cached;
        else if (image.isValid())
            juce::ImageCache::addImageToCache(image, key);
        arrival(id, image);
    }
}
} // namespace corvane
