# The user guides, English and Japanese, made at build time into build/guides:
#
#   1. corvane_guide_pictures draws the editor from the plug-in's own components under Xvfb (guides/pictures: JPEG
#      pictures and pictures.json with the places of the controls the guides number and of every word each picture
#      shows);
#   2. tools/guides/make_guide.py lays the pictures out with the guides' text (guide_en.txt, guide_ja.txt) and the
#      parameter facts (controls.json) into the two PDFs: Debian's python3-reportlab, the embedded Latin fonts, and for
#      Japanese the JP face of fonts-noto-cjk, cut down to the characters used by python3-fonttools;
#   3. pdftoppm renders every page small into guides/pages for people to look at;
#   4. the content archiver zips the PDFs, and the archive is embedded in a binary-data library of its own.
#
# The archive cannot join the shared code's binary data: the pictures are drawn by a program built from the shared
# code. The plug-in's formats and every target that uses the shared code (corvane_use_shared_code) link the archive;
# the picture program links an empty one (tools/guides/No_Guide_Archive.cpp).
#
# The sanitizer builds draw no pictures (the program would run instrumented under Xvfb for minutes, and the pictures
# test nothing the editor tests do not), nor render the pages: their guides show empty frames. The fuzz build reads no
# guide and makes none: its targets link an empty archive.

find_program(CORVANE_GUIDE_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
find_program(CORVANE_PDFTOPPM pdftoppm REQUIRED)
set(CORVANE_CJK_REGULAR "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc")
set(CORVANE_CJK_BOLD "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc")
foreach(font "${CORVANE_CJK_REGULAR}" "${CORVANE_CJK_BOLD}")
    if(NOT EXISTS "${font}")
        message(FATAL_ERROR "Missing ${font}: run scripts/install_deps.sh first")
    endif()
endforeach()

set(CORVANE_GUIDE_SOURCE_DIR "${CMAKE_CURRENT_SOURCE_DIR}/tools/guides")
set(CORVANE_GUIDE_DIR "${CMAKE_CURRENT_BINARY_DIR}/guides")
set(CORVANE_GUIDE_PICTURE_DIR "${CORVANE_GUIDE_DIR}/pictures")
set(CORVANE_GUIDE_PAGE_DIR "${CORVANE_GUIDE_DIR}/pages")
set(CORVANE_GUIDE_EN "${CORVANE_GUIDE_DIR}/Corvane_User_Guide.pdf")
set(CORVANE_GUIDE_JA "${CORVANE_GUIDE_DIR}/Corvane_User_Guide_Japanese.pdf")
set(CORVANE_USER_GUIDES_ZIP "${CORVANE_PRESET_CONTENT_DIR}/Corvane_User_Guides.zip")
if(CORVANE_GENERATED_FROM STREQUAL "")
    file(MAKE_DIRECTORY "${CORVANE_GUIDE_DIR}")
endif()

if(NOT CORVANE_GENERATED_FROM STREQUAL "")
    # The plain build's guides and their archive (CMakeLists.txt), pictures and all.
    set(CORVANE_GUIDE_DIR "${CORVANE_FROM_GUIDE_DIR}")
    set(CORVANE_GUIDE_EN "${CORVANE_GUIDE_DIR}/Corvane_User_Guide.pdf")
    set(CORVANE_GUIDE_JA "${CORVANE_GUIDE_DIR}/Corvane_User_Guide_Japanese.pdf")
    set(CORVANE_GUIDE_COMMANDS "${CORVANE_FROM_GUIDE_COMMANDS}")
    set(CORVANE_GUIDES_HAVE_PICTURES ${CORVANE_FROM_GUIDES_HAVE_PICTURES})
    foreach(file "${CORVANE_GUIDE_EN}" "${CORVANE_GUIDE_JA}" "${CORVANE_USER_GUIDES_ZIP}")
        if(NOT EXISTS "${file}")
            message(FATAL_ERROR "${file} is missing: build the plain build (CORVANE_GENERATED_FROM) first")
        endif()
    endforeach()
else()
    # 1. The pictures.
    set(CORVANE_GUIDE_PICTURE_SOURCES
        "${CORVANE_GUIDE_SOURCE_DIR}/Guide_Pictures.cpp"
        "${CORVANE_GUIDE_SOURCE_DIR}/No_Guide_Archive.cpp")
    # It draws the art again, frame by frame, to learn where the legends printed in the editor's pictures lie.
    add_executable(corvane_guide_pictures ${CORVANE_GUIDE_PICTURE_SOURCES} ${CORVANE_ART_SOURCES}
        "${CMAKE_CURRENT_SOURCE_DIR}/tests/host/X_Error_Handler.cpp")
    corvane_own_warnings(${CORVANE_GUIDE_PICTURE_SOURCES})
    # The pictures are driven with the editor tests' message-loop helper (tests/support).
    target_include_directories(corvane_guide_pictures PRIVATE $<TARGET_PROPERTY:Corvane,INCLUDE_DIRECTORIES>
        "${CMAKE_CURRENT_SOURCE_DIR}/tests" "${CMAKE_CURRENT_SOURCE_DIR}/tools/images")
    target_compile_definitions(corvane_guide_pictures PRIVATE $<TARGET_PROPERTY:Corvane,COMPILE_DEFINITIONS>
        CORVANE_GUIDE_FONT_DIR="${CORVANE_FONT_DIR}" CORVANE_GUIDE_IMAGE_MANIFEST="${CORVANE_IMAGE_MANIFEST}")
    find_package(X11 REQUIRED)
    target_link_libraries(corvane_guide_pictures PRIVATE Corvane X11::X11)

    set(CORVANE_GUIDE_PICTURES "${CORVANE_GUIDE_PICTURE_DIR}/pictures.json")
    if(CORVANE_EMBED_IMAGES AND CORVANE_SANITIZE STREQUAL "")
        set(CORVANE_GUIDES_HAVE_PICTURES ON)
    else()
        set(CORVANE_GUIDES_HAVE_PICTURES OFF)
    endif()
    if(CORVANE_GUIDES_HAVE_PICTURES)
        find_program(CORVANE_XVFB_RUN xvfb-run REQUIRED)
        add_custom_command(
            OUTPUT "${CORVANE_GUIDE_PICTURES}"
            COMMAND "${CORVANE_GUIDE_SOURCE_DIR}/draw_pictures.sh" "${CORVANE_XVFB_RUN}"
                    $<TARGET_FILE:corvane_guide_pictures> "${CORVANE_GUIDE_PICTURE_DIR}"
            DEPENDS corvane_guide_pictures "${CORVANE_GUIDE_SOURCE_DIR}/draw_pictures.sh" "${CORVANE_IMAGE_MANIFEST}"
                    ${CORVANE_FONTS}
            COMMENT "Drawing the user guides' pictures of the editor"
            VERBATIM)
        set(CORVANE_GUIDE_PICTURE_ARGUMENT "${CORVANE_GUIDE_PICTURE_DIR}")
    else()
        set(CORVANE_GUIDE_PICTURES)
        set(CORVANE_GUIDE_PICTURE_ARGUMENT "-")
    endif()

    # 2. The PDFs. The tests run the same commands again (guide_commands.json), to show that the guides are reproduced.
    # They are dated by the release they document: the time of the source's last commit (SOURCE_DATE_EPOCH where the
    # packager sets one; a source without its history falls back to the time of this file).
    if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
        set(CORVANE_RELEASE_TIME "$ENV{SOURCE_DATE_EPOCH}")
    else()
        find_program(CORVANE_GIT git)
        set(CORVANE_RELEASE_TIME "")
        if(CORVANE_GIT)
            execute_process(COMMAND "${CORVANE_GIT}" -C "${CMAKE_CURRENT_SOURCE_DIR}" log -1 --format=%ct
                OUTPUT_VARIABLE CORVANE_RELEASE_TIME OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        endif()
        if(NOT CORVANE_RELEASE_TIME MATCHES "^[0-9]+$")
            file(TIMESTAMP "${CMAKE_CURRENT_LIST_FILE}" CORVANE_RELEASE_TIME "%s" UTC)
        endif()
    endif()
    set(CORVANE_GUIDE_TOOL "${CORVANE_GUIDE_SOURCE_DIR}/make_guide.py")
    set(CORVANE_GUIDE_COMMON
        --controls "${CORVANE_GUIDE_SOURCE_DIR}/controls.json"
        --pictures "${CORVANE_GUIDE_PICTURE_ARGUMENT}"
        --fonts "${CORVANE_FONT_DIR}"
        --version "${PROJECT_VERSION}"
        --release-time "${CORVANE_RELEASE_TIME}")
    set(CORVANE_GUIDE_COMMAND_EN "${CORVANE_GUIDE_PYTHON}" "${CORVANE_GUIDE_TOOL}" --lang en
        --source "${CORVANE_GUIDE_SOURCE_DIR}/guide_en.txt" ${CORVANE_GUIDE_COMMON})
    set(CORVANE_GUIDE_COMMAND_JA "${CORVANE_GUIDE_PYTHON}" "${CORVANE_GUIDE_TOOL}" --lang ja
        --source "${CORVANE_GUIDE_SOURCE_DIR}/guide_ja.txt" ${CORVANE_GUIDE_COMMON}
        --cjk "${CORVANE_CJK_REGULAR}" "${CORVANE_CJK_BOLD}")

    function(corvane_json_array out)
        set(items)
        foreach(item IN LISTS ARGN)
            string(REPLACE "\\" "\\\\" item "${item}")
            string(REPLACE "\"" "\\\"" item "${item}")
            list(APPEND items "\"${item}\"")
        endforeach()
        list(JOIN items ", " joined)
        set(${out} "[${joined}]" PARENT_SCOPE)
    endfunction()
    corvane_json_array(command_en ${CORVANE_GUIDE_COMMAND_EN})
    corvane_json_array(command_ja ${CORVANE_GUIDE_COMMAND_JA})
    set(CORVANE_GUIDE_COMMANDS "${CORVANE_GUIDE_DIR}/guide_commands.json")
    file(WRITE "${CORVANE_GUIDE_COMMANDS}"
        "{\n  \"Corvane_User_Guide.pdf\": ${command_en},\n  \"Corvane_User_Guide_Japanese.pdf\": ${command_ja}\n}\n")

    add_custom_command(
        OUTPUT "${CORVANE_GUIDE_EN}" "${CORVANE_GUIDE_JA}"
        # Where each picture's numbers landed, for the layout tests.
        BYPRODUCTS "${CORVANE_GUIDE_EN}.callouts.json" "${CORVANE_GUIDE_JA}.callouts.json"
        COMMAND ${CORVANE_GUIDE_COMMAND_EN} --out "${CORVANE_GUIDE_EN}"
        COMMAND ${CORVANE_GUIDE_COMMAND_JA} --out "${CORVANE_GUIDE_JA}"
        DEPENDS "${CORVANE_GUIDE_TOOL}" "${CORVANE_GUIDE_SOURCE_DIR}/cjk_font.py"
                "${CORVANE_GUIDE_SOURCE_DIR}/line_breaking.py" "${CORVANE_GUIDE_SOURCE_DIR}/guide_en.txt"
                "${CORVANE_GUIDE_SOURCE_DIR}/guide_ja.txt" "${CORVANE_GUIDE_SOURCE_DIR}/controls.json"
                ${CORVANE_GUIDE_PICTURES} ${CORVANE_FONTS}
        COMMENT "Writing the user guides"
        VERBATIM)

    # 3. Every page, small, for people to look at (not in the sanitizer builds).
    set(CORVANE_GUIDE_PAGES_STAMP "${CORVANE_GUIDE_PAGE_DIR}/pages.stamp")
    if(CORVANE_SANITIZE STREQUAL "")
        set(CORVANE_GUIDE_PAGES_WANTED "${CORVANE_GUIDE_PAGES_STAMP}")
    else()
        set(CORVANE_GUIDE_PAGES_WANTED)
    endif()
    add_custom_command(
        OUTPUT "${CORVANE_GUIDE_PAGES_STAMP}"
        COMMAND "${CMAKE_COMMAND}" -E rm -rf "${CORVANE_GUIDE_PAGE_DIR}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${CORVANE_GUIDE_PAGE_DIR}"
        COMMAND "${CORVANE_PDFTOPPM}" -r 60 -png "${CORVANE_GUIDE_EN}" "${CORVANE_GUIDE_PAGE_DIR}/en"
        COMMAND "${CORVANE_PDFTOPPM}" -r 60 -png "${CORVANE_GUIDE_JA}" "${CORVANE_GUIDE_PAGE_DIR}/ja"
        COMMAND "${CMAKE_COMMAND}" -E touch "${CORVANE_GUIDE_PAGES_STAMP}"
        DEPENDS "${CORVANE_GUIDE_EN}" "${CORVANE_GUIDE_JA}"
        COMMENT "Rendering the user guides' pages"
        VERBATIM)

    # 4. The archive (order: the folder entry, the Japanese guide, the English guide, then the fonts' licences with what
    # they ask to be shipped, CORVANE_FONT_LICENCES) and its library.
    # Every step above is reached from this one command, so that all of them belong to one target (the archive's
    # library): a Makefile build runs the rules of a custom command once in each target that reaches it, and two targets
    # drawing the pictures side by side removed each other's folder. The rendered pages come in the same way.
    add_custom_command(
        OUTPUT "${CORVANE_USER_GUIDES_ZIP}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${CORVANE_PRESET_CONTENT_DIR}"
        COMMAND corvane_content_archiver zip "${CORVANE_USER_GUIDES_ZIP}" Documentation "${CORVANE_GUIDE_JA}"
                "${CORVANE_GUIDE_EN}" ${CORVANE_FONT_LICENCES}
        DEPENDS corvane_content_archiver "${CORVANE_GUIDE_EN}" "${CORVANE_GUIDE_JA}" ${CORVANE_GUIDE_PAGES_WANTED}
                ${CORVANE_FONT_LICENCES}
        COMMENT "Packing the user guides"
        VERBATIM)
endif()

# juce_add_binary_data checks at configure time that its input exists.
if(NOT EXISTS "${CORVANE_USER_GUIDES_ZIP}")
    file(WRITE "${CORVANE_USER_GUIDES_ZIP}" "")
endif()
juce_add_binary_data(corvane_guide_data
    HEADER_NAME Corvane_GuideData.h
    NAMESPACE CorvaneGuideData
    SOURCES "${CORVANE_USER_GUIDES_ZIP}")
add_custom_command(
    OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_corvane_guide_data/JuceLibraryCode/BinaryData1.cpp"
    APPEND
    DEPENDS "${CORVANE_USER_GUIDES_ZIP}")
set_target_properties(corvane_guide_data PROPERTIES POSITION_INDEPENDENT_CODE ON)
add_custom_target(corvane_guide_pages ALL)
add_dependencies(corvane_guide_pages corvane_guide_data)

if(CORVANE_SANITIZE STREQUAL "fuzzer")
    set(CORVANE_GUIDE_ARCHIVE_SOURCE "${CORVANE_GUIDE_SOURCE_DIR}/No_Guide_Archive.cpp")
else()
    set(CORVANE_GUIDE_ARCHIVE_SOURCE "${CORVANE_GUIDE_SOURCE_DIR}/Guide_Archive.cpp")
endif()
add_library(corvane_guide_archive STATIC "${CORVANE_GUIDE_ARCHIVE_SOURCE}")
corvane_own_warnings("${CORVANE_GUIDE_ARCHIVE_SOURCE}")
target_include_directories(corvane_guide_archive PRIVATE $<TARGET_PROPERTY:Corvane,INCLUDE_DIRECTORIES>)
target_compile_definitions(corvane_guide_archive PRIVATE $<TARGET_PROPERTY:Corvane,COMPILE_DEFINITIONS>)
if(NOT CORVANE_SANITIZE STREQUAL "fuzzer")
    target_link_libraries(corvane_guide_archive PRIVATE corvane_guide_data)
endif()
set_target_properties(corvane_guide_archive PROPERTIES POSITION_INDEPENDENT_CODE ON)

target_link_libraries(Corvane_VST3 PRIVATE corvane_guide_archive)
target_link_libraries(Corvane_VST PRIVATE corvane_guide_archive)
