# JUCE 7.0.5's VST3 client is built from patched copies of two of its files. The copies are made here, at configure
# time, from the JUCE modules the build uses (line endings become LF); nothing from JUCE is kept in the repository.
#
# - juce_VST3Common.h copies a bus's channel mapping (a std::vector inside) on every process call, so the plug-in
#   would allocate and free on the audio thread in every block; later JUCE versions take a reference.
# - juce_VST3_Wrapper.cpp buffers a host's state stream of up to 2 GB before anything looks at it, then reads the
#   private tree it appends to our state with ValueTree::readFromData (recursive, allocating whatever the bytes claim)
#   behind a frame whose sizes it trusts. The copy caps the stream before buffering and hands the frame and the tree
#   to our bounded reader (source/processor/Vst3_State_Trailer.h). Saving is left untouched: hosts' projects hold it.
#
#   corvane_patch_vst3_client(<target>)
#
# Every replacement must find its text exactly once, or configuring fails: the patch can never silently stop applying
# to another JUCE version.

include("${CMAKE_CURRENT_LIST_DIR}/CorvaneJucePatch.cmake")

set(CORVANE_VST3_PATCH_DIR "${CMAKE_BINARY_DIR}/juce_vst3_patch")
set(CORVANE_VST3_CLIENT_UNIT "${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp")

# --- juce_VST3Common.h: found first on the client's include path.
set(source "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/juce_VST3Common.h")
corvane_juce_patch_read(content "${source}")
corvane_juce_patch_replace(content "${source}"
    "const auto mapping = map[busIndex];"
    "const auto& mapping = map[busIndex];"
    "its VST3 client still copies the channel mapping on every process call")
corvane_juce_patch_write("${content}" "${CORVANE_VST3_PATCH_DIR}/juce_audio_processors/format_types/juce_VST3Common.h")

# --- juce_VST3_Wrapper.cpp: compiled in place of the module's unit that includes it.
set(source "${JUCE_MODULES_DIR}/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp")
corvane_juce_patch_read(content "${source}")

# The copy lives outside the module, so its relative includes become module paths.
corvane_juce_patch_replace(content "${source}" [=[
#include "../utility/juce_CheckSettingMacros.h"
#include "../utility/juce_IncludeSystemHeaders.h"
#include "../utility/juce_IncludeModuleHeaders.h"
#include "../utility/juce_WindowsHooks.h"
#include "../utility/juce_LinuxMessageThread.h"
]=] [=[
#include <juce_audio_plugin_client/utility/juce_CheckSettingMacros.h>
#include <juce_audio_plugin_client/utility/juce_IncludeSystemHeaders.h>
#include <juce_audio_plugin_client/utility/juce_IncludeModuleHeaders.h>
#include <juce_audio_plugin_client/utility/juce_WindowsHooks.h>
#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>
]=] "its VST3 client still includes its utility headers by relative path")

corvane_juce_patch_replace(content "${source}" [=[
#include <juce_audio_processors/format_types/juce_VST3Common.h>
]=] [=[
#include <juce_audio_processors/format_types/juce_VST3Common.h>
#include "processor/Vst3_State_Trailer.h"
]=] "its VST3 client still includes juce_VST3Common.h")

corvane_juce_patch_replace(content "${source}" [=[
                auto privateData = ValueTree::readFromData (data, static_cast<size_t> (sizeInBytes));
                setBypassed (static_cast<bool> (privateData.getProperty ("Bypass", var (false))));
]=] [=[
                // A tree other than the one written here leaves the switch alone.
                if (const auto bypass = corvane::readVst3PrivateData (data, sizeInBytes > 0 ? (size_t) sizeInBytes : 0))
                    setBypassed (*bypass);
]=] "its VST3 client still reads its private tree with ValueTree::readFromData")

corvane_juce_patch_replace(content "${source}" [=[
        auto size = (uint64) sizeAsInt;

        // Check if this data was written with a newer JUCE version
        // and if it has the JUCE private data magic code at the end
        auto jucePrivDataIdentifierSize = std::strlen (kJucePrivateDataIdentifier);

        if ((size_t) size >= jucePrivDataIdentifierSize + sizeof (int64))
        {
            auto buffer = static_cast<const char*> (data);

            String magic (CharPointer_UTF8 (buffer + size - jucePrivDataIdentifierSize),
                          CharPointer_UTF8 (buffer + size));

            if (magic == kJucePrivateDataIdentifier)
            {
                // found a JUCE private data section
                uint64 privateDataSize;

                std::memcpy (&privateDataSize,
                             buffer + ((size_t) size - jucePrivDataIdentifierSize - sizeof (uint64)),
                             sizeof (uint64));

                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);
                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);

                if (privateDataSize > 0)
                    setJucePrivateStateInformation (buffer + size, static_cast<int> (privateDataSize));

                size -= sizeof (uint64);
            }
        }

        if (size > 0)
            pluginInstance->setStateInformation (data, static_cast<int> (size));
]=] [=[
        // The frame's sizes come from the project file: the split is checked against the bytes present.
        const auto split = corvane::splitVst3State (data, sizeAsInt > 0 ? (size_t) sizeAsInt : 0);

        if (split.trailerBytes > 0)
            setJucePrivateStateInformation (static_cast<const char*> (data) + split.trailerOffset,
                                            static_cast<int> (split.trailerBytes));

        if (split.stateBytes > 0)
            pluginInstance->setStateInformation (data, static_cast<int> (split.stateBytes));
]=] "its VST3 client still frames its private data behind the plug-in's state")

# A stream longer than any state of ours is refused before it is buffered, whichever way the host's stream is read.
corvane_juce_patch_replace(content "${source}" [=[
             && size < 1024 * 1024 * 100) // (some hosts seem to return junk for the size)
]=] [=[
             && size <= (Steinberg::int64) corvane::maxVst3StateBytes) // (some hosts seem to return junk for the size)
]=] "its VST3 client still takes a sizeable stream of up to 100 MB")

corvane_juce_patch_replace(content "${source}" [=[
                allData.write (buffer, static_cast<size_t> (bytesRead));
]=] [=[
                if (allData.getDataSize() + static_cast<size_t> (bytesRead) > corvane::maxVst3StateBytes)
                    return false;

                allData.write (buffer, static_cast<size_t> (bytesRead));
]=] "its VST3 client still buffers a stream of unknown size whole")

set(CORVANE_VST3_PATCHED_WRAPPER "${CORVANE_VST3_PATCH_DIR}/juce_audio_plugin_client/juce_VST3_Wrapper.cpp")
corvane_juce_patch_write("${content}" "${CORVANE_VST3_PATCHED_WRAPPER}")
unset(source)
unset(content)

function(corvane_patch_vst3_client target)
    target_include_directories(${target} BEFORE PRIVATE "${CORVANE_VST3_PATCH_DIR}")
    # The module's unit only includes the wrapper by a relative path, which would find the original first.
    set_source_files_properties("${CORVANE_VST3_CLIENT_UNIT}" PROPERTIES HEADER_FILE_ONLY TRUE)
    target_sources(${target} PRIVATE "${CORVANE_VST3_PATCHED_WRAPPER}")
endfunction()
