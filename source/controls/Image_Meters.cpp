/*
 * Turns linear levels into positions 0..1 and draws them with pictures. Image_Meter_Range holds
 * the dB range and maps a level through levelToPosition. Multi_ImageMeter turns the position into
 * a frame index and source offset within a strip picture or a compact filmstrip. One_ImageMeter
 * keeps the position for a bar that drawMode cuts or slides, with markers placed from it. The
 * level setters only store numbers, which paint and paintOverChildren then read; changedArea
 * compares a Shown snapshot taken before a level change with the current one, so an owner can
 * repaint just the difference.
 */
#include "controls/Image_Meters.h"

#include <algorithm>
#include <cmath>

float levelToPosition(float level, float maxDb, float minDb, float scale, float curve)
{
    // Example: a level of 0.1 is -20 dB; on -60..0 with scale 1/60 that gives 40/60 ≈ 0.667 before
    // the curve.
    float db = -100.0f;
    if (level > 0.0f)
        db = std::max(20.0f * std::log10(level), -100.0f);

    db = std::min(db, maxDb);
    db = std::max(db, minDb);

    float p = (db - minDb) * scale;
    // With a curve of 2, the 0.667 above becomes about 0.444, which pushes quiet levels lower.
    if (curve != 1.0f)
        p = std::pow(p, curve);
    return p;
}

void Image_Meter_Range::setRange(float newMinDb, float newMaxDb, float newCurve, bool newUseMapping)
{
    minDb = newMinDb;
    maxDb = newMaxDb;
    curve = newCurve;
    useMapping = newUseMapping;
    // Computed in double, then narrowed to float.
    scale = useMapping ? (float)(1.0 / ((double)maxDb - (double)minDb)) : 0.5f;
}

float Image_Meter_Range::positionOf(double level) const
{
    if (useMapping)
        return levelToPosition((float)level, maxDb, minDb, scale, curve);
    // Without mapping, the scale comes from the range here rather than from the field, giving the
    // same linear map.
    return levelToPosition((float)level, maxDb, minDb, 1.0f / (maxDb - minDb), curve);
}

Multi_ImageMeter::~Multi_ImageMeter()
{
    strip = juce::Image();
}

void Multi_ImageMeter::setLevel(double level)
{
    position = (double)positionOf(level);
    if (inverted)
        position = 1.0 - position;

    // Clamped to the strip: with an even frame count full scale would otherwise round to one frame past the end.
    const int lastFrame = std::max(0, (int)frameCount - 1);
    // Example: 10 frames at position 0.5 give 4.5 + 0.5 = 5, so frame 5 is shown.
    const int index = juce::roundToInt(((double)frameCount - 1.0) * position + 0.5);
    frameIndex = (float)juce::jlimit(0, lastFrame, index);

    if (vertical)
        sourceY = frameIndex == 0.0f ? 0.0f : (float)(int)((double)(frameIndex * frameHeight) + 0.99999);
    else
        sourceX = frameIndex == 0.0f ? 0.0f : (float)(int)((double)(frameIndex * frameWidth) + 0.99999);
}

void Multi_ImageMeter::setImage(const juce::Image& newStrip, int frames, bool isVertical, bool isInverted)
{
    // A strip and a compact filmstrip exclude each other, since paint checks the filmstrip first.
    // Setting one clears the other, along with any frames prepared for it.
    filmstrip = nullptr;
    shownFilmstrip.reset();
    strip = newStrip;
    // A strip of no frames is drawn as nothing rather than divided by zero.
    const int safeFrames = std::max(frames, 0);
    frameCount = (float)safeFrames;
    vertical = isVertical;
    const float width = (float)strip.getWidth();
    const float height = (float)strip.getHeight();
    if (vertical)
    {
        frameWidth = width;
        sourceX = 0.0f;
        frameHeight = safeFrames > 0 ? height / (float)safeFrames : 0.0f;
    }
    else
    {
        frameWidth = safeFrames > 0 ? width / (float)safeFrames : 0.0f;
        sourceY = 0.0f;
        frameHeight = height;
    }
    // Recomputes the frame index and source offset for the new frame sizes.
    setLevel(0.0);
    inverted = isInverted;
}

void Multi_ImageMeter::setFilmstrip(std::shared_ptr<const corvane::Compact_Filmstrip> newFilmstrip, bool isInverted)
{
    strip = juce::Image();
    shownFilmstrip.reset();
    filmstrip = std::move(newFilmstrip);
    const bool any = filmstrip != nullptr;
    frameCount = any ? (float)filmstrip->frameCount() : 0.0f;
    // Compact filmstrips are stacked vertically, so only sourceY moves.
    vertical = true;
    frameWidth = any ? (float)filmstrip->frameWidth() : 0.0f;
    frameHeight = any ? (float)filmstrip->frameHeight() : 0.0f;
    sourceX = 0.0f;
    setLevel(0.0);
    inverted = isInverted;
}

juce::Image Multi_ImageMeter::currentFrame()
{
    if (filmstrip != nullptr)
        return shownFilmstrip.frameAtOwnSize(filmstrip, (int)frameIndex);
    if (!strip.isValid() || frameCount < 1.0f)
        return {};
    // A frame count below 1 returns an empty image instead of cutting a piece of no height.
    return strip.getClippedImage({(int)sourceX, (int)sourceY, (int)frameWidth, (int)frameHeight});
}

void Multi_ImageMeter::paint(juce::Graphics& g)
{
    if (frameCount < 1.0f)
        return;
    if (filmstrip != nullptr)
    {
        shownFilmstrip.draw(g, filmstrip, (int)frameIndex, getLocalBounds());
        return;
    }
    if (!strip.isValid())
        return;
    // The strip's frame rectangle is stretched over the meter's bounds.
    shownFrame.draw(g, strip, {(int)sourceX, (int)sourceY, (int)frameWidth, (int)frameHeight}, getLocalBounds());
}

One_ImageMeter::~One_ImageMeter()
{
    barImage = juce::Image();
    markerImage = juce::Image();
    secondMarkerImage = juce::Image();
}

void One_ImageMeter::setLevel(double level)
{
    position = (double)positionOf(level);
    if (position > 0.997)
        position = 0.997;
    else if (position < 0.001)
        position = 0.001;
}

void One_ImageMeter::setLevelWithZones(double level, double upper, double lower)
{
    setLevel(level);
    // Zones are read from the clamped position, so an upper bound of 0.997 or more is never
    // passed.
    if (position > upper)
        markerColumn = zoneColumnHigh;
    else if (position >= lower)
        markerColumn = zoneColumnMid;
    else
        markerColumn = zoneColumnLow;
}

void One_ImageMeter::setBarImage(const juce::Image& bar, int newDrawMode, const juce::Image& marker, float markerScale,
                                 int x, int y, int dxHigh, int dxLow)
{
    barImage = bar;
    drawMode = newDrawMode;
    markerImage = marker;
    // Marker columns are design pixels times markerScale, truncated. Example: x 10 and dxHigh 4 at
    // scale 1.5 give column 21 for the high zone.
    zoneColumnHigh = (int)((float)(x + dxHigh) * markerScale);
    zoneColumnMid = (int)((float)x * markerScale);
    zoneColumnLow = (int)((float)(x + dxLow) * markerScale);
    markerOffsetY = (int)((float)y * markerScale);
    markerWidth = (float)marker.getWidth() * markerScale;
    markerHeight = (float)marker.getHeight() * markerScale;
    hasMarker = true;
}

void One_ImageMeter::setMarkerImage(const juce::Image& marker, float markerScale)
{
    markerImage = marker;
    // Without a bar picture's offsets, the marker sits at column 0 in every zone.
    zoneColumnHigh = zoneColumnMid = zoneColumnLow = 0;
    markerOffsetY = 0;
    markerWidth = (float)marker.getWidth() * markerScale;
    markerHeight = (float)marker.getHeight() * markerScale;
    hasMarker = true;
}

void One_ImageMeter::setSecondMarkerImage(const juce::Image& marker, float markerScale)
{
    secondMarkerImage = marker;
    markerWidth = (float)marker.getWidth() * markerScale;
    markerHeight = (float)marker.getHeight() * markerScale;
    hasSecondMarker = true;
}

void One_ImageMeter::paint(juce::Graphics& g)
{
    if (!barImage.isValid())
        return;
    const int w = getWidth(), h = getHeight();
    const double p = position;
    switch (drawMode)
    {
    case 1:
    {
        // Mode 1 shows the right-hand part of the bar in place: at p 0.25 and width 200 it draws
        // columns 150 to 199.
        const int x = (int)((1.0 - p) * w);
        g.drawImage(barImage, x, 0, w, h, x, 0, w, h);
        break;
    }
    case 2:
    {
        // Mode 2 draws the leftmost w·p columns unscaled.
        const int width = (int)(w * p);
        g.drawImage(barImage, 0, 0, width, h, 0, 0, width, h);
        break;
    }
    case 3:
        // Mode 3 draws the whole bar but clips away everything above the level's top row.
        g.reduceClipRegion(0, (int)((1.0 - p) * (double)levelHeight), w, h);
        shownBar.draw(g, barImage, {0, 0, w, h});
        break;
    case 4:
    {
        // Mode 4 draws the top h·p rows unscaled.
        const int height = (int)(h * p);
        g.drawImage(barImage, 0, 0, w, height, 0, 0, w, height);
        break;
    }
    case 5:
        // Mode 5 moves the whole bar down so its top edge sits at the level's top row.
        shownBar.draw(g, barImage, {0, (int)((1.0 - p) * (double)levelHeight), w, h});
        break;
    default:
        break;
    }
}

void One_ImageMeter::paintOverChildren(juce::Graphics& g)
{
    const auto now = shown();
    if (hasMarker && markerImage.isValid())
        shownMarker.draw(g, markerImage, now.marker);
    if (hasSecondMarker && secondMarkerImage.isValid())
        shownSecondMarker.draw(g, secondMarkerImage, now.secondMarker);
}

One_ImageMeter::Shown One_ImageMeter::shown() const
{
    // The bar's top row, counted down from the top: at position 0.75 in a meter 200 pixels high it
    // is row 50.
    const double top = (1.0 - position) * (double)levelHeight;
    Shown s;
    s.barTop = (int)top;
    // The first marker rides the bar's top at its zone column, lowered by markerOffsetY.
    s.marker = {markerColumn, (int)(top + (double)markerOffsetY), (int)markerWidth, (int)markerHeight};
    // The second marker always sits at column 0.
    s.secondMarker = {0, (int)top, (int)markerWidth, (int)markerHeight};
    return s;
}

juce::Rectangle<int> One_ImageMeter::secondMarkerArea() const
{
    return hasSecondMarker ? shown().secondMarker : juce::Rectangle<int>();
}

juce::Rectangle<int> One_ImageMeter::changedArea(const Shown& before) const
{
    const auto now = shown();
    // Identical snapshots need no repaint at all.
    if (now == before)
        return {};
    const int w = getWidth(), h = getHeight();
    juce::Rectangle<int> area;
    if (drawMode == 3)
        area = juce::Rectangle<int>::leftTopRightBottom(0, std::min(before.barTop, now.barTop), w,
                                                        std::max(before.barTop, now.barTop));
    else if (drawMode == 5)
        area = juce::Rectangle<int>::leftTopRightBottom(0, std::min(before.barTop, now.barTop), w, h);
    else if (drawMode >= 1 && drawMode <= 4)
        area = getLocalBounds();
    if (hasMarker)
        area = area.getUnion(before.marker).getUnion(now.marker);
    if (hasSecondMarker)
        area = area.getUnion(before.secondMarker).getUnion(now.secondMarker);
    // Clipped so an owner never repaints outside the meter.
    return area.getIntersection(getLocalBounds());
}

void One_ImageMeter::resized()
{
    // Before the first resize levelHeight is 1, so every position maps to row 0.
    levelHeight = (float)getHeight();
}
