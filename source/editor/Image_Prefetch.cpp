#include "editor/Image_Prefetch.h"

#include <png.h>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstring>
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
// libpng reads the embedded bytes through this.
struct Png_Source
{
    const unsigned char* bytes;
    size_t size, position;
};

void readPngBytes(png_structp png, png_bytep out, png_size_t count)
{
    auto& source = *static_cast<Png_Source*>(png_get_io_ptr(png));
    if (count > source.size - source.position)
        png_error(png, "truncated");
    std::memcpy(out, source.bytes + source.position, count);
    source.position += count;
}

// Only plain functions with trivially destructible locals run between setjmp and a possible longjmp.
bool readOpaqueHeader(png_structp png, png_infop info, png_uint_32& width, png_uint_32& height)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    if (depth != 8 || colour != PNG_COLOR_TYPE_RGB || interlace != PNG_INTERLACE_NONE ||
        png_get_valid(png, info, PNG_INFO_tRNS) != 0)
        return false;
    png_set_bgr(png); // juce::PixelRGB lies in memory as blue, green, red
    png_read_update_info(png, info);
    return true;
}

bool readRows(png_structp png, png_bytep* rows, png_uint_32 height)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    for (png_uint_32 y = 0; y < height; ++y)
        png_read_row(png, rows[y], nullptr);
    return true;
}

// An opaque 8-bit picture decoded straight into its RGB image, row by row: the same pixels juce's loader gives, without
// the loader's whole-picture buffer of four bytes a pixel (48 MB for a needle strip) on top of the image. Anything else
// goes through juce's loader.
juce::Image decodePicture(const CorvaneImages::Data& d)
{
    const auto viaJuce = [&d] { return juce::ImageFileFormat::loadFrom(d.pointer(), (size_t)d.size()); };
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return viaJuce();
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return viaJuce();
    }
    Png_Source source{static_cast<const unsigned char*>(d.pointer()), (size_t)d.size(), 0};
    png_set_read_fn(png, &source, readPngBytes);

    png_uint_32 width = 0, height = 0;
    juce::Image image;
    if (readOpaqueHeader(png, info, width, height) && width > 0 && height > 0)
    {
        image = juce::Image(juce::Image::RGB, (int)width, (int)height, false);
        bool complete = false;
        {
            const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
            if (pixels.pixelStride == 3)
            {
                std::vector<png_bytep> rows((size_t)height);
                for (png_uint_32 y = 0; y < height; ++y)
                    rows[y] = pixels.getLinePointer((int)y);
                complete = readRows(png, rows.data(), height);
            }
        }
        if (!complete)
            image = juce::Image();
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return image.isValid() ? image : viaJuce();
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
            decoded[i] = decodePicture(d);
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
    if (started)
        start();
    return {};
}

void Deferred_Pictures::start()
{
    started = true;
    if (waiting.empty())
        return;
    if (!worker.joinable())
        worker = std::thread([this] { work(); });
    wake.notify_all();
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
        auto image = decodePicture(d);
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
