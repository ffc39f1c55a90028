# The factory presets: generated at build time into the build tree and embedded (the archive joins the binary data of
# cmake/CorvaneResources.cmake through CORVANE_PRESET_CONTENT). The user guides are made from pictures of the editor
# and so come after the shared code: cmake/CorvaneGuides.cmake.
#
#   tools/presets: Factory_Presets.h (the 72 presets' values) and Content_Archiver.cpp (writes them with the preset
#                  writer and zips them; also zips the guides), deterministic: fixed entry times and order.
if(NOT CORVANE_GENERATED_FROM STREQUAL "")
    # Taken from the plain build (CMakeLists.txt): its archiver, for the tests that run it again, and its archive.
    add_executable(corvane_content_archiver IMPORTED GLOBAL)
    set_target_properties(corvane_content_archiver PROPERTIES IMPORTED_LOCATION "${CORVANE_FROM_ARCHIVER}")
    set(CORVANE_PRESET_CONTENT_DIR "${CORVANE_FROM_PRESET_CONTENT_DIR}")
    set(CORVANE_FACTORY_PRESETS_ZIP "${CORVANE_PRESET_CONTENT_DIR}/Corvane_Factory_Presets.zip")
    set(CORVANE_PRESET_CONTENT "${CORVANE_FACTORY_PRESETS_ZIP}")
    return()
endif()

set(CORVANE_PRESET_CONTENT_DIR "${CMAKE_CURRENT_BINARY_DIR}/generated_content")
set(CORVANE_FACTORY_PRESETS_ZIP "${CORVANE_PRESET_CONTENT_DIR}/Corvane_Factory_Presets.zip")
set(CORVANE_PRESET_CONTENT "${CORVANE_FACTORY_PRESETS_ZIP}")

set(CORVANE_ARCHIVER_SOURCES
    "${CMAKE_CURRENT_SOURCE_DIR}/tools/presets/Content_Archiver.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/source/presets/Preset_Document.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/source/processor/Parameters.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/source/shared_constants/Json_Input.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/source/shared_constants/Number_Input.cpp"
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
target_link_libraries(corvane_content_archiver PRIVATE corvane_juce_tools)

add_custom_command(
    OUTPUT "${CORVANE_FACTORY_PRESETS_ZIP}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${CORVANE_PRESET_CONTENT_DIR}"
    COMMAND corvane_content_archiver presets "${CORVANE_FACTORY_PRESETS_ZIP}"
    DEPENDS corvane_content_archiver "${CMAKE_CURRENT_SOURCE_DIR}/tools/presets/Factory_Presets.h"
    COMMENT "Generating the factory presets"
    VERBATIM)

# juce_add_binary_data checks at configure time that its inputs exist (see cmake/CorvaneResources.cmake).
file(MAKE_DIRECTORY "${CORVANE_PRESET_CONTENT_DIR}")
foreach(item IN LISTS CORVANE_PRESET_CONTENT)
    if(NOT EXISTS "${item}")
        file(WRITE "${item}" "")
    endif()
endforeach()
