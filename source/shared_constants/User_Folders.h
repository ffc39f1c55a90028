// The user's own folders that Corvane writes below: application data (options, guides) and documents (presets).
#pragma once

#include <juce_core/juce_core.h>

namespace corvane
{
// The platform's application-data or documents folder, or none when there is no usable home folder (HOME set but
// empty, naming a missing path, or not a folder) or when the folder above the one asked for does not exist. The folder
// itself may be missing, to be created with ours below it; nothing above it is ever created, so a host running
// without a home never makes "/.config" or a new home folder.
juce::File userApplicationDataFolder();
juce::File userDocumentsFolder();

// `relativePath` below `base`, or none when `base` is none (juce::File().getChildFile() would give a path from the
// file-system root).
juce::File childOf(const juce::File& base, const juce::String& relativePath);
} // namespace corvane
