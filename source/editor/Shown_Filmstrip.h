// A compact filmstrip's frames at the size they are shown.
//
// A needle's strip is held compact at its own size (see Compact_Filmstrip), and shown smaller or larger. Resampling
// the part of the face a needle's move changes, at every move, was the largest cost of a moving needle. Here each
// frame is resampled once for the size it is shown at, when it is first shown, and kept as the runs of pixels in which
// it differs from frame 0 at that size: where either frame's needle is, a few kilobytes a frame at a display of one
// device pixel per pixel. Showing a frame then writes
// the last frame's runs back to the face and the new frame's runs over it, and the paint is a plain copy. The pixels
// are those of a whole copy of the frame resampled by JUCE. Made again when the strip, the size or the display's scale
// changes. Its functions are called on the message thread only.
//
// A needle that sweeps its range soon after the window opens or is resized meets hundreds of frames not made yet, a
// third of a millisecond each on the message thread, which is the host's. Made ahead, a worker thread of its own makes
// every frame at the new size, and the next draw after it is done takes them all; until then the message thread makes
// the frames it shows. The worker shares nothing with the message thread but its job (Ahead, below): it reads the strip
// and frame 0, which nobody writes again, writes the job's frames, and publishes them with the job's `done`, which the
// message thread reads before it takes them.
#pragma once

#include "editor/Compact_Filmstrip.h"
#include "editor/Prescaled_Picture.h"

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace corvane
{
class Shown_Filmstrip
{
  public:
    explicit Shown_Filmstrip(bool makeAhead = false) : makesAhead(makeAhead) {}
    ~Shown_Filmstrip();
    Shown_Filmstrip(const Shown_Filmstrip&) = delete;
    Shown_Filmstrip& operator=(const Shown_Filmstrip&) = delete;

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
    // Waits for the worker making frames ahead, if one is at work (tests).
    void waitForFramesAhead();
    // Whether the frames made ahead have been taken (tests).
    bool tookFramesAhead() const { return tookAhead; }

  private:
    // A run of pixels in one row, at the shown size; its pixels follow the frame's runs before it.
    struct Run
    {
        std::uint16_t row, x, count;
    };
    struct Frame
    {
        bool made = false;
        std::vector<Run> runs;
        std::vector<std::uint32_t> pixels; // every run's pixels, in the runs' order
    };

    // Makes frames at a shown size, on one thread at a time: the frame put together at its own size, and its copy at
    // the shown size, made again only where the next frame differs.
    struct Maker
    {
        Prescaled_Picture resampler{true};
        juce::Image source;
        int sourceIndex = -1;
        std::vector<Run> runs;             // the frame in hand, before it is kept at its size
        std::vector<std::uint32_t> pixels; // the frame in hand, before it is kept at its size

        // The strip's frame `index` put together at its own size, in `source`; the resampler is told what changed.
        void putTogether(const Compact_Filmstrip& strip, int index);
        // Frame `index` at `target`'s size as the runs in which it differs from `face` (frame 0 at that size), held
        // at their own size: hundreds of frames are kept.
        void make(const Compact_Filmstrip& strip, const juce::Image& face, int index, juce::Rectangle<int> target,
                  float pixelScale, Frame& frame);
    };
    // Every frame at one size, made on a worker thread. Destroying it stops the worker after the frame in hand.
    struct Ahead
    {
        std::atomic<bool> cancelled{false}, done{false};
        std::vector<Frame> frames; // the worker's until done
        std::thread worker;
        ~Ahead();
    };

    void putTogether(int index);
    void makeFrame(int index, juce::Rectangle<int> target, float pixelScale);
    void show(int index);
    void startAhead(juce::Rectangle<int> target, float pixelScale);
    void takeAhead();

    const bool makesAhead;
    std::shared_ptr<const Compact_Filmstrip> madeFor;
    juce::Rectangle<int> madeSize;
    float madeScale = 0.0f;
    Maker maker;
    juce::Image first, shown; // frame 0, and the frame shown, at the shown size
    int shownIndex = -1;
    std::vector<Frame> frames;
    int resampled = 0;
    std::unique_ptr<Ahead> ahead;
    bool tookAhead = false;
};
} // namespace corvane
