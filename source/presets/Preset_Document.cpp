/*
 * Builds the preset JSON text from settings and reads settings back from files or memory. The
 * writer assembles a DynamicObject with the three top-level members and serialises it with
 * juce::JSON. replaceFileWithCrLfText converts line breaks before handing the bytes to the shared
 * file writer. The reader passes bytes through parseOutsideJson with the names the writer uses,
 * then keeps each setting whose value settingValue turns into a finite number clamped to 0..1. The
 * ID list and the known-name set are each built once, on first use, as function-local statics.
 */
#include "presets/Preset_Document.h"

#include "processor/Parameters.h"
#include "shared_constants/Bounded_Read.h"
#include "shared_constants/Json_Input.h"
#include "shared_constants/Number_Input.h"
#include "shared_constants/Safe_File_Write.h"

#include <cmath>

namespace corvane
{
const std::vector<const char*>& presetSettingIds()
{
    // The static is initialised once, even with concurrent first calls, and holds every
    // ParamId::All entry followed by Gain_Reduction.
    static const std::vector<const char*> ids = []
    {
        std::vector<const char*> all(ParamId::All.begin(), ParamId::All.end());
        all.push_back(ParamId::Gain_Reduction);
        return all;
    }();
    return ids;
}

juce::String makePresetInfoText(const juce::String& name)
{
    // For example, "Bass" gives "Preset NameBass".
    return "Preset Name" + name;
}

juce::String makePresetVersionText(const juce::String& version)
{
    return "Version " + version;
}

juce::String makePresetText(const juce::String& name, const juce::String& versionText, const Preset_Settings& settings)
{
    auto settingsObject = std::make_unique<juce::DynamicObject>();
    // setProperty overwrites an existing name, so a repeated ID keeps its last value.
    for (const auto& setting : settings)
        settingsObject->setProperty(setting.id, setting.value);

    auto root = std::make_unique<juce::DynamicObject>();
    root->setProperty(Preset_Keys::Info, makePresetInfoText(name));
    root->setProperty(Preset_Keys::Version, versionText);
    // Releasing hands the object to the reference-counted var, which then owns it.
    root->setProperty(Preset_Keys::Settings, juce::var(settingsObject.release()));

    return juce::JSON::toString(juce::var(root.release()));
}

namespace
{
juce::String withCrLf(const juce::String& text)
{
    juce::String result;
    result.preallocateBytes(text.getNumBytesAsUTF8() + 256);

    // Tracking the previous character keeps an existing pair intact. "a\nb" becomes "a\r\nb",
    // while "a\r\nb" stays as it is instead of becoming "a\r\r\nb".
    juce::juce_wchar previous = 0;
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c == '\n' && previous != '\r')
            result << "\r\n";
        else
            result << juce::String::charToString(c);
        previous = c;
    }
    return result;
}

std::optional<double> settingValue(const juce::var& value)
{
    double number = 0.0;
    if (value.isBool())
        number = static_cast<bool>(value) ? 1.0 : 0.0;
    else if (value.isInt() || value.isInt64() || value.isDouble())
        number = static_cast<double>(value);
    else if (value.isString())
    {
        // A value written as text must be one number and nothing else; anything less counts as a missing value.
        const auto read = readNumber(value.toString());
        if (!read)
            return std::nullopt;
        number = *read;
    }
    else
        return std::nullopt;

    // NaN and infinity are refused, whether they come from a number or from text. Finite values
    // are clamped: 1.7 becomes 1.0 and -0.2 becomes 0.0.
    if (!std::isfinite(number))
        return std::nullopt;
    return juce::jlimit(0.0, 1.0, number);
}
} // namespace

bool replaceFileWithBytes(const juce::File& target, const void* bytes, size_t size)
{
    return replaceFileContent(target, bytes, size);
}

bool replaceFileWithCrLfText(const juce::File& target, const juce::String& text)
{
    const auto converted = withCrLf(text);
    return replaceFileWithBytes(target, converted.toRawUTF8(), converted.getNumBytesAsUTF8());
}

std::optional<Preset_Settings> parsePresetSettings(const juce::String& text)
{
    // Converting to UTF-8 bytes routes text through the same checks as bytes read from disk.
    return parsePresetSettings(text.toRawUTF8(), text.getNumBytesAsUTF8());
}

namespace
{
// What the writer writes: the members of a preset document and the IDs of its settings.
const Known_Names& presetNames()
{
    // Built once: the three member names followed by every setting ID, passed to parseOutsideJson
    // as the names it knows.
    static const Known_Names names = []
    {
        std::vector<const char*> all{Preset_Keys::Info, Preset_Keys::Version, Preset_Keys::Settings};
        all.insert(all.end(), presetSettingIds().begin(), presetSettingIds().end());
        return Known_Names::of(all);
    }();
    return names;
}
} // namespace

std::optional<Preset_Settings> parsePresetSettings(const void* data, size_t size)
{
    const auto parsed = parseOutsideJson(data, size, presetNames());
    auto* root = parsed.getDynamicObject();
    // Parse failures and roots that are not objects, such as arrays or numbers, refuse the whole
    // document.
    if (root == nullptr)
        return std::nullopt;

    auto* settings = root->getProperty(Preset_Keys::Settings).getDynamicObject();
    if (settings == nullptr)
        return std::nullopt;

    Preset_Settings result;
    // Unusable values are skipped rather than failing the file. An empty "settings" object gives
    // an engaged but empty result, which loadPresetFile treats as success that changes nothing.
    for (const auto& member : settings->getProperties())
        if (const auto value = settingValue(member.value))
            result.push_back({member.name.toString(), *value});
    return result;
}

std::optional<Preset_Settings> readPresetSettings(const juce::File& file)
{
    // A default-constructed File has an empty path and is refused before the disk is touched.
    if (file.getFullPathName().isEmpty())
        return std::nullopt;

    const auto bytes = readRegularFile(file, Preset_Max_File_Bytes);
    if (!bytes)
        return std::nullopt;

    return parsePresetSettings(bytes->getData(), bytes->getSize());
}
} // namespace corvane
