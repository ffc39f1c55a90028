// The two image records that most of the editor draws from, and the one way every picture is fetched.
//
// Fetch rule: juce::ImageCache under the key juce::ImageCache::getFromMemory would use, the data pointer, decoded by
// corvane::decodePicture (Picture_Decoding.h) on a miss. Every holder of a picture shares one decoded image; an image
// no holder keeps any more stays cached for the cache timeout (the editor sets 10 s). Message thread only, like the
// image cache itself.
#pragma once

#include "Corvane_Images.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

// The picture `id`, decoded on first use and shared through the image cache; an invalid image when its data does not
// decode (or the build embeds no pictures).
juce::Image fetchImage(CorvaneImages::Id id);
// The key a picture is filed under in juce::ImageCache.
inline juce::int64 imageCacheKey(const CorvaneImages::Data& d)
{
    return (juce::int64)(juce::pointer_sized_int)d.pointer();
}

// A record of N pictures, fetched in member order at construction and released in reverse at destruction. Each
// holder keeps its own record, never copied; the pixels are shared through the cache.
template <int N> struct Image_Record
{
    static constexpr int memberCount = N;

    explicit Image_Record(const CorvaneImages::Id (&ids)[N])
    {
        for (size_t i = 0; i < (size_t)N; ++i)
            members[i] = fetchImage(ids[i]);
    }

    ~Image_Record()
    {
        for (size_t i = (size_t)N; i-- > 0;)
            members[i] = juce::Image();
    }

    Image_Record(const Image_Record&) = delete;
    Image_Record& operator=(const Image_Record&) = delete;

    const juce::Image& operator[](int member) const { return members[(size_t)member]; }

    std::array<juce::Image, (size_t)N> members;
};

// 138 pictures of the section panels, the preset bar, the master section and the meters, numbered as in
// CorvaneImages::mainSet.
struct Main_Image_Set : Image_Record<138>
{
    Main_Image_Set() : Image_Record(CorvaneImages::mainSet) {}
};

// 41 pictures of the preset browser panes, the preset-load lock rows and the options menu, numbered as in
// CorvaneImages::browserSet.
struct Browser_Image_Set : Image_Record<41>
{
    Browser_Image_Set() : Image_Record(CorvaneImages::browserSet) {}
};
