// Filmstrips whose frames differ from one another in a few pixels only, held as their first frame plus, for every
// frame, the runs of pixels in which it differs from the first.
//
// A gain-reduction needle strip is 401 pictures of the same face, each with the needle at another angle: decoded
// whole it takes 36 MB, of which all but a thin line per frame repeats the face. Held this way it takes about 2 MB,
// and the frame shown is put together again (a copy of the first frame and a few runs) only when the level moves it to
// another frame.
#pragma once

#include "Corvane_Images.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace corvane
{
class Compact_Filmstrip
{
  public:
    // Decodes the picture `id`, a vertical strip of frames laid out as its layout says, one frame at a time: the whole
    // strip is never held. Null when the data does not decode or its layout is not a plain stack of frames. Any
    // thread.
    static std::shared_ptr<const Compact_Filmstrip> decode(CorvaneImages::Id id);

    int frameWidth() const { return width; }
    int frameHeight() const { return height; }
    int frameCount() const { return frames; }
    bool hasAlpha() const { return pixelBytes == 4; }
    // The bytes this strip holds.
    size_t heldBytes() const;

    // Writes frame `index` (clamped to the strip) into `target`, which is first made an image of one frame's size and
    // format if it is not one already. The pixels are exactly those of the frame in the decoded strip.
    void render(int index, juce::Image& target) const;
    // Where frames `a` and `b` (clamped) may differ: the runs in which either differs from the first frame, gathered
    // row band by row band into boxes, runs less than a gap apart sharing one. Empty for one frame twice. A needle
    // moving from one frame to the next changes two thin slanted lines (and the frame's tag in its corner), which the
    // one box around them all would cover with most of the face.
    juce::RectangleList<int> differingBetween(int a, int b) const;

    static constexpr int bandRows = 8, joinGap = 12;

  private:
    Compact_Filmstrip() = default;

    struct Run
    {
        std::uint16_t row, x, count;
        std::uint32_t offset; // into differing, in bytes
    };

    int width = 0, height = 0, frames = 0, pixelBytes = 0;
    std::vector<std::uint8_t> first;      // frame 0, rows of width x pixelBytes bytes
    std::vector<Run> runs;                // every frame's runs, frame by frame, row by row
    std::vector<std::uint32_t> frameRuns; // frame i's runs are runs[frameRuns[i]] .. runs[frameRuns[i + 1] - 1]
    std::vector<std::uint8_t> differing;  // the pixels of every run
};

// The process's compact filmstrips, shared by every holder as juce::ImageCache shares pictures: one per picture,
// kept for the cache timeout after its last holder lets it go so that a window reopened soon finds it. Message
// thread.
std::shared_ptr<const Compact_Filmstrip> cachedFilmstrip(CorvaneImages::Id id);
// Files `strip` under `id`, unless one is filed there already; returns the one filed.
std::shared_ptr<const Compact_Filmstrip> addFilmstripToCache(CorvaneImages::Id id,
                                                             std::shared_ptr<const Compact_Filmstrip> strip);
void setFilmstripCacheTimeout(int milliseconds);
// Lets go at once of every strip no holder keeps.
void releaseUnusedFilmstrips();
} // namespace corvane
