// The two image records that most of the editor draws from, and the one way every picture is fetched.
//
// Fetch rule: juce::ImageCache::getFromMemory(data pointer, size). The cache is keyed by the data pointer, so every
// holder of a picture shares one decoded image; an image no holder keeps any more stays cached for the cache timeout
// (the editor sets 10 s). Message thread only, like the image cache itself.
#pragma once

#include "Corvane_Images.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

// The picture `id`, decoded on first use and shared through the image cache; an invalid image when its data does not
// decode (or the build embeds no pictures).
juce::Image fetchImage(CorvaneImages::Id id);

// 138 pictures of the section panels, the preset bar, the master section and the meters, numbered as in
// CorvaneImages::mainSet. Each holder keeps its own record, built at its construction and never copied; the pixels
// are shared.
struct Main_Image_Set
{
    static constexpr int memberCount = 138;

    Main_Image_Set();
    ~Main_Image_Set();
    Main_Image_Set(const Main_Image_Set&) = delete;
    Main_Image_Set& operator=(const Main_Image_Set&) = delete;

    const juce::Image& operator[](int member) const { return members[(size_t)member]; }

    std::array<juce::Image, memberCount> members;
};

// 41 pictures of the preset browser panes, the preset-load lock rows and the options menu, numbered as in
// CorvaneImages::browserSet.
struct Browser_Image_Set
{
    static constexpr int memberCount = 41;

    Browser_Image_Set();
    ~Browser_Image_Set();
    Browser_Image_Set(const Browser_Image_Set&) = delete;
    Browser_Image_Set& operator=(const Browser_Image_Set&) = delete;

    const juce::Image& operator[](int member) const { return members[(size_t)member]; }

    std::array<juce::Image, memberCount> members;
};
