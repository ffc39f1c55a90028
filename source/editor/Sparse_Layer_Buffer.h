// A component's picture buffered at the size it is shown, like juce's own buffering, but put on screen only where it
// has a visible pixel. The layers that lie over large parts of the window are mostly transparent, and juce blends
// every pixel of a buffered picture over whatever is repainted under it; a transparent pixel changes nothing, so the
// tiles without one are left out.
//
// A layer that nothing moving lies under can also hand its tiles to the picture under it (the editor's background,
// see Background_Layers.cpp): that picture draws them into itself once, and the layer leaves them out of the paints
// that picture has just drawn under it. Message thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace corvane
{
class Sparse_Layer_Buffer : public juce::CachedComponentImage
{
  public:
    explicit Sparse_Layer_Buffer(juce::Component& owner);

    // Installs a buffer on `component` (replacing any it had).
    static void install(juce::Component& component);

    // A container whose own paint draws nothing (its children may): layers in it can hand their tiles down through
    // it. Any other component with children is taken to draw over its whole area.
    static void markDrawsNothingOfItsOwn(juce::Component& component);
    static bool drawsNothingOfItsOwn(const juce::Component& component);

    void paint(juce::Graphics& g) override;
    bool invalidateAll() override;
    bool invalidate(const juce::Rectangle<int>& area) override;
    void releaseResources() override;

    // The part of the component (its own coordinates) the buffer draws; empty before its first paint.
    juce::RectangleList<int> visibleRegion() const;

    // Makes the picture at `scale` display pixels per component pixel and finds its visible tiles, if not done yet:
    // what a paint does first.
    void prepare(float scale);
    // Hands every visible tile clear of `obstacles` and within `clip` to the picture under the layer, takes back the
    // others, and adds the areas of the tiles it keeps drawing to `kept`. The rectangles are in the coordinates of a
    // parent where the component's top-left lies at `origin`. True if that changed the handed set.
    bool handOverTilesClearOf(const std::vector<juce::Rectangle<int>>& obstacles, juce::Rectangle<int> clip,
                              juce::Point<int> origin, std::vector<juce::Rectangle<int>>& kept);
    // Takes every tile back; true if any was handed over.
    bool takeBackTiles();
    // Draws the handed tiles as a paint draws them, into `g` in the component's coordinates.
    void drawHandedTiles(juce::Graphics& g) const;
    // The layer's next paint, if it draws through `context`, leaves the handed tiles out: the picture under the layer
    // has drawn them there. Any other paint draws every tile.
    void handedTilesDrawnIn(const juce::LowLevelGraphicsContext* context) { drawnUnder = context; }
    // Counts the changes of the picture and its tiles, so that the picture under the layer knows to draw them again.
    int pictureVersion() const { return version; }
    bool handsOverTiles() const { return !handed.empty(); }
    juce::RectangleList<int> handedRegion() const;

    // The side of a square tile, in display pixels.
    static constexpr int tileSize = 32;

  private:
    void findVisibleTiles();
    void gatherPieces();
    juce::Rectangle<int> areaOf(juce::Rectangle<int> inPicture, juce::Rectangle<int> compBounds) const;

    juce::Component& owner;
    juce::Image image;
    juce::RectangleList<int> validArea;
    // Runs of visible tiles along a row of tiles, each a view into the picture, and where it lies in the
    // component. Each is blitted on its own: one blit through a clip of many rectangles costs juce more in
    // clipping than the blend it saves.
    struct Piece
    {
        juce::Image pixels;
        juce::Point<int> origin;   // in the picture's pixels
        juce::Rectangle<int> area; // in the component, grown to whole pixels
    };
    std::vector<Piece> pieces, handed;
    void drawPieces(juce::Graphics& g, const std::vector<Piece>& list, juce::Rectangle<int> clip) const;
    // The visible tiles in rows, each in the picture's pixels, and whether the picture under the layer draws it.
    struct Tile
    {
        juce::Rectangle<int> inPicture;
        bool handedOver = false;
    };
    std::vector<Tile> tiles;
    const juce::LowLevelGraphicsContext* drawnUnder = nullptr;
    int version = 0;
    float scale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Sparse_Layer_Buffer)
};
} // namespace corvane
