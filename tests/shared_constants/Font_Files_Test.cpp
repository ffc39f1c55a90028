// The font list's opener: a file is judged on the descriptor it is opened with, never waited on, and read through
// that descriptor for as long as the face lives.
#include "shared_constants/Font_Files.h"
#include "support/Scratch_Folder.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
class FontFiles : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(FT_Init_FreeType(&library), 0);
        folder = corvane_test::makeScratchFolder("font-files");
        ASSERT_TRUE(folder.isDirectory());
        font = folder.getChildFile("RobotoMono.ttf");
        ASSERT_TRUE(juce::File(CORVANE_FONT_DIR).getChildFile("RobotoMono_700Bold.ttf").copyFileTo(font));
    }

    void TearDown() override
    {
        if (library != nullptr)
            FT_Done_FreeType(library);
        folder.deleteRecursively();
    }

    FT_Library library = nullptr;
    juce::File folder, font;
};
} // namespace

TEST_F(FontFiles, only_a_regular_font_file_within_the_size_bound_opens_and_nothing_is_waited_on)
{
    const auto fifo = folder.getChildFile("pipe.ttf");
    ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0644), 0);
    const auto linkToFifo = folder.getChildFile("link.ttf");
    ASSERT_TRUE(fifo.createSymbolicLink(linkToFifo, true));
    const auto linkToFont = folder.getChildFile("font-link.ttf");
    ASSERT_TRUE(font.createSymbolicLink(linkToFont, true));
    // Opened, then refused by FreeType: the descriptor is closed on that path too.
    const auto junk = folder.getChildFile("junk.ttf");
    ASSERT_TRUE(junk.replaceWithText("not a font"));
    const auto empty = folder.getChildFile("empty.ttf");
    ASSERT_TRUE(empty.create());

    struct Case
    {
        juce::File file;
        juce::int64 maxBytes;
        bool opens;
        FT_Long faceIndex = 0;
    };
    const Case cases[] = {
        {font, corvane::Font_File_Max_Bytes, true},
        {linkToFont, corvane::Font_File_Max_Bytes, true},
        {font, font.getSize(), true},
        {font, font.getSize() - 1, false},
        {fifo, corvane::Font_File_Max_Bytes, false},
        {linkToFifo, corvane::Font_File_Max_Bytes, false},
        {juce::File("/dev/zero"), corvane::Font_File_Max_Bytes, false},
        {folder, corvane::Font_File_Max_Bytes, false},
        {folder.getChildFile("missing.ttf"), corvane::Font_File_Max_Bytes, false},
        {juce::File(), corvane::Font_File_Max_Bytes, false},
        {junk, corvane::Font_File_Max_Bytes, false},
        {empty, corvane::Font_File_Max_Bytes, false},
        {font, corvane::Font_File_Max_Bytes, false, 3},
    };
    for (const auto& c : cases)
    {
        FT_Face face = nullptr;
        const auto error = corvane::openFontFace(library, c.file, c.faceIndex, &face, c.maxBytes);
        EXPECT_EQ(error == 0, c.opens) << c.file.getFullPathName() << " bound " << c.maxBytes << " face "
                                       << c.faceIndex;
        EXPECT_EQ(face != nullptr, c.opens) << c.file.getFullPathName();
        if (face != nullptr)
        {
            EXPECT_STREQ(face->family_name, "Roboto Mono");
            FT_Done_Face(face);
        }
    }
}

TEST_F(FontFiles, a_face_reads_the_file_it_opened_after_its_name_is_given_to_a_fifo)
{
    FT_Face face = nullptr;
    ASSERT_EQ(corvane::openFontFace(library, font, 0, &face), 0);
    ASSERT_EQ(::unlink(font.getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ(::mkfifo(font.getFullPathName().toRawUTF8(), 0644), 0);

    // Glyph outlines are read when a glyph is loaded, long after the face was opened.
    EXPECT_EQ(FT_Load_Char(face, 'W', FT_LOAD_NO_SCALE), 0);
    EXPECT_GT(face->glyph->outline.n_points, 0);
    FT_Done_Face(face);
}
