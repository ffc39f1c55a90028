// A folder no other test process can be handed.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

namespace corvane_test
{
// ctest runs each test in a process of its own, side by side: a name that is merely free when asked for can be given
// to two of them, and the first to finish would remove the other's files. mkdtemp creates the folder atomically.
// Returns an invalid File when no folder could be made.
inline juce::File makeScratchFolder(const char* prefix)
{
    std::string pattern =
        (juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile(prefix).getFullPathName() + "_XXXXXX")
            .toStdString();
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    return juce::File(pattern);
}
} // namespace corvane_test
