# Warnings apply to our own files only: JUCE's module sources are compiled into the same targets, and their
# diagnostics are not ours to fix.
set(CORVANE_WARNING_FLAGS
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-align -Wunused
    -Wsign-compare -Wnull-dereference -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)

# A warning in our own code fails the build, so none can pile up unnoticed. Off only for trying a newer compiler.
option(CORVANE_WERROR "Treat warnings in our own files as errors" ON)
if(CORVANE_WERROR)
    list(APPEND CORVANE_WARNING_FLAGS -Werror)
endif()

# JUCE's headers are included by our files too: marking the module folder as a system folder keeps their warnings out
# of our diagnostics (a folder given both as -I and -isystem is searched as a system folder).
get_target_property(CORVANE_JUCE_MODULE_DIRS juce::juce_core INTERFACE_INCLUDE_DIRECTORIES)
set(CORVANE_SYSTEM_INCLUDES)
foreach(dir IN LISTS CORVANE_JUCE_MODULE_DIRS)
    list(APPEND CORVANE_SYSTEM_INCLUDES "-isystem${dir}")
endforeach()

function(corvane_own_warnings)
    foreach(file IN LISTS ARGN)
        if(file MATCHES "\\.cpp$")
            set_property(SOURCE "${file}" APPEND PROPERTY COMPILE_OPTIONS ${CORVANE_SYSTEM_INCLUDES} ${CORVANE_WARNING_FLAGS})
        endif()
    endforeach()
endfunction()

# Targets that compile JUCE's VST 2.4 code against FST: FST marks the names it has not identified as deprecated and its
# open questions with #warning. Both are notes for FST's authors, not diagnostics of this build.
function(corvane_quiet_fst target)
    target_compile_options(${target} PRIVATE -Wno-cpp -Wno-deprecated-declarations)
endfunction()

# A target that consumes the plug-in's shared code (tests, benchmark) sees the same JUCE headers and settings as the
# plug-in wrappers do, without compiling the JUCE modules a second time, and links the user guides' archive as they do
# (cmake/CorvaneGuides.cmake).
function(corvane_use_shared_code target)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:Corvane,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:Corvane,COMPILE_DEFINITIONS>)
    target_link_libraries(${target} PRIVATE Corvane corvane_guide_archive)
endfunction()
