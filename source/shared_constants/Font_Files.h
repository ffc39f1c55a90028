// Opening the font files that JUCE's font list finds in the system's and the user's font folders. FreeType opens a
// file by name with a blocking fopen and believes the face count a collection's header gives: a FIFO named .ttf hangs
// the caller, and one small collection claiming hundreds of thousands of faces, each opened in turn, holds the first
// editor opening for minutes. Here the file is opened once, without blocking, judged on its descriptor and read from
// that descriptor only, and the scan opens a bounded number of faces per file and per font folder. Any thread; no
// state.
#pragma once

#include <juce_core/juce_core.h>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace corvane
{
// Larger than any real font file (a full CJK collection is some tens of megabytes); FreeType reads a face's tables on
// demand, so the size costs nothing until a face is used.
inline constexpr juce::int64 Font_File_Max_Bytes = 256 * 1024 * 1024;
// Real collections hold a few dozen faces; the faces a header lists past this are not opened.
inline constexpr int Font_Max_Faces_Per_File = 256;
// Faces opened while scanning one configured font folder and everything below it: more than a system with every font
// package installed holds, and few enough that a folder flooded with font files is done in moments.
inline constexpr int Font_Max_Faces_Per_Folder = 8192;

// FT_Open_Face on a regular file of at most maxBytes bytes (a symlink is followed to one), opened without blocking
// and read through that descriptor for as long as the face lives; FT_Done_Face closes it. A FIFO, device, socket,
// missing or larger file gives FT_Err_Cannot_Open_Resource without blocking and *face stays null.
FT_Error openFontFace(FT_Library library, const juce::File& file, FT_Long faceIndex, FT_Face* face,
                      juce::int64 maxBytes = Font_File_Max_Bytes);
} // namespace corvane
