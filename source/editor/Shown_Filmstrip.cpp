#include "editor/Shown_Filmstrip.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace corvane
{
Shown_Filmstrip::Ahead::~Ahead()
{
    cancelled = true;
    if (worker.joinable())
        worker.join();
}

Shown_Filmstrip::~Shown_Filmstrip() = default;

void Shown_Filmstrip::reset()
{
    ahead.reset();
    tookAhead = false;
    madeFor = nullptr;
    madeSize = {};
    madeScale = 0.0f;
    maker.resampler.reset();
    maker.source = {};
    maker.sourceIndex = -1;
    first = shown = {};
    shownIndex = -1;
    frames.clear();
    frames.shrink_to_fit();
    resampled = 0;
}

size_t Shown_Filmstrip::heldBytes() const
{
    size_t bytes = frames.capacity() * sizeof(Frame);
    for (const auto& frame : frames)
        bytes += frame.runs.capacity() * sizeof(Run) + frame.pixels.capacity() * sizeof(std::uint32_t);
    for (const auto* image : {&first, &shown, &maker.source, &maker.resampler.copy()})
        if (image->isValid())
            bytes += (size_t)image->getWidth() * (size_t)image->getHeight() * 4;
    return bytes;
}

void Shown_Filmstrip::Maker::putTogether(const Compact_Filmstrip& strip, int index)
{
    if (index == sourceIndex && source.isValid())
        return;
    const bool inPlace = source.isValid() && sourceIndex >= 0;
    strip.render(index, source);
    // Written again in the same pixels, which the resampler cannot tell from the last frame: it is told where they
    // may differ.
    if (inPlace)
        resampler.sourceChanged(strip.differingBetween(sourceIndex, index));
    else
        resampler.reset();
    sourceIndex = index;
}

void Shown_Filmstrip::Maker::make(const Compact_Filmstrip& strip, const juce::Image& face, int index,
                                  juce::Rectangle<int> target, float pixelScale, Frame& frame)
{
    putTogether(strip, index);
    const auto& copy = resampler.copyFor(source, source.getBounds(), target, pixelScale);
    frame.made = true;
    if (!copy.isValid() || copy.getBounds() != face.getBounds())
        return;

    const juce::Image::BitmapData made(copy, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData faceData(face, juce::Image::BitmapData::readOnly);
    if (made.pixelStride != 4 || faceData.pixelStride != 4 || made.width > 0xffff || made.height > 0xffff)
        return;
    runs.clear();
    pixels.clear();
    for (int y = 0; y < made.height; ++y)
    {
        const auto* row = reinterpret_cast<const std::uint32_t*>(made.getLinePointer(y));
        const auto* faceRow = reinterpret_cast<const std::uint32_t*>(faceData.getLinePointer(y));
        for (int x = 0; x < made.width;)
        {
            if (row[x] == faceRow[x])
            {
                ++x;
                continue;
            }
            const int start = x;
            while (x < made.width && row[x] != faceRow[x])
                ++x;
            runs.push_back({(std::uint16_t)y, (std::uint16_t)start, (std::uint16_t)(x - start)});
            pixels.insert(pixels.end(), row + start, row + x);
        }
    }
    frame.runs.assign(runs.begin(), runs.end());
    frame.pixels.assign(pixels.begin(), pixels.end());
}

void Shown_Filmstrip::putTogether(int index)
{
    maker.putTogether(*madeFor, index);
}

void Shown_Filmstrip::makeFrame(int index, juce::Rectangle<int> target, float pixelScale)
{
    maker.make(*madeFor, first, index, target, pixelScale, frames[(size_t)index]);
    ++resampled;
}

void Shown_Filmstrip::startAhead(juce::Rectangle<int> target, float pixelScale)
{
    ahead = std::make_unique<Ahead>();
    // The worker keeps the strip and frame 0 at this size alive; neither is written again, only let go of. Where no
    // thread can be started, the frames are made here as they are shown.
    try
    {
        ahead->worker = std::thread(
            [job = ahead.get(), strip = madeFor, face = first, target, pixelScale]
            {
                // A failure here (the frames' memory running out) leaves them to the message thread, as if no worker
                // had started: nothing may end the host's process.
                try
                {
                    Maker own;
                    std::vector<Frame> made((size_t)std::max(strip->frameCount(), 1));
                    made.front().made = true;
                    for (int index = 1; index < (int)made.size(); ++index)
                    {
                        if (job->cancelled.load(std::memory_order_relaxed))
                            return;
                        own.make(*strip, face, index, target, pixelScale, made[(size_t)index]);
                    }
                    job->frames = std::move(made);
                    job->done.store(true, std::memory_order_release);
                }
                catch (...)
                {
                }
            });
    }
    catch (...)
    {
        ahead.reset();
    }
}

void Shown_Filmstrip::takeAhead()
{
    if (ahead == nullptr || !ahead->done.load(std::memory_order_acquire))
        return;
    // The frame shown keeps the runs it was shown with, so that the next frame puts back exactly those pixels.
    if (shownIndex > 0 && frames[(size_t)shownIndex].made)
        ahead->frames[(size_t)shownIndex] = std::move(frames[(size_t)shownIndex]);
    frames = std::move(ahead->frames);
    ahead.reset();
    tookAhead = true;
    // Every frame is made: the copy at the shown size is not needed again until the size changes.
    maker.resampler.reset();
}

void Shown_Filmstrip::waitForFramesAhead()
{
    if (ahead != nullptr && ahead->worker.joinable())
        ahead->worker.join();
}

void Shown_Filmstrip::show(int index)
{
    if (index == shownIndex)
        return;
    const juce::Image::BitmapData out(shown, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData face(first, juce::Image::BitmapData::readOnly);
    if (out.pixelStride != 4 || face.pixelStride != 4)
        return;
    if (shownIndex >= 0)
        for (const auto& run : frames[(size_t)shownIndex].runs)
            std::memcpy(out.getPixelPointer(run.x, run.row), face.getPixelPointer(run.x, run.row),
                        (size_t)run.count * 4);
    const auto* from = frames[(size_t)index].pixels.data();
    for (const auto& run : frames[(size_t)index].runs)
    {
        std::memcpy(out.getPixelPointer(run.x, run.row), from, (size_t)run.count * 4);
        from += run.count;
    }
    shownIndex = index;
}

const juce::Image& Shown_Filmstrip::frameAtOwnSize(const std::shared_ptr<const Compact_Filmstrip>& strip, int index)
{
    if (strip != madeFor)
    {
        reset();
        madeFor = strip;
    }
    if (strip == nullptr || strip->frameCount() <= 0)
    {
        static const juce::Image none;
        return none;
    }
    putTogether(juce::jlimit(0, strip->frameCount() - 1, index));
    return maker.source;
}

void Shown_Filmstrip::draw(juce::Graphics& g, const std::shared_ptr<const Compact_Filmstrip>& strip, int index,
                           juce::Rectangle<int> target)
{
    if (strip == nullptr || strip->frameCount() <= 0 || target.isEmpty() || !g.clipRegionIntersects(target))
        return;
    index = juce::jlimit(0, strip->frameCount() - 1, index);
    if (strip != madeFor)
    {
        reset();
        madeFor = strip;
    }

    // Shown at its own size, or on a display whose scale puts a component between device pixels: the frame put
    // together is drawn as it is (the resampler keeps JUCE's own resampling for the latter).
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const bool ownSize = strip->frameWidth() == target.getWidth() && strip->frameHeight() == target.getHeight();
    if (ownSize || pixelScale != std::floor(pixelScale) || pixelScale < 1.0f)
    {
        // No copy at another size is drawn here: one left from another size would only gather the changes.
        if (maker.resampler.copy().isValid())
            maker.resampler.reset();
        putTogether(index);
        maker.resampler.draw(g, maker.source, target);
        return;
    }

    const int width = juce::roundToInt((float)target.getWidth() * pixelScale);
    const int height = juce::roundToInt((float)target.getHeight() * pixelScale);
    if (target.withZeroOrigin() != madeSize || pixelScale != madeScale || !first.isValid())
    {
        // Nothing of the last size is kept, so that a rebuild that fails leaves no frame to be shown over.
        ahead.reset();
        std::vector<Frame>((size_t)strip->frameCount()).swap(frames); // the last size's runs let go of
        resampled = 0;
        first = shown = {};
        shownIndex = -1;
        madeSize = {};
        madeScale = 0.0f;
        putTogether(0);
        const auto& face = maker.resampler.copyFor(maker.source, maker.source.getBounds(), target, pixelScale);
        if (!face.isValid() || face.getWidth() != width || face.getHeight() != height)
            return;
        first = face.createCopy();
        shown = face.createCopy();
        shownIndex = 0;
        frames[0].made = true;
        madeSize = target.withZeroOrigin();
        madeScale = pixelScale;
        if (makesAhead && strip->frameCount() > 1)
            startAhead(target, pixelScale);
    }
    takeAhead();
    if (!frames[(size_t)index].made)
        makeFrame(index, target, pixelScale);
    show(index);
    Prescaled_Picture::drawHeld(g, shown, target, pixelScale);
}
} // namespace corvane
