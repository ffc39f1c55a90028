/*
 * Unpacks the embedded preset and guide archives into the user's folders and opens the guide for
 * the user's language. installArchive feeds an in-memory archive to unpackArchive under generous
 * limits, since the guides hold pictures. Language comes from the locale environment variables,
 * and openUserGuide installs the guides before resolving and launching the file.
 */
#include "presets/Content_Installer.h"

#include "presets/Archive_Reading.h"
#include "shared_constants/Desktop_Open.h"
#include "shared_constants/Shared_Constants.h"
#include "shared_constants/User_Folders.h"
#include "shared_constants/Utf8_String.h"

#include "Corvane_BinaryData.h"

#include <cstdlib>

namespace corvane
{
namespace
{
// The guides hold pictures; a few tens of megabytes is far beyond any of ours.
constexpr Archive_Limits embeddedLimits{256, 64 * 1024 * 1024, true};

juce::String environmentValue(const char* name)
{
    const auto* value = std::getenv(name);
    // A value that is not UTF-8 keeps U+FFFD where it breaks, so it names no language.
    return textFromOutsideBytes(value);
}
} // namespace

bool installArchive(const void* data, size_t size, const juce::File& target)
{
    // A default File names no folder, so it is refused before anything is created.
    if (data == nullptr || size == 0 || target == juce::File())
        return false;
    if (!target.isDirectory() && !target.createDirectory().wasOk())
        return false;

    juce::MemoryInputStream archive(data, size, false);
    int failures = 0;
    // Success needs a readable archive and no failed entry; writing zero files still succeeds when
    // nothing failed, for example an archive holding only folder entries.
    return unpackArchive(archive, target, embeddedLimits, {}, &failures) >= 0 && failures == 0;
}

bool installFactoryPresets()
{
    const auto documents = userDocumentsFolder();
    if (documents == juce::File())
        return false;

    return installArchive(CorvaneData::Corvane_Factory_Presets_zip,
                          static_cast<size_t>(CorvaneData::Corvane_Factory_Presets_zipSize),
                          documents.getChildFile(Base_Path + "/Preset"));
}

bool installUserGuides()
{
    const auto appData = userApplicationDataFolder();
    if (appData == juce::File())
        return false;

    const auto archive = userGuideArchive();
    return installArchive(archive.data, archive.size, appData.getChildFile(Base_Path));
}

bool userLanguageIsJapanese()
{
    // Only the first set, non-empty variable decides: LC_ALL="en_US.UTF-8" with LANG="ja_JP" gives
    // false.
    for (const auto* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const auto value = environmentValue(name);
        if (value.isEmpty())
            continue;
        // Strips territory, codeset and modifier in turn, so "ja_JP.UTF-8@x" becomes "ja".
        const auto language = value.upToFirstOccurrenceOf("_", false, false)
                                  .upToFirstOccurrenceOf(".", false, false)
                                  .upToFirstOccurrenceOf("@", false, false);
        return language == "ja";
    }
    return false;
}

juce::File userGuideFile(bool japanese)
{
    const auto appData = userApplicationDataFolder();
    if (appData == juce::File())
        return {};
    return appData.getChildFile(japanese ? Documentation_Path_Ja : Documentation_Path_En);
}

bool launchDocument(const juce::File& document, bool waitForExit)
{
    if (!document.existsAsFile())
        return false;

    return openWithDesktop(document.getFullPathName(), waitForExit);
}

bool openUserGuide(bool waitForExit)
{
    // The result is ignored, so a guide installed earlier still opens when this reinstall fails.
    installUserGuides();

    const auto guide = userGuideFile(userLanguageIsJapanese());
    if (guide == juce::File() || !guide.existsAsFile())
        return false;
    return launchDocument(guide, waitForExit);
}
} // namespace corvane
