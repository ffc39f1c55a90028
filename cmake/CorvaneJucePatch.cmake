# What the configure-time copies of JUCE sources share (cmake/CorvaneVst3Patch.cmake, cmake/CorvaneGraphicsPatch.cmake,
# cmake/CorvaneJuceStringPatch.cmake): read a JUCE file (line endings become LF), replace texts that must each be found
# exactly once, write the copy only when it changes (so a re-configure rebuilds nothing), and compile a module from a
# copy of its unit. Nothing from JUCE is kept in the repository.

function(corvane_juce_patch_read content_var source)
    if(NOT EXISTS "${source}")
        message(FATAL_ERROR "JUCE patch: ${source} not found (JUCE_MODULES_DIR is '${JUCE_MODULES_DIR}'). The build "
                            "patches JUCE 7.0.5's sources (${CMAKE_CURRENT_LIST_FILE}).")
    endif()
    file(READ "${source}" content)
    string(REPLACE "\r\n" "\n" content "${content}")
    set(${content_var} "${content}" PARENT_SCOPE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
endfunction()

# `why` says what the replaced text does in JUCE, for whoever meets another JUCE version.
function(corvane_juce_patch_replace content_var source from to why)
    string(FIND "${${content_var}}" "${from}" first)
    string(FIND "${${content_var}}" "${from}" last REVERSE)
    if(first EQUAL -1 OR NOT first EQUAL last)
        message(FATAL_ERROR "JUCE patch: expected this text exactly once in ${source}, and did not find it there "
                            "once:\n${from}\nThis JUCE is not the 7.0.5 the patch was written for: check whether "
                            "${why}, then update or remove ${CMAKE_CURRENT_LIST_FILE}.")
    endif()
    string(REPLACE "${from}" "${to}" replaced "${${content_var}}")
    set(${content_var} "${replaced}" PARENT_SCOPE)
endfunction()

function(corvane_juce_patch_write content path)
    file(WRITE "${path}.new" "${content}")
    file(COPY_FILE "${path}.new" "${path}" ONLY_IF_DIFFERENT)
    file(REMOVE "${path}.new")
endfunction()

# corvane_juce_patch_unit(<module target> <unit> <copy>
#     RELATIVE_INCLUDES <count> [INCLUDE <path in the module> <patched file>]... [HEADERS <header>...]
#     [SOURCES <source>...])
#
# Compiles the module from a copy of its unit (<unit>, written to <copy>) in every target that links it: the copy
# includes each patched file instead of JUCE's, our HEADERS at file scope after the module's own header (before the
# unit opens namespace juce), and every other file of the module by its full path, since the copy is compiled from the
# build folder, where a relative include would find nothing, or something else. SOURCES are compiled beside the copy.
#
# Every rewrite is checked, so that another JUCE fails here rather than compiling the wrong files: each patched include
# and the module's header are found exactly once, the unit includes exactly RELATIVE_INCLUDES other files of its module
# (JUCE 7.0.5's count), the copy includes nothing by a relative path, and the module's target lists the unit.
function(corvane_juce_patch_unit module_target unit copy)
    cmake_parse_arguments(PARSE_ARGV 3 arg "" "RELATIVE_INCLUDES" "INCLUDE;HEADERS;SOURCES")
    if(arg_UNPARSED_ARGUMENTS OR NOT DEFINED arg_RELATIVE_INCLUDES)
        message(FATAL_ERROR "corvane_juce_patch_unit: RELATIVE_INCLUDES is required; unexpected arguments: "
                            "${arg_UNPARSED_ARGUMENTS}")
    endif()
    list(LENGTH arg_INCLUDE include_words)
    math(EXPR include_odd "${include_words} % 2")
    if(include_odd)
        message(FATAL_ERROR "corvane_juce_patch_unit: INCLUDE takes pairs of a path in the module and a patched file, "
                            "not: ${arg_INCLUDE}")
    endif()

    get_filename_component(module_dir "${unit}" DIRECTORY)
    get_filename_component(module_name "${unit}" NAME_WE)
    corvane_juce_patch_read(content "${unit}")

    while(arg_INCLUDE)
        list(POP_FRONT arg_INCLUDE relative patched)
        corvane_juce_patch_replace(content "${unit}" "#include \"${relative}\"" "#include \"${patched}\""
            "${module_name}.cpp still includes ${relative} by this path")
    endwhile()

    set(relative_pattern "#include \"([a-z_]+/[^\"]+)\"")
    string(REGEX MATCHALL "${relative_pattern}" relative_includes "${content}")
    list(LENGTH relative_includes relative_include_count)
    if(NOT relative_include_count EQUAL arg_RELATIVE_INCLUDES)
        message(FATAL_ERROR "JUCE patch: ${unit} includes ${relative_include_count} files of its module by relative "
                            "path besides the patched ones, not the ${arg_RELATIVE_INCLUDES} of JUCE 7.0.5: check "
                            "which files it includes, then update ${CMAKE_CURRENT_LIST_FILE}.")
    endif()
    string(REGEX REPLACE "${relative_pattern}" "#include \"${module_dir}/\\1\"" content "${content}")

    set(header_includes "#include \"${module_dir}/${module_name}.h\"")
    foreach(header IN LISTS arg_HEADERS)
        string(APPEND header_includes "\n#include \"${header}\"")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${header}")
    endforeach()
    corvane_juce_patch_replace(content "${unit}" "#include \"${module_name}.h\"" "${header_includes}"
        "${module_name}.cpp still includes its own header by this path")

    string(REGEX MATCHALL "#[ \t]*include[ \t]+\"[^/\"][^\"]*\"" relative_includes "${content}")
    if(relative_includes)
        message(FATAL_ERROR "JUCE patch: the copy of ${unit} still includes by relative path: ${relative_includes}. "
                            "Update ${CMAKE_CURRENT_LIST_FILE} for this JUCE.")
    endif()
    corvane_juce_patch_write("${content}" "${copy}")

    # Every target, in any directory, that links the module takes its sources from this interface property.
    get_target_property(aliased ${module_target} ALIASED_TARGET)
    if(aliased)
        set(module_target ${aliased})
    endif()
    get_target_property(module_sources ${module_target} INTERFACE_SOURCES)
    list(FIND module_sources "${unit}" unit_index)
    if(unit_index EQUAL -1)
        message(FATAL_ERROR "JUCE patch: the ${module_target} target does not compile ${unit} (its sources: "
                            "${module_sources}). Update ${CMAKE_CURRENT_LIST_FILE} for this JUCE.")
    endif()
    list(REMOVE_AT module_sources ${unit_index})
    list(INSERT module_sources ${unit_index} "${copy}" ${arg_SOURCES})
    set_property(TARGET ${module_target} PROPERTY INTERFACE_SOURCES "${module_sources}")
endfunction()
