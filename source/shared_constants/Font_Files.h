// Opening the font files that JUCE's font list finds in the system's and the user's font folders. FreeType opens a
// file by name with a blocking fopen and believes the face count a collection's header gives: a FIFO named .ttf hangs
// the caller, and one small collection claiming hundreds of thousands of faces, each opened in turn, holds the first
// editor opening for minutes. Handed a stream to read from, FreeType also copies every table it loads whole, so a
// sparse file that is small on disk but whose tables claim hundreds of megabytes costs that much at each face. Here
// the file is opened once, without blocking, judged on its descriptor and read from that descriptor into memory of our
// own, from which FreeType reads its tables in place: a mapping of the file would fault when the file shrinks under a
// face that lives on. What FreeType would still spend without bound on a face (allocations, its cmap, a PostScript
// font searched through) is bounded before or while it opens. The scan opens a bounded number of faces per file and
// per scan, and walks each font folder once however many ways it is named. Any thread; no shared state.
#pragma once

#include <juce_core/juce_core.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <set>
#include <sys/types.h>
#include <utility>

namespace corvane
{
// Larger than any real font file the list opens (a CJK font is some tens of megabytes); a face holds a copy of its file
// for as long as it lives.
inline constexpr juce::int64 Font_File_Max_Bytes = 64 * 1024 * 1024;
// Real collections hold a few dozen faces; the faces a header lists past this are not opened.
inline constexpr int Font_Max_Faces_Per_File = 256;
// What FreeType may allocate, in all, while it opens one face in a library from newFontLibrary: over ten times what
// the largest real faces take (a face of a CJK collection, a Type 1 font: about a megabyte). A face whose tables would
// take more (a control value table or a font program that claims hundreds of megabytes of a sparse file) is refused
// before FreeType fills them.
inline constexpr size_t Font_Max_Open_Bytes = 16 * 1024 * 1024;
// FreeType checks the subtable of each encoding record of a face's cmap in turn, without allocating, however many
// records name the same subtable: the subtables' bytes summed over the records bound that work. Real faces stay far
// below: the largest, a CJK collection's, has 6 records of a 257 KB table.
inline constexpr juce::uint64 Font_Max_Cmap_Work = 16 * 1024 * 1024;
// Type 1 fonts are some hundreds of kilobytes; FreeType searches one through in place, so a larger one is not opened.
inline constexpr juce::int64 Font_Max_PostScript_Bytes = 2 * 1024 * 1024;
// Faces opened while scanning all the font folders together: more than a system with every font package installed
// holds, and few enough that folders flooded with font files are done in moments.
inline constexpr int Font_Max_Faces_Per_Scan = 8192;

// FT_Init_FreeType's library, but whose allocations openFontFace holds to Font_Max_Open_Bytes while it opens a face.
// FT_Done_FreeType frees it.
FT_Error newFontLibrary(FT_Library* library);

// FT_Open_Face on a regular file of at most maxBytes bytes (a symlink is followed to one), opened without blocking and
// read from that descriptor into memory that the face reads in place for as long as it lives and FT_Done_Face frees;
// within a scan on the same thread, the faces of one unchanged file share one copy. A
// FIFO, device, socket, missing, empty or larger file gives FT_Err_Cannot_Open_Resource without blocking and *face
// stays null. Only sfnt fonts and collections and Type 1 fonts of at most Font_Max_PostScript_Bytes are handed to
// FreeType, and no face whose cmap would cost it more than Font_Max_Cmap_Work: anything else gives
// FT_Err_Unknown_File_Format. In a library from newFontLibrary, a face that would have FreeType allocate more than
// Font_Max_Open_Bytes to open it fails with FT_Err_Out_Of_Memory.
FT_Error openFontFace(FT_Library library, const juce::File& file, FT_Long faceIndex, FT_Face* face,
                      juce::int64 maxBytes = Font_File_Max_Bytes);

struct Font_File_Bytes;

// One scan of the configured font folders. A folder is known by its device and inode, so a folder named many ways
// (spellings, links to it, listed twice) is walked once, and the face budget is spent across all folders. While it
// lives, the faces openFontFace opens on its thread read an unchanged file once: a collection's faces are opened one
// after the other. Made, used and destroyed on one thread.
class Font_Folder_Scan
{
  public:
    Font_Folder_Scan();
    ~Font_Folder_Scan();
    Font_Folder_Scan(const Font_Folder_Scan&) = delete;
    Font_Folder_Scan& operator=(const Font_Folder_Scan&) = delete;

    // The files below `folder` (by the listing helper's rules), or none when this scan has walked the folder already
    // or it is no folder.
    juce::Array<juce::File> filesBelow(const juce::File& folder);

    // Faces this scan may still open; the caller takes one before each face it opens.
    int facesLeft = Font_Max_Faces_Per_Scan;

    // The bytes of the file the last face opened on this thread during the scan read.
    std::shared_ptr<const Font_File_Bytes> lastFile;

  private:
    std::set<std::pair<dev_t, ino_t>> walked;
    Font_Folder_Scan* previousScan;
};
} // namespace corvane
