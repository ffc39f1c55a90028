// A component's picture buffered at the size it is shown, like juce's own buffering, but put on screen only where it
// has a visible pixel. The layers that lie over large parts of the window are mostly transparent, and juce blends
// every pixel of a buffered picture over whatever is repainted under it; a transparent pixel changes nothing, so the
// tiles without one are left out. Message thread only.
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

    void paint(juce::Graphics& g) override;
    bool invalidateAll() override;
    bool invalidate(const juce::Rectangle<int>& area) override;
    void releaseResources() override;

    // The part of the component (its own coordinates) the buffer draws; empty before its first paint.
    juce::RectangleList<int> visibleRegion() const;

    // The side of a square tile, in display pixels.
    static constexpr int tileSize = 32;

  private:
    void findVisibleTiles();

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
    std::vector<Piece> pieces;
    float scale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Sparse_Layer_Buffer)
};
} // namespace corvane
