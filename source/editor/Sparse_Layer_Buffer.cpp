#include "editor/Sparse_Layer_Buffer.h"

namespace corvane
{
Sparse_Layer_Buffer::Sparse_Layer_Buffer(juce::Component& c) : owner(c) {}

void Sparse_Layer_Buffer::install(juce::Component& component)
{
    component.setCachedComponentImage(nullptr);
    component.setCachedComponentImage(new Sparse_Layer_Buffer(component));
}

void Sparse_Layer_Buffer::paint(juce::Graphics& g)
{
    // Made the way juce's own buffer makes its picture, so that both show the same pixels.
    scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto compBounds = owner.getLocalBounds();
    const auto imageBounds = compBounds * scale;

    if (image.isNull() || image.getBounds() != imageBounds)
    {
        image = juce::Image(juce::Image::ARGB, juce::jmax(1, imageBounds.getWidth()),
                            juce::jmax(1, imageBounds.getHeight()), true);
        validArea.clear();
    }

    if (!validArea.containsRectangle(compBounds))
    {
        {
            juce::Graphics imG(image);
            auto& lg = imG.getInternalContext();
            lg.addTransform(juce::AffineTransform::scale(scale));
            for (auto& r : validArea)
                lg.excludeClipRectangle(r);
            lg.setFill(juce::Colours::transparentBlack);
            lg.fillRect(compBounds, true);
            lg.setFill(juce::Colours::black);
            owner.paintEntireComponent(imG, true);
        }
        validArea = compBounds;
        findVisibleTiles();
    }

    const auto clip = g.getClipBounds();
    const auto toComponent =
        juce::AffineTransform::scale((float)compBounds.getWidth() / (float)imageBounds.getWidth(),
                                     (float)compBounds.getHeight() / (float)imageBounds.getHeight());
    g.setColour(juce::Colours::black.withAlpha(owner.getAlpha()));
    for (const auto& piece : pieces)
        if (piece.area.intersects(clip))
            g.drawImageTransformed(piece.pixels,
                                   juce::AffineTransform::translation((float)piece.origin.x, (float)piece.origin.y)
                                       .followedBy(toComponent),
                                   false);
}

juce::RectangleList<int> Sparse_Layer_Buffer::visibleRegion() const
{
    juce::RectangleList<int> region;
    for (const auto& piece : pieces)
        region.add(piece.area);
    return region;
}

void Sparse_Layer_Buffer::findVisibleTiles()
{
    pieces.clear();
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    const auto compBounds = owner.getLocalBounds();
    const float toComponentX = (float)compBounds.getWidth() / (float)image.getWidth();
    const float toComponentY = (float)compBounds.getHeight() / (float)image.getHeight();
    const auto tileVisible = [&](int left, int top, int right, int bottom)
    {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (pixels.getPixelPointer(x, y)[juce::PixelARGB::indexA] != 0)
                    return true;
        return false;
    };
    const auto addPiece = [&](int left, int top, int right, int bottom)
    {
        const juce::Rectangle<int> inPicture(left, top, right - left, bottom - top);
        // Grown to whole component pixels: a pixel more of a transparent tile is drawn, none of a visible one is
        // left out.
        const auto area = juce::Rectangle<float>((float)left * toComponentX, (float)top * toComponentY,
                                                 (float)inPicture.getWidth() * toComponentX,
                                                 (float)inPicture.getHeight() * toComponentY)
                              .getSmallestIntegerContainer()
                              .getIntersection(compBounds);
        pieces.push_back({image.getClippedImage(inPicture), inPicture.getPosition(), area});
    };
    for (int top = 0; top < pixels.height; top += tileSize)
    {
        const int bottom = juce::jmin(pixels.height, top + tileSize);
        int runStart = -1;
        for (int left = 0; left < pixels.width; left += tileSize)
        {
            const int right = juce::jmin(pixels.width, left + tileSize);
            const bool visible = tileVisible(left, top, right, bottom);
            if (visible && runStart < 0)
                runStart = left;
            if (!visible && runStart >= 0)
            {
                addPiece(runStart, top, left, bottom);
                runStart = -1;
            }
        }
        if (runStart >= 0)
            addPiece(runStart, top, pixels.width, bottom);
    }
}

bool Sparse_Layer_Buffer::invalidateAll()
{
    validArea.clear();
    return true;
}

bool Sparse_Layer_Buffer::invalidate(const juce::Rectangle<int>& area)
{
    validArea.subtract(area);
    return true;
}

void Sparse_Layer_Buffer::releaseResources()
{
    pieces.clear();
    image = {};
}
} // namespace corvane
