#include "shared_constants/User_Folders.h"

namespace corvane
{
namespace
{
juce::File userFolder(juce::File::SpecialLocationType type)
{
    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    if (home.getFullPathName().isEmpty() || !home.isDirectory())
        return {};

    const auto folder = juce::File::getSpecialLocation(type);
    if (folder.getFullPathName().isEmpty() || folder == folder.getParentDirectory() ||
        !folder.getParentDirectory().isDirectory())
        return {};
    return folder;
}
} // namespace

juce::File userApplicationDataFolder()
{
    return userFolder(juce::File::userApplicationDataDirectory);
}

juce::File userDocumentsFolder()
{
    return userFolder(juce::File::userDocumentsDirectory);
}

juce::File childOf(const juce::File& base, const juce::String& relativePath)
{
    if (base.getFullPathName().isEmpty())
        return {};
    return base.getChildFile(relativePath);
}
} // namespace corvane
