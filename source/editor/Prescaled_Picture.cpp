#include "editor/Prescaled_Picture.h"

#include <algorithm>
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
        const auto part = area == source.getBounds() ? source : source.getClippedImage(area);
        if (g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f)
            drawHeld(g, part, target, 1.0f);
        else
            g.drawImageAt(part, target.getX(), target.getY());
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
    const auto& copy = copyFor(source, area, target, pixelScale);
    if (copy.isValid())
        drawHeld(g, copy, target, pixelScale);
}

void Prescaled_Picture::drawHeld(juce::Graphics& g, const juce::Image& picture, juce::Rectangle<int> target,
                                 float pixelScale)
{
    const int scale = (int)pixelScale;
    if (!picture.isValid() || scale < 1 || picture.getWidth() != target.getWidth() * scale ||
        picture.getHeight() != target.getHeight() * scale)
        return;
    const auto clip = g.getClipBounds().getIntersection(target);
    if (clip.isEmpty())
        return;

    const auto drawPart = [&](juce::Rectangle<int> part)
    {
        const auto piece = part == target ? picture : picture.getClippedImage((part - target.getPosition()) * scale);
        if (scale == 1)
            g.drawImageAt(piece, part.getX(), part.getY());
        else
            g.drawImageTransformed(
                piece,
                juce::AffineTransform::scale(1.0f / pixelScale).translated((float)part.getX(), (float)part.getY()));
    };
    // A clip within a tile or two is drawn at once: tiles would only add draws. So is any clip through a scale, where
    // JUCE only knows whether the clip's bounds reach a tile, not its rectangles.
    if ((clip.getWidth() <= 2 * heldTile && clip.getHeight() <= heldTile) || scale != 1)
    {
        drawPart(clip);
        return;
    }

    // Tiles counted from the picture's corner, so that a tile's pixels are the same whatever the clip.
    const auto tileStart = [](int from, int origin) { return origin + ((from - origin) / heldTile) * heldTile; };
    for (int y = tileStart(clip.getY(), target.getY()); y < clip.getBottom(); y += heldTile)
    {
        const int top = std::max(y, clip.getY()), bottom = std::min(y + heldTile, clip.getBottom());
        int runStart = -1, runEnd = -1;
        for (int x = tileStart(clip.getX(), target.getX()); x < clip.getRight(); x += heldTile)
        {
            const int left = std::max(x, clip.getX()), right = std::min(x + heldTile, clip.getRight());
            if (g.clipRegionIntersects({left, top, right - left, bottom - top}))
            {
                if (runStart < 0)
                    runStart = left;
                runEnd = right;
            }
            else if (runStart >= 0)
            {
                drawPart({runStart, top, runEnd - runStart, bottom - top});
                runStart = -1;
            }
        }
        if (runStart >= 0)
            drawPart({runStart, top, runEnd - runStart, bottom - top});
    }
}

const juce::Image& Prescaled_Picture::copyFor(const juce::Image& source, juce::Rectangle<int> area,
                                              juce::Rectangle<int> target, float pixelScale)
{
    const int width = juce::roundToInt((float)target.getWidth() * pixelScale);
    const int height = juce::roundToInt((float)target.getHeight() * pixelScale);
    if (width <= 0 || height <= 0)
    {
        static const juce::Image none;
        return none;
    }

    // Image equality is identity of the pixels: a picture replaced (or a frame put together again) makes a new copy.
    if (!scaled.isValid() || madeFrom != source || madeArea != area || madeWidth != width || madeHeight != height ||
        madeScale != pixelScale)
    {
        // A needle or lamp changes frame many times at one size: its copy's pixels are reused.
        if (scaled.isValid() && scaled.getWidth() == width && scaled.getHeight() == height)
            scaled.clear(scaled.getBounds());
        else
            scaled = juce::Image(juce::Image::ARGB, width, height, true);
        makeCopy(source, area, target.getWidth(), target.getHeight(), pixelScale,
                 juce::RectangleList<int>(scaled.getBounds()));
        madeFrom = source;
        madeArea = area;
        madeWidth = width;
        madeHeight = height;
        madeScale = pixelScale;
        ++made;
    }
    else if (!staleAreas.isEmpty())
    {
        // Each pixel of the copy is resampled from the source pixels around its own place (up to one copy pixel's
        // worth of source either side when shrinking): a part made again reaches that far past the change, plus a
        // margin, and takes whole bands across (see makeCopy).
        const double perSourceX = (double)width / (double)area.getWidth();
        const double perSourceY = (double)height / (double)area.getHeight();
        juce::RectangleList<int> parts;
        for (const auto& stale : staleAreas)
        {
            const auto inArea = stale.getIntersection(area);
            if (inArea.isEmpty())
                continue;
            const auto reach =
                inArea.expanded((int)std::ceil(1.0 / perSourceX) + 2, (int)std::ceil(1.0 / perSourceY) + 2);
            const int left = (int)std::floor((double)(reach.getX() - area.getX()) * perSourceX) - 2;
            const int top = (int)std::floor((double)(reach.getY() - area.getY()) * perSourceY) - 2;
            const int right = (int)std::ceil((double)(reach.getRight() - area.getX()) * perSourceX) + 2;
            const int bottom = (int)std::ceil((double)(reach.getBottom() - area.getY()) * perSourceY) + 2;
            const auto part =
                juce::Rectangle<int>(left, top, right - left, bottom - top).getIntersection(scaled.getBounds());
            if (!part.isEmpty())
                parts.add(part.withLeft(part.getX() / copyBand * copyBand)
                              .withRight(juce::jmin(scaled.getWidth(),
                                                    (part.getRight() + copyBand - 1) / copyBand * copyBand)));
        }
        // The parts overlap nowhere (a rectangle list keeps them apart), and their edges across stay on the bands.
        if (!parts.isEmpty())
        {
            for (const auto& part : parts)
                scaled.clear(part);
            makeCopy(source, area, target.getWidth(), target.getHeight(), pixelScale, parts);
            ++partsRemade;
        }
    }
    staleAreas.clear();

    return scaled;
}

void Prescaled_Picture::makeCopy(const juce::Image& source, juce::Rectangle<int> area, int targetWidth,
                                 int targetHeight, float pixelScale, const juce::RectangleList<int>& parts)
{
    // juce resamples a row as one span and steps along it from where it starts, so where a span starts shifts its
    // rounding: a copy made in parts is always made in the same columns of bands, whole or in part, and a part made
    // again shows exactly what a whole new copy shows. Other copies are made in whole rows, as juce draws them.
    const int band = inParts ? copyBand : juce::jmax(1, scaled.getWidth());
    juce::Graphics copyContext(scaled);
    for (const auto& part : parts)
        for (int x = part.getX() - part.getX() % band; x < part.getRight(); x += band)
        {
            copyContext.saveState();
            copyContext.reduceClipRegion(
                juce::Rectangle<int>(x, part.getY(), band, part.getHeight()).getIntersection(part));
            copyContext.addTransform(juce::AffineTransform::scale(pixelScale));
            copyContext.drawImage(source, 0, 0, targetWidth, targetHeight, area.getX(), area.getY(), area.getWidth(),
                                  area.getHeight());
            copyContext.restoreState();
        }
}

void Prescaled_Picture::sourceChanged(const juce::RectangleList<int>& sourceAreas)
{
    if (!inParts)
    {
        reset();
        return;
    }
    // With no copy held, the next draw makes a whole one: nothing to remember (a picture drawn at its own size would
    // otherwise gather every change it is told of).
    if (!scaled.isValid())
        return;
    for (const auto& area : sourceAreas)
        staleAreas.addWithoutMerging(area);
}

void Prescaled_Picture::reset()
{
    staleAreas.clear();
    scaled = {};
    madeFrom = {};
    madeArea = {};
    madeWidth = madeHeight = 0;
    madeScale = 0.0f;
}
} // namespace corvane
