// A picture drawn at another size than its own. Graphics::drawImage resamples such a picture on every paint, and a
// meter that repaints fifty times a second spends most of its time there; this keeps one copy made at the size it is
// shown and at the display's pixel scale, made again only when the size, the scale or the picture changes, and draws
// that copy as a plain translation (on displays of a whole number of device pixels per pixel). One thread at a time.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace corvane
{
class Prescaled_Picture
{
  public:
    Prescaled_Picture() = default;
    // A picture written again in place now and then (a needle's frame) asks for its copy to be made in bands, so that
    // a part of it can be made again alone (see sourceChanged).
    explicit Prescaled_Picture(bool madeInParts) : inParts(madeInParts) {}

    // Draws `area` of `source` into `target` of `g`, as g.drawImage(source, target..., area...) does.
    void draw(juce::Graphics& g, const juce::Image& source, juce::Rectangle<int> area, juce::Rectangle<int> target);
    // The whole of `source` into `target`.
    void draw(juce::Graphics& g, const juce::Image& source, juce::Rectangle<int> target)
    {
        draw(g, source, source.getBounds(), target);
    }

    // The copy of `area` of `source` at `target`'s size times `pixelScale` (a whole number, the sizes differing), made
    // or brought up to date as draw makes it: for an owner that keeps copies of its own.
    const juce::Image& copyFor(const juce::Image& source, juce::Rectangle<int> area, juce::Rectangle<int> target,
                               float pixelScale);

    // Draws `picture`, held at `pixelScale` device pixels to a unit (a whole number), into `target`, and only where
    // the clip reaches. JUCE fits a clip of many rectangles (knobs and meters moving apart) to a picture through an
    // edge table as large as the picture drawn, made anew at every draw: a whole picture drawn for a small repaint
    // pays for every line of it. Here the tiles the clip touches are drawn, joined along each row (through a scale,
    // where JUCE cannot tell which tiles a clip of many rectangles touches, the part within the clip's bounds).
    static void drawHeld(juce::Graphics& g, const juce::Image& picture, juce::Rectangle<int> target, float pixelScale);
    static constexpr int heldTile = 64;

    // The picture last drawn was written again in place (the same juce::Image) and its pixels changed only within
    // `sourceAreas`: the next draw makes only the matching parts of the copy again (a whole copy when not made in
    // parts). A needle that moves redraws the strips along its old and new place, not the whole face.
    void sourceChanged(const juce::RectangleList<int>& sourceAreas);
    // Drops the copy (the next draw makes it again).
    void reset();

    // How often a copy has been made (tests: a paint that only moves the picture must not make one).
    int copiesMade() const { return made; }
    // How often a part of the copy has been made again after sourceChanged (tests).
    int partsMade() const { return partsRemade; }
    const juce::Image& copy() const { return scaled; }
    // Changes told of and not made again in the copy yet (tests).
    int changesWaiting() const { return staleAreas.getNumRectangles(); }

  private:
    static constexpr int copyBand = 32;

    // Draws `area` of `source` as the copy shows it, into `parts` of the copy (in the copy's pixels; whole bands
    // across, overlapping nowhere).
    void makeCopy(const juce::Image& source, juce::Rectangle<int> area, int targetWidth, int targetHeight,
                  float pixelScale, const juce::RectangleList<int>& parts);

    juce::Image scaled, madeFrom;
    juce::Rectangle<int> madeArea;
    int madeWidth = 0, madeHeight = 0;
    float madeScale = 0.0f;
    bool inParts = false;
    juce::RectangleList<int> staleAreas; // of the source, changed since the copy was made
    int made = 0;
    int partsRemade = 0;
};
} // namespace corvane
