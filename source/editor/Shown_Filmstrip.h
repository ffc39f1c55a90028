// A compact filmstrip's frames at the size they are shown.
//
// A needle's strip is held compact at its own size (see Compact_Filmstrip), and shown smaller or larger. Resampling
// the part of the face a needle's move changes, at every move, was the largest cost of a moving needle. Here each
// frame is resampled once for the size it is shown at, when it is first shown, and kept as the runs of pixels in which
// it differs from frame 0 at that size: where either frame's needle is, a few kilobytes a frame at a display of one
// device pixel per pixel. Showing a frame then writes
// the last frame's runs back to the face and the new frame's runs over it, and the paint is a plain copy. The pixels
// are those of a whole copy of the frame resampled by JUCE. Made again when the strip, the size or the display's scale
// changes. Message thread only.
#pragma once

#include "editor/Compact_Filmstrip.h"
#include "editor/Prescaled_Picture.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace corvane
{
class Shown_Filmstrip
{
  public:
    // Draws frame `index` (clamped) of `strip` into `target` of `g`, as drawing the frame put together at its own
    // size into `target` would.
    void draw(juce::Graphics& g, const std::shared_ptr<const Compact_Filmstrip>& strip, int index,
              juce::Rectangle<int> target);
    // Frame `index` (clamped) of `strip` put together at its own size: the picture drawn where no copy at the shown
    // size is (the same pixels each time, written again for another frame).
    const juce::Image& frameAtOwnSize(const std::shared_ptr<const Compact_Filmstrip>& strip, int index);
    // Drops every frame made.
    void reset();

    // How many frames have been resampled since the size was last set (tests: a frame shown again is not).
    int framesResampled() const { return resampled; }
    // The bytes held for the frames at the shown size.
    size_t heldBytes() const;

  private:
    struct Run
    {
        int row, x, count;
        size_t offset; // into pixels
    };
    struct Frame
    {
        bool made = false;
        std::vector<Run> runs;
    };

    // The strip's frame `index` put together at its own size, in `source`; the resampler is told what changed.
    void putTogether(int index);
    void makeFrame(int index, juce::Rectangle<int> target, float pixelScale);
    void show(int index);

    std::shared_ptr<const Compact_Filmstrip> madeFor;
    juce::Rectangle<int> madeSize;
    float madeScale = 0.0f;
    Prescaled_Picture resampler{true};
    juce::Image source;
    int sourceIndex = -1;
    juce::Image first, shown; // frame 0, and the frame shown, at the shown size
    int shownIndex = -1;
    std::vector<Frame> frames;
    std::vector<std::uint32_t> pixels;
    int resampled = 0;
};
} // namespace corvane
