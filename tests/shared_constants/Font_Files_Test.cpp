// The font list's opener and its walk: a file is judged on the descriptor it is opened with, never waited on, and read
// from it into memory of our own, which the face reads in place for as long as it lives, whatever becomes of the file;
// every offset and length the checks take from a file is held to its bytes; a folder is walked once per scan however
// it is named.
#include "shared_constants/Font_Files.h"
#include "support/Font_Fixtures.h"
#include "support/Scratch_Folder.h"

#include <gtest/gtest.h>

#include FT_MODULE_H

#include <cstdlib>
#include <fstream>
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
        // The library JUCE's font list makes.
        ASSERT_EQ(corvane::newFontLibrary(&library), 0);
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

// Whether this process maps the file: a face reads its own copy, so no mapping of the file may be left behind.
bool isMapped(const juce::File& file)
{
    std::ifstream maps("/proc/self/maps");
    const auto path = " " + file.getFullPathName().toStdString();
    for (std::string line; std::getline(maps, line);)
    {
        const auto at = line.find(path);
        if (at != std::string::npos &&
            (at + path.size() == line.size() || line.compare(at + path.size(), 2, " (") == 0))
            return true;
    }
    return false;
}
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
        EXPECT_FALSE(isMapped(c.file)) << c.file.getFullPathName();
    }
}

// What FreeType does at a face's opening that no mapping makes cheap: filling a control value table that claims most of
// a sparse file (half a gigabyte at every face), checking one cmap subtable for each of endless records, searching a
// sparse PostScript file. Such a face is refused, and every real font still opens with room to spare.
TEST_F(FontFiles, a_face_that_would_cost_freetype_without_bound_to_open_is_refused)
{
    const auto roboto = corvane_test::fileBytes(font);
    const auto totalBytes = std::uint32_t(corvane::Font_File_Max_Bytes);
    const auto controlValues = folder.getChildFile("control-values.ttc");
    ASSERT_TRUE(corvane_test::writeSparseFontFile(
        controlValues, corvane_test::collectionOf(roboto, 2, "cvt ", totalBytes), totalBytes));
    const auto records = folder.getChildFile("records.ttf");
    const auto recordBytes = corvane_test::withRepeatedCmapRecords(roboto, 65535);
    ASSERT_TRUE(records.replaceWithData(recordBytes.data(), recordBytes.size()));
    // A handful of records, as real fonts have, is no cost.
    const auto fewRecords = folder.getChildFile("few-records.ttf");
    const auto fewRecordBytes = corvane_test::withRepeatedCmapRecords(roboto, 6);
    ASSERT_TRUE(fewRecords.replaceWithData(fewRecordBytes.data(), fewRecordBytes.size()));
    // A WOFF file is unpacked in memory, where the cmap's check cannot see.
    const auto woff = folder.getChildFile("packed.ttf");
    ASSERT_TRUE(woff.replaceWithData("wOFF\0\1\0\0\0\0\0\0\0\0\0\0", 16));
    // FreeType searches a PostScript font for its private part byte by byte, seconds through a sparse file.
    const auto postScript = folder.getChildFile("type1.pfb");
    ASSERT_TRUE(corvane_test::writeSparseFontFile(postScript, "%!PS-AdobeFont-1.0: Sparse 001\n", totalBytes));

    struct Case
    {
        juce::File file;
        FT_Long faceIndex;
        bool opens;
    };
    const Case cases[] = {
        {controlValues, 0, false}, {controlValues, 1, false}, {records, 0, false}, {fewRecords, 0, true},
        {woff, 0, false},          {postScript, 0, false},    {font, 0, true},
    };
    for (const auto& c : cases)
    {
        FT_Face face = nullptr;
        EXPECT_EQ(corvane::openFontFace(library, c.file, c.faceIndex, &face) == 0, c.opens) << c.file.getFileName();
        if (face != nullptr)
        {
            EXPECT_STREQ(face->family_name, "Roboto Mono");
            FT_Done_Face(face);
        }
    }

    const auto embedded = juce::File(CORVANE_FONT_DIR).findChildFiles(juce::File::findFiles, false, "*.ttf;*.otf");
    ASSERT_FALSE(embedded.isEmpty());
    for (const auto& file : embedded)
    {
        FT_Face face = nullptr;
        EXPECT_EQ(corvane::openFontFace(library, file, 0, &face), 0) << file.getFileName();
        if (face != nullptr)
        {
            // Glyphs are loaded outside the opening's bound.
            EXPECT_EQ(FT_Set_Char_Size(face, 0, 64 * 64, 72, 72), 0);
            EXPECT_EQ(FT_Load_Char(face, 'W', FT_LOAD_DEFAULT), 0) << file.getFileName();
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

namespace
{
// A FreeType library whose allocations are counted: a table FreeType copies shows as its size.
class Counted_Library
{
  public:
    Counted_Library()
    {
        memory.user = this;
        memory.alloc = [](FT_Memory m, long size) -> void*
        {
            static_cast<Counted_Library*>(m->user)->allocatedBytes += size_t(size);
            return std::malloc(size_t(size));
        };
        memory.free = [](FT_Memory, void* block) { std::free(block); };
        memory.realloc = [](FT_Memory m, long oldSize, long newSize, void* block) -> void*
        {
            if (newSize > oldSize)
                static_cast<Counted_Library*>(m->user)->allocatedBytes += size_t(newSize - oldSize);
            return std::realloc(block, size_t(newSize));
        };
        if (FT_New_Library(&memory, &library) == 0)
            FT_Add_Default_Modules(library);
        else
            library = nullptr;
    }

    ~Counted_Library()
    {
        if (library != nullptr)
            FT_Done_Library(library);
    }

    FT_Library library = nullptr;
    size_t allocatedBytes = 0;

  private:
    FT_MemoryRec_ memory{};
};
} // namespace

// 256 faces sharing one table directory whose table runs on over a 64 MB hole: a few kilobytes on disk. Read through a
// stream, FreeType would allocate and fill the whole table at every face; from our copy of the file it reads in place.
TEST_F(FontFiles, a_sparse_collection_whose_table_claims_the_whole_file_is_read_in_place)
{
    const auto roboto = corvane_test::fileBytes(font);
    ASSERT_GT(roboto.size(), 12u);
    const auto totalBytes = std::uint32_t(corvane::Font_File_Max_Bytes);

    for (const auto* tag : {"cmap", "hmtx", "loca"})
    {
        SCOPED_TRACE(tag);
        const auto sparse = folder.getChildFile("sparse.ttc");
        ASSERT_TRUE(corvane_test::writeSparseFontFile(
            sparse, corvane_test::collectionOf(roboto, corvane::Font_Max_Faces_Per_File, tag, totalBytes), totalBytes));
        ASSERT_EQ(sparse.getSize(), juce::int64(totalBytes));

        Counted_Library counted;
        ASSERT_NE(counted.library, nullptr);
        for (const FT_Long index : {FT_Long(0), FT_Long(corvane::Font_Max_Faces_Per_File - 1)})
        {
            const auto before = counted.allocatedBytes;
            FT_Face face = nullptr;
            ASSERT_EQ(corvane::openFontFace(counted.library, sparse, index, &face), 0) << "face " << index;
            EXPECT_LT(counted.allocatedBytes - before, size_t(1) << 20) << "face " << index;
            EXPECT_STREQ(face->family_name, "Roboto Mono");
            EXPECT_EQ(face->num_faces, corvane::Font_Max_Faces_Per_File);
            // The glyph is read from the copy after the face has opened.
            EXPECT_EQ(FT_Load_Char(face, 'W', FT_LOAD_NO_SCALE), 0);
            EXPECT_GT(face->glyph->outline.n_points, 0);
            FT_Done_Face(face);
        }
        EXPECT_FALSE(isMapped(sparse));
    }
}

TEST_F(FontFiles, a_scan_walks_each_folder_once_however_it_is_named)
{
    const auto fonts = folder.getChildFile("fonts");
    ASSERT_TRUE(fonts.createDirectory());
    ASSERT_TRUE(font.moveFileTo(fonts.getChildFile("RobotoMono.ttf")));
    const auto other = folder.getChildFile("other");
    ASSERT_TRUE(other.createDirectory());
    ASSERT_TRUE(other.getChildFile("Other.ttf").replaceWithText("not a font"));
    const auto link = folder.getChildFile("link");
    ASSERT_TRUE(fonts.createSymbolicLink(link, true));
    const auto linkToLink = folder.getChildFile("link-to-link");
    ASSERT_TRUE(link.createSymbolicLink(linkToLink, true));
    const auto path = fonts.getFullPathName();

    struct Case
    {
        juce::String path;
        int files; // files listed when the folder comes after `fonts` in the same scan
    };
    const Case cases[] = {
        {path, 0},
        {link.getFullPathName(), 0},
        {linkToLink.getFullPathName(), 0},
        {other.getFullPathName(), 1},
        {fonts.getChildFile("RobotoMono.ttf").getFullPathName(), 0},
        {folder.getChildFile("missing").getFullPathName(), 0},
    };
    for (const auto& c : cases)
    {
        corvane::Font_Folder_Scan scan;
        EXPECT_EQ(scan.filesBelow(juce::File(path)).size(), 1);
        EXPECT_EQ(scan.filesBelow(juce::File(c.path)).size(), c.files) << c.path;
        EXPECT_EQ(scan.filesBelow(juce::File(c.path)).size(), 0) << c.path;
    }
}

namespace
{
// An sfnt of one table, `tag` at `offset` with `length`, followed by `after`: the table directory and whatever the
// file holds past it, for the checks that take offsets and lengths from the file.
std::string oneTableFont(const char* tag, std::uint32_t offset, std::uint32_t length, const std::string& after)
{
    std::string bytes(28, '\0');
    corvane_test::writeBigEndian32(bytes, 0, 0x00010000);
    bytes[5] = 1;
    bytes[7] = 0x10;
    bytes.replace(12, 4, tag, 4);
    corvane_test::writeBigEndian32(bytes, 20, offset);
    corvane_test::writeBigEndian32(bytes, 24, length);
    return bytes + after;
}
} // namespace

// Offsets and lengths as a hostile or broken file gives them: a cmap shorter than its own header claiming 65,535
// records (a 32-byte file that once had the check read half a megabyte past it), a table past the end, a length past
// the end, a subtable offset that wraps, a collection whose face lies past the end, fields that end one byte past the
// file. Each is refused without a read outside the file's bytes (the address sanitizer build sees every byte read).
TEST_F(FontFiles, offsets_and_lengths_a_file_gives_are_held_to_its_bytes)
{
    const std::string manyRecords("\0\0\xff\xff", 4);
    std::string wrappingRecord("\0\0\0\x01\0\x03\0\x01\xff\xff\xff\xf8", 12);
    std::string collection("ttcf\0\x01\0\0\0\0\0\x02\xff\xff\xff\xf0", 16);

    struct Case
    {
        const char* what;
        std::string bytes;
        FT_Long faceIndex = 0;
    };
    const Case cases[] = {
        {"cmap of length 0", oneTableFont("cmap", 28, 0, manyRecords)},
        {"cmap of length 1", oneTableFont("cmap", 28, 1, manyRecords)},
        {"cmap of length 2", oneTableFont("cmap", 28, 2, manyRecords)},
        {"cmap of length 3", oneTableFont("cmap", 28, 3, manyRecords)},
        {"cmap of length 4", oneTableFont("cmap", 28, 4, manyRecords)},
        {"cmap past the end", oneTableFont("cmap", 0xFFFFFFF0, 16, manyRecords)},
        {"cmap at the end", oneTableFont("cmap", 32, 16, manyRecords)},
        {"cmap longer than the file", oneTableFont("cmap", 28, 0xFFFFFFFF, manyRecords)},
        {"subtable offset that wraps", oneTableFont("cmap", 28, 12, wrappingRecord)},
        {"directory shorter than it says", oneTableFont("cmap", 28, 4, manyRecords).substr(0, 20)},
        // A field whose last byte would be the first past the file: the bound holds at the file's very end.
        {"table count one byte short", std::string("\0\1\0\0\0", 5)},
        {"table length one byte short", oneTableFont("cmap", 28, 16, "").substr(0, 27)},
        {"cmap record count one byte short", oneTableFont("cmap", 28, 16, std::string("\0\0\xff", 3))},
        {"collection face past the end", collection, 0},
        {"collection face index past the header", collection, 0xFFFF},
    };
    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile("broken.ttf");
        ASSERT_TRUE(file.replaceWithData(c.bytes.data(), c.bytes.size()));
        FT_Face face = nullptr;
        EXPECT_NE(corvane::openFontFace(library, file, c.faceIndex, &face), 0) << c.what;
        EXPECT_EQ(face, nullptr) << c.what;
        if (face != nullptr)
            FT_Done_Face(face);
    }
}

// What the cmap check is for: FreeType checks the subtable each record names, so records that each name one large
// subtable cost it their count times its length. A few such records open; past the bound the check refuses the face
// before FreeType sees it, where FreeType alone would open it.
TEST_F(FontFiles, a_cmap_whose_records_name_more_bytes_than_the_bound_is_refused_by_its_check)
{
    const auto roboto = corvane_test::fileBytes(font);
    constexpr std::uint32_t subtableBytes = 1024 * 1024;
    const auto bound = std::uint32_t(corvane::Font_Max_Cmap_Work / subtableBytes);

    struct Case
    {
        std::uint32_t records;
        FT_Error expected;
    };
    for (const auto& c : {Case{2, 0}, Case{bound - 1, 0}, Case{bound + 1, FT_Err_Unknown_File_Format}})
    {
        const auto file = folder.getChildFile("long-cmap.ttf");
        const auto bytes = corvane_test::withLongCmapSubtable(roboto, c.records, subtableBytes);
        ASSERT_TRUE(file.replaceWithData(bytes.data(), bytes.size()));
        FT_Face face = nullptr;
        EXPECT_EQ(corvane::openFontFace(library, file, 0, &face), c.expected) << c.records << " records";
        if (face != nullptr)
        {
            EXPECT_GT(FT_Get_Char_Index(face, 'A'), 0u) << c.records << " records";
            FT_Done_Face(face);
        }
    }
}

// A face lives on after its file has gone: a shorter font copied over it, a tool rewriting it in place, an I/O error
// on a network home. The face keeps reading what it opened.
TEST_F(FontFiles, a_face_keeps_its_glyphs_when_its_file_is_truncated_or_rewritten_in_place)
{
    for (const bool rewrite : {false, true})
    {
        SCOPED_TRACE(rewrite ? "rewritten" : "truncated");
        const auto file = folder.getChildFile("changing.ttf");
        ASSERT_TRUE(font.copyFileTo(file));
        FT_Face face = nullptr;
        ASSERT_EQ(corvane::openFontFace(library, file, 0, &face), 0);
        ASSERT_EQ(::truncate(file.getFullPathName().toRawUTF8(), 0), 0);
        if (rewrite)
        {
            ASSERT_TRUE(file.appendText("not a font any more"));
        }

        // Outlines and metrics are read when a glyph is loaded, long after the face was opened.
        ASSERT_EQ(FT_Set_Char_Size(face, 0, 16 * 64, 72, 72), 0);
        for (const FT_ULong character : {FT_ULong('W'), FT_ULong('g'), FT_ULong('0'), FT_ULong('~')})
        {
            EXPECT_EQ(FT_Load_Char(face, character, FT_LOAD_RENDER), 0) << character;
            EXPECT_GT(face->glyph->outline.n_points, 0) << character;
        }
        FT_Done_Face(face);
    }
}

// A scan keeps the last file's bytes for the next face, as a collection's faces are opened one after the other; a
// file changed in between is read again.
TEST_F(FontFiles, a_scan_reads_a_file_again_once_it_has_changed)
{
    const auto baloo = juce::File(CORVANE_FONT_DIR).getChildFile("Baloo2_700Bold.ttf");
    ASSERT_TRUE(baloo.existsAsFile());
    const auto file = folder.getChildFile("swapped.ttf");
    ASSERT_TRUE(font.copyFileTo(file));

    corvane::Font_Folder_Scan scan;
    const auto familyOf = [&]
    {
        FT_Face face = nullptr;
        if (corvane::openFontFace(library, file, 0, &face) != 0)
            return std::string("(refused)");
        std::string family = face->family_name != nullptr ? face->family_name : "";
        FT_Done_Face(face);
        return family;
    };
    EXPECT_EQ(familyOf(), "Roboto Mono");
    EXPECT_EQ(familyOf(), "Roboto Mono");
    const auto balooBytes = corvane_test::fileBytes(baloo);
    {
        // In place: the same inode, other bytes.
        std::ofstream out(file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
        out.write(balooBytes.data(), std::streamsize(balooBytes.size()));
    }
    EXPECT_EQ(familyOf(), "Baloo 2");
}
