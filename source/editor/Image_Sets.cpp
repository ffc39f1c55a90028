#include "editor/Image_Sets.h"

juce::Image fetchImage(CorvaneImages::Id id)
{
    const auto& d = CorvaneImages::get(id);
    return juce::ImageCache::getFromMemory(d.pointer(), d.size());
}
