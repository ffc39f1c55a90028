// Constants shared by every part of Corvane: names, the version, folder paths, colours, embedded fonts, the
// preset-load lock table and the identifiers of the preset browser's state properties.
//
// Everything here is immutable after library load. Paths are relative and always use "/" as separator; join them to a
// base folder with juce::File::getChildFile.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace corvane
{
// Identity ---------------------------------------------------------------------------------------------------------
extern const juce::String Product_Name;
extern const juce::String User_Guide_En;
extern const juce::String User_Guide_Ja;
extern const juce::String Factory_Preset_Folder;
extern const juce::String Preset_Extension; // without the dot
extern const juce::String Bank_Extension;   // without the dot
extern const juce::String Update_Product_Key;
extern const juce::String Company_Name;
extern const juce::String Version_String;

// Relative paths ---------------------------------------------------------------------------------------------------
// Base_Path and the preset paths are relative to the user documents folder; the documentation and preference paths to
// the user application-data folder.
extern const juce::String Base_Path;
extern const juce::String Documentation_Path_En;
extern const juce::String Documentation_Path_Ja;
extern const juce::String Preference_Path;
extern const juce::String User_Preset_Path;
extern const juce::String Factory_Preset_Path;

// Colours ----------------------------------------------------------------------------------------------------------
extern const juce::Colour Colour_Cream_A;
extern const juce::Colour Colour_Cream_B;
extern const juce::Colour Colour_Grey_55;
extern const juce::Colour Colour_Clear;
extern const juce::Colour Colour_Grey_B0;
extern const juce::Colour Colour_Cyan;
extern const juce::Colour Colour_Dark_20;
extern const juce::Colour Colour_Dark_70;
extern const juce::Colour Colour_Black_40;
extern const juce::Colour Colour_Navy;

// Fonts ------------------------------------------------------------------------------------------------------------
// A font embedded in the plug-in. The typeface is parsed on first use rather than at library load: hosts load the
// library to scan it, and parsing four font files there (or touching JUCE's font machinery before JUCE's own statics
// exist) buys nothing. Fonts made from memory are not found by family name on Linux, so the typeface pointer is kept
// and every Font is built on it.
class Embedded_Font
{
  public:
    constexpr Embedded_Font(const char* data, int size) noexcept : fontData(data), fontSize(size) {}

    // Thread-safe; the typeface is built once per process and shared.
    juce::Typeface::Ptr getTypeface() const;

    // A font on the embedded typeface at the framework's default height.
    juce::Font getFont() const;
    operator juce::Font() const { return getFont(); }

    const char* data() const noexcept { return fontData; }
    int size() const noexcept { return fontSize; }

  private:
    const char* fontData;
    int fontSize;
};

extern const Embedded_Font Font_Roboto_Mono_Bold;
extern const Embedded_Font Font_Baloo2_Bold;
extern const Embedded_Font Font_Baloo2_SemiBold;
extern const Embedded_Font Font_URW_Form_Bold; // a free geometric bold face stands in for it

// Preset-load locks ------------------------------------------------------------------------------------------------
// Entry n (1-based) pairs the options-file key of lock n with the parameter it protects when a preset loads. Entries
// 8 to 13 name no parameter and are never set.
struct Preset_Lock_Entry
{
    const char* optionsKey;
    const char* parameterId;
};

inline constexpr int Preset_Lock_Count = 13;
extern const std::array<Preset_Lock_Entry, Preset_Lock_Count> Preset_Lock_Table;

// Browser state properties -----------------------------------------------------------------------------------------
// Properties of the parameter tree's root that the preset browser keeps (saved with the host's project).
namespace Browser_Ids
{
extern const juce::Identifier Patch_Edit_A;
extern const juce::Identifier Patch_Edit_B;
extern const juce::Identifier Undo_PatchSelect_Factory_A;
extern const juce::Identifier Undo_PatchSelect_Factory_B;
extern const juce::Identifier Undo_PatchSelect_User_A;
extern const juce::Identifier Undo_PatchSelect_User_B;
extern const juce::Identifier Undo_Factory_or_UserA;
extern const juce::Identifier Undo_Factory_or_UserB;
extern const juce::Identifier Undo_Change_AB;
extern const juce::Identifier Undo_PatchName_Factory_A;
extern const juce::Identifier Undo_PatchName_User_A;
extern const juce::Identifier Undo_PatchName_Factory_B;
extern const juce::Identifier Undo_PatchName_User_B;
} // namespace Browser_Ids

inline constexpr int Browser_Property_Count = 13;

// What a browser property holds: the value a fresh state holds, and how long its text may be in a state we read.
enum class Browser_Value
{
    Row,    // a list row, -1 for none
    Number, // a slot, a flag or an edit mark, 0
    Name,   // a preset name, "Default"
};

struct Browser_Property
{
    const juce::Identifier* id;
    Browser_Value value;
};

// Every browser property, in the order the processor writes them into a fresh state (a saved state keeps that order):
// the state reader keeps these and no others.
extern const std::array<Browser_Property, Browser_Property_Count> Browser_Property_Table;
} // namespace corvane
