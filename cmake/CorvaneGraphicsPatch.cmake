# JUCE 7.0.5's juce_graphics unit is compiled from a copy made here, at configure time, for two reasons. Nothing from
# JUCE is kept in the repository.
#
# - The font list, built once per process when the editor first makes a typeface (our embedded fonts too), expands "~"
#   in the font folders it is configured with and walks them with JUCE's own directory iterator. Both read the user's
#   environment and the user's folders unchecked: with HOME set to "~", JUCE's "~" expansion recurses until the stack
#   overflows, and a font folder in the home holding a name that is not UTF-8 sends JUCE's string conversion past its
#   buffer. In the copy the font folders are resolved by our user-folder code (no folder without a usable home) and
#   walked by our listing helper (names checked before they become strings, bounded depth and count, only regular
#   files opened).
# - The software renderer's row loops: source/editor/Juce_Row_Fills.h takes three of them over with loops that take
#   several pixels at a time and give the same bytes, and the copy includes it before the renderer. Configuring checks
#   that the loops are still JUCE 7.0.5's, and that every unit of ours that draws through the renderer itself sees the
#   same loops.
#
# Included once, after find_package(JUCE): from then on every target that links juce_graphics compiles the copy.
#
# Configuring fails when a replaced text is not found exactly once (another JUCE version), so the patch can never
# silently stop applying.

include("${CMAKE_CURRENT_LIST_DIR}/CorvaneJucePatch.cmake")

set(CORVANE_FONT_PATCH_DIR "${CMAKE_BINARY_DIR}/juce_font_list_patch")
set(CORVANE_GRAPHICS_DIR "${JUCE_MODULES_DIR}/juce_graphics")
set(CORVANE_GRAPHICS_UNIT "${CORVANE_GRAPHICS_DIR}/juce_graphics.cpp")

# The folders: "~" and the XDG data home are resolved by our code, and a folder it cannot vouch for is left out.
set(source "${CORVANE_GRAPHICS_DIR}/native/juce_linux_Fonts.cpp")
corvane_juce_patch_read(content "${source}")
corvane_juce_patch_replace(content "${source}" [=[
    fontDirs.addTokens (String (CharPointer_UTF8 (getenv ("JUCE_FONT_PATH"))), ";,", "");
]=] [=[
    fontDirs.addTokens (::corvane::fontPathVariable(), ";,", "");
]=] "its Linux font list still reads JUCE_FONT_PATH itself")
corvane_juce_patch_replace(content "${source}" [=[
                if (fontPath.isNotEmpty())
                {
                    if (e->getStringAttribute ("prefix") == "xdg")
                    {
                        auto xdgDataHome = SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});

                        if (xdgDataHome.trimStart().isEmpty())
                            xdgDataHome = "~/.local/share";

                        fontPath = File (xdgDataHome).getChildFile (fontPath).getFullPathName();
                    }

                    fontDirs.add (fontPath);
                }
]=] [=[
                if (fontPath.isNotEmpty())
                {
                    fontPath = ::corvane::fontFolderPath (fontPath, e->getStringAttribute ("prefix") == "xdg");

                    if (fontPath.isNotEmpty())
                        fontDirs.add (fontPath);
                }
]=] "its Linux font list still expands the XDG data home and \"~\" itself")
corvane_juce_patch_write("${content}" "${CORVANE_FONT_PATCH_DIR}/juce_linux_Fonts.cpp")

# The walk: our listing helper. Every font file, while scanning and when a face is made for use later, is opened by
# our opener (a FIFO named .ttf would block FreeType's fopen, a file swapped after a check would not be seen, a stream
# would have FreeType copy whole tables that a sparse file only claims) into a library that bounds what FreeType
# allocates to open a face, and the scan opens a bounded number of faces per file and in all: a collection's header
# can claim any count, and one folder can be named any number of ways.
set(source "${CORVANE_GRAPHICS_DIR}/native/juce_freetype_Fonts.cpp")
corvane_juce_patch_read(content "${source}")
corvane_juce_patch_replace(content "${source}" [=[
        if (FT_Init_FreeType (&library) != 0)
]=] [=[
        if (::corvane::newFontLibrary (&library) != 0)
]=] "its FreeType library is still made by FT_Init_FreeType")
corvane_juce_patch_replace(content "${source}" [=[
        if (FT_New_Face (ftLib->library, file.getFullPathName().toUTF8(), faceIndex, &face) != 0)
            face = {};
]=] [=[
        if (::corvane::openFontFace (ftLib->library, file, faceIndex, &face) != 0)
            face = {};
]=] "a face is still opened from its file by FT_New_Face")
corvane_juce_patch_replace(content "${source}" [=[
    static FTFaceWrapper::Ptr selectUnicodeCharmap (FTFaceWrapper* face)
    {
        if (face != nullptr)
            if (FT_Select_Charmap (face->face, ft_encoding_unicode) != 0)
                FT_Set_Charmap (face->face, face->face->charmaps[0]);

        return face;
    }
]=] [=[
    static FTFaceWrapper::Ptr selectUnicodeCharmap (FTFaceWrapper* face)
    {
        // A listed font is opened again when it is used, and its file may have gone or changed since the scan;
        // embedded font data may be no font. Either is no face rather than a face without its FreeType face.
        FTFaceWrapper::Ptr wrapper (face);

        if (wrapper == nullptr || wrapper->face == nullptr)
            return nullptr;

        if (FT_Select_Charmap (wrapper->face, ft_encoding_unicode) != 0 && wrapper->face->num_charmaps > 0)
            FT_Set_Charmap (wrapper->face, wrapper->face->charmaps[0]);

        return wrapper;
    }
]=] "a face that FreeType could not open is still handed on as a typeface")
corvane_juce_patch_replace(content "${source}" [=[
        for (auto& path : paths)
        {
            for (const auto& iter : RangedDirectoryIterator (File::getCurrentWorkingDirectory().getChildFile (path), true))
            {
                if (iter.getFile().hasFileExtension ("ttf;pfb;pcf;otf"))
                    scanFont (iter.getFile());
            }
        }
]=] [=[
        ::corvane::Font_Folder_Scan scan;

        for (auto& path : paths)
        {
            if (! File::isAbsolutePath (path) || path.startsWithChar ('~'))
                continue;

            for (const auto& file : scan.filesBelow (File (path)))
            {
                if (scan.facesLeft <= 0)
                    break;

                // A PCF font is a bitmap font, never listed, and FreeType may unpack one from a compressed stream
                // of any length to find that out.
                if (file.hasFileExtension ("ttf;pfb;otf"))
                    scanFont (file, scan.facesLeft);
            }
        }
]=] "its font list still walks its folders with RangedDirectoryIterator")
corvane_juce_patch_replace(content "${source}" [=[
    void scanFont (const File& file)
    {
        int faceIndex = 0;
        int numFaces = 0;

        do
        {
            FTFaceWrapper face (library, file, faceIndex);
]=] [=[
    void scanFont (const File& file, int& facesLeft)
    {
        int faceIndex = 0;
        int numFaces = 0;

        do
        {
            --facesLeft;
            FTFaceWrapper face (library, file, faceIndex);
]=] "scanFont still opens every face a file's header claims")
corvane_juce_patch_replace(content "${source}" [=[
            ++faceIndex;
        }
        while (faceIndex < numFaces);
]=] [=[
            ++faceIndex;
        }
        while (faceIndex < jmin (numFaces, ::corvane::Font_Max_Faces_Per_File) && facesLeft > 0);
]=] "scanFont still opens every face a file's header claims")
corvane_juce_patch_write("${content}" "${CORVANE_FONT_PATCH_DIR}/juce_freetype_Fonts.cpp")

# The module's unit: every target, in any directory, that compiles juce_graphics gets it from the module's interface
# target, and from now on gets the copy with the two files above and the helpers they call. A target that compiles
# the shared code itself (the plug-in's) already has the helpers and says so with CORVANE_HAS_SHARED_CODE; the
# others, the tools and the test host, compile them with the unit.
set(CORVANE_FONT_LIST_HELPERS
    "${CMAKE_SOURCE_DIR}/source/shared_constants/Bounded_Read.cpp"
    "${CMAKE_SOURCE_DIR}/source/shared_constants/Folder_Listing.cpp"
    "${CMAKE_SOURCE_DIR}/source/shared_constants/Font_Files.cpp"
    "${CMAKE_SOURCE_DIR}/source/shared_constants/User_Folders.cpp")
set(without_shared_code "$<NOT:$<BOOL:$<TARGET_PROPERTY:CORVANE_HAS_SHARED_CODE>>>")
list(TRANSFORM CORVANE_FONT_LIST_HELPERS REPLACE "^(.+)$" "$<${without_shared_code}:\\1>" OUTPUT_VARIABLE helpers)
# source/editor/Juce_Row_Fills.h replaces the bodies of three of the renderer's row loops with ones that take several
# pixels at a time and give the same bytes. They must still be JUCE 7.0.5's loops, or the replacement could give other
# bytes than the JUCE it is built with.
get_filename_component(graphics_module_dir "${CORVANE_GRAPHICS_UNIT}" DIRECTORY)
set(rendering_helpers "${graphics_module_dir}/native/juce_RenderingHelpers.h")
corvane_juce_patch_read(rendering_content "${rendering_helpers}")
foreach(loop IN ITEMS
        [=[
            if (destStride == srcStride
                 && srcData.pixelFormat  == Image::RGB
                 && destData.pixelFormat == Image::RGB)
            {
                memcpy ((void*) dest, src, (size_t) (width * srcStride));
            }
            else
            {
                do
                {
                    dest->blend (*src);
                    dest = addBytesToPointer (dest, destStride);
                    src  = addBytesToPointer (src, srcStride);
                } while (--width > 0);
            }]=]
        [=[
        forcedinline void replaceLine (PixelARGB* dest, const PixelARGB colour, int width) const noexcept
        {
            JUCE_PERFORM_PIXEL_OP_LOOP (set (colour))
        }]=])
    corvane_juce_patch_replace(rendering_content "${rendering_helpers}" "${loop}" "${loop}"
        "the renderer's row loops that Juce_Row_Fills.h takes over are still these")
endforeach()
# Every unit that draws through JUCE's renderer itself (a class derived from it) must see the same loops.
file(GLOB_RECURSE own_files LIST_DIRECTORIES false
    "${CMAKE_SOURCE_DIR}/source/*.cpp" "${CMAKE_SOURCE_DIR}/source/*.h" "${CMAKE_SOURCE_DIR}/tests/*.cpp"
    "${CMAKE_SOURCE_DIR}/tests/*.h" "${CMAKE_SOURCE_DIR}/tools/*.cpp" "${CMAKE_SOURCE_DIR}/tools/*.h"
    "${CMAKE_SOURCE_DIR}/bench/*.cpp" "${CMAKE_SOURCE_DIR}/bench/*.h")
foreach(own IN LISTS own_files)
    file(READ "${own}" own_content)
    string(FIND "${own_content}" "LowLevelGraphicsSoftwareRenderer" uses_renderer)
    string(FIND "${own_content}" "editor/Juce_Row_Fills.h" includes_rows)
    get_filename_component(own_name "${own}" NAME)
    if(NOT uses_renderer EQUAL -1 AND includes_rows EQUAL -1 AND NOT own_name STREQUAL "Juce_Row_Fills.h")
        message(FATAL_ERROR "${own} uses JUCE's software renderer without including editor/Juce_Row_Fills.h: every "
                            "unit that may instantiate the renderer's row loops must see the same ones.")
    endif()
endforeach()
unset(own_files)
unset(own_content)
unset(own_name)
unset(rendering_content)

set(CORVANE_PATCHED_GRAPHICS_UNIT "${CORVANE_FONT_PATCH_DIR}/juce_graphics.cpp")
corvane_juce_patch_unit(juce::juce_graphics "${CORVANE_GRAPHICS_UNIT}" "${CORVANE_PATCHED_GRAPHICS_UNIT}"
    RELATIVE_INCLUDES 43
    INCLUDE
        native/juce_freetype_Fonts.cpp "${CORVANE_FONT_PATCH_DIR}/juce_freetype_Fonts.cpp"
        native/juce_linux_Fonts.cpp "${CORVANE_FONT_PATCH_DIR}/juce_linux_Fonts.cpp"
    HEADERS
        "${CMAKE_SOURCE_DIR}/source/shared_constants/Folder_Listing.h"
        "${CMAKE_SOURCE_DIR}/source/shared_constants/Font_Files.h"
        "${CMAKE_SOURCE_DIR}/source/shared_constants/User_Folders.h"
        # Not a font matter: the renderer's rows of pixels, taken several at a time (see the header).
        "${CMAKE_SOURCE_DIR}/source/editor/Juce_Row_Fills.h"
    SOURCES ${helpers})
unset(source)
unset(content)
get_target_property(graphics_module juce::juce_graphics ALIASED_TARGET)
if(NOT graphics_module)
    set(graphics_module juce::juce_graphics)
endif()
# The helpers include their headers from the source folder.
set_property(TARGET ${graphics_module} APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES
    "$<${without_shared_code}:${CMAKE_SOURCE_DIR}/source>")
unset(without_shared_code)
unset(helpers)
unset(graphics_module)
