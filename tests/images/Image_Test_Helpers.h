// The manifest the build read, for the image tests.
#pragma once

#include "Image_Manifest.h"

#include <gtest/gtest.h>

inline std::vector<Image_Manifest::Entry> loadManifest()
{
    juce::String error;
    auto entries = Image_Manifest::load(juce::File(CORVANE_IMAGE_MANIFEST), error);
    EXPECT_FALSE(entries.empty()) << error;
    return entries;
}
