// Level meters drawn from pictures: one frame of a filmstrip chosen by the level (Multi_ImageMeter), or a bar picture
// cut or moved by the level with up to two markers riding on it (One_ImageMeter).
//
// The meters know nothing of the processor: their owners give them pictures, ranges and bounds, feed them levels from
// a timer and decide what to repaint. Message thread only; the level setters neither allocate nor draw.
#pragma once

#include "editor/Compact_Filmstrip.h"
#include "editor/Prescaled_Picture.h"
#include "editor/Shown_Filmstrip.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A linear level (1.0 = 0 dBFS) as a position 0..1 on the range minDb..maxDb, raised to `curve` when it is not 1.
// Single precision throughout. Zero, negative and NaN levels read as -100 dB. The lower clamp is applied last, so a
// range given upside down (minDb > maxDb) yields minDb's position.
float levelToPosition(float level, float maxDb, float minDb, float scale, float curve);

// Range fields shared by both meters.
struct Image_Meter_Range
{
    float minDb = -60.0f;
    float maxDb = 0.0f;
    float curve = 1.0f;
    bool useMapping = true;
    float scale = 0.5f; // 1 / (maxDb - minDb) while useMapping is set

    void setRange(float newMinDb, float newMaxDb, float newCurve, bool newUseMapping);
    float positionOf(double level) const;
};

class Multi_ImageMeter : public juce::Component, public Image_Meter_Range
{
  public:
    Multi_ImageMeter() = default;
    ~Multi_ImageMeter() override;

    // Picks the frame for `level`; the owner repaints.
    void setLevel(double level);
    // Takes the strip and cuts it into `frames` frames (stacked when `vertical`); shows the frame of level 0.
    void setImage(const juce::Image& newStrip, int frames, bool isVertical, bool isInverted);
    // Takes a compact filmstrip (vertical, as many frames as it holds) in place of a strip picture; null shows nothing.
    void setFilmstrip(std::shared_ptr<const corvane::Compact_Filmstrip> newFilmstrip, bool isInverted);
    // The picture of the frame shown: its part of the strip picture, or the compact filmstrip's frame put together
    // (again only when the level has moved to another frame).
    juce::Image currentFrame();

    void paint(juce::Graphics& g) override;
    void resized() override {}

    juce::Image strip;
    std::shared_ptr<const corvane::Compact_Filmstrip> filmstrip;
    float frameCount = 1.0f;
    bool vertical = false;
    bool inverted = false;
    float frameWidth = 1.0f, frameHeight = 1.0f;
    float sourceX = 1.0f, sourceY = 1.0f;
    double position = 0.0;
    float frameIndex = 0.0f;

  private:
    corvane::Prescaled_Picture shownFrame{true};   // the strip picture's frame
    corvane::Shown_Filmstrip shownFilmstrip{true}; // the compact filmstrip's frames at the shown size, made ahead
};

class One_ImageMeter : public juce::Component, public Image_Meter_Range
{
  public:
    One_ImageMeter() = default;
    ~One_ImageMeter() override;

    // The bar position, kept within [0.001, 0.997] so a bar is never quite empty nor quite full.
    void setLevel(double level);
    // As setLevel, then the first marker's column by zone: above `upper`, between the two (inclusive), below `lower`.
    void setLevelWithZones(double level, double upper, double lower);

    void setBarImage(const juce::Image& bar, int newDrawMode, const juce::Image& marker, float markerScale, int x,
                     int y, int dxHigh, int dxLow);
    void setMarkerImage(const juce::Image& marker, float markerScale);
    // The second marker's size is shared with the first one, and replaces it.
    void setSecondMarkerImage(const juce::Image& marker, float markerScale);

    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;

    // Where the bar's top row and the markers are drawn now, in this meter's coordinates.
    struct Shown
    {
        int barTop = 0;
        juce::Rectangle<int> marker, secondMarker;
        bool operator==(const Shown& other) const
        {
            return barTop == other.barTop && marker == other.marker && secondMarker == other.secondMarker;
        }
    };
    Shown shown() const;
    // The part of this meter whose picture differs from what it showed as `before`; empty when nothing moved.
    juce::Rectangle<int> changedArea(const Shown& before) const;
    // Where the second marker is drawn now, in this meter's coordinates (empty without one).
    juce::Rectangle<int> secondMarkerArea() const;

    juce::Image barImage;
    int drawMode = 0; // 1 from the right, 2 from the left, 3 rising, 4 from the top, 5 sliding; others: no bar
    double position = 0.0;
    juce::Image markerImage, secondMarkerImage;
    bool hasMarker = false, hasSecondMarker = false;
    float markerWidth = 50.0f, markerHeight = 50.0f;
    int zoneColumnHigh = 0, zoneColumnMid = 0, zoneColumnLow = 0;
    int markerColumn = 0;
    int markerOffsetY = 0;
    float levelHeight = 1.0f;

  private:
    corvane::Prescaled_Picture shownBar, shownMarker, shownSecondMarker;
};
