# JUCE 7.0.5's VST3 client is built from patched copies of two of its files. The copies are made here, at configure
# time, from the JUCE modules the build uses (line endings become LF); nothing from JUCE is kept in the repository.
#
# - juce_VST3Common.h copies a bus's channel mapping (a std::vector inside) on every process call, so the plug-in
#   would allocate and free on the audio thread in every block; later JUCE versions take a reference.
# - juce_VST3_Wrapper.cpp buffers a host's state stream of up to 2 GB before anything looks at it, then reads the
#   private tree it appends to our state with ValueTree::readFromData (recursive, allocating whatever the bytes claim)
#   behind a frame whose sizes it trusts. The copy caps the stream before buffering and hands the frame and the tree
#   to our bounded reader (source/processor/Vst3_State_Trailer.h). Saving is left untouched: hosts' projects hold it.
#   Both of its reads of a host's stream go through one reader of short reads (source/processor/Host_Input.h), which
#   takes the bytes a read reports whatever status it reports, and setState answers kResultFalse for a state our
#   processor refused, rather than kResultOk for bytes it merely read.
#   A host's parameter value that is not a number is stored by the controller as it comes, reaches the client's own
#   bypass switch unchecked, and reaches a parameter's listeners (an editor's attachments) as the host sent it: the
#   copy ignores it, brings any other value into 0..1, and tells listeners the value the parameter keeps.
#   Host text in a String128 (the channel name, the host's name) is read up to a terminator that a host need not
#   write: the copy reads it within the buffer. A component connected to its controller through a host's proxies
#   takes the number a message carries as the controller's address: the copy takes only one of this module's own
#   controllers that said they wait for their component.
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
#include "processor/Host_Input.h"
#include "processor/Vst3_State_Trailer.h"
]=] "its VST3 client still includes juce_VST3Common.h")

# --- The state: our reader takes the frame and the tree, our processor says whether it took its state, and setState
# answers the host with that.
corvane_juce_patch_replace(content "${source}" [=[
    void setJucePrivateStateInformation (const void* data, int sizeInBytes)
    {
        if (pluginInstance->getBypassParameter() == nullptr)
        {
            if (comPluginInstance->getBypassParameter() != nullptr)
            {
                auto privateData = ValueTree::readFromData (data, static_cast<size_t> (sizeInBytes));
                setBypassed (static_cast<bool> (privateData.getProperty ("Bypass", var (false))));
            }
        }
    }
]=] [=[
    bool setJucePrivateStateInformation (const void* data, int sizeInBytes)
    {
        if (pluginInstance->getBypassParameter() == nullptr && comPluginInstance->getBypassParameter() != nullptr)
        {
            // A tree other than the one written here leaves the switch alone.
            if (const auto bypass = corvane::readVst3PrivateData (data, sizeInBytes > 0 ? (size_t) sizeInBytes : 0))
            {
                setBypassed (*bypass);
                return true;
            }
        }

        return false;
    }
]=] "its VST3 client still reads its private tree with ValueTree::readFromData")

corvane_juce_patch_replace(content "${source}" [=[
    void setStateInformation (const void* data, int sizeAsInt)
    {
]=] [=[
    bool setStateInformation (const void* data, int sizeAsInt)
    {
]=] "its VST3 client still restores a state without saying whether it took it")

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

        // Our state first: one that is refused leaves everything as it was, the bypass switch too.
        if (split.stateBytes > 0)
        {
            auto* restorer = dynamic_cast<corvane::State_Restorer*> (pluginInstance);

            if (restorer == nullptr)
                pluginInstance->setStateInformation (data, static_cast<int> (split.stateBytes));
            else if (! restorer->restoreState (data, split.stateBytes))
                return false;
        }

        const bool switchRead = split.trailerBytes > 0
                             && setJucePrivateStateInformation (static_cast<const char*> (data) + split.trailerOffset,
                                                                static_cast<int> (split.trailerBytes));
        return split.stateBytes > 0 || switchRead;
]=] "its VST3 client still frames its private data behind the plug-in's state")

corvane_juce_patch_replace(content "${source}" [=[
    void loadStateData (const void* data, int size)
    {
       #if JUCE_VST3_CAN_REPLACE_VST2
        if (loadVST2CompatibleState ((const char*) data, size))
            return;
       #endif
        setStateInformation (data, size);
    }
]=] [=[
    bool loadStateData (const void* data, int size)
    {
       #if JUCE_VST3_CAN_REPLACE_VST2
        if (loadVST2CompatibleState ((const char*) data, size))
            return true;
       #endif
        return setStateInformation (data, size);
    }
]=] "its VST3 client still loads a state without saying whether it took it")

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
                const auto bytesRead = readUpTo (*state, buffer, (Steinberg::int32) bytesPerBlock);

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
                                      static_cast<Steinberg::int32> (block.getSize()));
]=] "its VST3 client still reads a sized stream to the start of its buffer each time")

# Both readers hand on whether the state was taken, as well as whether they could read the stream.
corvane_juce_patch_replace(content "${source}" [=[
    bool readFromMemoryStream (IBStream* state)
    {
]=] [=[
    // Both of the client's reads of a host's state stream (processor/Host_Input.h).
    static Steinberg::int32 readUpTo (IBStream& stream, char* destination, Steinberg::int32 count)
    {
        const auto read = [&stream] (char* to, Steinberg::int32 wanted)
        {
            Steinberg::int32 bytesRead = 0;
            stream.read (to, wanted, &bytesRead);
            return bytesRead;
        };
        return corvane::readUpTo (read, destination, count);
    }

    bool readFromMemoryStream (IBStream* state, bool& restored)
    {
]=] "its VST3 client still reads a host's state stream in two places of its own")

corvane_juce_patch_replace(content "${source}" [=[
            loadStateData (block.getData(), (int) block.getSize());
            return true;
]=] [=[
            restored = loadStateData (block.getData(), (int) block.getSize());
            return true;
]=] "its VST3 client still loads a sized stream's state")

corvane_juce_patch_replace(content "${source}" [=[
    bool readFromUnknownStream (IBStream* state)
    {
]=] [=[
    bool readFromUnknownStream (IBStream* state, bool& restored)
    {
]=] "its VST3 client still reads a stream of unknown size")

corvane_juce_patch_replace(content "${source}" [=[
        loadStateData (allData.getData(), (int) dataSize);
        return true;
]=] [=[
        restored = loadStateData (allData.getData(), (int) dataSize);
        return true;
]=] "its VST3 client still loads a stream of unknown size's state")

corvane_juce_patch_replace(content "${source}" [=[
            if (! getHostType().isFruityLoops() && readFromMemoryStream (state))
                return kResultTrue;

            if (readFromUnknownStream (state))
                return kResultTrue;
]=] [=[
            // A state that was read but not taken is not restored, and the host is told so.
            bool restored = false;

            if (! getHostType().isFruityLoops() && readFromMemoryStream (state, restored))
                return restored ? kResultTrue : kResultFalse;

            if (readFromUnknownStream (state, restored))
                return restored ? kResultTrue : kResultFalse;
]=] "its VST3 client still answers a state it read as restored")

# --- What a host sends as a parameter's value: the controller keeps its own copy (what a host reads back), and the
# client's bypass switch is JUCE's, not one of ours that checks its values. Listeners (an editor's attachments) hear
# the value the parameter keeps, not the host's.
corvane_juce_patch_replace(content "${source}" [=[
static void setValueAndNotifyIfChanged (AudioProcessorParameter& param, float newValue)
{
    if (param.getValue() == newValue)
        return;

    const InParameterChangedCallbackSetter scopedSetter { inParameterChangedCallback };
    param.setValueNotifyingHost (newValue);
}
]=] [=[
static void setValueAndNotifyIfChanged (AudioProcessorParameter& param, float newValue)
{
    const auto accepted = corvane::acceptedHostValue (newValue);

    if (! accepted || param.getValue() == *accepted)
        return;

    const InParameterChangedCallbackSetter scopedSetter { inParameterChangedCallback };
    param.setValue (*accepted);
    param.sendValueChangedMessageToListeners (param.getValue());
}
]=] "its VST3 client still hands a host's parameter values on unchecked")

corvane_juce_patch_replace(content "${source}" [=[
            v = jlimit (0.0, 1.0, v);
]=] [=[
            const auto accepted = corvane::acceptedHostValue (v);

            if (! accepted)
                return false;

            v = *accepted;
]=] "its VST3 client's controller still keeps a host's NaN as a parameter's value")

# --- A host's UTF-16 text is read within its buffer: hosts may fill a String128 to the last unit without a terminator.
# The text a host types for a parameter comes without a size; it is read up to a String128's length at most.
corvane_juce_patch_replace(content "${source}" [=[
                    Vst::String128 channelName;
                    if (list->getString (Vst::ChannelContext::kChannelNameKey, channelName, sizeof (channelName)) == kResultTrue)
                        trackProperties.name = toString (channelName);
]=] [=[
                    Vst::String128 channelName {};
                    if (list->getString (Vst::ChannelContext::kChannelNameKey, channelName, sizeof (channelName)) == kResultTrue)
                        trackProperties.name = String::fromUTF8 (corvane::hostText (channelName, std::size (channelName)).c_str());
]=] "its VST3 client still reads the host's channel name up to a terminator")

corvane_juce_patch_replace(content "${source}" [=[
        Vst::String128 name;

        if (host->getName (name) != kResultOk)
            return false;

        const auto hostName = toString (name);
]=] [=[
        Vst::String128 name {};

        if (host->getName (name) != kResultOk)
            return false;

        const auto hostName = String::fromUTF8 (corvane::hostText (name, std::size (name)).c_str());
]=] "its VST3 client still reads the host's name up to a terminator")

corvane_juce_patch_replace(content "${source}" [=[
            return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
]=] [=[
            return String::fromUTF8 (corvane::hostText (text, sizeof (Vst::String128) / sizeof (Vst::TChar)).c_str());
]=] "its VST3 client still reads a parameter's typed text up to a terminator")

corvane_juce_patch_replace(content "${source}" [=[
            return String (CharPointer_UTF16 (reinterpret_cast<const CharPointer_UTF16::CharType*> (text)));
]=] [=[
            return String::fromUTF8 (corvane::hostText (text, sizeof (Vst::String128) / sizeof (Vst::TChar)).c_str());
]=] "its VST3 client still reads a program's typed name up to a terminator")

# --- The component takes its controller from the peer it is connected to or, where a host's proxies stand between
# them, from this module's controllers that said they wait for one: a message's number never becomes a pointer.
corvane_juce_patch_replace(content "${source}" [=[
        blueCatPatchwork |= isBlueCatHost (host);
    }

    //==============================================================================
    static const FUID iid;
]=] [=[
        blueCatPatchwork |= isBlueCatHost (host);
    }

    ~JuceVST3EditController() override
    {
        corvane::awaitingVst3Controllers().remove (this);
    }

    //==============================================================================
    static const FUID iid;
]=] "its VST3 controller still has no destructor of its own")

corvane_juce_patch_replace(content "${source}" [=[
        audioProcessor = nullptr;

        return EditController::terminate();
]=] [=[
        audioProcessor = nullptr;
        corvane::awaitingVst3Controllers().remove (this);

        return EditController::terminate();
]=] "its VST3 controller still terminates as 7.0.5's does")

corvane_juce_patch_replace(content "${source}" [=[
    void setAudioProcessor (JuceAudioProcessor* audioProc)
    {
]=] [=[
    void setAudioProcessor (JuceAudioProcessor* audioProc)
    {
        corvane::awaitingVst3Controllers().remove (this);

]=] "its VST3 controller still takes its processor from the component")

corvane_juce_patch_replace(content "${source}" [=[
            if (! audioProcessor.loadFrom (other))
                sendIntMessage ("JuceVST3EditController", (Steinberg::int64) (pointer_sized_int) this);
]=] [=[
            if (! audioProcessor.loadFrom (other))
            {
                corvane::awaitingVst3Controllers().add (this);
                sendIntMessage ("JuceVST3EditController", (Steinberg::int64) (pointer_sized_int) this);
            }
]=] "its VST3 controller still sends its address to a component it cannot reach")

corvane_juce_patch_replace(content "${source}" [=[
            Steinberg::int64 value = 0;

            if (message->getAttributes()->getInt ("JuceVST3EditController", value) == kResultTrue)
            {
                juceVST3EditController = VSTComSmartPtr<JuceVST3EditController> { (JuceVST3EditController*) (pointer_sized_int) value };

                if (juceVST3EditController != nullptr)
                    juceVST3EditController->setAudioProcessor (comPluginInstance);
                else
                    jassertfalse;
            }
]=] [=[
            Steinberg::int64 value = 0;
            auto* attributes = message->getAttributes();

            if (attributes != nullptr && attributes->getInt ("JuceVST3EditController", value) == kResultTrue)
            {
                const auto take = [this] (void* controller)
                {
                    juceVST3EditController = VSTComSmartPtr<JuceVST3EditController> { static_cast<JuceVST3EditController*> (controller) };
                };

                if (corvane::awaitingVst3Controllers().take (value, take))
                    juceVST3EditController->setAudioProcessor (comPluginInstance);
            }
]=] "its VST3 component still takes a message's number for its controller's address")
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

# --- A sample rate the plug-in is not made for is refused where the host proposes it (processor/Host_Input.h).
corvane_juce_patch_replace(content "${source}" [=[
        ScopedInSetupProcessingSetter inSetupProcessingSetter (juceVST3EditController);
]=] [=[
        if (! corvane::acceptedSampleRate (newSetup.sampleRate))
            return kResultFalse;

        ScopedInSetupProcessingSetter inSetupProcessingSetter (juceVST3EditController);
]=] "its VST3 client still takes any sample rate a host proposes")

# --- The SDK's controller looks a parameter's index up with std::vector::at, so an index a host sends outside the list
# throws out of the interface: the copy's controller answers it with kInvalidArgument.
corvane_juce_patch_replace(content "${source}" [=[
    tresult PLUGIN_API getUnitInfo (Steinberg::int32 unitIndex, Vst::UnitInfo& info) override
    {
        if (audioProcessor != nullptr)
            return audioProcessor->getUnitInfo (unitIndex, info);
]=] [=[
    tresult PLUGIN_API getParameterInfo (Steinberg::int32 paramIndex, Vst::ParameterInfo& info) override
    {
        if (! isPositiveAndBelow (paramIndex, parameters.getParameterCount()))
            return kInvalidArgument;

        return EditController::getParameterInfo (paramIndex, info);
    }

    tresult PLUGIN_API getUnitInfo (Steinberg::int32 unitIndex, Vst::UnitInfo& info) override
    {
        if (audioProcessor != nullptr)
            return audioProcessor->getUnitInfo (unitIndex, info);
]=] "its VST3 controller still looks a host's parameter index up unchecked")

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
