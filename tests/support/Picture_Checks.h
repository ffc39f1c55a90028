// What a snapshot test asserts about its picture: regions compared between two states of the same component, and the
// brightness of a region. A snapshot written for people to look at is a step; these are the checks that make it a
// test.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace corvane_test
{
// Pixels of `area` (clipped to both images) whose colour differs by more than `tolerance` in any channel.
inline int differingPixels(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area, int tolerance = 2)
{
    area = area.getIntersection(a.getBounds()).getIntersection(b.getBounds());
    const juce::Image::BitmapData pa(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb(b, juce::Image::BitmapData::readOnly);
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto ca = pa.getPixelColour(x, y), cb = pb.getPixelColour(x, y);
            const auto far = [tolerance](juce::uint8 p, juce::uint8 q)
            { return std::abs((int)p - (int)q) > tolerance; };
            if (far(ca.getRed(), cb.getRed()) || far(ca.getGreen(), cb.getGreen()) || far(ca.getBlue(), cb.getBlue()) ||
                far(ca.getAlpha(), cb.getAlpha()))
                ++count;
        }
    return count;
}

// Mean of (r + g + b) / 3 over `area`, 0 .. 255.
inline double meanBrightness(const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection(image.getBounds());
    if (area.isEmpty())
        return 0.0;
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    double sum = 0.0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = pixels.getPixelColour(x, y);
            sum += (c.getRed() + c.getGreen() + c.getBlue()) / 3.0;
        }
    return sum / (double)area.getWidth() / (double)area.getHeight();
}

// Writes `image` as a PNG into the build tree's snapshot folder for people to look at.
inline bool writeSnapshotPng(const juce::Image& image, const juce::File& folder, const juce::String& name)
{
    folder.createDirectory();
    const auto file = folder.getChildFile(name);
    file.deleteFile();
    juce::FileOutputStream out(file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream(image, out);
}
} // namespace corvane_test
