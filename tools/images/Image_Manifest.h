// The editor's image manifest (resources/images/manifest.csv): one row per embedded image with its pixel size and
// frame layout. The image generator, the contact sheet, the tests and the memory benchmark all read it through this
// header; the build reads the same file in cmake/CorvaneImages.cmake and compiles its sizes into Corvane_Images.h.
#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace Image_Manifest
{
// Frames of a filmstrip lie one above the other: frame i starts at row i x pitch and is frameHeight rows high, so
// height == (frames - 1) x pitch + frameHeight. Most strips have pitch == frameHeight; a strip read through a
// fractional frame height (the drive lamp) leaves a blank row between frames. usedFrames is how many frames the
// component that owns the strip cuts it into (121-frame strips cut as 120 frames leave the last one unused).
struct Entry
{
    juce::String name;
    int width = 0;
    int height = 0;
    int frames = 1;
    int frameHeight = 0;
    int pitch = 0;
    int usedFrames = 1;
    juce::String orientation; // "vertical" for filmstrips, "-" for single pictures
    juce::String imageSet;    // "Main_Image_Set", "Browser_Image_Set" or empty (fetched by its user)
    int member = -1;          // member number within the set, -1 outside a set
    juce::String user;        // the component(s) that draw it, space separated
    juce::String section;
    juce::String model;
    juce::String role;

    bool isStrip() const { return frames > 1; }
    juce::int64 pixelCount() const { return (juce::int64)width * height; }
};

inline constexpr int columnCount = 14;

// Parses the manifest text; on a malformed row returns an empty list and puts the reason into error.
inline std::vector<Entry> parse(const juce::String& text, juce::String& error)
{
    std::vector<Entry> entries;
    auto lines = juce::StringArray::fromLines(text);
    lines.removeEmptyStrings();
    if (lines.isEmpty() || !lines[0].startsWith("name,"))
    {
        error = "missing header row";
        return {};
    }
    for (int i = 1; i < lines.size(); ++i)
    {
        juce::StringArray f;
        f.addTokens(lines[i], ",", {});
        if (f.size() != columnCount)
        {
            error = "line " + juce::String(i + 1) + ": expected " + juce::String(columnCount) + " fields";
            return {};
        }
        Entry e;
        e.name = f[0];
        e.width = f[1].getIntValue();
        e.height = f[2].getIntValue();
        e.frames = f[3].getIntValue();
        e.frameHeight = f[4].getIntValue();
        e.pitch = f[5].getIntValue();
        e.usedFrames = f[6].getIntValue();
        e.orientation = f[7];
        e.imageSet = f[8];
        e.member = f[9].isEmpty() ? -1 : f[9].getIntValue();
        e.user = f[10];
        e.section = f[11];
        e.model = f[12];
        e.role = f[13];
        if (e.name.isEmpty() || !e.name.containsOnly("abcdefghijklmnopqrstuvwxyz0123456789_") || e.width <= 0 ||
            e.height <= 0 || e.frames <= 0 || e.frameHeight <= 0 || e.pitch < e.frameHeight || e.usedFrames <= 0 ||
            e.usedFrames > e.frames)
        {
            error = "line " + juce::String(i + 1) + ": invalid entry '" + e.name + "'";
            return {};
        }
        entries.push_back(e);
    }
    return entries;
}

inline std::vector<Entry> load(const juce::File& file, juce::String& error)
{
    if (!file.existsAsFile())
    {
        error = "no manifest at " + file.getFullPathName();
        return {};
    }
    return parse(file.loadFileAsString(), error);
}

inline const Entry* find(const std::vector<Entry>& entries, const juce::String& name)
{
    for (auto& e : entries)
        if (e.name == name)
            return &e;
    return nullptr;
}
} // namespace Image_Manifest
