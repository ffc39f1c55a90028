# JUCE 7.0.5's font list, built once per process when the editor first makes a typeface (our embedded fonts too),
# expands "~" in the font folders it is configured with and walks them with JUCE's own directory iterator. Both read
# the user's environment and the user's folders unchecked: with HOME set to "~", JUCE's "~" expansion recurses until
# the stack overflows, and a font folder in the home holding a name that is not UTF-8 sends JUCE's string conversion
# past its buffer. The targets that compile juce_graphics therefore compile a copy of its unit made here, at configure
# time, in which the font folders are resolved by our user-folder code (no folder without a usable home) and walked
# by our listing helper (names checked before they become strings, bounded depth and count, only regular files
# opened). Nothing from JUCE is kept in the repository.
#
#   corvane_patch_juce_font_list(<target>)   for each target of the top directory that compiles juce_graphics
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

# The walk: our listing helper, and FreeType opens only regular files (a FIFO named .ttf would block its fopen).
set(source "${CORVANE_GRAPHICS_DIR}/native/juce_freetype_Fonts.cpp")
corvane_juce_patch_read(content "${source}")
corvane_juce_patch_replace(content "${source}" [=[
            for (const auto& iter : RangedDirectoryIterator (File::getCurrentWorkingDirectory().getChildFile (path), true))
            {
                if (iter.getFile().hasFileExtension ("ttf;pfb;pcf;otf"))
                    scanFont (iter.getFile());
            }
]=] [=[
            if (! File::isAbsolutePath (path) || path.startsWithChar ('~'))
                continue;

            for (const auto& file : ::corvane::listFilesBelow (File (path), "*"))
            {
                if (file.hasFileExtension ("ttf;pfb;pcf;otf") && ::corvane::isRegularFilePath (file))
                    scanFont (file);
            }
]=] "its font list still walks its folders with RangedDirectoryIterator")
corvane_juce_patch_write("${content}" "${CORVANE_FONT_PATCH_DIR}/juce_freetype_Fonts.cpp")

# The module's unit, with every relative include pointing back into JUCE but the two above.
corvane_juce_patch_read(content "${CORVANE_GRAPHICS_UNIT}")
corvane_juce_patch_replace(content "${CORVANE_GRAPHICS_UNIT}" [=[#include "native/juce_freetype_Fonts.cpp"]=]
    "#include \"${CORVANE_FONT_PATCH_DIR}/juce_freetype_Fonts.cpp\"" "juce_graphics.cpp still includes its font list by this path")
corvane_juce_patch_replace(content "${CORVANE_GRAPHICS_UNIT}" [=[#include "native/juce_linux_Fonts.cpp"]=]
    "#include \"${CORVANE_FONT_PATCH_DIR}/juce_linux_Fonts.cpp\"" "juce_graphics.cpp still includes its Linux fonts by this path")
string(REGEX REPLACE "#include \"([a-z_]+/[^\"]+)\"" "#include \"${CORVANE_GRAPHICS_DIR}/\\1\""
    content "${content}")
# Our helpers are declared at file scope, next to the module's own header, before the unit opens namespace juce.
corvane_juce_patch_replace(content "${CORVANE_GRAPHICS_UNIT}" [=[#include "juce_graphics.h"]=]
    "#include \"${CORVANE_GRAPHICS_DIR}/juce_graphics.h\"\n#include \"shared_constants/Folder_Listing.h\"\n#include \"shared_constants/User_Folders.h\""
    "juce_graphics.cpp still includes its own header first")
set(CORVANE_PATCHED_GRAPHICS_UNIT "${CORVANE_FONT_PATCH_DIR}/juce_graphics.cpp")
corvane_juce_patch_write("${content}" "${CORVANE_PATCHED_GRAPHICS_UNIT}")
unset(source)
unset(content)

# Source-file properties belong to this directory: every target here that compiles juce_graphics takes the patched
# unit instead (a target that does not would fail to link, which names it).
set_source_files_properties("${CORVANE_GRAPHICS_UNIT}" PROPERTIES HEADER_FILE_ONLY TRUE)

function(corvane_patch_juce_font_list target)
    target_sources(${target} PRIVATE "${CORVANE_PATCHED_GRAPHICS_UNIT}")
    target_include_directories(${target} PRIVATE "${CORVANE_GRAPHICS_DIR}" "${CMAKE_SOURCE_DIR}/source")
    # The tools do not compile the shared code, so they take the helpers the patched unit calls.
    if(NOT target STREQUAL "Corvane")
        target_sources(${target} PRIVATE
            "${CMAKE_SOURCE_DIR}/source/shared_constants/Folder_Listing.cpp"
            "${CMAKE_SOURCE_DIR}/source/shared_constants/User_Folders.cpp"
            "${CMAKE_SOURCE_DIR}/source/shared_constants/Bounded_Read.cpp")
    endif()
endfunction()
