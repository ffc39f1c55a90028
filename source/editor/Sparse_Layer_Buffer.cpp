/*
 * Keeps a component's picture at display scale and draws only the parts of it with some visible
 * pixel. Each `prepare` repaints the stale part of the picture, then splits it into 32-pixel
 * tiles, keeps those with a non-zero alpha and joins neighbours along a row into pieces.
 * `handOverTilesClearOf` and `takeBackTiles` move tiles between the drawn list and the handed list
 * and gather the pieces again. `paint` always draws the kept pieces, and draws the handed ones
 * unless the context was named by `handedTilesDrawnIn`. Every change to the picture or its tiles
 * raises `version`.
 */
#include "editor/Sparse_Layer_Buffer.h"

#include <algorithm>
#include <utility>

namespace corvane
{
Sparse_Layer_Buffer::Sparse_Layer_Buffer(juce::Component& c) : owner(c) {}

void Sparse_Layer_Buffer::install(juce::Component& component)
{
    // The component owns the buffer it is given, so the old buffer is let go of before the new one
    // is made.
    component.setCachedComponentImage(nullptr);
    component.setCachedComponentImage(new Sparse_Layer_Buffer(component));
}

namespace
{
const juce::Identifier& drawsNothingProperty()
{
    // Only the property's presence is checked, never its value.
    static const juce::Identifier name("corvaneDrawsNothingOfItsOwn");
    return name;
}
} // namespace

void Sparse_Layer_Buffer::markDrawsNothingOfItsOwn(juce::Component& component)
{
    component.getProperties().set(drawsNothingProperty(), true);
}

bool Sparse_Layer_Buffer::drawsNothingOfItsOwn(const juce::Component& component)
{
    return component.getProperties().contains(drawsNothingProperty());
}

void Sparse_Layer_Buffer::prepare(float displayScale)
{
    // Made the way juce's own buffer makes its picture, so that both show the same pixels.
    scale = displayScale;
    const auto compBounds = owner.getLocalBounds();
    // For example, a 200 by 100 component at scale 1.5 gets a 300 by 150 picture.
    const auto imageBounds = compBounds * scale;

    if (image.isNull() || image.getBounds() != imageBounds)
    {
        // A minimum of one pixel keeps an empty component's picture valid. A new picture holds
        // nothing yet, so the whole area is marked stale.
        image = juce::Image(juce::Image::ARGB, juce::jmax(1, imageBounds.getWidth()),
                            juce::jmax(1, imageBounds.getHeight()), true);
        validArea.clear();
    }

    if (!validArea.containsRectangle(compBounds))
    {
        {
            // Scoped so the context is gone before findVisibleTiles reads the pixels.
            juce::Graphics imG(image);
            auto& lg = imG.getInternalContext();
            lg.addTransform(juce::AffineTransform::scale(scale));
            // Valid areas are clipped out so their pixels stay as they are. The stale part is
            // replaced with transparent pixels, not blended, before the component paints over it
            // without its alpha.
            for (auto& r : validArea)
                lg.excludeClipRectangle(r);
            lg.setFill(juce::Colours::transparentBlack);
            lg.fillRect(compBounds, true);
            lg.setFill(juce::Colours::black);
            owner.paintEntireComponent(imG, true);
        }
        validArea = compBounds;
        // A repaint can make any tile visible or transparent, so the tiles are found again. They
        // all start with handedOver false, which takes back every handed tile.
        findVisibleTiles();
    }
}

void Sparse_Layer_Buffer::paint(juce::Graphics& g)
{
    prepare(g.getInternalContext().getPhysicalPixelScaleFactor());
    const auto clip = g.getClipBounds();
    drawPieces(g, pieces, clip);
    // A window paints every component once; the next paint is told again, or draws every tile.
    if (std::exchange(drawnUnder, nullptr) != &g.getInternalContext())
        drawPieces(g, handed, clip);
}

void Sparse_Layer_Buffer::drawHandedTiles(juce::Graphics& g) const
{
    drawPieces(g, handed, owner.getLocalBounds());
}

void Sparse_Layer_Buffer::drawPieces(juce::Graphics& g, const std::vector<Piece>& list, juce::Rectangle<int> clip) const
{
    if (image.isNull())
        return;
    const auto compBounds = owner.getLocalBounds();
    // Maps picture pixels back to component pixels, for example 200 / 300 for the picture above.
    const auto toComponent = juce::AffineTransform::scale((float)compBounds.getWidth() / (float)image.getWidth(),
                                                          (float)compBounds.getHeight() / (float)image.getHeight());
    // The owner's alpha is applied here as the drawing opacity, because the picture was painted
    // without it.
    g.setColour(juce::Colours::black.withAlpha(owner.getAlpha()));
    for (const auto& piece : list)
        if (piece.area.intersects(clip))
            g.drawImageTransformed(piece.pixels,
                                   juce::AffineTransform::translation((float)piece.origin.x, (float)piece.origin.y)
                                       .followedBy(toComponent),
                                   false);
}

bool Sparse_Layer_Buffer::handOverTilesClearOf(const std::vector<juce::Rectangle<int>>& obstacles,
                                               juce::Rectangle<int> clip, juce::Point<int> origin,
                                               std::vector<juce::Rectangle<int>>& kept)
{
    bool changed = false;
    const auto compBounds = owner.getLocalBounds();
    for (auto& tile : tiles)
    {
        const auto area = areaOf(tile.inPicture, compBounds) + origin;
        // A tile is handed over only if its whole area lies inside the clip and it touches no
        // obstacle.
        const bool clear = clip.contains(area) && std::none_of(obstacles.begin(), obstacles.end(),
                                                               [&](const auto& o) { return o.intersects(area); });
        changed = changed || clear != tile.handedOver;
        tile.handedOver = clear;
        // Every tile that is not handed is reported, including those that were already kept
        // before.
        if (!clear)
            kept.push_back(area);
    }
    if (changed)
        gatherPieces();
    return changed;
}

bool Sparse_Layer_Buffer::takeBackTiles()
{
    bool changed = false;
    for (auto& tile : tiles)
        changed = std::exchange(tile.handedOver, false) || changed;
    if (changed)
        gatherPieces();
    return changed;
}

juce::RectangleList<int> Sparse_Layer_Buffer::handedRegion() const
{
    juce::RectangleList<int> region;
    for (const auto& piece : handed)
        region.add(piece.area);
    return region;
}

juce::RectangleList<int> Sparse_Layer_Buffer::visibleRegion() const
{
    juce::RectangleList<int> region;
    for (const auto* list : {&pieces, &handed})
        for (const auto& piece : *list)
            region.add(piece.area);
    return region;
}

juce::Rectangle<int> Sparse_Layer_Buffer::areaOf(juce::Rectangle<int> inPicture, juce::Rectangle<int> compBounds) const
{
    // Grown to whole component pixels: a pixel more of a transparent tile is drawn, none of a visible one is left out.
    const float toComponentX = (float)compBounds.getWidth() / (float)image.getWidth();
    const float toComponentY = (float)compBounds.getHeight() / (float)image.getHeight();
    // At scale 1.5, a tile at x 32 and width 32 maps to 21.33 to 42.67 and grows to x 21, width
    // 22. The result is then cut to the component's bounds.
    return juce::Rectangle<float>((float)inPicture.getX() * toComponentX, (float)inPicture.getY() * toComponentY,
                                  (float)inPicture.getWidth() * toComponentX,
                                  (float)inPicture.getHeight() * toComponentY)
        .getSmallestIntegerContainer()
        .getIntersection(compBounds);
}

void Sparse_Layer_Buffer::findVisibleTiles()
{
    tiles.clear();
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    const auto tileVisible = [&](int left, int top, int right, int bottom)
    {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (pixels.getPixelPointer(x, y)[juce::PixelARGB::indexA] != 0)
                    return true;
        return false;
    };
    for (int top = 0; top < pixels.height; top += tileSize)
    {
        const int bottom = juce::jmin(pixels.height, top + tileSize);
        for (int left = 0; left < pixels.width; left += tileSize)
        {
            // Edge tiles are shorter: a 300-pixel width ends with a tile from 288 that is 12 wide.
            // Tiles are pushed in row order, which gatherPieces depends on.
            const int right = juce::jmin(pixels.width, left + tileSize);
            if (tileVisible(left, top, right, bottom))
                tiles.push_back({{left, top, right - left, bottom - top}, false});
        }
    }
    gatherPieces();
}

void Sparse_Layer_Buffer::gatherPieces()
{
    // Runs of neighbouring tiles along a row, kept or handed over alike, each blitted as one piece.
    pieces.clear();
    handed.clear();
    ++version;
    const auto compBounds = owner.getLocalBounds();
    for (size_t i = 0; i < tiles.size();)
    {
        auto run = tiles[i].inPicture;
        const bool handedOver = tiles[i].handedOver;
        size_t j = i + 1;
        // A run keeps growing while the next tile has the same state, the same top, and starts at
        // the run's right edge. Any skipped transparent tile ends the run. For example, kept tiles
        // at 0, 32 and 64 become one piece 96 wide.
        for (; j < tiles.size() && tiles[j].handedOver == handedOver && tiles[j].inPicture.getY() == run.getY() &&
               tiles[j].inPicture.getX() == run.getRight();
             ++j)
            run = run.getUnion(tiles[j].inPicture);
        (handedOver ? handed : pieces)
            .push_back({image.getClippedImage(run), run.getPosition(), areaOf(run, compBounds)});
        i = j;
    }
}

bool Sparse_Layer_Buffer::invalidateAll()
{
    // The next prepare repaints the whole picture; the tiles stay as they are until then.
    validArea.clear();
    ++version;
    return true;
}

bool Sparse_Layer_Buffer::invalidate(const juce::Rectangle<int>& area)
{
    validArea.subtract(area);
    ++version;
    return true;
}

void Sparse_Layer_Buffer::releaseResources()
{
    pieces.clear();
    handed.clear();
    tiles.clear();
    // prepare then sees a null picture, makes a new one and clears validArea.
    image = {};
    ++version;
}
} // namespace corvane
