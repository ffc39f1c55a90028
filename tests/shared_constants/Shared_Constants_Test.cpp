/*
 * Pins the shared constants to the exact values that other code and stored data depend on: paths,
 * identity strings, colours, the preset lock table, browser identifiers and embedded fonts. Each
 * test compares a constant against a literal written here, so changing a constant means changing
 * the test too. The font tests parse each embedded face, check that one typeface object is shared,
 * and draw glyphs to prove the data yields outlines. The label-face test checks that
 * labelFaceHeight turns a size in ems into the JUCE height that draws the face at that em size.
 */
#include "shared_constants/Shared_Constants.h"

#include "shared_constants/Label_Face.h"

#include <gtest/gtest.h>

namespace
{
TEST(SharedConstants, paths_are_relative_and_joined_with_forward_slashes)
{
    // Paths have no leading slash and use forward slashes, so getChildFile resolves them beneath
    // whatever base it is given.
    EXPECT_EQ(corvane::Base_Path, juce::String("Kelmora/Corvane"));
    EXPECT_EQ(corvane::Documentation_Path_En, juce::String("Kelmora/Corvane/Documentation/Corvane_User_Guide.pdf"));
    EXPECT_EQ(corvane::Documentation_Path_Ja,
              juce::String("Kelmora/Corvane/Documentation/Corvane_User_Guide_Japanese.pdf"));
    EXPECT_EQ(corvane::Preference_Path, juce::String("Kelmora/Corvane/Preference"));
    EXPECT_EQ(corvane::User_Preset_Path, juce::String("Kelmora/Corvane/Preset/UserPreset"));
    EXPECT_EQ(corvane::Factory_Preset_Path, juce::String("Kelmora/Corvane/Preset/FactoryPreset_v1_0"));

    // Joined with the framework's child-file function, a path lands inside the base folder.
    const auto base = juce::File::getSpecialLocation(juce::File::tempDirectory);
    // A path that escaped the base folder would fail here.
    EXPECT_TRUE(base.getChildFile(corvane::User_Preset_Path).isAChildOf(base));
    // The last segment of the base path becomes the folder's name.
    EXPECT_EQ(base.getChildFile(corvane::Base_Path).getFileName(), juce::String("Corvane"));
}

TEST(SharedConstants, identity_strings)
{
    EXPECT_EQ(corvane::Product_Name, juce::String("Corvane"));
    EXPECT_EQ(corvane::Company_Name, juce::String("Kelmora"));
    EXPECT_EQ(corvane::Version_String, juce::String("1.0.7"));
    EXPECT_EQ(corvane::Preset_Extension, juce::String("Corvane_Preset"));
    EXPECT_EQ(corvane::Bank_Extension, juce::String("zel"));
    EXPECT_EQ(corvane::Update_Product_Key, juce::String("corvane1"));
    EXPECT_EQ(corvane::Factory_Preset_Folder, juce::String("FactoryPreset_v1_0"));
    EXPECT_EQ(corvane::User_Guide_En, juce::String("Corvane_User_Guide.pdf"));
    EXPECT_EQ(corvane::User_Guide_Ja, juce::String("Corvane_User_Guide_Japanese.pdf"));
}

TEST(SharedConstants, colours_and_the_clear_colour_draws_nothing)
{
    EXPECT_EQ(corvane::Colour_Cream_A.getARGB(), 0x6BFED9C5u);
    EXPECT_EQ(corvane::Colour_Cream_B.getARGB(), 0x0DFED9C5u);
    EXPECT_EQ(corvane::Colour_Grey_55.getARGB(), 0xFF555555u);
    EXPECT_EQ(corvane::Colour_Grey_B0.getARGB(), 0xFFB0B0B0u);
    EXPECT_EQ(corvane::Colour_Cyan.getARGB(), 0xCC0ADFFFu);
    EXPECT_EQ(corvane::Colour_Dark_20.getARGB(), 0x33444444u);
    EXPECT_EQ(corvane::Colour_Dark_70.getARGB(), 0xB2444444u);
    EXPECT_EQ(corvane::Colour_Black_40.getARGB(), 0x66000000u);
    EXPECT_EQ(corvane::Colour_Navy.getARGB(), 0xEB0B1214u);

    // The true argument clears the image before the white fill.
    juce::Image image(juce::Image::ARGB, 8, 8, true);
    {
        juce::Graphics g(image);
        g.fillAll(juce::Colours::white);
        // Filling with the clear colour on top of white must leave every pixel white.
        g.setColour(corvane::Colour_Clear);
        g.fillRect(0, 0, 8, 8);
    }
    // The centre pixel stands for the whole filled square.
    EXPECT_EQ(image.getPixelAt(4, 4).getARGB(), 0xFFFFFFFFu);
}

TEST(SharedConstants, the_lock_table_pairs_option_keys_with_parameters)
{
    // Order matters, since the table is checked entry by entry. The entries after the seventh pair
    // a number string with itself.
    const std::pair<const char*, const char*> expected[] = {{"No_Tri_Load", "Trim"},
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
                                                            {"13", "13"}};
    // The sizes are asserted first, so the loop below cannot read past the table.
    ASSERT_EQ(corvane::Preset_Lock_Table.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        EXPECT_STREQ(corvane::Preset_Lock_Table[i].optionsKey, expected[i].first) << i;
        EXPECT_STREQ(corvane::Preset_Lock_Table[i].parameterId, expected[i].second) << i;
    }
}

TEST(SharedConstants, browser_identifiers_are_spelled_as_stored_in_projects)
{
    namespace ids = corvane::Browser_Ids;
    const juce::Identifier all[] = {ids::Patch_Edit_A,
                                    ids::Patch_Edit_B,
                                    ids::Undo_PatchSelect_Factory_A,
                                    ids::Undo_PatchSelect_Factory_B,
                                    ids::Undo_PatchSelect_User_A,
                                    ids::Undo_PatchSelect_User_B,
                                    ids::Undo_Factory_or_UserA,
                                    ids::Undo_Factory_or_UserB,
                                    ids::Undo_Change_AB,
                                    ids::Undo_PatchName_Factory_A,
                                    ids::Undo_PatchName_User_A,
                                    ids::Undo_PatchName_Factory_B,
                                    ids::Undo_PatchName_User_B};
    const char* names[] = {"Patch_Edit_A",
                           "Patch_Edit_B",
                           "Undo_PatchSelect_Factory_A",
                           "Undo_PatchSelect_Factory_B",
                           "Undo_PatchSelect_User_A",
                           "Undo_PatchSelect_User_B",
                           "Undo_Factory_or_UserA",
                           "Undo_Factory_or_UserB",
                           "Undo_Change_AB",
                           "Undo_PatchName_Factory_A",
                           "Undo_PatchName_User_A",
                           "Undo_PatchName_Factory_B",
                           "Undo_PatchName_User_B"};
    // This check fails at compile time, so a new browser property stops the build until it is
    // added to both lists.
    static_assert(std::size(all) == corvane::Browser_Property_Count);
    for (size_t i = 0; i < std::size(all); ++i)
        EXPECT_EQ(all[i].toString(), juce::String(names[i]));
}

TEST(SharedConstants, every_embedded_font_parses_and_draws_text)
{
    struct FontCase
    {
        const corvane::Embedded_Font* font;
        const char* family;
    };
    const FontCase fonts[] = {{&corvane::Font_Roboto_Mono_Bold, "Roboto Mono"},
                              {&corvane::Font_Baloo2_Bold, "Baloo 2"},
                              {&corvane::Font_Baloo2_SemiBold, "Baloo 2"},
                              {&corvane::Font_URW_Form_Bold, "TeX Gyre Adventor"}};

    for (const auto& c : fonts)
    {
        auto typeface = c.font->getTypeface();
        ASSERT_NE(typeface, nullptr) << c.family;
        // The family name may carry a style suffix, so only its start is compared.
        EXPECT_TRUE(typeface->getName().startsWith(c.family)) << typeface->getName();
        // The same typeface object is handed out every time.
        EXPECT_EQ(c.font->getTypeface().get(), typeface.get());

        // Converting to juce::Font keeps the same typeface object.
        juce::Font font = *c.font;
        EXPECT_EQ(font.getTypefacePtr().get(), typeface.get());
        // A positive width shows that the face maps these characters to glyphs with advances.
        EXPECT_GT(font.getStringWidthFloat("Corvane 1.0.7"), 0.0f) << c.family;

        juce::GlyphArrangement glyphs;
        // The baseline is set at 24 so the 24-pixel glyph stands inside the line.
        glyphs.addLineOfText(font.withHeight(24.0f), "A", 0.0f, 24.0f);
        juce::Path outline;
        glyphs.createPath(outline);
        // A non-empty path shows that the glyph data holds real outlines.
        EXPECT_FALSE(outline.isEmpty()) << c.family;
    }
}

// The labels' sizes are given in ems: at a size of 100 ems the face's capitals (739 units of 1000) stand 73.9 pixels
// tall, whatever the face's line spans. Taken as a plain JUCE height, the size would draw them 8 % larger and the
// legends would outgrow the boxes they were laid out in.
TEST(SharedConstants, the_label_face_draws_a_size_in_ems_at_that_size)
{
    // Two sizes ten times apart show that the conversion scales in proportion.
    for (const float ems : {10.0f, 100.0f})
    {
        const auto font = corvane::Font_URW_Form_Bold.getFont().withHeight(corvane::labelFaceHeight(ems));
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText(font, "H", 0.0f, 0.0f);
        juce::Path outline;
        glyphs.createPath(outline);
        // At 100 ems, the capital must measure 73.9 pixels give or take 0.5. At 10 ems it must
        // measure 7.39 give or take 0.05.
        EXPECT_NEAR(outline.getBounds().getHeight(), 0.739f * ems, 0.005f * ems) << ems << " ems";
    }
}
} // namespace
