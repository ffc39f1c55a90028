// Decoding the pictures an opening window needs side by side instead of one after another.
#pragma once

#include "Corvane_Images.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace corvane
{
// Decodes the pictures that the image cache does not hold yet on a few worker threads, adds them to the cache and
// returns once all are decoded. The caller keeps the result until its own fetches (message thread) have taken the
// pictures from the cache, so that no cache clean-up can drop them in between. Message thread.
std::vector<juce::Image> prefetchImages(const std::vector<CorvaneImages::Id>& ids);
} // namespace corvane
