// The audio road: preparation, the host callbacks, and the per-block routine that runs the channel strip's stages in
// a fixed order on a double-precision block, in place.
//
// Audio-thread rules: nothing here waits, locks or allocates once prepareToPlay has sized every buffer. Host blocks
// longer than the prepared size are processed in pieces; channel memory is only ever referred to by views.

#include "processor/Kavo_Plugin_Template.h"

#include "dsp/Buffer_View.h"
#include "dsp/Input_Clip.h"

#include <cmath>

namespace
{
constexpr int maxChainChannels = 2;

// The longest impulse-response latency of any rate, so the bypass line never needs more room at run time.
constexpr int maxFlavorLatency = 64;

void cleanNaN(juce::AudioBuffer<double>& buffer, int channels)
{
    for (int ch = 0; ch < juce::jmin(channels, buffer.getNumChannels()); ++ch)
    {
        auto* data = buffer.getWritePointer(ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (std::isnan(data[i]))
                data[i] = 0.0;
    }
}

template <typename From, typename To>
void convertChannels(const juce::AudioBuffer<From>& from, int fromStart, juce::AudioBuffer<To>& to, int toStart,
                     int channels, int samples)
{
    for (int ch = 0; ch < channels; ++ch)
    {
        const auto* in = from.getReadPointer(ch, fromStart);
        auto* out = to.getWritePointer(ch, toStart);
        for (int i = 0; i < samples; ++i)
            out[i] = static_cast<To>(in[i]);
    }
}
} // namespace

// Preparation ----------------------------------------------------------------------------------------------------

void Kavo_Plugin_Template::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    const int maxBlock = juce::jmax(1, samplesPerBlock);
    const int inputs = juce::jmin(maxChainChannels, mainInputChannels());
    const int outputs = getTotalNumOutputChannels();
    const int hostChannels = juce::jmax(getTotalNumInputChannels(), outputs, 1);

    grMeter->prepare(sampleRate, 0.5, 0.01, 1.0);
    inputPeakMeter->prepare(sampleRate, 0.001, 1.2, 0.8);
    inputRmsMeter->prepare(sampleRate, 0.25, 1.0, 0.5);
    outputPeakMeter->prepare(sampleRate, 0.001, 1.2, 0.8);
    outputRmsMeter->prepare(sampleRate, 0.25, 1.0, 0.5);
    driveMeter->prepare(12.0f, 1.0f);
    updateGrMeterBallistics();

    // Storage for the oversampled block is made for this block size whether or not oversampling is on, so switching
    // it later never allocates.
    oversampler->reset();
    oversampler->initProcessing(static_cast<size_t>(maxBlock));

    flavorFiguresForRate(sampleRate, flavorFigures);

    latencyDelaySeconds = 0.002;
    latencyDelay->prepare(0.0, latencyDelaySeconds, static_cast<int>(sampleRate), maxBlock, inputs);
    const int maxProcessingLatency =
        maxFlavorLatency + static_cast<int>(std::ceil(oversampler->getLatencyInSamples())) + 1;
    bypassDelay->prepare(0.0, latencyDelaySeconds, static_cast<int>(sampleRate), maxBlock, hostChannels,
                         static_cast<int>(latencyDelaySeconds * sampleRate) + maxProcessingLatency);

    masterSwitchFade->prepare(sampleRate, maxBlock, hostChannels, 0.00001, 0.95, 0.7);
    preampSwitchFade->prepare(sampleRate, maxBlock, hostChannels, 0.022, 0.8, 0.8);

    floatPathBuffer.setSize(hostChannels, maxBlock);
    floatPathBuffer.clear();

    preparedRate = sampleRate;
    preparedBlockSize = maxBlock;
    preparedInputs = inputs;
    preparedOutputs = outputs;

    oversamplingOn = rawParameters[ParamId::indexOf(ParamId::OverSampling)]->load() != 0.0f;
    // applyOversampling sees no change after this copy, so the level offset it keeps is set here too; the master gain
    // takes it in prepareFlavorAndNoise.
    oversamplingGainDb = oversamplingOn ? -0.05 : 0.0;
    prepareDsp(oversamplingOn, static_cast<int>(oversampler->getOversamplingFactor()), sampleRate, maxBlock, inputs,
               outputs);
    preampPlateRefresh = true;

    // Processing is stopped: requests and parameters are applied here and now.
    applyRequests(requests.take());
    applyAllParameters();
    applyParametersPending = false;
    prepareFlavorAndNoise(sampleRate, maxBlock, inputs, outputs);
    resetRamps();

    updateLatency();
    reportPendingLatency();

    // Latency changes made later by the audio thread reach the host from the message thread.
    if (!isTimerRunning())
        startTimer(40);
}

void Kavo_Plugin_Template::prepareDsp(bool oversampled, int factor, double sampleRate, int maxBlock, int numInputs,
                                      int numOutputs)
{
    // The rate of the stages inside the oversampled region. Filters get the host block size: their storage does not
    // depend on it, and the units size their copies for the oversampled block themselves.
    const double stageRate = oversampled ? sampleRate * factor : sampleRate;
    preamp->prepare(stageRate, maxBlock, numInputs);
    // Preparing a filter keeps its coefficients; they were designed for the previous rate, so re-voice at this one.
    preamp->updateGain(preamp->gainDb);
    compSection->prepare(stageRate, maxBlock, juce::jmax(1, numInputs));
    colorStage->prepare(stageRate, maxBlock, numInputs);
    stereoStage->prepare(stageRate, juce::jlimit(1, 2, numOutputs));
    eqPassFilters->prepare(stageRate, maxBlock, numInputs);
    eqLowBand->prepare(stageRate, maxBlock, numInputs);
    eqHighBand->prepare(stageRate, maxBlock, numInputs);
    eqMidBand->prepare(stageRate, maxBlock, numInputs);
    // It runs after down-sampling, on host-rate blocks, so it is prepared at the host rate: its time constants and
    // side-chain corners stay the same whether oversampling is on or off.
    outputDynamics->prepare(sampleRate, maxBlock, juce::jmax(1, numInputs));
    // The bands and pass filters were designed for the previous rate.
    updateEqSection();
}

void Kavo_Plugin_Template::updateLatency()
{
    const int oversamplerLatency = juce::roundToInt(oversampler->getLatencyInSamples());
    const bool on = oversamplingOn.load();
    const int slot = flavorLoadedSlot;

    struct Case
    {
        int processing;
        int state;
    };
    const Case latency = slot < 0    ? Case{0, 5}
                         : slot == 0 ? (on ? Case{oversamplerLatency, 2} : Case{0, 4})
                                     : (on ? Case{flavorFigures.latencySamples + oversamplerLatency, 3}
                                           : Case{flavorFigures.latencySamples, 1});
    const int processing = latency.processing;

    processingLatencySamples = processing;
    latencyState = latency.state;

    const int total = static_cast<int>(latencyDelaySeconds * preparedRate + processing);
    bypassDelay->setDelay(processing, latencyDelaySeconds, static_cast<int>(preparedRate));
    latencySamples = total;
    pendingLatencyReport = total;
}

void Kavo_Plugin_Template::reportPendingLatency()
{
    const int latency = pendingLatencyReport.exchange(-1);
    if (latency >= 0 && latency != getLatencySamples())
        setLatencySamples(latency);
}

void Kavo_Plugin_Template::timerCallback()
{
    reportPendingLatency();
}

void Kavo_Plugin_Template::resetRamps()
{
    lastMasterGain = masterGain;
    compSection->makeupPrevious = compSection->makeupGain;
    compSection->wetPrevious = compSection->wetGain;
    compSection->mainCore->outputGainPrevious = compSection->mainCore->outputGain;
    preamp->resetRamps();
}

// Host callbacks -------------------------------------------------------------------------------------------------

void Kavo_Plugin_Template::processBlock(juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    if (preparedBlockSize == 0)
        return;

    processInPieces(buffer);
}

void Kavo_Plugin_Template::processInPieces(juce::AudioBuffer<double>& buffer)
{
    const int total = buffer.getNumSamples();
    if (total <= preparedBlockSize)
    {
        processChain(buffer);
        return;
    }

    for (int start = 0; start < total; start += preparedBlockSize)
    {
        referTo(pieceView, buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                juce::jmin(preparedBlockSize, total - start));
        processChain(pieceView);
    }
}

void Kavo_Plugin_Template::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (preparedBlockSize == 0)
        return;

    const int channels = juce::jmin(buffer.getNumChannels(), floatPathBuffer.getNumChannels());
    for (int ch = channels; ch < buffer.getNumChannels(); ++ch)
        buffer.clear(ch, 0, buffer.getNumSamples());

    for (int start = 0; start < buffer.getNumSamples(); start += preparedBlockSize)
    {
        const int length = juce::jmin(preparedBlockSize, buffer.getNumSamples() - start);
        referTo(floatView, floatPathBuffer.getArrayOfWritePointers(), channels, 0, length);
        convertChannels(buffer, start, floatView, 0, channels, length);
        processChain(floatView);
        convertChannels(floatView, 0, buffer, start, channels, length);
    }
}

void Kavo_Plugin_Template::processBlockBypassed(juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    processBypassed(buffer);
}

void Kavo_Plugin_Template::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processBypassed(buffer);
}

template <typename Sample> void Kavo_Plugin_Template::processBypassed(juce::AudioBuffer<Sample>& buffer)
{
    if (preparedBlockSize == 0)
        return;

    if (editorOpen.load() == 1)
    {
        const int n = buffer.getNumSamples();
        inputPeakMeter->update(0.0, 0.0, n);
        inputRmsMeter->update(0.0, 0.0, n);
        grMeter->update(1.0, 1.0, n);
        outputPeakMeter->update(0.0, 0.0, n);
        outputRmsMeter->update(0.0, 0.0, n);
    }

    // The host's bypass is latency-compensated: the dry signal is delayed by the reported latency. The other line is
    // kept current so that leaving bypass does not replay old audio.
    const int channels = juce::jmin(preparedInputs, buffer.getNumChannels(), floatPathBuffer.getNumChannels());
    for (int start = 0; start < buffer.getNumSamples(); start += preparedBlockSize)
    {
        const int length = juce::jmin(preparedBlockSize, buffer.getNumSamples() - start);
        referTo(floatView, floatPathBuffer.getArrayOfWritePointers(), channels, 0, length);
        convertChannels(buffer, start, floatView, 0, channels, length);
        latencyDelay->push(floatView);
        bypassDelay->process(floatView);
        convertChannels(floatView, 0, buffer, start, channels, length);
    }
}

// The per-block routine ------------------------------------------------------------------------------------------

void Kavo_Plugin_Template::processChain(juce::AudioBuffer<double>& buffer)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int n = juce::jmin(preparedInputs, buffer.getNumChannels());

    // Channels beyond the main input leave as silence.
    for (int ch = n; ch < juce::jmin(getTotalNumOutputChannels(), buffer.getNumChannels()); ++ch)
        buffer.clear(ch, 0, numSamples);

    // Settings from other threads arrive here, at the block boundary, and nowhere else.
    if (applyParametersPending.exchange(false))
    {
        armFadesForChangedSwitches();
        applyAllParameters();
    }
    else
    {
        applyParameterChanges();
    }
    applyRequests(requests.take());

    const bool powered = powerOn.load(std::memory_order_relaxed);
    const bool metering = editorOpen.load(std::memory_order_relaxed) == 1;

    referTo(workBufferDouble, buffer.getArrayOfWritePointers(), n, 0, numSamples);

    // Both delay lines hear the input, so switching "Power" never replays stale audio from the line switched in.
    if (powered)
    {
        bypassDelay->push(workBufferDouble);
        latencyDelay->process(workBufferDouble);
    }
    else
    {
        latencyDelay->push(workBufferDouble);
        bypassDelay->process(workBufferDouble);
    }

    const double u = wobbleRandom.nextInt(100) * 0.00004;
    clipWobble = analogNoiseMode.load(std::memory_order_relaxed) == 0 ? 0.0 : -(u * 0.15);
    driveWobble = analogNoiseMode.load(std::memory_order_relaxed) == 0 ? 0.0 : -(u * 0.6);

    if (powered)
    {
        const double k = inputClipAsymmetry + conditionClipAsymmetry + clipWobble;
        for (int ch = 0; ch < n; ++ch)
        {
            auto* data = workBufferDouble.getWritePointer(ch);
            for (int i = 0; i < numSamples; ++i)
                data[i] = softClip(data[i], k);
        }
    }

    if (metering && n >= 1)
    {
        const int right = n == 2 ? 1 : 0;
        inputPeakLevel = {workBufferDouble.getMagnitude(0, 0, numSamples),
                          workBufferDouble.getMagnitude(right, 0, numSamples)};
        inputRmsLevel = {workBufferDouble.getRMSLevel(0, 0, numSamples),
                         workBufferDouble.getRMSLevel(right, 0, numSamples)};
        inputPeakMeter->update(inputPeakLevel[0], inputPeakLevel[1], numSamples);
        inputRmsMeter->update(inputRmsLevel[0], inputRmsLevel[1], numSamples);
    }

    if (powered && analogNoiseMode.load(std::memory_order_relaxed) == 2 && n >= 1)
        noisePlayer->play(workBufferDouble, noiseLevel);

    if (n == 1)
        secondChannelIndex = 0;
    else if (n == 2)
        secondChannelIndex = 1;

    // The stages before the compressor follow its gain factors of the last block; the meters read this block's.
    const Comp_Core& mainCore = *compSection->mainCore;
    const Comp_Core& secondCore = *compSection->secondCore;
    const double mainGainLeft = mainCore.gainLeft, mainGainRight = mainCore.gainRight;

    // The stages' region: oversampled when oversampling is on and the strip is powered.
    const bool oversampled = powered && oversamplingOn.load(std::memory_order_relaxed) && n >= 1;
    juce::dsp::AudioBlock<double> region(workBufferDouble);
    if (oversampled)
        region = oversampler->processSamplesUp(juce::dsp::AudioBlock<double>(workBufferDouble));

    if (n >= 1)
    {
        double* channels[maxChainChannels] = {region.getChannelPointer(0),
                                              region.getChannelPointer(static_cast<size_t>(secondChannelIndex))};
        referTo(stageBuffer, channels, n, 0, static_cast<int>(region.getNumSamples()));
        cleanNaN(stageBuffer, n);

        // The output dynamics' reduction of the previous block drives the preamp.
        const auto runPreamp = [&]
        {
            preamp->drive = ((1.0 - outputDynamics->core->gainLeft) * 0.5 * preampDriveScale) *
                            (conditionAmount * 1.5 + 0.25 + driveWobble);
            preamp->process(stageBuffer);
        };

        if (powered)
        {
            if (preampEnabled && preampOrder == 0)
                runPreamp();
            else if (!preampEnabled)
                stageBuffer.applyGain(preampBypassGain);
        }

        colorStage->grInputs = {(1.0 - mainGainLeft) * compMix * slamColorFactor,
                                (1.0 - mainGainRight) * compMix * slamColorFactor, 1.0 - secondCore.gainLeft,
                                1.0 - secondCore.gainRight};
        if (powered)
        {
            colorStage->process(stageBuffer);
            if (preampEnabled && preampOrder == 1)
                runPreamp();
        }

        stereoStage->setModel(conditionAmount * slamStereoFactor * flavorStereoFactor * eqStereoFactor,
                              ((mainGainRight + mainGainLeft) * 0.5) * 0.2,
                              ((1.0 - mainGainRight) + (1.0 - mainGainLeft)) * 0.5 * 2.1 + 1.0);
        const bool stereoPasses = powered && (preampEnabled || compEnabled) && stereoStage->numChannels == 2 && n == 2;
        if (stereoPasses && stereoStage->amount > 0.0)
            stereoStage->processFirstPass(stageBuffer);

        // The equaliser runs before or after the compressor, as "Routing" says; its sections run as one cascade.
        const auto runEq = [&]
        {
            Filter_Cascade cascade(stageBuffer);
            eqPassFilters->addTo(cascade);
            eqLowBand->addTo(cascade);
            eqHighBand->addTo(cascade);
            eqMidBand->addTo(cascade);
            cascade.run();
        };
        if (powered && eqEnabled && eqBeforeComp)
            runEq();
        // The section runs whatever "Comp Enable" says: while disabled its second core keeps listening.
        if (powered)
            compSection->process(stageBuffer);
        if (powered && eqEnabled && !eqBeforeComp)
            runEq();

        if (stereoPasses)
            stereoStage->processSecondPass(stageBuffer);

        if (powered)
        {

            if (masterGain != lastMasterGain || std::isnan(masterGain) || std::isnan(lastMasterGain))
            {
                for (int ch = 0; ch < n; ++ch)
                    stageBuffer.applyGainRamp(ch, 0, stageBuffer.getNumSamples(), lastMasterGain, masterGain);
                lastMasterGain = masterGain;
            }
            else
            {
                stageBuffer.applyGain(masterGain);
            }
        }
    }

    if (oversampled)
    {
        juce::dsp::AudioBlock<double> output(workBufferDouble);
        oversampler->processSamplesDown(output);
    }

    // Analog Flavor, at the host rate: the impulse response, then its tone filter.
    reloadFlavorIfRequested();
    if (powered && flavorNumber.load(std::memory_order_relaxed) >= 1 && n >= 1)
    {
        flavorConvolution->process(workBufferDouble);
        flavorFilter->process(workBufferDouble);
    }

    // At the host rate, on the main-input channels only (the surplus channels are silent, and the core's storage
    // holds two).
    if (powered && n >= 1)
        outputDynamics->core->process(workBufferDouble, workBufferDouble);

    if (metering && n >= 1)
    {
        const int right = n == 2 ? 1 : 0;
        outputPeakLevel = {buffer.getMagnitude(0, 0, numSamples), buffer.getMagnitude(right, 0, numSamples)};
        outputRmsLevel = {buffer.getRMSLevel(0, 0, numSamples), buffer.getRMSLevel(right, 0, numSamples)};
        grMeter->update(mainCore.gainLeft, mainCore.gainRight, numSamples);
        outputPeakMeter->update(outputPeakLevel[0], outputPeakLevel[1], numSamples);
        outputRmsMeter->update(outputRmsLevel[0], outputRmsLevel[1], numSamples);

        auto& unit = *preamp->firstUnit;
        unit.measurePeak = true;
        unit.measureRms = true;
        driveMeter->update((unit.peakLevel + unit.rmsLevel) * driveMeterScale);
    }

    if (pluginFormatCode == 1)
    {
        // The AAX host polls its meter parameter's value every block, so storing it is enough; notifying listeners
        // would take the parameter's listener lock on the audio thread.
        const double reduction = 1.0 - juce::jmin((mainCore.gainLeft + mainCore.gainLeft) * 0.61,
                                                  (mainCore.gainRight + mainCore.gainRight) * 0.61);
        static_cast<juce::AudioProcessorParameter*>(gainReductionParameter)
            ->setValue(juce::jlimit(0.0f, 1.0f, static_cast<float>(reduction)));
    }

    if (masterSwitchFade->armed.load())
        masterSwitchFade->process(buffer);
    if (preampSwitchFade->armed.load())
        preampSwitchFade->process(buffer);

    cleanNaN(buffer, n);
}
