# The editor's images. resources/images/manifest.csv lists every picture the editor draws: its name, pixel size and
# frame layout, the image set and member it fills, and the component that draws it. From it this file
#   - writes Corvane_Images.h: an id per image, its layout, the member order of the two image sets;
#   - builds tools/images and runs it to write every picture into <build>/generated_images/<name>.png;
#   - embeds the pictures with the assembler's .incbin (tools/images/README.md gives the measured cost against
#     juce_add_binary_data) and writes the table that reaches each one by data pointer and size.
# The sanitizer builds embed the pictures too, so that the row decoder, the compact filmstrips, the decoding workers
# and their hand-over to the message thread run under AddressSanitizer and ThreadSanitizer; there the generator is
# built without instrumentation (it is a build tool, and instrumented it would multiply the time it takes). The fuzz
# build reads no picture: there CORVANE_EMBED_IMAGES defaults to OFF, nothing is generated, and every image's data is
# empty (ImageCache then gives an invalid juce::Image, which the components draw as nothing).

if(CORVANE_SANITIZE STREQUAL "fuzzer")
    set(CORVANE_EMBED_IMAGES_DEFAULT OFF)
else()
    set(CORVANE_EMBED_IMAGES_DEFAULT ON)
endif()
option(CORVANE_EMBED_IMAGES "Generate and embed the editor's images" ${CORVANE_EMBED_IMAGES_DEFAULT})

set(CORVANE_IMAGE_MANIFEST "${CMAKE_CURRENT_SOURCE_DIR}/resources/images/manifest.csv")
if(CORVANE_GENERATED_FROM STREQUAL "")
    set(CORVANE_IMAGE_DIR "${CMAKE_CURRENT_BINARY_DIR}/generated_images")
else()
    set(CORVANE_IMAGE_DIR "${CORVANE_FROM_IMAGE_DIR}")
endif()
set(CORVANE_IMAGE_CODE_DIR "${CMAKE_CURRENT_BINARY_DIR}/generated_image_code")
# Processes the generator runs side by side; the largest pictures are spread over them.
set(CORVANE_IMAGE_SLICES 4)
if(CORVANE_IMAGE_DIR MATCHES "[\"\\]")
    message(FATAL_ERROR "The build folder's path must not contain quotes or backslashes (it is quoted in assembly)")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CORVANE_IMAGE_MANIFEST}")

file(STRINGS "${CORVANE_IMAGE_MANIFEST}" manifest_lines)
list(POP_FRONT manifest_lines manifest_header)
if(NOT manifest_header MATCHES "^name,width,height,frames,frame_height,pitch,used_frames,orientation,set,member,")
    message(FATAL_ERROR "${CORVANE_IMAGE_MANIFEST}: unexpected header")
endif()

set(image_names)
set(image_enum "")
set(image_layouts "")
set(image_name_table "")
set(image_extern "")
set(image_data "")
set(image_asm "")
set(image_files)
set(main_members 138)
set(browser_members 41)
foreach(slice RANGE 1 ${CORVANE_IMAGE_SLICES})
    set(slice_load_${slice} 0)
    set(slice_names_${slice} "")
    set(slice_files_${slice})
endforeach()

set(index 0)
foreach(line IN LISTS manifest_lines)
    if(line STREQUAL "")
        continue()
    endif()
    string(REPLACE "," ";" fields "${line}")
    list(LENGTH fields field_count)
    if(NOT field_count EQUAL 14)
        message(FATAL_ERROR "${CORVANE_IMAGE_MANIFEST}: '${line}' does not have 14 fields")
    endif()
    list(GET fields 0 name)
    list(GET fields 1 width)
    list(GET fields 2 height)
    list(GET fields 3 frames)
    list(GET fields 4 frame_height)
    list(GET fields 5 pitch)
    list(GET fields 6 used_frames)
    list(GET fields 8 set)
    list(GET fields 9 member)
    if(NOT name MATCHES "^[a-z][a-z0-9_]*$")
        message(FATAL_ERROR "${CORVANE_IMAGE_MANIFEST}: '${name}' is not a lower-case identifier")
    endif()
    if(name IN_LIST image_names)
        message(FATAL_ERROR "${CORVANE_IMAGE_MANIFEST}: '${name}' appears twice")
    endif()
    math(EXPR expected "(${frames} - 1) * ${pitch} + ${frame_height}")
    if(NOT expected EQUAL height)
        message(FATAL_ERROR "${CORVANE_IMAGE_MANIFEST}: '${name}' is ${height} high, its frames need ${expected}")
    endif()
    list(APPEND image_names "${name}")

    if(set STREQUAL "Main_Image_Set")
        if(DEFINED main_member_${member} OR member GREATER_EQUAL main_members)
            message(FATAL_ERROR "${CORVANE_IMAGE_MANIFEST}: '${name}': bad or repeated Main_Image_Set member ${member}")
        endif()
        set(main_member_${member} "${name}")
    elseif(set STREQUAL "Browser_Image_Set")
        if(DEFINED browser_member_${member} OR member GREATER_EQUAL browser_members)
            message(FATAL_ERROR "${CORVANE_IMAGE_MANIFEST}: '${name}': bad or repeated Browser_Image_Set member ${member}")
        endif()
        set(browser_member_${member} "${name}")
    elseif(NOT set STREQUAL "")
        message(FATAL_ERROR "${CORVANE_IMAGE_MANIFEST}: '${name}': unknown image set '${set}'")
    endif()

    string(APPEND image_enum "    ${name} = ${index},\n")
    string(APPEND image_layouts "    {${width}, ${height}, ${frames}, ${frame_height}, ${pitch}, ${used_frames}},\n")
    string(APPEND image_name_table "    \"${name}\",\n")
    set(file "${CORVANE_IMAGE_DIR}/${name}.png")
    list(APPEND image_files "${file}")
    if(CORVANE_EMBED_IMAGES)
        string(APPEND image_extern "extern \"C\" const unsigned char corvane_image_${name}[], corvane_image_${name}_end[];\n")
        string(APPEND image_data "    {corvane_image_${name}, corvane_image_${name}_end},\n")
        string(APPEND image_asm
            "    .balign 16\n    .globl corvane_image_${name}\n    .hidden corvane_image_${name}\n"
            "corvane_image_${name}:\n    .incbin \"${file}\"\n"
            "    .globl corvane_image_${name}_end\n    .hidden corvane_image_${name}_end\n"
            "corvane_image_${name}_end:\n")
    else()
        string(APPEND image_data "    {nullptr, nullptr},\n")
    endif()

    # Each picture goes to the slice with the fewest pixels so far.
    math(EXPR area "${width} * ${height}")
    set(lightest 1)
    foreach(slice RANGE 2 ${CORVANE_IMAGE_SLICES})
        if(slice_load_${slice} LESS slice_load_${lightest})
            set(lightest ${slice})
        endif()
    endforeach()
    math(EXPR slice_load_${lightest} "${slice_load_${lightest}} + ${area}")
    string(APPEND slice_names_${lightest} "${name}\n")
    list(APPEND slice_files_${lightest} "${file}")
    math(EXPR index "${index} + 1")
endforeach()

set(image_count ${index})

set(main_set "")
foreach(member RANGE 0 137)
    if(NOT DEFINED main_member_${member})
        message(FATAL_ERROR "${CORVANE_IMAGE_MANIFEST}: Main_Image_Set member ${member} is missing")
    endif()
    string(APPEND main_set "    Id::${main_member_${member}},\n")
endforeach()
set(browser_set "")
foreach(member RANGE 0 40)
    if(NOT DEFINED browser_member_${member})
        message(FATAL_ERROR "${CORVANE_IMAGE_MANIFEST}: Browser_Image_Set member ${member} is missing")
    endif()
    string(APPEND browser_set "    Id::${browser_member_${member}},\n")
endforeach()

if(CORVANE_EMBED_IMAGES)
    set(image_embedded true)
else()
    set(image_embedded false)
endif()

file(MAKE_DIRECTORY "${CORVANE_IMAGE_CODE_DIR}")
configure_file("${CMAKE_CURRENT_SOURCE_DIR}/tools/images/Corvane_Images.h.in"
    "${CORVANE_IMAGE_CODE_DIR}/Corvane_Images.h" @ONLY)
configure_file("${CMAKE_CURRENT_SOURCE_DIR}/tools/images/Corvane_Images.cpp.in"
    "${CORVANE_IMAGE_CODE_DIR}/Corvane_Images.cpp" @ONLY)

add_library(corvane_images STATIC "${CORVANE_IMAGE_CODE_DIR}/Corvane_Images.cpp")
target_include_directories(corvane_images PUBLIC "${CORVANE_IMAGE_CODE_DIR}")
set_target_properties(corvane_images PROPERTIES POSITION_INDEPENDENT_CODE ON)

# The editor's art, drawn by the image generator and again by the guides' picture program.
set(CORVANE_ART_SOURCES
    "${CMAKE_CURRENT_SOURCE_DIR}/tools/images/Stand_In_Art.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/tools/images/Art_Table.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/tools/images/Console_Style.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/tools/images/Console_Knob_Art.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/tools/images/Console_Control_Art.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/tools/images/Console_Meter_Art.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/tools/images/Console_Panel_Art.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/tools/images/Console_Browser_Art.cpp")

if(CORVANE_EMBED_IMAGES AND NOT CORVANE_GENERATED_FROM STREQUAL "")
    # The plain build's generator and its pictures (CMakeLists.txt).
    add_executable(corvane_image_generator IMPORTED GLOBAL)
    set_target_properties(corvane_image_generator PROPERTIES IMPORTED_LOCATION "${CORVANE_FROM_IMAGE_GENERATOR}")
    foreach(file IN LISTS image_files)
        if(NOT EXISTS "${file}")
            message(FATAL_ERROR "${file} is missing: build the plain build (CORVANE_GENERATED_FROM) first")
        endif()
    endforeach()
    add_custom_target(corvane_generated_images)
elseif(CORVANE_EMBED_IMAGES)
    # The generator is a host tool; it draws with JUCE's software renderer and the embedded fonts.
    find_package(ZLIB REQUIRED)
    set(CORVANE_IMAGE_TOOL_SOURCES "${CMAKE_CURRENT_SOURCE_DIR}/tools/images/Image_Generator.cpp" ${CORVANE_ART_SOURCES})
    juce_add_console_app(corvane_image_generator PRODUCT_NAME "corvane_image_generator")
    target_sources(corvane_image_generator PRIVATE ${CORVANE_IMAGE_TOOL_SOURCES})
    corvane_own_warnings(${CORVANE_IMAGE_TOOL_SOURCES})
    target_compile_definitions(corvane_image_generator PRIVATE JUCE_USE_CURL=0 JUCE_WEB_BROWSER=0)
    # The layout tables the panels use place the printed scales.
    target_include_directories(corvane_image_generator PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/source")
    target_link_libraries(corvane_image_generator PRIVATE corvane_juce_tools ZLIB::ZLIB)
    corvane_drop_sanitizers(corvane_image_generator)

    foreach(slice RANGE 1 ${CORVANE_IMAGE_SLICES})
        set(names_file "${CORVANE_IMAGE_CODE_DIR}/slice_${slice}.txt")
        file(CONFIGURE OUTPUT "${names_file}" CONTENT "${slice_names_${slice}}")
        add_custom_command(
            OUTPUT ${slice_files_${slice}}
            COMMAND corvane_image_generator generate "${CORVANE_IMAGE_MANIFEST}" "${CORVANE_FONT_DIR}"
                    "${CORVANE_IMAGE_DIR}" "${names_file}"
            DEPENDS corvane_image_generator "${CORVANE_IMAGE_MANIFEST}" "${names_file}" ${CORVANE_FONTS}
            COMMENT "Generating editor images (${slice} of ${CORVANE_IMAGE_SLICES})"
            VERBATIM)
    endforeach()
    # One target owns the generating commands, so parallel builds never run a slice twice.
    add_custom_target(corvane_generated_images DEPENDS ${image_files})
endif()

if(CORVANE_EMBED_IMAGES)
    enable_language(ASM)
    configure_file("${CMAKE_CURRENT_SOURCE_DIR}/tools/images/Corvane_Images.S.in"
        "${CORVANE_IMAGE_CODE_DIR}/Corvane_Images.S" @ONLY)
    # The assembler cannot report .incbin inputs as dependencies; they are listed here instead. (No compiler launcher
    # for ASM: a cache keyed on the source text would miss a changed picture.)
    set_source_files_properties("${CORVANE_IMAGE_CODE_DIR}/Corvane_Images.S" PROPERTIES OBJECT_DEPENDS "${image_files}")
    target_sources(corvane_images PRIVATE "${CORVANE_IMAGE_CODE_DIR}/Corvane_Images.S")
    add_dependencies(corvane_images corvane_generated_images)

    # One command for the contact sheet: pages of every picture, scaled down with its name.
    set(CORVANE_CONTACT_SHEET_DIR "${CMAKE_CURRENT_BINARY_DIR}/contact_sheet")
    add_custom_target(corvane_contact_sheet
        COMMAND corvane_image_generator sheet "${CORVANE_IMAGE_MANIFEST}" "${CORVANE_IMAGE_DIR}"
                "${CORVANE_FONT_DIR}" "${CORVANE_CONTACT_SHEET_DIR}"
        DEPENDS corvane_generated_images
        COMMENT "Writing the contact sheet into ${CORVANE_CONTACT_SHEET_DIR}"
        VERBATIM)
endif()
