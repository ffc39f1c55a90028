# JUCE 7.0.5's VST3 client copies a bus's channel mapping (a std::vector inside) on every process call, so the VST3
# plug-in allocates and frees on the audio thread in every block; later JUCE versions take a reference. The targets
# that compile the VST3 client get a patched copy of that one header, first on their include path. The copy is made
# here, at configure time, from the JUCE modules the build uses (line endings become LF); nothing from JUCE is kept in
# the repository.
#
#   corvane_patch_vst3_client(<target>)
#
# Configuring fails when the line is not found (another JUCE version), so the patch can never silently stop applying.

set(CORVANE_VST3_PATCH_SOURCE "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/juce_VST3Common.h")
set(CORVANE_VST3_PATCH_DIR "${CMAKE_BINARY_DIR}/juce_vst3_patch")
set(CORVANE_VST3_PATCH_FROM "const auto mapping = map[busIndex];")
set(CORVANE_VST3_PATCH_TO "const auto& mapping = map[busIndex];")

if(NOT EXISTS "${CORVANE_VST3_PATCH_SOURCE}")
    message(FATAL_ERROR "VST3 client patch: ${CORVANE_VST3_PATCH_SOURCE} not found (JUCE_MODULES_DIR is "
                        "'${JUCE_MODULES_DIR}'). The VST3 build needs JUCE 7.0.5's juce_VST3Common.h to patch.")
endif()

file(READ "${CORVANE_VST3_PATCH_SOURCE}" corvane_vst3_common)
string(FIND "${corvane_vst3_common}" "${CORVANE_VST3_PATCH_FROM}" corvane_vst3_first)
string(FIND "${corvane_vst3_common}" "${CORVANE_VST3_PATCH_FROM}" corvane_vst3_last REVERSE)
if(corvane_vst3_first EQUAL -1 OR NOT corvane_vst3_first EQUAL corvane_vst3_last)
    message(FATAL_ERROR "VST3 client patch: expected the line '${CORVANE_VST3_PATCH_FROM}' exactly once in "
                        "${CORVANE_VST3_PATCH_SOURCE}, and did not find it there once. This JUCE is not "
                        "the 7.0.5 the patch was written for: check whether its VST3 client still copies the channel "
                        "mapping on every process call, then update or remove cmake/CorvaneVst3Patch.cmake.")
endif()
string(REPLACE "${CORVANE_VST3_PATCH_FROM}" "${CORVANE_VST3_PATCH_TO}" corvane_vst3_common "${corvane_vst3_common}")

# Written only when it changes, so a re-configure does not rebuild the VST3 client.
set(corvane_vst3_patched "${CORVANE_VST3_PATCH_DIR}/juce_audio_processors/format_types/juce_VST3Common.h")
file(WRITE "${corvane_vst3_patched}.new" "${corvane_vst3_common}")
file(COPY_FILE "${corvane_vst3_patched}.new" "${corvane_vst3_patched}" ONLY_IF_DIFFERENT)
file(REMOVE "${corvane_vst3_patched}.new")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CORVANE_VST3_PATCH_SOURCE}")

function(corvane_patch_vst3_client target)
    target_include_directories(${target} BEFORE PRIVATE "${CORVANE_VST3_PATCH_DIR}")
endfunction()
