# JUCE 7.0.5's VST 2.4 client is built from a patched copy of juce_VST_Wrapper.cpp, made here at configure time from
# the JUCE modules the build uses (line endings become LF); nothing from JUCE is kept in the repository.
#
# A host's setParameter value goes to the parameter and then, as the host sent it, to the parameter's listeners: a NaN
# leaves our parameter as it was but turns an editor's attached knob into NaN, and a value outside 0..1 shows there
# as one the parameter does not hold. The copy ignores a NaN, brings any other value into 0..1, and tells listeners the
# value the parameter keeps, as the VST3 client's copy does (cmake/CorvaneVst3Patch.cmake; the rule itself is
# source/processor/Host_Input.h).
#
# A block longer than twice effSetBlockSize overran the temporary channel the client makes for a NULL or shared output,
# and a NULL input was read: the copy processes any block in pieces of the prepared size on channels it made as it
# resumed (below).
#
#   corvane_patch_vst2_client(<target>)
#
# Every replacement must find its text exactly once, or configuring fails: the patch can never silently stop applying
# to another JUCE version.

include("${CMAKE_CURRENT_LIST_DIR}/CorvaneJucePatch.cmake")

set(CORVANE_VST2_PATCH_DIR "${CMAKE_BINARY_DIR}/juce_vst2_patch")
set(CORVANE_VST2_CLIENT_UNIT "${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_VST2.cpp")

set(source "${JUCE_MODULES_DIR}/juce_audio_plugin_client/VST/juce_VST_Wrapper.cpp")
corvane_juce_patch_read(content "${source}")

# The copy lives outside the module, so its relative includes become module paths.
foreach(header juce_CheckSettingMacros juce_IncludeSystemHeaders juce_IncludeModuleHeaders juce_WindowsHooks
        juce_LinuxMessageThread)
    corvane_juce_patch_replace(content "${source}"
        "#include \"../utility/${header}.h\""
        "#include <juce_audio_plugin_client/utility/${header}.h>"
        "its VST 2.4 client still includes ${header}.h by relative path")
endforeach()

corvane_juce_patch_replace(content "${source}" [=[
#include <juce_audio_processors/format_types/juce_VSTCommon.h>
]=] [=[
#include <juce_audio_processors/format_types/juce_VSTCommon.h>
#include "processor/Host_Input.h"
]=] "its VST 2.4 client still includes juce_VSTCommon.h")

corvane_juce_patch_replace(content "${source}" [=[
    void setValueAndNotifyIfChanged (AudioProcessorParameter& param, float newValue)
    {
        if (param.getValue() == newValue)
            return;

        inParameterChangedCallback = true;
        param.setValueNotifyingHost (newValue);
    }
]=] [=[
    void setValueAndNotifyIfChanged (AudioProcessorParameter& param, float newValue)
    {
        const auto accepted = corvane::acceptedHostValue (newValue);

        if (! accepted || param.getValue() == *accepted)
            return;

        inParameterChangedCallback = true;
        param.setValue (*accepted);
        param.sendValueChangedMessageToListeners (param.getValue());
    }
]=] "its VST 2.4 client still hands a host's parameter values to listeners unchecked")

# --- Block lengths. The client copied a block of any length into the temporary channel it makes, on the audio thread,
# for an output that a host hands as NULL or as another output's buffer, which holds twice the size of effSetBlockSize
# (2^30 and more abort at the allocation, 0 holds nothing), and read a NULL input. The copy prepares for the size the
# host sets brought within the plug-in's bounds (corvane::preparedBlockSize), makes the temporary channels as it
# resumes, and processes a block of any length in pieces of the prepared size: a NULL input is silence, a NULL output
# is processed and dropped, and several outputs on one buffer leave it what the last of them holds, as before.
corvane_juce_patch_replace(content "${source}" [=[
        blockSize = (int32) args.value;
]=] [=[
        blockSize = (int32) corvane::preparedBlockSize (args.value);
]=] "its VST 2.4 client still takes effSetBlockSize's value as it comes")

corvane_juce_patch_replace(content "${source}" [=[
            processor->setRateAndBufferSizeDetails (currentRate, currentBlockSize);

            deleteTempChannels();
]=] [=[
            processor->setRateAndBufferSizeDetails (currentRate, currentBlockSize);

            deleteTempChannels();

            // One piece of a block for every channel, whatever the host hands as outputs: the audio thread makes none.
            const auto pieceChannels = jmax (1, processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels());
            floatTempBuffers.processTempBuffer.setSize (pieceChannels, currentBlockSize);
            doubleTempBuffers.processTempBuffer.setSize (pieceChannels, currentBlockSize);
]=] "its VST 2.4 client still resumes without storage for a block's pieces")

corvane_juce_patch_replace(content "${source}" [=[
        {
            const int numIn  = processor->getTotalNumInputChannels();
            const int numOut = processor->getTotalNumOutputChannels();

            const ScopedLock sl (processor->getCallbackLock());

            if (processor->isSuspended())
            {
                for (int i = 0; i < numOut; ++i)
                    if (outputs[i] != nullptr)
                        FloatVectorOperations::clear (outputs[i], numSamples);
            }
            else
            {
                updateCallbackContextInfo();

                int i;
                for (i = 0; i < numOut; ++i)
                {
                    auto* chan = tmpBuffers.tempChannels.getUnchecked(i);

                    if (chan == nullptr)
                    {
                        chan = outputs[i];

                        bool bufferPointerReusedForOtherChannels = false;

                        for (int j = i; --j >= 0;)
                        {
                            if (outputs[j] == chan)
                            {
                                bufferPointerReusedForOtherChannels = true;
                                break;
                            }
                        }

                        // if some output channels are disabled, some hosts supply the same buffer
                        // for multiple channels or supply a nullptr - this buggers up our method
                        // of copying the inputs over the outputs, so we need to create unique temp
                        // buffers in this case..
                        if (bufferPointerReusedForOtherChannels || chan == nullptr)
                        {
                            chan = new FloatType [(size_t) blockSize * 2];
                            tmpBuffers.tempChannels.set (i, chan);
                        }
                    }

                    if (i < numIn)
                    {
                        if (chan != inputs[i])
                            memcpy (chan, inputs[i], (size_t) numSamples * sizeof (FloatType));
                    }
                    else
                    {
                        FloatVectorOperations::clear (chan, numSamples);
                    }

                    tmpBuffers.channels[i] = chan;
                }

                for (; i < numIn; ++i)
                    tmpBuffers.channels[i] = inputs[i];

                {
                    const int numChannels = jmax (numIn, numOut);
                    AudioBuffer<FloatType> chans (tmpBuffers.channels, isMidiEffect ? 0 : numChannels, numSamples);

                    if (isBypassed && processor->getBypassParameter() == nullptr)
                        processor->processBlockBypassed (chans, midiEvents);
                    else
                        processor->processBlock (chans, midiEvents);
                }

                // copy back any temp channels that may have been used..
                for (i = 0; i < numOut; ++i)
                    if (auto* chan = tmpBuffers.tempChannels.getUnchecked(i))
                        if (auto* dest = outputs[i])
                            memcpy (dest, chan, (size_t) numSamples * sizeof (FloatType));
            }
        }
]=] [=[
        {
            const int numIn  = processor->getTotalNumInputChannels();
            const int numOut = processor->getTotalNumOutputChannels();
            const int numChannels = jmax (numIn, numOut);
            auto& pieces = tmpBuffers.processTempBuffer;
            const int pieceLength = pieces.getNumSamples();

            // A host may hand no array at all, or NULL for a channel.
            const auto input  = [inputs]  (int i) -> FloatType* { return inputs  != nullptr ? inputs[i]  : nullptr; };
            const auto output = [outputs] (int i) -> FloatType* { return outputs != nullptr ? outputs[i] : nullptr; };

            const ScopedLock sl (processor->getCallbackLock());

            // Not resumed (suspended, or a layout changed since): nothing is prepared to process with.
            if (processor->isSuspended() || tmpBuffers.channels == nullptr || pieceLength <= 0
                || pieces.getNumChannels() < numChannels)
            {
                for (int i = 0; i < numOut; ++i)
                    if (auto* out = output (i))
                        FloatVectorOperations::clear (out, jmax (0, (int) numSamples));
            }
            else
            {
                // Every piece is handed the block's MIDI events as they are: this plug-in takes and makes no MIDI.
                static_assert (! JucePlugin_WantsMidiInput && ! JucePlugin_ProducesMidiOutput && ! JucePlugin_IsMidiEffect,
                               "a block processed in pieces would need its MIDI events split among them");

                updateCallbackContextInfo();

                for (int start = 0; start < numSamples; start += pieceLength)
                {
                    const int length = jmin (pieceLength, (int) numSamples - start);

                    // The processor works in place on the outputs. An output that is NULL or that an earlier output
                    // also uses, and an input without an output, work on one of the client's channels instead, copied
                    // out after the piece.
                    for (int i = 0; i < numChannels; ++i)
                    {
                        auto* out = i < numOut ? output (i) : nullptr;
                        bool own = out == nullptr;

                        for (int j = i; --j >= 0 && ! own;)
                            own = output (j) == out;

                        auto* chan = own ? pieces.getWritePointer (i) : out + start;

                        auto* in = i < numIn ? input (i) : nullptr;

                        if (in == nullptr)
                            FloatVectorOperations::clear (chan, length);
                        else if (chan != in + start)
                            std::memmove (chan, in + start, (size_t) length * sizeof (FloatType));

                        tmpBuffers.channels[i] = chan;
                    }

                    {
                        AudioBuffer<FloatType> chans (tmpBuffers.channels, isMidiEffect ? 0 : numChannels, length);

                        if (isBypassed && processor->getBypassParameter() == nullptr)
                            processor->processBlockBypassed (chans, midiEvents);
                        else
                            processor->processBlock (chans, midiEvents);
                    }

                    for (int i = 0; i < numOut; ++i)
                        if (auto* out = output (i))
                            if (tmpBuffers.channels[i] != out + start)
                                std::memcpy (out + start, tmpBuffers.channels[i], (size_t) length * sizeof (FloatType));

                    if ((int) numSamples - start <= pieceLength)
                        break;
                }
            }
        }
]=] "its VST 2.4 client still processes a host block in one piece")
# A host that removes the plug-in, or quits, with its window open sends effClose without effEditClose. JUCE's
# handleClose then deletes the editor without the host-driven event loop that effEditClose holds: the editor's own
# hold on that loop ends while its window is still being torn down, JUCE's message thread starts again and paints a
# window that is being freed. The copy closes an open editor first, exactly as effEditClose does.
#
# Some hosts send effClose from a thread other than the one that drives the editor, which may be painting it right
# then. The close is handed to the message thread, which takes it at its next effEditIdle, and effClose waits for it.
# A host whose editor thread waits for that effClose, or has stopped idling, would never take it: when no idle is
# running and none began for a second, the close is taken back and made on the calling thread, where nothing else runs
# the editor any more.
corvane_juce_patch_replace(content "${source}" [=[
    pointer_sized_int handleClose (VstOpCodeArguments)
    {
        // Note: most hosts call this on the UI thread, but wavelab doesn't, so be careful in here.
        stopTimer();
]=] [=[
    void closeEditorOnMessageThread (VstOpCodeArguments args)
    {
        if (MessageManager::getInstance()->isThisTheMessageThread())
        {
            handleCloseEditor (args);
            return;
        }

        struct HandOver
        {
            enum Stage { waiting, running, done, withdrawn };
            std::atomic<int> stage { waiting };
            WaitableEvent finished;
        };
        auto handOver = std::make_shared<HandOver>();
        const auto posted = MessageManager::callAsync ([this, args, handOver]
        {
            auto expected = (int) HandOver::waiting;
            if (! handOver->stage.compare_exchange_strong (expected, HandOver::running))
                return;

            handleCloseEditor (args);
            handOver->stage = HandOver::done;
            handOver->finished.signal();
        });

        if (posted)
        {
            for (;;)
            {
                const auto idlesBefore = idlesBegun.load();
                if (handOver->finished.wait (1000))
                    return;

                // A close the message thread has begun is always waited for.
                if (handOver->stage != HandOver::waiting || idlesBegun.load() != idlesBefore
                    || idlesEnded.load() != idlesBegun.load())
                    continue;

                auto expected = (int) HandOver::waiting;
                if (handOver->stage.compare_exchange_strong (expected, HandOver::withdrawn))
                    break;
            }
        }

        handleCloseEditor (args);
    }

    // Counts the host's idle calls across the module's instances: whether the message thread still takes messages.
    static inline std::atomic<uint64> idlesBegun { 0 }, idlesEnded { 0 };

    pointer_sized_int handleClose (VstOpCodeArguments args)
    {
        // Note: most hosts call this on the UI thread, but wavelab doesn't, so be careful in here.
        stopTimer();

        if (editorComp != nullptr)
            closeEditorOnMessageThread (args);
]=] "its VST 2.4 client still closes without closing an open editor the way effEditClose does")

corvane_juce_patch_replace(content "${source}" [=[
    pointer_sized_int handleEditIdle()
    {
       #if JUCE_LINUX || JUCE_BSD
        SharedResourcePointer<HostDrivenEventLoop> hostDrivenEventLoop;
        hostDrivenEventLoop->processPendingEvents();
       #endif
]=] [=[
    pointer_sized_int handleEditIdle()
    {
        ++idlesBegun;
        const ScopeGuard idleEnds { [] { ++idlesEnded; } };

       #if JUCE_LINUX || JUCE_BSD
        SharedResourcePointer<HostDrivenEventLoop> hostDrivenEventLoop;
        hostDrivenEventLoop->processPendingEvents();
       #endif
]=] "its VST 2.4 client still idles without counting the idle calls an off-thread effClose waits on")

# A host's content scale factor (effVendorSpecific) is taken only within the range real screens use: a huge one
# would size the editor's window, and its backing image, past what X11 and the image's size arithmetic can take.
corvane_juce_patch_replace(content "${source}" [=[
    pointer_sized_int handleSetContentScaleFactor ([[maybe_unused]] float scale, [[maybe_unused]] bool force = false)
    {
]=] [=[
    pointer_sized_int handleSetContentScaleFactor ([[maybe_unused]] float scale, [[maybe_unused]] bool force = false)
    {
        if (! corvane::acceptedHostScale (scale))
            return 0;

]=] "its VST 2.4 client still takes any content scale factor a host sends")

# A host's GUI thread serves every plug-in and the host itself: an idle takes what is pending for about a frame and
# leaves the rest to the next idle, where JUCE's took messages until none was pending, those posted meanwhile too
# (with several editors open, seconds of first paints in one idle).
corvane_juce_patch_replace(content "${source}" [=[
    pointer_sized_int handleEditIdle()
    {
        ++idlesBegun;
        const ScopeGuard idleEnds { [] { ++idlesEnded; } };

       #if JUCE_LINUX || JUCE_BSD
        SharedResourcePointer<HostDrivenEventLoop> hostDrivenEventLoop;
        hostDrivenEventLoop->processPendingEvents();
       #endif
]=] [=[
    pointer_sized_int handleEditIdle()
    {
        ++idlesBegun;
        const ScopeGuard idleEnds { [] { ++idlesEnded; } };

       #if JUCE_LINUX || JUCE_BSD
        SharedResourcePointer<HostDrivenEventLoop> hostDrivenEventLoop;
        MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        const auto start = juce::Time::getMillisecondCounterHiRes();

        while (juce::Time::getMillisecondCounterHiRes() - start < 16.0 && dispatchNextMessageOnSystemQueue (true))
        {
        }
       #endif
]=] "its VST 2.4 client's idle still takes messages until none is pending")

set(CORVANE_VST2_PATCHED_WRAPPER "${CORVANE_VST2_PATCH_DIR}/juce_audio_plugin_client/juce_VST_Wrapper.cpp")
corvane_juce_patch_write("${content}" "${CORVANE_VST2_PATCHED_WRAPPER}")
unset(source)
unset(content)

function(corvane_patch_vst2_client target)
    # The module's unit only includes the wrapper by a relative path, which would find the original.
    set_source_files_properties("${CORVANE_VST2_CLIENT_UNIT}" PROPERTIES HEADER_FILE_ONLY TRUE)
    target_sources(${target} PRIVATE "${CORVANE_VST2_PATCHED_WRAPPER}")
endfunction()
