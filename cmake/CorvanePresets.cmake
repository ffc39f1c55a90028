# The factory presets and the user guides: generated at build time into the build tree and embedded (the archives
# join the binary data of cmake/CorvaneResources.cmake through CORVANE_PRESET_CONTENT).
#
#   tools/presets: Factory_Presets.h (the 72 presets' values) and Content_Archiver.cpp (writes them with the preset
#                  writer and zips them; also zips the guides), deterministic: fixed entry times and order.
#   tools/guides:  the guides' text sources and make_guide.py (Debian's python3-reportlab, IPA Gothic for Japanese).
set(CORVANE_PRESET_CONTENT_DIR "${CMAKE_CURRENT_BINARY_DIR}/generated_content")
set(CORVANE_FACTORY_PRESETS_ZIP "${CORVANE_PRESET_CONTENT_DIR}/Corvane_Factory_Presets.zip")
set(CORVANE_USER_GUIDES_ZIP "${CORVANE_PRESET_CONTENT_DIR}/Corvane_User_Guides.zip")
set(CORVANE_PRESET_CONTENT "${CORVANE_FACTORY_PRESETS_ZIP}" "${CORVANE_USER_GUIDES_ZIP}")

# Debian's interpreter, where python3-reportlab is installed (another python3 may come first on PATH).
find_program(CORVANE_GUIDE_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(CORVANE_JAPANESE_FONT "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf")
if(NOT EXISTS "${CORVANE_JAPANESE_FONT}")
    message(FATAL_ERROR "Missing ${CORVANE_JAPANESE_FONT}: run scripts/install_deps.sh first")
endif()

set(CORVANE_ARCHIVER_SOURCES
    "${CMAKE_CURRENT_SOURCE_DIR}/tools/presets/Content_Archiver.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/source/presets/Preset_Document.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/source/processor/Parameters.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/source/shared_constants/Json_Input.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/source/shared_constants/Bounded_Read.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/source/shared_constants/Safe_File_Write.cpp")
juce_add_console_app(corvane_content_archiver PRODUCT_NAME "corvane_content_archiver")
target_sources(corvane_content_archiver PRIVATE ${CORVANE_ARCHIVER_SOURCES})
target_include_directories(corvane_content_archiver PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/source")
target_compile_definitions(corvane_content_archiver PRIVATE JUCE_USE_CURL=0 JUCE_WEB_BROWSER=0
    JUCE_DISPLAY_SPLASH_SCREEN=0)
# A host tool: no sanitizer, whatever the build.
target_compile_options(corvane_content_archiver PRIVATE -fno-sanitize=all)
target_link_options(corvane_content_archiver PRIVATE -fno-sanitize=all)
target_link_libraries(corvane_content_archiver PRIVATE juce::juce_audio_processors
    juce::juce_recommended_config_flags)

add_custom_command(
    OUTPUT "${CORVANE_FACTORY_PRESETS_ZIP}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${CORVANE_PRESET_CONTENT_DIR}"
    COMMAND corvane_content_archiver presets "${CORVANE_FACTORY_PRESETS_ZIP}"
    DEPENDS corvane_content_archiver "${CMAKE_CURRENT_SOURCE_DIR}/tools/presets/Factory_Presets.h"
    COMMENT "Generating the factory presets"
    VERBATIM)

set(CORVANE_GUIDE_DIR "${CMAKE_CURRENT_BINARY_DIR}/generated_guides")
set(CORVANE_GUIDE_EN "${CORVANE_GUIDE_DIR}/Corvane_User_Guide.pdf")
set(CORVANE_GUIDE_JA "${CORVANE_GUIDE_DIR}/Corvane_User_Guide_Japanese.pdf")
set(CORVANE_GUIDE_TOOL "${CMAKE_CURRENT_SOURCE_DIR}/tools/guides/make_guide.py")
file(GLOB CORVANE_GUIDE_PICTURES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tools/guides/pictures/*.png")
add_custom_command(
    OUTPUT "${CORVANE_GUIDE_EN}" "${CORVANE_GUIDE_JA}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${CORVANE_GUIDE_DIR}"
    COMMAND "${CORVANE_GUIDE_PYTHON}" "${CORVANE_GUIDE_TOOL}"
            "${CMAKE_CURRENT_SOURCE_DIR}/tools/guides/guide_en.txt" "${CORVANE_GUIDE_EN}" -
    COMMAND "${CORVANE_GUIDE_PYTHON}" "${CORVANE_GUIDE_TOOL}"
            "${CMAKE_CURRENT_SOURCE_DIR}/tools/guides/guide_ja.txt" "${CORVANE_GUIDE_JA}" "${CORVANE_JAPANESE_FONT}"
    DEPENDS "${CORVANE_GUIDE_TOOL}" "${CMAKE_CURRENT_SOURCE_DIR}/tools/guides/guide_en.txt"
            "${CMAKE_CURRENT_SOURCE_DIR}/tools/guides/guide_ja.txt" ${CORVANE_GUIDE_PICTURES}
    COMMENT "Writing the user guides"
    VERBATIM)

# Archive order: the folder entry, the Japanese guide, the English guide.
add_custom_command(
    OUTPUT "${CORVANE_USER_GUIDES_ZIP}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${CORVANE_PRESET_CONTENT_DIR}"
    COMMAND corvane_content_archiver zip "${CORVANE_USER_GUIDES_ZIP}" Documentation "${CORVANE_GUIDE_JA}"
            "${CORVANE_GUIDE_EN}"
    DEPENDS corvane_content_archiver "${CORVANE_GUIDE_EN}" "${CORVANE_GUIDE_JA}"
    COMMENT "Packing the user guides"
    VERBATIM)

# juce_add_binary_data checks at configure time that its inputs exist (see cmake/CorvaneResources.cmake).
file(MAKE_DIRECTORY "${CORVANE_PRESET_CONTENT_DIR}")
foreach(item IN LISTS CORVANE_PRESET_CONTENT)
    if(NOT EXISTS "${item}")
        file(WRITE "${item}" "")
    endif()
endforeach()
