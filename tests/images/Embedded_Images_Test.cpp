// What the plug-in carries: every manifest entry decodes to its size, every frame of every strip is where its
// component cuts it, and the generator writes the same bytes on every run.
#include "About_Line.h"
#include "Corvane_Images.h"
#include "Frame_Tag.h"
#include "images/Image_Test_Helpers.h"
#include "shared_constants/Shared_Constants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
juce::Image decode(int index)
{
    const auto& d = CorvaneImages::data[index];
    return juce::ImageFileFormat::loadFrom(d.pointer(), (size_t)d.size());
}

// The first row a component draws of frame `frame`. Knobs cut a strip into usedFrames frames of a whole number of
// rows (the remainder is never shown); the meters cut it into fractional frames of height / frames rows and draw
// from the first whole row.
int firstRowCut(const Image_Manifest::Entry& e, int frame)
{
    if (e.user == "Meter_Master")
        return (int)(((juce::int64)frame * e.height + e.frames - 1) / e.frames);
    return frame * (e.height / e.usedFrames);
}

TEST(Embedded_Images, every_entry_decodes_to_its_size_and_every_frame_carries_its_index)
{
    const auto manifest = loadManifest();
    ASSERT_TRUE(CorvaneImages::embedded);
    ASSERT_EQ((int)manifest.size(), CorvaneImages::count);
    for (int i = 0; i < CorvaneImages::count; ++i)
    {
        const auto& e = manifest[(size_t)i];
        SCOPED_TRACE(e.name);
        const auto image = decode(i);
        ASSERT_TRUE(image.isValid());
        EXPECT_EQ(image.getWidth(), e.width);
        EXPECT_EQ(image.getHeight(), e.height);
        for (int frame = 0; frame < e.frames; ++frame)
            ASSERT_EQ(Frame_Tag::read(image, 0, frame * e.pitch), frame) << "frame " << frame;
    }
}

TEST(Embedded_Images, a_component_cutting_a_strip_lands_on_the_frame_it_asked_for)
{
    const auto manifest = loadManifest();
    int strips = 0;
    for (int i = 0; i < CorvaneImages::count; ++i)
    {
        const auto& e = manifest[(size_t)i];
        if (!e.isStrip())
            continue;
        ++strips;
        SCOPED_TRACE(e.name);
        const auto image = decode(i);
        for (int frame = 0; frame < e.usedFrames; ++frame)
            ASSERT_EQ(Frame_Tag::read(image, 0, firstRowCut(e, frame)), frame) << "frame " << frame;
    }
    EXPECT_GT(strips, 0);
}

// The fractional cut of the drive lamp (3635 rows / 101 frames = 35.99) is why its frames sit on a 36-row pitch, and
// the 121-frame strips cut as 120 frames keep whole frames of 96 and 106 rows.
TEST(Embedded_Images, the_special_frame_layouts_match_their_cuts)
{
    const auto manifest = loadManifest();
    const auto* lamp = Image_Manifest::find(manifest, "meter_drive_lamp_m0");
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(firstRowCut(*lamp, 1), 36);
    EXPECT_EQ(firstRowCut(*lamp, 100), 3600);
    EXPECT_EQ(firstRowCut(*lamp, 100) + lamp->frameHeight, lamp->height);

    const auto* threshold = Image_Manifest::find(manifest, "comp_threshold_strip_m1");
    ASSERT_NE(threshold, nullptr);
    EXPECT_EQ(firstRowCut(*threshold, 119), 119 * 96);
    EXPECT_EQ(threshold->height / threshold->usedFrames, threshold->frameHeight);
}

// The tag is what the frame tests rely on: it must not be read where none was written, nor survive a changed pixel,
// both in the alpha of a translucent picture and in the grey of an opaque one (written without alpha).
TEST(Embedded_Images, the_frame_tag_reads_back_only_what_was_stamped)
{
    for (auto format : {juce::Image::ARGB, juce::Image::RGB})
    {
        juce::Image image(format, 8, 3, true);
        if (format == juce::Image::RGB)
            image.clear(image.getBounds(), juce::Colour(0xff202020));
        EXPECT_EQ(Frame_Tag::read(image, 0, 0), -1);
        for (int index : {0, 1, 7, 8, 63, 64, 400, Frame_Tag::maxIndex})
        {
            Frame_Tag::stamp(image, 2, 1, index);
            EXPECT_EQ(Frame_Tag::read(image, 2, 1), index);
        }
        Frame_Tag::stamp(image, 0, 0, 300);
        const auto changed = image.getPixelAt(1, 0);
        image.setPixelAt(1, 0,
                         format == juce::Image::RGB
                             ? juce::Colour(changed.getRed(), changed.getGreen(), (juce::uint8)(changed.getBlue() ^ 1))
                             : juce::Colour::fromRGBA(0, 0, 0, 9));
        EXPECT_EQ(Frame_Tag::read(image, 0, 0), -1);
        EXPECT_EQ(Frame_Tag::read(image, 6, 0), -1); // would run past the right edge
    }
}

// Pictures whose art covers every pixel are written without alpha and decode into 3 bytes a pixel: the decoded memory
// at editor open depends on it (bench/Image_Memory.cpp).
TEST(Embedded_Images, the_opaque_pictures_decode_without_alpha)
{
    for (auto id :
         {CorvaneImages::Id::bg_background, CorvaneImages::Id::meter_gr_needle_1, CorvaneImages::Id::meter_gr_needle_2,
          CorvaneImages::Id::meter_gr_face_1, CorvaneImages::Id::flavor_button_1,
          CorvaneImages::Id::presetbar_plate_preset, CorvaneImages::Id::bg_plate_stereo_line})
    {
        const auto& d = CorvaneImages::get(id);
        const auto image = juce::ImageFileFormat::loadFrom(d.pointer(), (size_t)d.size());
        ASSERT_TRUE(image.isValid()) << (int)id;
        EXPECT_FALSE(image.hasAlphaChannel()) << (int)id;
        EXPECT_EQ(Frame_Tag::read(image, 0, 0), 0) << (int)id;
    }
}

// The about panel's line for each year names the maker (the company of the plug-in's folders and bundle), not the
// product, whose name the panel already prints large above it; and the line is printed whole inside its picture.
TEST(Embedded_Images, every_year_line_of_the_about_panel_names_the_maker_in_full)
{
    const auto manifest = loadManifest();
    int lines = 0;
    for (int i = 0; i < CorvaneImages::count; ++i)
    {
        const auto& e = manifest[(size_t)i];
        if (!e.name.startsWith("menu_year_"))
            continue;
        SCOPED_TRACE(e.name);
        ++lines;
        const int year = e.name.getTrailingIntValue();
        const auto line = About_Line::forYear(year);
        EXPECT_EQ(line, juce::String::fromUTF8("\xc2\xa9 ") + juce::String(year) + " " + corvane::Company_Name);
        EXPECT_FALSE(line.containsIgnoreCase(corvane::Product_Name));

        // Ink only away from the edges: a longer line than the picture holds would be cut off there.
        const auto image = decode(i);
        ASSERT_TRUE(image.isValid());
        juce::Rectangle<int> ink;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt(x, y).getAlpha() > 24)
                    ink = ink.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1) : ink.getUnion({x, y, 1, 1});
        EXPECT_GT(ink.getWidth(), image.getWidth() / 3) << "the line is printed";
        EXPECT_TRUE(image.getBounds().reduced(2).contains(ink)) << ink.toString();
    }
    EXPECT_EQ(lines, 8);
}

// The undo key turns back: an anticlockwise arrow over the top, its head at the lower left; redo is the mirror image.
// Read from the resting pictures of the preset bar's undo/redo plate, whose only ink is the two glyphs side by side:
// the head is the lowest part of each arrow, so the ink of a glyph's lowest rows tells which end the head is at.
TEST(Embedded_Images, the_undo_arrow_turns_anticlockwise_and_the_redo_arrow_clockwise)
{
    const auto manifest = loadManifest();
    int plates = 0;
    for (int i = 0; i < CorvaneImages::count; ++i)
    {
        const auto& e = manifest[(size_t)i];
        // s0 to s3: neither key pressed, so no glow lies around the glyphs.
        if (!e.name.startsWith("presetbar_undoredo_s") || e.name.getTrailingIntValue() > 3)
            continue;
        SCOPED_TRACE(e.name);
        ++plates;
        const auto image = decode(i);
        ASSERT_TRUE(image.isValid());
        const auto ink = [&image](int x, int y) { return image.getPixelAt(x, y).getAlpha() > 24; };

        // The glyphs: runs of columns holding ink, left (undo) and right (redo).
        std::vector<juce::Range<int>> columns;
        for (int x = 0; x < image.getWidth(); ++x)
        {
            bool any = false;
            for (int y = 0; y < image.getHeight() && !any; ++y)
                any = ink(x, y);
            if (!any)
                continue;
            if (!columns.empty() && columns.back().getEnd() == x)
                columns.back().setEnd(x + 1);
            else
                columns.push_back({x, x + 1});
        }
        ASSERT_EQ(columns.size(), 2u) << "two glyphs with a gap between them";

        for (size_t k = 0; k < 2; ++k)
        {
            const bool undo = k == 0;
            const auto span = columns[k];
            int top = image.getHeight(), bottom = -1;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = span.getStart(); x < span.getEnd(); ++x)
                    if (ink(x, y))
                    {
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
            ASSERT_GT(bottom, top);
            // The lowest quarter of the glyph holds only the arrowhead.
            const int headRows = bottom - (bottom - top) / 4;
            double sum = 0.0;
            int count = 0;
            for (int y = headRows; y <= bottom; ++y)
                for (int x = span.getStart(); x < span.getEnd(); ++x)
                    if (ink(x, y))
                    {
                        sum += x;
                        ++count;
                    }
            ASSERT_GT(count, 0);
            const double head = sum / count;
            const double middle = (span.getStart() + span.getEnd() - 1) * 0.5;
            if (undo)
                EXPECT_LT(head, middle - 2.0) << "undo: the head at x " << head << " of " << span.getStart() << ".."
                                              << span.getEnd() << " lies on the right, as a clockwise arrow's does";
            else
                EXPECT_GT(head, middle + 2.0) << "redo: the head at x " << head << " of " << span.getStart() << ".."
                                              << span.getEnd() << " lies on the left, as an anticlockwise arrow's does";
        }
    }
    EXPECT_EQ(plates, 4);
}

// The build ran the generator once, in slices side by side; a second run of each slice must write the same bytes, and
// the plug-in must carry those bytes. One test per slice, so that the slices run side by side here too.
class Image_Generator : public ::testing::TestWithParam<int>
{
};

TEST_P(Image_Generator, a_second_run_writes_the_same_bytes_the_build_embedded)
{
    const auto slice = juce::File(CORVANE_IMAGE_CODE_DIR).getChildFile("slice_" + juce::String(GetParam()) + ".txt");
    auto names = juce::StringArray::fromLines(slice.loadFileAsString());
    names.removeEmptyStrings();
    ASSERT_FALSE(names.isEmpty()) << slice.getFullPathName();
    const auto manifest = loadManifest();
    juce::TemporaryFile folder;
    const auto output = folder.getFile();
    ASSERT_TRUE(output.createDirectory());
    juce::ChildProcess generator;
    ASSERT_TRUE(
        generator.start(juce::StringArray{CORVANE_IMAGE_GENERATOR, "generate", CORVANE_IMAGE_MANIFEST, CORVANE_FONT_DIR,
                                          output.getFullPathName(), slice.getFullPathName()}));
    const auto messages = generator.readAllProcessOutput();
    ASSERT_EQ(generator.getExitCode(), 0u) << messages;

    int compared = 0;
    for (int i = 0; i < CorvaneImages::count; ++i)
    {
        const auto& e = manifest[(size_t)i];
        if (!names.contains(e.name))
            continue;
        ++compared;
        juce::MemoryBlock again, built;
        ASSERT_TRUE(output.getChildFile(e.name + ".png").loadFileAsData(again)) << e.name;
        ASSERT_TRUE(juce::File(CORVANE_IMAGE_DIR).getChildFile(e.name + ".png").loadFileAsData(built)) << e.name;
        EXPECT_TRUE(again == built) << e.name << " differs between two runs";
        const auto& d = CorvaneImages::data[i];
        EXPECT_TRUE(juce::MemoryBlock(d.pointer(), (size_t)d.size()) == built) << e.name << " embedded differs";
    }
    EXPECT_EQ(compared, names.size()) << "a slice names a picture the manifest lacks";
    output.deleteRecursively();
}

INSTANTIATE_TEST_SUITE_P(Slices, Image_Generator, ::testing::Range(1, CORVANE_IMAGE_SLICES + 1));
} // namespace
