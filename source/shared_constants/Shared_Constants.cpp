/*
 * Defines the constants the shared header declares: identity strings, the relative paths built
 * from them, colours, embedded fonts, the preset-lock table and the browser state identifiers with
 * their table. The path strings are joined during static initialisation from strings defined
 * earlier in this unit, so the order of these definitions matters. An embedded font keeps only a
 * pointer and a byte count until getTypeface first parses it into a process-wide cache guarded by
 * a mutex. getFont then builds every Font on that cached typeface.
 */
#include "shared_constants/Shared_Constants.h"

#include "Corvane_BinaryData.h"

#include <mutex>

namespace corvane
{
// Identity strings come first: the paths below are composed from them, and within one unit definitions are
// initialised in order.
const juce::String Product_Name{"Corvane"};
const juce::String User_Guide_En{"Corvane_User_Guide.pdf"};
const juce::String User_Guide_Ja{"Corvane_User_Guide_Japanese.pdf"};
const juce::String Factory_Preset_Folder{"FactoryPreset_v1_0"};
const juce::String Preset_Extension{"Corvane_Preset"};
const juce::String Bank_Extension{"zel"};
const juce::String Update_Product_Key{"corvane1"};
const juce::String Company_Name{"Kelmora"};
const juce::String Version_String{"1.0.7"};

// Each path below starts from Base_Path, which is the company and product names joined by "/", so
// each one stays relative until a caller joins it to a base folder.
const juce::String Base_Path{Company_Name + "/" + Product_Name};
const juce::String Documentation_Path_En{Base_Path + "/Documentation/" + User_Guide_En};
const juce::String Documentation_Path_Ja{Base_Path + "/Documentation/" + User_Guide_Ja};
const juce::String Preference_Path{Base_Path + "/Preference"};
const juce::String User_Preset_Path{Base_Path + "/Preset/UserPreset"};
const juce::String Factory_Preset_Path{Base_Path + "/Preset/" + Factory_Preset_Folder};

// juce::Colour reads the 32-bit value as ARGB, so its top byte is the alpha: values beginning 0xFF
// are opaque, and Colour_Clear is fully transparent.
const juce::Colour Colour_Cream_A{0x6BFED9C5u};
const juce::Colour Colour_Cream_B{0x0DFED9C5u};
const juce::Colour Colour_Grey_55{0xFF555555u};
const juce::Colour Colour_Clear{0x00000000u};
const juce::Colour Colour_Grey_B0{0xFFB0B0B0u};
const juce::Colour Colour_Cyan{0xCC0ADFFFu};
const juce::Colour Colour_Dark_20{0x33444444u};
const juce::Colour Colour_Dark_70{0xB2444444u};
const juce::Colour Colour_Black_40{0x66000000u};
const juce::Colour Colour_Navy{0xEB0B1214u};

// Only the binary-data pointer and its size are stored here, so loading the library parses no
// font.
const Embedded_Font Font_Roboto_Mono_Bold{CorvaneData::RobotoMono_700Bold_ttf, CorvaneData::RobotoMono_700Bold_ttfSize};
const Embedded_Font Font_Baloo2_Bold{CorvaneData::Baloo2_700Bold_ttf, CorvaneData::Baloo2_700Bold_ttfSize};
const Embedded_Font Font_Baloo2_SemiBold{CorvaneData::Baloo2_600SemiBold_ttf, CorvaneData::Baloo2_600SemiBold_ttfSize};
const Embedded_Font Font_URW_Form_Bold{CorvaneData::texgyreadventorbold_otf, CorvaneData::texgyreadventorbold_otfSize};

namespace
{
// One slot per embedded font, keyed by its data pointer; a handful of fonts, so a linear search is fine.
struct Typeface_Cache
{
    // Holding the lock across both the search and the insertion means two threads asking for the
    // same font on first use cannot both parse it and add two entries.
    std::mutex lock;
    std::vector<std::pair<const char*, juce::Typeface::Ptr>> entries;
};

// A function-local static is built on its first call, and C++ makes that initialisation
// thread-safe, so the cache exists even when a font is asked for before this unit's other statics
// are set up.
Typeface_Cache& typefaceCache()
{
    static Typeface_Cache cache;
    return cache;
}
} // namespace

// The cache is keyed by the data pointer, so two Embedded_Font objects over the same bytes share
// one typeface.
juce::Typeface::Ptr Embedded_Font::getTypeface() const
{
    auto& cache = typefaceCache();
    const std::lock_guard<std::mutex> guard(cache.lock);

    for (auto& entry : cache.entries)
        if (entry.first == fontData)
            return entry.second;

    // The result is cached even when it is null, so a font that fails to parse is not tried again
    // and every later call returns null.
    auto typeface = juce::Typeface::createSystemTypefaceFor(fontData, static_cast<size_t>(fontSize));
    cache.entries.emplace_back(fontData, typeface);
    return typeface;
}

juce::Font Embedded_Font::getFont() const
{
    // With a null typeface, the default-constructed Font below uses the framework's default face.
    if (auto typeface = getTypeface())
        return juce::Font(typeface);

    return {};
}

// Lock n sits at index n-1: for example, "No_Tri_Load" at index 0 is lock 1 and protects "Trim".
const std::array<Preset_Lock_Entry, Preset_Lock_Count> Preset_Lock_Table{{
    {"No_Tri_Load", "Trim"},
    {"No_Pre_Load", "Preamp"},
    {"No_The_Load", "Threshold"},
    {"No_Mix_Load", "Comp Mix"},
    {"No_Ovs_Load", "OverSampling"},
    {"No_Afv_Load", "Analog Flavor"},
    {"No_Mas_Load", "MasterGain"},
    {"8", "8"},
    {"9", "9"},
    {"10", "10"},
    {"11", "11"},
    {"12", "12"},
    {"13", "13"},
}};

namespace Browser_Ids
{
// These identifiers are made once, from literals, so that readers of outside state can hand out
// these instead of making new ones.
const juce::Identifier Patch_Edit_A{"Patch_Edit_A"};
const juce::Identifier Patch_Edit_B{"Patch_Edit_B"};
const juce::Identifier Undo_PatchSelect_Factory_A{"Undo_PatchSelect_Factory_A"};
const juce::Identifier Undo_PatchSelect_Factory_B{"Undo_PatchSelect_Factory_B"};
const juce::Identifier Undo_PatchSelect_User_A{"Undo_PatchSelect_User_A"};
const juce::Identifier Undo_PatchSelect_User_B{"Undo_PatchSelect_User_B"};
const juce::Identifier Undo_Factory_or_UserA{"Undo_Factory_or_UserA"};
const juce::Identifier Undo_Factory_or_UserB{"Undo_Factory_or_UserB"};
const juce::Identifier Undo_Change_AB{"Undo_Change_AB"};
const juce::Identifier Undo_PatchName_Factory_A{"Undo_PatchName_Factory_A"};
const juce::Identifier Undo_PatchName_User_A{"Undo_PatchName_User_A"};
const juce::Identifier Undo_PatchName_Factory_B{"Undo_PatchName_Factory_B"};
const juce::Identifier Undo_PatchName_User_B{"Undo_PatchName_User_B"};
} // namespace Browser_Ids

// Each entry holds the address of an identifier above rather than a copy. The address of a
// namespace-scope object is fixed before any initialisation runs, so the table is valid whatever
// order the statics are set up in.
const std::array<Browser_Property, Browser_Property_Count> Browser_Property_Table{{
    {&Browser_Ids::Undo_PatchSelect_Factory_A, Browser_Value::Row},
    {&Browser_Ids::Undo_PatchSelect_Factory_B, Browser_Value::Row},
    {&Browser_Ids::Undo_PatchSelect_User_A, Browser_Value::Row},
    {&Browser_Ids::Undo_PatchSelect_User_B, Browser_Value::Row},
    {&Browser_Ids::Undo_Factory_or_UserA, Browser_Value::Number},
    {&Browser_Ids::Undo_Factory_or_UserB, Browser_Value::Number},
    {&Browser_Ids::Undo_Change_AB, Browser_Value::Number},
    {&Browser_Ids::Undo_PatchName_Factory_A, Browser_Value::Name},
    {&Browser_Ids::Undo_PatchName_User_A, Browser_Value::Name},
    {&Browser_Ids::Undo_PatchName_Factory_B, Browser_Value::Name},
    {&Browser_Ids::Undo_PatchName_User_B, Browser_Value::Name},
    {&Browser_Ids::Patch_Edit_A, Browser_Value::Number},
    {&Browser_Ids::Patch_Edit_B, Browser_Value::Number},
}};
} // namespace corvane
