// The manifest is read twice: by CMake, which compiles it into Corvane_Images.h, and by Image_Manifest.h, which the
// generator and these tests use. Both readings must agree, and the image sets must follow the manifest's members.
#include "Corvane_Images.h"
#include "images/Image_Test_Helpers.h"

#include <gtest/gtest.h>

namespace
{
// The generated header and the loaded manifest must match row for row. Index i of
// CorvaneImages::names and CorvaneImages::layouts is compared with manifest row i, so a reordered
// row fails even when every value is present.
TEST(Image_Manifest, the_compiled_table_lists_every_manifest_entry_in_order_with_its_layout)
{
    const auto manifest = loadManifest();
    // ASSERT rather than EXPECT: if the counts differ, the loop below would index past the end of
    // the shorter manifest.
    ASSERT_EQ((int)manifest.size(), CorvaneImages::count);
    for (int i = 0; i < CorvaneImages::count; ++i)
    {
        const auto& e = manifest[(size_t)i];
        const auto& l = CorvaneImages::layouts[i];
        // Every failure inside the loop is tagged with the entry's name, so a mismatch points at a
        // row rather than an index.
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.name, juce::String(CorvaneImages::names[i]));
        EXPECT_EQ(l.width, e.width);
        EXPECT_EQ(l.height, e.height);
        EXPECT_EQ(l.frames, e.frames);
        EXPECT_EQ(l.frameHeight, e.frameHeight);
        EXPECT_EQ(l.pitch, e.pitch);
        EXPECT_EQ(l.usedFrames, e.usedFrames);
    }
}

TEST(Image_Manifest, every_strip_is_vertical_and_its_height_is_its_frames_on_their_pitch)
{
    for (const auto& e : loadManifest())
    {
        SCOPED_TRACE(e.name);
        // The last frame needs only its own frameHeight, not a whole pitch. For
        // meter_drive_lamp_m1 that is 100 * 36 + 35 = 3635, a one-pixel gap between its 101
        // frames.
        EXPECT_EQ(e.height, (e.frames - 1) * e.pitch + e.frameHeight);
        // Entries for which isStrip() holds must read "vertical" in the orientation column, and
        // all others "-"; no other value passes.
        EXPECT_EQ(e.orientation, e.isStrip() ? juce::String("vertical") : juce::String("-"));
        // With no gap between frames the height is an exact multiple of the frame count, e.g.
        // meter_gr_needle_2: 401 * 124 = 49724.
        if (e.pitch == e.frameHeight)
        {
            EXPECT_EQ(e.height % e.frames, 0);
        }
    }
}

TEST(Image_Manifest, the_image_sets_hold_their_manifest_members_in_member_order)
{
    const auto manifest = loadManifest();
    const struct
    {
        const char* set;
        const CorvaneImages::Id* ids;
        size_t count;
    } sets[] = {{"Main_Image_Set", CorvaneImages::mainSet, std::size(CorvaneImages::mainSet)},
                {"Browser_Image_Set", CorvaneImages::browserSet, std::size(CorvaneImages::browserSet)}};
    // Fixed sizes of the two id arrays. Moving an entry between sets in the manifest means
    // changing these counts as well.
    EXPECT_EQ(sets[0].count, 138u);
    EXPECT_EQ(sets[1].count, 41u);

    for (const auto& s : sets)
    {
        size_t inManifest = 0;
        for (const auto& e : manifest)
            inManifest += e.imageSet == s.set ? 1 : 0;
        EXPECT_EQ(inManifest, s.count) << s.set;
        for (size_t member = 0; member < s.count; ++member)
        {
            // Each Id is used directly as a manifest index, matching the row order the first test
            // checks.
            const auto& e = manifest[(size_t)s.ids[member]];
            EXPECT_EQ(e.imageSet, juce::String(s.set)) << e.name;
            // The member column must equal the position in the set's array, so members are
            // numbered from 0 without gaps.
            EXPECT_EQ(e.member, (int)member) << e.name;
        }
    }
}

// A few sizes the components depend on, with the frame layouts that are easiest to get wrong.
TEST(Image_Manifest, sizes_the_components_depend_on)
{
    const auto manifest = loadManifest();
    const struct
    {
        const char* name;
        int width, height, frames, frameHeight, pitch, usedFrames;
    } cases[] = {
        {"bg_background", 1456, 832, 1, 832, 832, 1},
        {"bg_plate_mono_mic", 86, 834, 1, 834, 834, 1},
        {"bg_aged_c1_e2", 1272, 752, 1, 752, 752, 1},
        {"top_layer", 1820, 1040, 1, 1040, 1040, 1},
        {"menu_about", 1740, 842, 1, 842, 842, 1},
        {"meter_gr_needle_2", 240, 49724, 401, 124, 124, 401},
        {"meter_drive_lamp_m1", 35, 3635, 101, 35, 36, 101},
        {"comp_threshold_strip_m0", 108, 11616, 121, 96, 96, 120},
        {"comp_makeup_strip_m1", 102, 12826, 121, 106, 106, 120},
        {"comp_mix_strip_m0", 112, 12826, 121, 106, 106, 120},
        {"master_gain_strip", 100, 11253, 121, 93, 93, 121},
        {"eq_midfreq_strip_m2", 196, 1274, 7, 182, 182, 7},
        {"eq_midhiq_pressed_m2", 104, 110, 1, 110, 110, 1},
    };
    for (const auto& c : cases)
    {
        // ASSERT_NE stops this case before e is dereferenced when the name is not in the manifest.
        const auto* e = Image_Manifest::find(manifest, c.name);
        ASSERT_NE(e, nullptr) << c.name;
        // std::tie compares all six fields at once and prints both tuples on failure.
        // comp_threshold_strip_m0, for example, holds 121 frames but uses 120, with 121 * 96 =
        // 11616.
        EXPECT_EQ(std::tie(e->width, e->height, e->frames, e->frameHeight, e->pitch, e->usedFrames),
                  std::tie(c.width, c.height, c.frames, c.frameHeight, c.pitch, c.usedFrames))
            << c.name;
    }
}

TEST(Image_Manifest, malformed_rows_are_refused_with_their_line)
{
    const juce::String header =
        "name,width,height,frames,frame_height,pitch,used_frames,orientation,set,member,user,section,model,role\n";
    const struct
    {
        const char* row;
        const char* why;
    } cases[] = {
        {"a,10,10,1,10,10,1,-,,,User,s,,r,extra", "too many fields"},
        {"a,10,10,1,10,10,1,-,,,User,s,", "too few fields"},
        {"A-b,10,10,1,10,10,1,-,,,User,s,,r", "name not an identifier"},
        {"a,0,10,1,10,10,1,-,,,User,s,,r", "zero width"},
        {"a,10,20,2,10,9,2,-,,,User,s,,r", "pitch below the frame height"},
        {"a,10,20,2,10,10,3,vertical,,,User,s,,r", "more frames used than held"},
    };
    for (const auto& c : cases)
    {
        juce::String error;
        EXPECT_TRUE(Image_Manifest::parse(header + c.row + "\n", error).empty()) << c.why;
        EXPECT_TRUE(error.startsWith("line 2")) << c.why << ": " << error;
    }
    juce::String error;
    // A control row of the same shape that does parse to one entry: 2 frames, pitch 10, frame
    // height 10, so 1 * 10 + 10 = 20. This shows that each refusal above comes from its one
    // altered field.
    EXPECT_EQ(Image_Manifest::parse(header + "a,10,20,2,10,10,2,vertical,,,User,s,,r\n", error).size(), 1u) << error;
}
} // namespace
