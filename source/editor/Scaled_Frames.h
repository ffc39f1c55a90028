// A filmstrip's frames at the size they are shown, in display pixels, so that a knob's paint is a plain blit of a
// picture made earlier instead of a resampling of its strip. Frames are made one at a time, when a knob first turns to
// them (on a value change or a new size, never during a paint), and shared between every knob that shows the same
// strip at the same size: the same knob in two instances of the plug-in, or two knobs of one strip. A frame keeps only
// the rectangle that holds its visible pixels (a knob's disc leaves about half of its square clear), which halves both
// what is held and what each paint blends. The process holds at most a fixed budget of them, dropping the longest
// unused first; a dropped frame is made again when needed. Message thread only.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace corvane
{
class Scaled_Frames
{
  public:
    // How one strip is cut and shown: `frameCount` frames side by side (horizontal) or stacked, each drawn at
    // `drawSize` (component pixels) from the top left of a picture the component's size, at `pixelScale` display
    // pixels per component pixel.
    struct Layout
    {
        int frameCount = 0;
        bool horizontal = true;
        juce::Point<int> componentSize, drawSize;
        float pixelScale = 1.0f;

        bool operator==(const Layout& other) const
        {
            return frameCount == other.frameCount && horizontal == other.horizontal &&
                   componentSize == other.componentSize && drawSize == other.drawSize && pixelScale == other.pixelScale;
        }
    };

    // The frames of `strip` shown as `layout` says; one set for every holder of the same strip and layout. Null for
    // an invalid strip or an empty layout.
    static std::shared_ptr<Scaled_Frames> of(const juce::Image& strip, const Layout& layout);

    ~Scaled_Frames();
    Scaled_Frames(const Scaled_Frames&) = delete;
    Scaled_Frames& operator=(const Scaled_Frames&) = delete;

    // A frame's visible part, and where it lies in the picture of the component's size, in display pixels.
    struct Frame
    {
        juce::Image pixels;
        juce::Point<int> position;

        bool isValid() const { return pixels.isValid(); }
        // The part of the component's picture it covers, in display pixels.
        juce::Rectangle<int> pixelArea() const { return pixels.getBounds() + position; }
        bool operator==(const Frame& other) const { return pixels == other.pixels && position == other.position; }
        bool operator!=(const Frame& other) const { return !operator==(other); }
    };

    // Frame `index` (clamped to the strip) at the shown size, made now if it is not held.
    Frame frame(int index);
    // How a frame is drawn into the component's graphics: at its place, from display pixels to component pixels. At
    // a whole display scale, a translation only (juce's plain blit).
    juce::AffineTransform placement(const Frame& frame) const;

    const Layout& layout() const { return shape; }
    // The size of a frame's picture in display pixels.
    juce::Rectangle<int> pixelBounds() const;

    // The process's figures: bytes of frames held, frames made so far, and the budget (tests and the benchmark).
    static std::size_t bytesHeld();
    static long long framesMade();
    static std::size_t budgetBytes();
    static void setBudgetBytes(std::size_t bytes);

    struct Private_Tag
    {
    };
    Scaled_Frames(Private_Tag, const juce::Image& strip, const Layout& layout);

  private:
    Frame makeFrame(int index) const;

    juce::Image source;
    Layout shape;
    std::vector<Frame> frames;
    std::vector<std::uint64_t> lastUse; // the store's clock at each frame's last use
};

// A frame made at a layout as a buffered component's paint would draw it: `area` of `source` drawn at drawSize into a
// clear picture of the component's size at the display's pixel scale, then cut to the rectangle around its visible
// pixels (a frame with none keeps one clear pixel).
Scaled_Frames::Frame makeScaledFrame(const juce::Image& source, juce::Rectangle<int> area,
                                     const Scaled_Frames::Layout& layout);
} // namespace corvane
