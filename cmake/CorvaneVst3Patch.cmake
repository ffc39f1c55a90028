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
# - Both files: a host block longer than the client was prepared for overran the buffer the block was copied into.
#   The copies prepare for the block size a host announces brought within the plug-in's bounds and process any block
#   in pieces of the prepared size (juce_VST3Common.h maps one piece of a host block at a time).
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

# The client's scratch buffer holds the block size the client was prepared for, and JUCE 7.0.5 copies a whole host
# block into it: the mapper and the remapped buffer take one piece of a host block instead (`start` and `length`), which
# the client keeps within the prepared size (process in juce_VST3_Wrapper.cpp, below). A bus with a negative channel
# count ends the buses a host handed over, as one without channels does.
corvane_juce_patch_replace(content "${source}" [=[
        return getAudioBusPointer (detail::Tag<FloatType>{}, buf) == nullptr && buf.numChannels > 0;
]=] [=[
        return (getAudioBusPointer (detail::Tag<FloatType>{}, buf) == nullptr && buf.numChannels > 0) || buf.numChannels < 0;
]=] "its VST3 client still counts a host's buses up to the first without channel pointers")

corvane_juce_patch_replace(content "${source}" [=[
    AudioBuffer<FloatType> getMappedBuffer (Steinberg::Vst::ProcessData& data,
                                            const std::vector<DynamicChannelMapping>& inputMap,
                                            const std::vector<DynamicChannelMapping>& outputMap)
    {
        scratchBuffer.clear();
        channels.clear();

        const auto usedChannels = countUsedClientChannels (inputMap, outputMap);

        // WaveLab workaround: This host may report the wrong number of inputs/outputs so re-count here
        const auto vstInputs = countValidBuses<FloatType> (data.inputs, data.numInputs);

        if (! validateLayouts<FloatType> (data.inputs, data.inputs + vstInputs, inputMap))
            return getBlankBuffer (usedChannels, (int) data.numSamples);

        setUpInputChannels (data, (size_t) vstInputs, scratchBuffer, inputMap,  channels);
        setUpOutputChannels (scratchBuffer, outputMap, channels);

        const auto channelPtr = channels.empty() ? scratchBuffer.getArrayOfWritePointers()
                                                 : channels.data();

        return { channelPtr, (int) channels.size(), (int) data.numSamples };
    }

private:
    static void setUpInputChannels (Steinberg::Vst::ProcessData& data,
                                    size_t vstInputs,
]=] [=[
    // The samples from `start` to `start + length` of the host's block; `length` is at most the prepared size.
    AudioBuffer<FloatType> getMappedBuffer (Steinberg::Vst::ProcessData& data,
                                            const std::vector<DynamicChannelMapping>& inputMap,
                                            const std::vector<DynamicChannelMapping>& outputMap,
                                            int start,
                                            int length)
    {
        scratchBuffer.clear();
        channels.clear();

        const auto usedChannels = countUsedClientChannels (inputMap, outputMap);

        // WaveLab workaround: This host may report the wrong number of inputs/outputs so re-count here
        const auto vstInputs = countValidBuses<FloatType> (data.inputs, data.numInputs);

        if (! validateLayouts<FloatType> (data.inputs, data.inputs + vstInputs, inputMap))
            return getBlankBuffer (usedChannels, length);

        setUpInputChannels (data, (size_t) vstInputs, start, length, scratchBuffer, inputMap,  channels);
        setUpOutputChannels (scratchBuffer, outputMap, channels);

        const auto channelPtr = channels.empty() ? scratchBuffer.getArrayOfWritePointers()
                                                 : channels.data();

        return { channelPtr, (int) channels.size(), length };
    }

private:
    static void setUpInputChannels (Steinberg::Vst::ProcessData& data,
                                    size_t vstInputs,
                                    int start,
                                    int length,
]=] "its VST3 client still maps a whole host block into its scratch buffer")

corvane_juce_patch_replace(content "${source}" [=[
                    FloatVectorOperations::copy (channels[(size_t) mapping.getJuceChannelForVst3Channel ((int) channelIndex) + originalSize],
                                                 busPtr[channelIndex],
                                                 (size_t) data.numSamples);
                }
            }
            else
            {
                for (size_t channelIndex = 0; channelIndex < mapping.size(); ++channelIndex)
                    FloatVectorOperations::clear (channels[originalSize + channelIndex], (size_t) data.numSamples);
]=] [=[
                    FloatVectorOperations::copy (channels[(size_t) mapping.getJuceChannelForVst3Channel ((int) channelIndex) + originalSize],
                                                 busPtr[channelIndex] + start,
                                                 (size_t) length);
                }
            }
            else
            {
                for (size_t channelIndex = 0; channelIndex < mapping.size(); ++channelIndex)
                    FloatVectorOperations::clear (channels[originalSize + channelIndex], (size_t) length);
]=] "its VST3 client still copies a whole host block's inputs into its scratch buffer")

corvane_juce_patch_replace(content "${source}" [=[
    ClientRemappedBuffer (ClientBufferMapperData<FloatType>& mapperData,
                          const std::vector<DynamicChannelMapping>* inputMapIn,
                          const std::vector<DynamicChannelMapping>* outputMapIn,
                          Steinberg::Vst::ProcessData& hostData)
        : buffer (mapperData.getMappedBuffer (hostData, *inputMapIn, *outputMapIn)),
          outputMap (outputMapIn),
          data (hostData)
    {}

    ClientRemappedBuffer (ClientBufferMapper& mapperIn, Steinberg::Vst::ProcessData& hostData)
        : ClientRemappedBuffer (mapperIn.getData (detail::Tag<FloatType>{}),
                                &mapperIn.getInputMap(),
                                &mapperIn.getOutputMap(),
                                hostData)
    {}
]=] [=[
    // One piece of the host's block, from `startIn`, `lengthIn` samples long (the whole block without them).
    ClientRemappedBuffer (ClientBufferMapperData<FloatType>& mapperData,
                          const std::vector<DynamicChannelMapping>* inputMapIn,
                          const std::vector<DynamicChannelMapping>* outputMapIn,
                          Steinberg::Vst::ProcessData& hostData,
                          int startIn = 0,
                          int lengthIn = -1)
        : start (startIn),
          length (lengthIn < 0 ? (int) hostData.numSamples : lengthIn),
          buffer (mapperData.getMappedBuffer (hostData, *inputMapIn, *outputMapIn, start, length)),
          outputMap (outputMapIn),
          data (hostData)
    {}

    ClientRemappedBuffer (ClientBufferMapper& mapperIn, Steinberg::Vst::ProcessData& hostData, int startIn = 0, int lengthIn = -1)
        : ClientRemappedBuffer (mapperIn.getData (detail::Tag<FloatType>{}),
                                &mapperIn.getInputMap(),
                                &mapperIn.getOutputMap(),
                                hostData,
                                startIn,
                                lengthIn)
    {}
]=] "its VST3 client still remaps a whole host block at once")

corvane_juce_patch_replace(content "${source}" [=[
    AudioBuffer<FloatType> buffer;

private:
    void copyToHostOutputBuses (size_t vstOutputs) const
]=] [=[
    const int start, length;
    AudioBuffer<FloatType> buffer;

private:
    void copyToHostOutputBuses (size_t vstOutputs) const
]=] "its VST3 client's remapped buffer still holds only the buffer and the host's data")

corvane_juce_patch_replace(content "${source}" [=[
                        FloatVectorOperations::copy (hostChannel, buffer.getReadPointer ((int) juceChannel), (size_t) data.numSamples);
]=] [=[
                        FloatVectorOperations::copy (hostChannel + start, buffer.getReadPointer ((int) juceChannel), (size_t) length);
]=] "its VST3 client still copies a whole block to the host's outputs")

corvane_juce_patch_replace(content "${source}" [=[
                        auto* hostChannel = getAudioBusPointer (detail::Tag<FloatType>{}, bus)[j];
                        FloatVectorOperations::clear (hostChannel, (size_t) data.numSamples);
]=] [=[
                        auto* hostChannel = getAudioBusPointer (detail::Tag<FloatType>{}, bus)[j];
                        FloatVectorOperations::clear (hostChannel + start, (size_t) length);
]=] "its VST3 client still clears a whole block of the host's inactive outputs")

corvane_juce_patch_replace(content "${source}" [=[
                if (ptr != nullptr)
                    FloatVectorOperations::clear (ptr, (int) data.numSamples);
]=] [=[
                if (ptr != nullptr)
                    FloatVectorOperations::clear (ptr + start, length);
]=] "its VST3 client still clears a whole block of outputs it cannot map")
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

# --- Block lengths: a host may send a longer block than it announced in setupProcessing (offline renders, a block size
# changed without a new setup), or announce 0, 1 or 2^31 - 1. The client prepares for the announced size brought within
# the plug-in's bounds (corvane::preparedBlockSize) and hands a longer block to the processor in pieces of that size,
# each with the parameter changes the host placed in it; a block with a negative length or count, a count of buses
# without the buses, or samples of another size than the setup's, is refused.
corvane_juce_patch_replace(content "${source}" [=[
    tresult PLUGIN_API process (Vst::ProcessData& data) override
    {
        if (pluginInstance == nullptr)
            return kResultFalse;
]=] [=[
    tresult PLUGIN_API process (Vst::ProcessData& data) override
    {
        if (pluginInstance == nullptr || preparedBlock <= 0)
            return kResultFalse;

        if (data.numSamples < 0 || data.numInputs < 0 || data.numOutputs < 0
            || (data.numInputs > 0 && data.inputs == nullptr) || (data.numOutputs > 0 && data.outputs == nullptr))
            return kInvalidArgument;

        // The buffers are read and written as the setup's sample size: 32-bit buffers taken for 64-bit ones would be
        // read and written twice past their ends, 64-bit ones taken for 32-bit filled with noise. Such a block is
        // refused before anything is read, and its buffers are left as the host handed them: the one thing known
        // about them is that they are not what the setup said.
        if (data.numSamples > 0 && data.symbolicSampleSize != processSetup.symbolicSampleSize)
            return kInvalidArgument;
]=] "its VST3 client still processes whatever block a host describes")

corvane_juce_patch_replace(content "${source}" [=[
        midiBuffer.clear();

        if (data.inputParameterChanges != nullptr)
            processParameterChanges (*data.inputParameterChanges);
]=] [=[
        midiBuffer.clear();
]=] "its VST3 client still applies a block's parameter changes before its MIDI input")

corvane_juce_patch_replace(content "${source}" [=[
        // If all of these are zero, the host is attempting to flush parameters without processing audio.
        if (data.numSamples != 0 || data.numInputs != 0 || data.numOutputs != 0)
        {
            if      (processSetup.symbolicSampleSize == Vst::kSample32) processAudio<float>  (data);
            else if (processSetup.symbolicSampleSize == Vst::kSample64) processAudio<double> (data);
            else jassertfalse;
        }
]=] [=[
        // Every piece is handed the block's MIDI buffer as it is: this plug-in takes and makes no MIDI.
        static_assert (! JucePlugin_WantsMidiInput && ! JucePlugin_ProducesMidiOutput,
                       "a block processed in pieces would need its MIDI events split among them");

        // If all of these are zero, the host is attempting to flush parameters without processing audio.
        const auto withAudio = data.numSamples != 0 || data.numInputs != 0 || data.numOutputs != 0;
        const auto total = (int) data.numSamples;

        for (int start = 0;; start += preparedBlock)
        {
            const auto length = jmin (preparedBlock, total - start);

            if (data.inputParameterChanges != nullptr)
                processParameterChanges (*data.inputParameterChanges, start, length, total);

            if (withAudio)
            {
                if      (processSetup.symbolicSampleSize == Vst::kSample32) processAudio<float>  (data, start, length);
                else if (processSetup.symbolicSampleSize == Vst::kSample64) processAudio<double> (data, start, length);
                else jassertfalse;
            }

            if (total - start <= preparedBlock)
                break;
        }
]=] "its VST3 client still processes a host block in one piece")

corvane_juce_patch_replace(content "${source}" [=[
    void processParameterChanges (Vst::IParameterChanges& paramChanges)
    {
]=] [=[
    // The changes for the piece of a `blockLength` block from `pieceStart`, `pieceLength` samples long.
    void processParameterChanges (Vst::IParameterChanges& paramChanges, int pieceStart, int pieceLength, int blockLength)
    {
]=] "its VST3 client still takes a block's parameter changes without its pieces")

corvane_juce_patch_replace(content "${source}" [=[
            return queue->getPoint (index, result.offsetSamples, result.value) == kResultTrue
                   ? makeOptional (result)
                   : nullopt;
        };
]=] [=[
            return queue->getPoint (index, result.offsetSamples, result.value) == kResultTrue
                   ? makeOptional (result)
                   : nullopt;
        };

        // A parameter takes the last point the host placed in the piece, at the piece's start, as JUCE hands a whole
        // block's last point on at the block's start; a point placed before the block belongs to its first piece, one
        // past its end to its last (both by the clamp). Of several points in a piece, the last in the queue wins,
        // whatever their offsets. A block of no samples, in which hosts hand parameter changes over while they are
        // stopped, is one empty piece: only the last piece's test (`blockLength - pieceStart <= pieceLength`) lets it
        // take each queue's last point.
        const auto sampleOf = [blockLength] (const ParamChangeInfo& change)
        {
            return jlimit (0, jmax (0, blockLength - 1), (int) change.offsetSamples);
        };

        const auto lastInPiece = [&] (Steinberg::Vst::IParamValueQueue* queue, Steinberg::int32 numPoints) -> Optional<ParamChangeInfo>
        {
            for (auto point = numPoints; --point >= 0;)
            {
                if (const auto change = getPointFromQueue (queue, point))
                {
                    const auto at = sampleOf (*change);

                    if (at >= pieceStart && (at - pieceStart < pieceLength || blockLength - pieceStart <= pieceLength))
                        return change;
                }
            }

            return nullopt;
        };

        // Searching a queue from its end for every piece costs pieces x points: a long block automated at every
        // sample took longer than the audio it held. A queue whose points come in the order of their offsets, as the
        // SDK's queues keep them, is read once, at the block's first piece, to see that they do; each piece then
        // halves its way, from where the piece before stopped, to the first point past its end: the one before that
        // is the last point in the piece, the one the search would find. A queue out of order, or one past the
        // cursors kept, is searched as above.
        const auto inOrder = [&] (Steinberg::Vst::IParamValueQueue* queue, Steinberg::int32 numPoints)
        {
            for (Steinberg::int32 point = 0, previous = 0; point < numPoints; ++point)
            {
                const auto change = getPointFromQueue (queue, point);

                if (! change || sampleOf (*change) < previous)
                    return false;

                previous = sampleOf (*change);
            }

            return true;
        };

        const auto lastFromCursor = [&] (QueueCursor& cursor, Steinberg::Vst::IParamValueQueue* queue, Steinberg::int32 numPoints) -> Optional<ParamChangeInfo>
        {
            auto end = numPoints;

            // Every point left is in the last piece.
            if (blockLength - pieceStart > pieceLength)
            {
                for (auto below = cursor.next; below < end;)
                {
                    const auto middle = below + (end - below) / 2;
                    const auto change = getPointFromQueue (queue, middle);

                    if (change && sampleOf (*change) - pieceStart < pieceLength)
                        below = middle + 1;
                    else
                        end = middle;
                }
            }

            const auto first = std::exchange (cursor.next, end);
            return end > first ? getPointFromQueue (queue, end - 1) : nullopt;
        };

        const auto inPieces = blockLength > preparedBlock;

        const auto pointForPiece = [&] (Steinberg::int32 queueIndex, Steinberg::Vst::IParamValueQueue* queue, Steinberg::int32 numPoints)
        {
            if (! inPieces || queueIndex < 0 || (size_t) queueIndex >= queueCursors.size())
                return lastInPiece (queue, numPoints);

            auto& cursor = queueCursors[(size_t) queueIndex];

            if (pieceStart == 0)
                cursor = { 0, inOrder (queue, numPoints) };

            return cursor.inOrder ? lastFromCursor (cursor, queue, numPoints) : lastInPiece (queue, numPoints);
        };
]=] "its VST3 client still reads a queue's points as 7.0.5 does")

corvane_juce_patch_replace(content "${source}" [=[
                if (const auto change = getPointFromQueue (paramQueue, numPoints - 1))
]=] [=[
                if (const auto change = pointForPiece (i, paramQueue, numPoints))
]=] "its VST3 client still takes each parameter's last point of a block")

corvane_juce_patch_replace(content "${source}" [=[
    template <typename FloatType>
    void processAudio (Vst::ProcessData& data)
    {
        ClientRemappedBuffer<FloatType> remappedBuffer { bufferMapper, data };
]=] [=[
    template <typename FloatType>
    void processAudio (Vst::ProcessData& data, int start, int length)
    {
        ClientRemappedBuffer<FloatType> remappedBuffer { bufferMapper, data, start, length };
]=] "its VST3 client still processes a whole host block at once")

corvane_juce_patch_replace(content "${source}" [=[
    void preparePlugin (double sampleRate, int bufferSize, CallPrepareToPlay callPrepareToPlay)
    {
        auto& p = getPluginInstance();
]=] [=[
    void preparePlugin (double sampleRate, int bufferSize, CallPrepareToPlay callPrepareToPlay)
    {
        bufferSize = corvane::preparedBlockSize (bufferSize);
        preparedBlock = bufferSize;
        auto& p = getPluginInstance();
]=] "its VST3 client still prepares for the block size a host announces")

corvane_juce_patch_replace(content "${source}" [=[
    ClientBufferMapper bufferMapper;
]=] [=[
    ClientBufferMapper bufferMapper;
    // The longest piece of a host block the client and the processor are prepared for.
    int preparedBlock = 0;

    // Where the pieces of a long block have got to in each of the block's parameter queues, for as many queues as
    // hosts send (one for each parameter); the audio thread's own, set at every long block's first piece.
    struct QueueCursor
    {
        Steinberg::int32 next = 0;
        bool inOrder = false;
    };

    std::array<QueueCursor, 256> queueCursors;

    // Set by a setup that was refused, cleared by one that was accepted: an activation then leaves the processor
    // unprepared. Blocks are silent from a refused setup until an activation that prepared the processor.
    bool setupRefused = false;
    std::atomic<bool> silentUntilPrepared { false };
]=] "its VST3 client still keeps its buffer mapper as 7.0.5 does")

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

    // A reference for the component that takes this controller off the waiting list, taken under the list's lock
    // (where this object cannot be freed): none once the count has reached zero, when the destructor is under way.
    bool retainUnlessDestroyed() noexcept
    {
        auto count = __atomic_load_n (&refCount, __ATOMIC_ACQUIRE);

        while (count > 0)
            if (__atomic_compare_exchange_n (&refCount, &count, count + 1, true, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
                return true;

        return false;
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
                // Only a reference is taken under the list's lock: the one the smart pointer adopts below, and any
                // it releases, are handled after the lock is gone, since a controller's destructor takes that lock.
                JuceVST3EditController* taken = nullptr;
                const auto retain = [&taken] (void* controller)
                {
                    auto* candidate = static_cast<JuceVST3EditController*> (controller);

                    if (! candidate->retainUnlessDestroyed())
                        return false;

                    taken = candidate;
                    return true;
                };

                if (corvane::awaitingVst3Controllers().take (value, retain))
                {
                    juceVST3EditController = VSTComSmartPtr<JuceVST3EditController> { taken, false };
                    juceVST3EditController->setAudioProcessor (comPluginInstance);
                }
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

# --- The editor's size as a host sets it. A content scale factor is taken only within the range real screens use, and a
# size (onSize, checkSizeConstraint) only within the editor's own limits: JUCE takes any, and a huge one sizes the
# window, and its backing image, past what X11 and the image's size arithmetic can take. A rect whose sides do not fit
# an int is refused outright; onSize keeps the editor within its limits and refuses a size it had to change. Hosts size
# their frame to the rect they send and do not look at onSize's answer (JUCE's own hosting classes ignore it): where
# the editor took another size, onSize asks the host's frame for that size with resizeView, as when the editor
# resizes itself, so that the frame and the editor agree.
corvane_juce_patch_replace(content "${source}" [=[
        tresult PLUGIN_API setContentScaleFactor ([[maybe_unused]] const Steinberg::IPlugViewContentScaleSupport::ScaleFactor factor) override
        {
]=] [=[
        tresult PLUGIN_API setContentScaleFactor ([[maybe_unused]] const Steinberg::IPlugViewContentScaleSupport::ScaleFactor factor) override
        {
            if (! corvane::acceptedHostScale (factor))
                return kResultFalse;

]=] "its VST3 client still takes any content scale factor a host sends")

corvane_juce_patch_replace(content "${source}" [=[
        tresult PLUGIN_API onSize (ViewRect* newSize) override
        {
            if (newSize != nullptr)
            {
                rect = convertFromHostBounds (*newSize);
]=] [=[
        // A host's rect whose width and height are positive and fit an int, so that nothing computed from it wraps.
        static bool isSaneHostRect (const ViewRect& r)
        {
            const auto width = (int64) r.right - (int64) r.left;
            const auto height = (int64) r.bottom - (int64) r.top;
            return width > 0 && height > 0 && width <= std::numeric_limits<int32>::max() / 4
                && height <= std::numeric_limits<int32>::max() / 4;
        }

        tresult PLUGIN_API onSize (ViewRect* newSize) override
        {
            if (newSize != nullptr && ! isSaneHostRect (*newSize))
                return kResultFalse;

            // The host's rect is only read: what is applied is the rect within the editor's limits.
            auto sizeWithinLimits = kResultTrue;
            ViewRect asked, constrained;

            if (newSize != nullptr && component != nullptr)
            {
                asked = constrained = *newSize;

                if (checkSizeConstraint (&constrained) != kResultTrue)
                    return kResultFalse;

                // A pixel either way is the rounding of the editor's aspect ratio, not a size past its limits.
                if (std::abs (constrained.getWidth() - newSize->getWidth()) > 1
                    || std::abs (constrained.getHeight() - newSize->getHeight()) > 1)
                    sizeWithinLimits = kResultFalse;

                newSize = &constrained;
            }

            if (newSize != nullptr)
            {
                rect = convertFromHostBounds (*newSize);
]=] "its VST3 client still sizes its editor to any rect a host sends")

corvane_juce_patch_replace(content "${source}" [=[
                        if (auto* peer = component->getPeer())
                            peer->updateBounds();
                    }
                }

                return kResultTrue;
            }
]=] [=[
                        if (auto* peer = component->getPeer())
                            peer->updateBounds();
                    }

                    tellHostTheSizeTaken (asked);
                }

                return sizeWithinLimits;
            }
]=] "its VST3 client's onSize still answers every rect as taken")

corvane_juce_patch_replace(content "${source}" [=[
        tresult PLUGIN_API checkSizeConstraint (ViewRect* rectToCheck) override
        {
            if (rectToCheck != nullptr && component != nullptr)
]=] [=[
        // The host answers resizeView with onSize, which comes back here: a host that sends a size again that the
        // editor cannot take is not asked again.
        void tellHostTheSizeTaken (const ViewRect& asked)
        {
            ViewRect taken;

            if (plugFrame == nullptr || tellingHostTheSize || getSize (&taken) != kResultTrue
                || (taken.getWidth() == asked.getWidth() && taken.getHeight() == asked.getHeight()))
                return;

            const ScopedValueSetter<bool> telling (tellingHostTheSize, true);
            plugFrame->resizeView (this, &taken);
        }

        tresult PLUGIN_API checkSizeConstraint (ViewRect* rectToCheck) override
        {
            if (rectToCheck != nullptr && ! isSaneHostRect (*rectToCheck))
                return kResultFalse;

            if (rectToCheck != nullptr && component != nullptr)
]=] "its VST3 client still constrains any rect a host sends")

# --- A view that a host still has attached when it terminates the controller and releases the component showed an
# editor of a processor already freed: the view knew the processor only by a reference. The copy's view holds the
# processor for as long as it lives, so that its editor goes before the processor does.
corvane_juce_patch_replace(content "${source}" [=[
            : EditorView (&ec, nullptr),
              owner (&ec),
              pluginInstance (*p.get())
]=] [=[
            : EditorView (&ec, nullptr),
              owner (&ec),
              heldProcessor (&p),
              pluginInstance (*p.get())
]=] "its VST3 editor view still knows its processor only by a reference")

corvane_juce_patch_replace(content "${source}" [=[
        VSTComSmartPtr<JuceVST3EditController> owner;
        AudioProcessor& pluginInstance;
]=] [=[
        VSTComSmartPtr<JuceVST3EditController> owner;
        VSTComSmartPtr<JuceAudioProcessor> heldProcessor;
        AudioProcessor& pluginInstance;
        // Within onSize's own resizeView (onSize, below it, asks no more).
        bool tellingHostTheSize = false;
]=] "its VST3 editor view still holds no reference to its processor")

# --- The hosts' run loops, one entry per attached view: a host may give every view's frame the same run loop (JUCE's
# own hosting classes do). Closing one view took every entry of its loop away, so that the module's event loop was
# attached to none while other views were open: their editors stopped painting and their timers stopped, and a host
# thread that then took the message manager's lock (a component disconnected or released) waited for ever.
corvane_juce_patch_replace(content "${source}" [=[
            refreshAttachedEventLoop ([this, runLoop] { hostRunLoops.erase (runLoop); });
]=] [=[
            refreshAttachedEventLoop ([this, runLoop]
            {
                const auto entry = hostRunLoops.find (runLoop);

                if (entry != hostRunLoops.end())
                    hostRunLoops.erase (entry);
            });
]=] "its VST3 client still takes every view's entry of a run loop away when one view closes")

# --- A sample rate the plug-in is not made for is refused where the host proposes it (processor/Host_Input.h). A host
# may activate and process after a refused setup all the same: JUCE would then prepare the processor for the setup
# before (its default of 44.1 kHz if none was accepted) and process at a rate the host is not running at. The processor
# stays unprepared and every block silent until a setup is accepted and the processor prepared for it, as the VST 2.4
# client's processor does for a rate it refuses.
corvane_juce_patch_replace(content "${source}" [=[
        ScopedInSetupProcessingSetter inSetupProcessingSetter (juceVST3EditController);

        if (canProcessSampleSize (newSetup.symbolicSampleSize) != kResultTrue)
            return kResultFalse;
]=] [=[
        if (! corvane::acceptedSampleRate (newSetup.sampleRate)
            || canProcessSampleSize (newSetup.symbolicSampleSize) != kResultTrue)
        {
            setupRefused = true;
            silentUntilPrepared = true;
            return kResultFalse;
        }

        setupRefused = false;

        ScopedInSetupProcessingSetter inSetupProcessingSetter (juceVST3EditController);
]=] "its VST3 client still takes any sample rate a host proposes")

corvane_juce_patch_replace(content "${source}" [=[
            preparePlugin (sampleRate, bufferSize, CallPrepareToPlay::yes);
        }
        else
        {
            getPluginInstance().releaseResources();
        }
]=] [=[
            // The client's buffers follow the buses whatever the setup; the processor is prepared only for one that
            // was accepted.
            preparePlugin (sampleRate, bufferSize, setupRefused ? CallPrepareToPlay::no : CallPrepareToPlay::yes);
            silentUntilPrepared = setupRefused;
        }
        else
        {
            getPluginInstance().releaseResources();
        }
]=] "its VST3 client still prepares its processor whether or not it took the host's setup")

corvane_juce_patch_replace(content "${source}" [=[
            if (pluginInstance->isSuspended())
            {
                buffer.clear();
            }
]=] [=[
            if (pluginInstance->isSuspended() || silentUntilPrepared)
            {
                buffer.clear();
            }
]=] "its VST3 client still processes blocks after a setup it refused")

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
