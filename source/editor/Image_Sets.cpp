#include "editor/Image_Sets.h"

#include "editor/Picture_Decoding.h"

juce::Image fetchImage(CorvaneImages::Id id)
{
    const auto& d = CorvaneImages::get(id);
    // Filed under the key juce::ImageCache::getFromMemory uses (the data pointer), decoded by our own reader.
    const auto key = imageCacheKey(d);
    auto image = juce::ImageCache::getFromHashCode(key);
    if (!image.isValid() && d.size() > 0)
    {
        image = corvane::decodePicture(d);
        juce::ImageCache::addImageToCache(image, key);
    }
    return image;
}
