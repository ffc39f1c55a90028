# JUCE 7.0.5's VST3 client is built from patched copies of two of its files. The copies are made here, at configure
# time, from the JUCE modules the build uses (line endings become LF); nothing from JUCE is kept in the repository.
#
# - juce_VST3Common.h copies a bus's channel mapping (a std::vector inside) on every process call, so the plug-in
#   would allocate and free on the audio thread in every block; later JUCE versions take a reference.
# - juce_VST3_Wrapper.cpp buffers a host's state stream of up to 2 GB before anything looks at it, then reads the
#   private tree it appends to our state with ValueTree::readFromData (recursive, allocating whatever the bytes claim)
#   behind a frame whose sizes it trusts. The copy caps the stream before buffering and hands the frame and the tree
#   to our bounded reader (source/processor/Vst3_State_Trailer.h). Saving is left untouched: hosts' projects hold it.
#   Its sized read puts every read of a stream that reads short at the start of its buffer, and takes whatever count
#   a read reports: the copy reads on from where each read ended, until the count asked for or the stream's end.
#   A host's parameter value that is not a number is stored by the controller as it comes, and reaches the client's
#   own bypass switch unchecked: the copy ignores it, and brings any other value into 0..1.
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
            for (;;)
            {
                Steinberg::int32 bytesRead = 0;
                auto status = state->read (buffer, (Steinberg::int32) bytesPerBlock, &bytesRead);

                if (bytesRead <= 0 || (status != kResultTrue && ! getHostType().isWavelab()))
                    break;

                allData.write (buffer, static_cast<size_t> (bytesRead));
            }
]=] [=[
            for (;;)
            {
                const auto bytesRead = readUpTo (*state, buffer, (Steinberg::int32) bytesPerBlock,
                                                 getHostType().isWavelab());

                if (bytesRead <= 0)
                    break;

                if (allData.getDataSize() + static_cast<size_t> (bytesRead) > corvane::maxVst3StateBytes)
                    return false;

                allData.write (buffer, static_cast<size_t> (bytesRead));

                // Short of a whole block only where the stream ended.
                if (bytesRead < (Steinberg::int32) bytesPerBlock)
                    break;
            }
]=] "its VST3 client still buffers a stream of unknown size whole")

# Both of the client's reads of a host's state stream go through one reader that reads on where a short read ended.
corvane_juce_patch_replace(content "${source}" [=[
            // turns out that Cubase 9 might give you the incorrect stream size :-(
            Steinberg::int32 bytesRead = 1;
            int len;

            for (len = 0; bytesRead > 0 && len < static_cast<int> (block.getSize()); len += bytesRead)
                if (state->read (block.getData(), static_cast<int32> (block.getSize()), &bytesRead) != kResultOk)
                    break;
]=] [=[
            // turns out that Cubase 9 might give you the incorrect stream size :-(
            const int len = readUpTo (*state, static_cast<char*> (block.getData()),
                                      static_cast<Steinberg::int32> (block.getSize()), false);
]=] "its VST3 client still reads a sized stream to the start of its buffer each time")

corvane_juce_patch_replace(content "${source}" [=[
    bool readFromMemoryStream (IBStream* state)
    {
]=] [=[
    // A stream may read short (hosts' and network storage's do): reads go on where the last one ended until `count`
    // bytes or the stream's end, and no read is taken for more than it was asked. `anyStatus` takes the bytes of a
    // read that reports a failure, for the host that reports one on every read.
    static Steinberg::int32 readUpTo (IBStream& stream, char* destination, Steinberg::int32 count, bool anyStatus)
    {
        Steinberg::int32 total = 0;

        while (total < count)
        {
            Steinberg::int32 bytesRead = 0;
            const auto status = stream.read (destination + total, count - total, &bytesRead);

            if (bytesRead <= 0 || (status != kResultOk && ! anyStatus))
                break;

            total += jmin (bytesRead, count - total);
        }

        return total;
    }

    bool readFromMemoryStream (IBStream* state)
    {
]=] "its VST3 client still reads a host's state stream in two places of its own")

# What a host sends as a parameter's value: the controller keeps its own copy (what a host reads back), and the
# client's bypass switch is JUCE's, not one of ours that checks its values.
corvane_juce_patch_replace(content "${source}" [=[
static void setValueAndNotifyIfChanged (AudioProcessorParameter& param, float newValue)
{
    if (param.getValue() == newValue)
]=] [=[
static void setValueAndNotifyIfChanged (AudioProcessorParameter& param, float newValue)
{
    if (std::isnan (newValue))
        return;

    newValue = jlimit (0.0f, 1.0f, newValue);

    if (param.getValue() == newValue)
]=] "its VST3 client still hands a host's parameter values on unchecked")

corvane_juce_patch_replace(content "${source}" [=[
            v = jlimit (0.0, 1.0, v);
]=] [=[
            if (std::isnan (v))
                return false;

            v = jlimit (0.0, 1.0, v);
]=] "its VST3 client's controller still keeps a host's NaN as a parameter's value")

# The client's own bypass switch reads a host's typed text as JUCE's switches do: any text that starts with a non-zero
# number ("5x") is On. The copy's switch takes only the texts it shows, "On" and "Off" in any case, or its index, and
# leaves itself as it is for any other text, as the plug-in's own switches do.
corvane_juce_patch_replace(content "${source}" [=[
            ownedBypassParameter.reset (new AudioParameterBool ("byps", "Bypass", false));
]=] [=[
            struct Typed_Bypass final : public AudioParameterBool
            {
                using AudioParameterBool::AudioParameterBool;

                float getValueForText (const String& text) const override
                {
                    const auto typed = text.trim();

                    if (typed.equalsIgnoreCase ("On") || typed == "1")
                        return 1.0f;

                    if (typed.equalsIgnoreCase ("Off") || typed == "0")
                        return 0.0f;

                    return static_cast<const AudioProcessorParameter&> (*this).getValue();
                }
            };

            ownedBypassParameter.reset (new Typed_Bypass ("byps", "Bypass", false));
]=] "its VST3 client's bypass switch still reads any text starting with a non-zero number as On")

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
