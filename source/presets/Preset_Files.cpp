/*
 * Locates the preset folders under the user's Documents folder, turns typed names into preset file
 * names, and writes, loads and deletes single preset files. Saving and exporting collect live
 * parameter values through currentPresetSettings, then pass the text built by makePresetText to
 * replaceFileWithCrLfText. Loading goes the other way through readPresetSettings and skips locked
 * parameters. Deleting uses lstat, realpath and unlink, so a symlinked file is refused and the
 * resolved location must still lie inside the given folder.
 */
#include "presets/Preset_Files.h"

#include "processor/Kavo_Plugin_Template.h"
#include "shared_constants/User_Folders.h"
#include "shared_constants/Utf8_String.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace corvane
{
namespace
{
juce::File documents()
{
    return userDocumentsFolder();
}

bool isPlainFile(const juce::File& file)
{
    struct stat info
    {
    };
    // lstat does not follow links, so a symlink to a regular file fails S_ISREG.
    return ::lstat(file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG(info.st_mode);
}

juce::String realPath(const juce::File& file)
{
    char resolved[PATH_MAX];
    // realpath resolves every link and "..", and fails on a missing path, which leaves the result
    // empty.
    if (::realpath(file.getFullPathName().toRawUTF8(), resolved) == nullptr)
        return {};
    // A link may lead into a folder whose name is not UTF-8: no String names it, so nothing is taken to lie inside it.
    return pathFromOutsideBytes(resolved).value_or(juce::String());
}

juce::String presetSuffix()
{
    return "." + Preset_Extension;
}
} // namespace

juce::File getPresetRootFolder()
{
    const auto root = childOf(documents(), Base_Path);
    // When childOf yields an empty File, nothing is created. The outcome of createDirectory is not
    // checked, so the path is returned either way.
    if (root != juce::File() && !root.isDirectory())
        root.createDirectory();
    return root;
}

juce::File getUserPresetFolder()
{
    return childOf(documents(), User_Preset_Path);
}

juce::File getFactoryPresetFolder()
{
    return childOf(documents(), Factory_Preset_Path);
}

juce::String presetDisplayName(const juce::String& path)
{
    return juce::File::createFileWithoutCheckingPath(path).getFileNameWithoutExtension();
}

juce::String sanitisePresetName(const juce::String& typedName)
{
    static const std::pair<juce::juce_wchar, const char*> substitutions[]{
        {0x00A5, "%"}, {'/', "-"}, {':', ";"}, {'*', "#"}, {'?', "!"},
        {'"', "'"},    {'<', "("}, {'>', ")"}, {'|', "-"}, {'\\', "-"}};

    auto name = typedName;
    // The replacements run in table order. None of them produces a character that a later entry
    // replaces.
    for (const auto& [from, to] : substitutions)
        name = name.replace(juce::String::charToString(from), to);

    juce::String cleaned;
    for (auto p = name.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto c = *p;
        // For example, a tab or DEL becomes "-".
        cleaned << ((c < 0x20 || c == 0x7F) ? juce::String("-") : juce::String::charToString(c));
    }

    // The match ignores case, so "Bass.corvane_preset" becomes "Bass".
    if (cleaned.endsWithIgnoreCase(presetSuffix()))
        cleaned = cleaned.dropLastCharacters(presetSuffix().length());

    // "..~Lead" becomes "Lead", and "." or ".." becomes empty.
    while (cleaned.startsWithChar('.') || cleaned.startsWithChar('~'))
        cleaned = cleaned.substring(1);

    // The trim is used only for this test, so "   " is refused while other names keep their
    // surrounding spaces. The 255-byte limit counts the suffix.
    if (cleaned.trim().isEmpty() || (cleaned + presetSuffix()).getNumBytesAsUTF8() > 255)
        return {};
    return cleaned;
}

juce::String offeredPresetName(const juce::String& currentName)
{
    // Only these two exact spellings count; "default" is offered as it is.
    if (currentName == "Default" || currentName == "*Default")
        return {};
    if (currentName.startsWithChar('*'))
        return currentName.removeCharacters("*");
    return currentName;
}

juce::File userPresetFileFor(const juce::String& typedName)
{
    const auto name = sanitisePresetName(typedName);
    if (name.isEmpty())
        return {};

    const auto folder = getUserPresetFolder();
    if (folder == juce::File())
        return {};
    const auto target = folder.getChildFile(name + presetSuffix());
    // The parent check refuses any name that getChildFile would resolve to somewhere other than
    // directly inside the user folder.
    if (target.getParentDirectory() != folder)
        return {};
    return target;
}

Preset_Settings currentPresetSettings(juce::AudioProcessor& processor)
{
    // The IDs the document's reader knows, in their order.
    Preset_Settings settings;
    // The outer loop runs over the IDs, so the output follows presetSettingIds() order. An ID that
    // no parameter carries is left out, including Gain_Reduction.
    for (const auto* id : presetSettingIds())
        for (auto* parameter : processor.getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(parameter);
                withId != nullptr && withId->paramID == id)
            {
                settings.push_back({withId->paramID, static_cast<double>(withId->getValue())});
                break;
            }
    return settings;
}

juce::File savePreset(juce::AudioProcessor& processor, const juce::String& typedName)
{
    const auto target = userPresetFileFor(typedName);
    // This creates the user folder and its parents, and also succeeds when the folder already
    // exists.
    if (target == juce::File() || !target.getParentDirectory().createDirectory().wasOk())
        return {};

    // "Info" gets the sanitised name, so a typed "a/b" is stored as "a-b".
    const auto text = makePresetText(sanitisePresetName(typedName), makePresetVersionText(Version_String),
                                     currentPresetSettings(processor));
    return replaceFileWithCrLfText(target, text) ? target : juce::File();
}

juce::File exportTargetFor(const juce::File& chosen)
{
    if (chosen == juce::File())
        return {};
    return chosen.withFileExtension(Preset_Extension);
}

bool writePresetFile(juce::AudioProcessor& processor, const juce::File& chosen)
{
    const auto target = exportTargetFor(chosen);
    if (target == juce::File())
        return false;

    const auto text = makePresetText(target.getFileNameWithoutExtension(), makePresetVersionText(Version_String),
                                     currentPresetSettings(processor));
    return replaceFileWithCrLfText(target, text);
}

bool loadPresetFile(Kavo_Plugin_Template& processor, const juce::File& file, bool fromChooser, Preset_Info& info)
{
    const auto settings = readPresetSettings(file);
    if (!settings)
        return false;

    for (auto* parameter : processor.getParameters())
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(parameter);
        if (withId == nullptr)
            continue;

        bool locked = false;
        // Each of the seven lock slots pairs a flag with a parameter ID. The parameter is skipped
        // when any set slot names it.
        for (size_t n = 0; n < 7; ++n)
            locked = locked || (processor.presetLoadLocks[n] && withId->paramID == Preset_Lock_Table[n].parameterId);
        if (locked)
            continue;

        for (const auto& setting : *settings)
            if (setting.id == withId->paramID)
            {
                // The first setting with a matching ID is applied. A parameter with no matching
                // setting keeps its value.
                withId->setValueNotifyingHost(static_cast<float>(setting.value));
                break;
            }
    }

    // The info is filled from the file even when no parameter changed.
    info.patchName = file.getFileNameWithoutExtension();
    info.folderName = file.getParentDirectory().getFileName();
    info.loadedFromFile = fromChooser;
    return true;
}

bool deletePresetFile(const juce::File& file, const juce::File& within)
{
    const auto folder = within == juce::File() ? getPresetRootFolder() : within;
    // These checks compare path text only and do not resolve links, so the realpath comparison
    // below is also needed.
    if (file.getFullPathName().isEmpty() || !file.hasFileExtension(Preset_Extension) || !file.isAChildOf(folder))
        return false;
    if (!isPlainFile(file))
        return false;
    // A symlinked folder on the way would let the file lie outside the folder it seems to be in.
    const auto realFolder = realPath(folder);
    const auto realParent = realPath(file.getParentDirectory());
    // The "/" suffix stops sibling prefixes from matching: a real folder "/a/Corvane" does not
    // contain "/a/Corvane2".
    if (realFolder.isEmpty() || (realParent != realFolder && !realParent.startsWith(realFolder + "/")))
        return false;

    // unlink removes the directory entry itself. The exists() recheck makes the result true only
    // when the file is really gone.
    return ::unlink(file.getFullPathName().toRawUTF8()) == 0 && !file.exists();
}
} // namespace corvane
