#include "editor/Prescaled_Picture.h"

#include <cmath>

namespace corvane
{
void Prescaled_Picture::draw(juce::Graphics& g, const juce::Image& source, juce::Rectangle<int> area,
                             juce::Rectangle<int> target)
{
    area = area.getIntersection(source.getBounds());
    if (!source.isValid() || area.isEmpty() || target.isEmpty() || !g.clipRegionIntersects(target))
        return;

    // Same size: nothing to resample, and no copy to hold.
    if (area.getWidth() == target.getWidth() && area.getHeight() == target.getHeight())
    {
        g.drawImageAt(source.getClippedImage(area), target.getX(), target.getY());
        return;
    }

    // At a fractional display scale a component's origin falls between device pixels, where a copy would be drawn
    // resampled again (and blurred): such displays keep JUCE's own resampling.
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (pixelScale != std::floor(pixelScale) || pixelScale < 1.0f)
    {
        g.drawImage(source, target.getX(), target.getY(), target.getWidth(), target.getHeight(), area.getX(),
                    area.getY(), area.getWidth(), area.getHeight());
        return;
    }
    const int width = juce::roundToInt((float)target.getWidth() * pixelScale);
    const int height = juce::roundToInt((float)target.getHeight() * pixelScale);
    if (width <= 0 || height <= 0)
        return;

    // Image equality is identity of the pixels: a picture replaced (or a frame put together again) makes a new copy.
    if (!scaled.isValid() || madeFrom != source || madeArea != area || madeWidth != width || madeHeight != height ||
        madeScale != pixelScale)
    {
        // A needle or lamp changes frame many times at one size: its copy's pixels are reused.
        if (scaled.isValid() && scaled.getWidth() == width && scaled.getHeight() == height)
            scaled.clear(scaled.getBounds());
        else
            scaled = juce::Image(juce::Image::ARGB, width, height, true);
        {
            juce::Graphics copyContext(scaled);
            copyContext.addTransform(juce::AffineTransform::scale(pixelScale));
            copyContext.drawImage(source, 0, 0, target.getWidth(), target.getHeight(), area.getX(), area.getY(),
                                  area.getWidth(), area.getHeight());
        }
        madeFrom = source;
        madeArea = area;
        madeWidth = width;
        madeHeight = height;
        madeScale = pixelScale;
        ++made;
    }

    if (pixelScale == 1.0f)
        g.drawImageAt(scaled, target.getX(), target.getY());
    else
        g.drawImageTransformed(
            scaled,
            juce::AffineTransform::scale(1.0f / pixelScale).translated((float)target.getX(), (float)target.getY()));
}

void Prescaled_Picture::reset()
{
    scaled = {};
    madeFrom = {};
    madeArea = {};
    madeWidth = madeHeight = 0;
    madeScale = 0.0f;
}
} // namespace corvane
