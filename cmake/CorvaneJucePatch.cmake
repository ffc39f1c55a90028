# What the configure-time copies of JUCE sources share (cmake/CorvaneVst3Patch.cmake, cmake/CorvaneFontListPatch.cmake):
# read a JUCE file (line endings become LF), replace texts that must each be found exactly once, write the copy only
# when it changes (so a re-configure rebuilds nothing). Nothing from JUCE is kept in the repository.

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
