#include "editor/Shown_Filmstrip.h"

#include <cmath>
#include <cstring>

namespace corvane
{
void Shown_Filmstrip::reset()
{
    madeFor = nullptr;
    madeSize = {};
    madeScale = 0.0f;
    resampler.reset();
    source = {};
    sourceIndex = -1;
    first = shown = {};
    shownIndex = -1;
    frames.clear();
    frames.shrink_to_fit();
    pixels.clear();
    pixels.shrink_to_fit();
    resampled = 0;
}

size_t Shown_Filmstrip::heldBytes() const
{
    size_t bytes = pixels.capacity() * sizeof(std::uint32_t) + frames.capacity() * sizeof(Frame);
    for (const auto& frame : frames)
        bytes += frame.runs.capacity() * sizeof(Run);
    for (const auto* image : {&first, &shown, &source, &resampler.copy()})
        if (image->isValid())
            bytes += (size_t)image->getWidth() * (size_t)image->getHeight() * 4;
    return bytes;
}

void Shown_Filmstrip::putTogether(int index)
{
    if (index == sourceIndex && source.isValid())
        return;
    const bool inPlace = source.isValid() && sourceIndex >= 0;
    madeFor->render(index, source);
    // Written again in the same pixels, which the resampler cannot tell from the last frame: it is told where they
    // may differ.
    if (inPlace)
        resampler.sourceChanged(madeFor->differingBetween(sourceIndex, index));
    else
        resampler.reset();
    sourceIndex = index;
}

void Shown_Filmstrip::makeFrame(int index, juce::Rectangle<int> target, float pixelScale)
{
    putTogether(index);
    const auto& copy = resampler.copyFor(source, source.getBounds(), target, pixelScale);
    auto& frame = frames[(size_t)index];
    frame.made = true;
    ++resampled;
    if (!copy.isValid() || copy.getBounds() != first.getBounds())
        return;

    const juce::Image::BitmapData made(copy, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData face(first, juce::Image::BitmapData::readOnly);
    if (made.pixelStride != 4 || face.pixelStride != 4)
        return;
    for (int y = 0; y < made.height; ++y)
    {
        const auto* row = reinterpret_cast<const std::uint32_t*>(made.getLinePointer(y));
        const auto* faceRow = reinterpret_cast<const std::uint32_t*>(face.getLinePointer(y));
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
            frame.runs.push_back({y, start, x - start, pixels.size()});
            pixels.insert(pixels.end(), row + start, row + x);
        }
    }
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
    for (const auto& run : frames[(size_t)index].runs)
        std::memcpy(out.getPixelPointer(run.x, run.row), pixels.data() + run.offset, (size_t)run.count * 4);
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
    return source;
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
        putTogether(index);
        resampler.draw(g, source, target);
        return;
    }

    const int width = juce::roundToInt((float)target.getWidth() * pixelScale);
    const int height = juce::roundToInt((float)target.getHeight() * pixelScale);
    if (target.withZeroOrigin() != madeSize || pixelScale != madeScale || !first.isValid())
    {
        // Nothing of the last size is kept, so that a rebuild that fails leaves no frame to be shown over.
        frames.assign((size_t)strip->frameCount(), {});
        std::vector<std::uint32_t>().swap(pixels); // a larger scale's runs let go of
        resampled = 0;
        first = shown = {};
        shownIndex = -1;
        madeSize = {};
        madeScale = 0.0f;
        putTogether(0);
        const auto& face = resampler.copyFor(source, source.getBounds(), target, pixelScale);
        if (!face.isValid() || face.getWidth() != width || face.getHeight() != height)
            return;
        first = face.createCopy();
        shown = face.createCopy();
        shownIndex = 0;
        frames[0].made = true;
        madeSize = target.withZeroOrigin();
        madeScale = pixelScale;
    }
    if (!frames[(size_t)index].made)
        makeFrame(index, target, pixelScale);
    show(index);
    Prescaled_Picture::drawHeld(g, shown, target, pixelScale);
}
} // namespace corvane
