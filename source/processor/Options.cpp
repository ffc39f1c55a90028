#include "processor/Options.h"

#include "processor/Kavo_Plugin_Template.h"
#include "shared_constants/Bounded_Read.h"
#include "shared_constants/Json_Input.h"
#include "shared_constants/Number_Input.h"
#include "shared_constants/Safe_File_Write.h"
#include "shared_constants/User_Folders.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace corvane
{
juce::File optionsFolder()
{
    return childOf(userApplicationDataFolder(), Preference_Path);
}

juce::File optionsFile()
{
    const auto folder = optionsFolder();
    return folder == juce::File() ? juce::File() : folder.getChildFile("Def.Corvane_Setup");
}

namespace
{
// One entry of the options file: its key and the value the writer writes for it.
struct Option_Entry
{
    const char* key;
    std::function<juce::var(const Kavo_Plugin_Template&)> value;
};

// The options file's entries in the order the writer writes them. The keys are taken from here by the writer and the
// reader alike, so the order optionKeys() gives is the file's.
const std::vector<Option_Entry>& optionEntries()
{
    static const std::vector<Option_Entry> entries = []
    {
        namespace keys = Option_Keys;
        using Processor = Kavo_Plugin_Template;
        // The process-wide values themselves: the options menu's knobs have narrower ranges than the file, and
        // another editor's knob may hold a stale value.
        std::vector<Option_Entry> all{
            {keys::Resize_Scale, [](const Processor& p) { return juce::var((double)p.resizeScale); }},
            {keys::Slider_Weight, [](const Processor&) { return juce::var(juce::String(sliderWeight, 0)); }},
            {keys::Meter_Scale, [](const Processor&) { return juce::var(juce::String((double)meterScale, 0)); }},
            {keys::Material_Click, [](const Processor&) { return juce::var(materialClick); }},
            {keys::Anime_OnOff, [](const Processor&) { return juce::var(animeOnOff); }},
            {keys::Step1_OnOff, [](const Processor&) { return juce::var(step1OnOff); }},
            {keys::Step2_OnOff, [](const Processor&) { return juce::var(step2OnOff); }},
            {keys::Update_Check_OnOff, [](const Processor&) { return juce::var(updateCheckOnOff); }},
            {keys::Change_Meter, [](const Processor& p) { return juce::var(p.changeMeter); }},
        };
        for (size_t entry = 0; entry < Options_Lock_Count; ++entry)
            all.push_back({Preset_Lock_Table[entry].optionsKey,
                           [entry](const Processor& p) { return juce::var(p.presetLoadLocks[entry]); }});
        all.push_back({keys::Lock_Check, [](const Processor& p) { return juce::var(p.lockCheck); }});
        return all;
    }();
    return entries;
}
} // namespace

const std::vector<const char*>& optionKeys()
{
    static const std::vector<const char*> keys = []
    {
        std::vector<const char*> all;
        for (const auto& entry : optionEntries())
            all.push_back(entry.key);
        return all;
    }();
    return keys;
}

juce::String optionsFileText(const Kavo_Plugin_Template& processor)
{
    auto* object = new juce::DynamicObject();
    for (const auto& entry : optionEntries())
        object->setProperty(entry.key, entry.value(processor));

    const auto text = juce::JSON::toString(juce::var(object), false, 15);
    return text.replace("\r\n", "\n").replace("\n", "\r\n");
}

bool writeOptionsFile(const Kavo_Plugin_Template& processor)
{
    // Without a usable home there is nowhere to keep options: nothing is written and no folder is made.
    const auto folder = optionsFolder();
    if (folder == juce::File() || !folder.createDirectory().wasOk())
        return false;
    return replaceFileText(optionsFile(), optionsFileText(processor));
}
} // namespace corvane

namespace
{
// The keys the writer writes; the file's other members are read past.
const corvane::Known_Names& optionNames()
{
    static const corvane::Known_Names names = corvane::Known_Names::of(corvane::optionKeys());
    return names;
}

// Closed ranges whose test a NaN fails, so that "nan" in the file falls back like any out-of-range value.
template <typename T> bool inRange(T value, T low, T high)
{
    return value >= low && value <= high;
}

// A number option: a JSON number, or text that is one finite number and nothing else. Other text reads as a missing
// key would (0), never as the number it starts with.
double numberOption(const juce::var& value)
{
    if (value.isString())
        return corvane::readNumber(value.toString()).value_or(0.0);
    return static_cast<double>(value);
}

// The float options keep their single-precision rounding before the range test; a double past float's range
// becomes an infinity, which fails every range, without an out-of-range conversion.
float singlePrecisionOption(double value)
{
    if (!(std::abs(value) <= static_cast<double>(std::numeric_limits<float>::max())))
        return std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

// A switch option: true, a non-zero number, or text that is "true" or "yes" (any case) or a number whose integral
// part is not zero. Other text reads as a missing key would (off).
bool switchOption(const juce::var& value)
{
    if (!value.isString())
        return static_cast<bool>(value);
    const auto text = corvane::withoutNumberBlanks(value.toString());
    if (text.equalsIgnoreCase("true") || text.equalsIgnoreCase("yes"))
        return true;
    const auto number = corvane::readNumber(text);
    return number && std::trunc(*number) != 0.0;
}
} // namespace

void Kavo_Plugin_Template::loadOptions()
{
    using namespace corvane;

    const auto folder = optionsFolder();
    if (folder.getFullPathName().isEmpty() || !folder.isDirectory())
        return;

    // A missing file reads as an empty one: the defaults apply. A file that is there but is not a regular file within
    // the size cap (a FIFO would block the message thread, a link to a device would be read without end) or is not a
    // JSON object or array is left alone like a syntax error, and the current values stay.
    const auto file = optionsFile();
    juce::var parsed;
    if (file.exists())
    {
        const auto bytes = readRegularFile(file, Options_File_Max_Bytes);
        if (!bytes)
            return;
        // An empty file, like a missing one, holds no options.
        const auto* first = static_cast<const char*>(bytes->getData());
        const bool blank = std::all_of(first, first + bytes->getSize(),
                                       [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
        if (!blank)
        {
            parsed = parseOutsideJson(bytes->getData(), bytes->getSize(), optionNames());
            if (!parsed.isObject() && !parsed.isArray())
                return;
        }
    }

    scaleSettled = true;

    if (auto* object = parsed.getDynamicObject())
    {
        // Each key is looked up by its identifier from the known names: a name this build does not know is not made.
        const auto get = [object](const char* key)
        {
            const auto* name = optionNames().find(key);
            jassert(name != nullptr);
            return name == nullptr ? juce::var() : object->getProperty(*name);
        };

        namespace keys = Option_Keys;
        resizeScale = singlePrecisionOption(numberOption(get(keys::Resize_Scale)));
        sliderWeight = numberOption(get(keys::Slider_Weight));
        meterScale = singlePrecisionOption(numberOption(get(keys::Meter_Scale)));
        materialClick = switchOption(get(keys::Material_Click));
        animeOnOff = switchOption(get(keys::Anime_OnOff));
        step1OnOff = switchOption(get(keys::Step1_OnOff));
        step2OnOff = switchOption(get(keys::Step2_OnOff));
        const auto updateCheck = get(keys::Update_Check_OnOff);
        updateCheckOnOff = updateCheck.isVoid() || switchOption(updateCheck);
        changeMeter = switchOption(get(keys::Change_Meter));
        for (size_t entry = 0; entry < Options_Lock_Count; ++entry)
            presetLoadLocks[entry] = switchOption(get(Preset_Lock_Table[entry].optionsKey));
        lockCheck = switchOption(get(keys::Lock_Check));

        if (!inRange(resizeScale, 0.3f, 5.0f))
            resizeScale = defaultUiScale;
        if (!inRange(sliderWeight, 0.4, 2.2))
            sliderWeight = 1.0;
        if (!inRange(meterScale, -20.0f, 20.0f))
            meterScale = 0.0f;
        return;
    }

    resizeScale = defaultUiScale;
    sliderWeight = 1.0;
    meterScale = 0.0f;
    materialClick = false;
    animeOnOff = false;
    step1OnOff = false;
    step2OnOff = false;
    updateCheckOnOff = true;
    changeMeter = false;
    for (size_t entry = 0; entry < Options_Lock_Count; ++entry)
        presetLoadLocks[entry] = false;
    lockCheck = false;
}
