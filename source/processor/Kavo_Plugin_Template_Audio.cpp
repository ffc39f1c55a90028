// Kavo_Plugin_Template, audio: the host callbacks, and the per-block routine that runs the channel strip's stages in
// a fixed order on a double-precision block, in place.
//
// Audio-thread rules: nothing here waits, locks or allocates once prepareToPlay has sized every buffer. Host blocks
// longer than the prepared size are processed in pieces; channel memory is only ever referred to by views.

#include "processor/Kavo_Plugin_Template_Stages.h"

#include "dsp/Buffer_View.h"
#include "dsp/Input_Clip.h"

#include <cmath>

namespace
{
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

// Peak and RMS levels of the first channel and of the second (the first again with one channel) over the block.
void measureLevels(const juce::AudioBuffer<double>& buffer, int channels, int numSamples, std::array<double, 2>& peak,
                   std::array<double, 2>& rms)
{
    const int right = channels == 2 ? 1 : 0;
    peak = {buffer.getMagnitude(0, 0, numSamples), buffer.getMagnitude(right, 0, numSamples)};
    rms = {buffer.getRMSLevel(0, 0, numSamples), buffer.getRMSLevel(right, 0, numSamples)};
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

// Host callbacks -------------------------------------------------------------------------------------------------

void Kavo_Plugin_Template::processBlock(juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    if (preparedBlockSize == 0)
    {
        if (sampleRateRefused)
            buffer.clear();
        return;
    }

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
    {
        if (sampleRateRefused)
            buffer.clear();
        return;
    }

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
    {
        if (sampleRateRefused)
            buffer.clear();
        return;
    }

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

void Kavo_Plugin_Template::armPreampSwitchFade() noexcept
{
    preampSwitchFade->arm();
}

void Kavo_Plugin_Template::armMasterSwitchFade() noexcept
{
    masterSwitchFade->arm();
}

// The per-block routine ------------------------------------------------------------------------------------------

void Kavo_Plugin_Template::processChain(juce::AudioBuffer<double>& buffer)
{
    juce::ScopedNoDenormals noDenormals;

    const Block block = beginBlock(buffer);
    runDelayLines(block);
    drawWobble();
    runInputClip(block);
    meterInput(block);
    runNoise(block);

    if (block.channels >= 1)
    {
        enterStageRegion(block);
        runPreamp(block, Preamp_Position::Before_Color);
        runColorStage(block);
        runPreamp(block, Preamp_Position::After_Color);
        runStereoStage(block, true);
        runEqAndCompressor(block);
        runStereoStage(block, false);
        applyMasterGain(block);
        leaveStageRegion(block);
    }

    reloadFlavorIfRequested();
    runFlavor(block);
    runOutputDynamics(block);
    meterOutput(block, buffer);
    reportGainReduction();
    runSwitchFades(buffer);
    cleanNaN(buffer, block.channels);
}

// The steps, in the order they run -------------------------------------------------------------------------------

Kavo_Plugin_Template::Block Kavo_Plugin_Template::beginBlock(juce::AudioBuffer<double>& buffer)
{
    Block block;
    block.numSamples = buffer.getNumSamples();
    block.channels = juce::jmin(preparedInputs, buffer.getNumChannels());

    // Channels beyond the main input leave as silence.
    for (int ch = block.channels; ch < juce::jmin(getTotalNumOutputChannels(), buffer.getNumChannels()); ++ch)
        buffer.clear(ch, 0, block.numSamples);

    takeUpChanges();

    block.powered = powerOn.load(std::memory_order_relaxed);
    block.metering = editorOpen.load(std::memory_order_relaxed) == 1;
    // The stages' region is oversampled when oversampling is on and the strip is powered.
    block.oversampled = block.powered && oversamplingOn.load(std::memory_order_relaxed) && block.channels >= 1;

    referTo(workBufferDouble, buffer.getArrayOfWritePointers(), block.channels, 0, block.numSamples);
    return block;
}

void Kavo_Plugin_Template::takeUpChanges()
{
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
}

void Kavo_Plugin_Template::runDelayLines(const Block& block)
{
    // Both delay lines hear the input, so switching "Power" never replays stale audio from the line switched in.
    if (block.powered)
    {
        bypassDelay->push(workBufferDouble);
        latencyDelay->process(workBufferDouble);
    }
    else
    {
        latencyDelay->push(workBufferDouble);
        bypassDelay->process(workBufferDouble);
    }
}

void Kavo_Plugin_Template::drawWobble()
{
    const double u = wobbleRandom.nextInt(100) * 0.00004;
    const bool noiseOff = analogNoiseMode.load(std::memory_order_relaxed) == 0;
    clipWobble = noiseOff ? 0.0 : -(u * 0.15);
    driveWobble = noiseOff ? 0.0 : -(u * 0.6);
}

void Kavo_Plugin_Template::runInputClip(const Block& block)
{
    if (!block.powered)
        return;

    const double k = inputClipAsymmetry + conditionClipAsymmetry + clipWobble;
    for (int ch = 0; ch < block.channels; ++ch)
        softClipChannel(workBufferDouble.getWritePointer(ch), block.numSamples, k);
}

void Kavo_Plugin_Template::meterInput(const Block& block)
{
    if (!block.metering || block.channels < 1)
        return;

    measureLevels(workBufferDouble, block.channels, block.numSamples, inputPeakLevel, inputRmsLevel);
    inputPeakMeter->update(inputPeakLevel[0], inputPeakLevel[1], block.numSamples);
    inputRmsMeter->update(inputRmsLevel[0], inputRmsLevel[1], block.numSamples);
}

void Kavo_Plugin_Template::runNoise(const Block& block)
{
    if (block.powered && analogNoiseMode.load(std::memory_order_relaxed) == 2 && block.channels >= 1)
        noisePlayer->play(workBufferDouble, noiseLevel);
}

void Kavo_Plugin_Template::enterStageRegion(const Block& block)
{
    if (block.channels == 1)
        secondChannelIndex = 0;
    else if (block.channels == 2)
        secondChannelIndex = 1;

    juce::dsp::AudioBlock<double> region(workBufferDouble);
    if (block.oversampled)
        region = oversampler->processSamplesUp(juce::dsp::AudioBlock<double>(workBufferDouble));

    double* channels[] = {region.getChannelPointer(0),
                          region.getChannelPointer(static_cast<size_t>(secondChannelIndex))};
    referTo(stageBuffer, channels, block.channels, 0, static_cast<int>(region.getNumSamples()));
    cleanNaN(stageBuffer, block.channels);
}

void Kavo_Plugin_Template::runPreamp(const Block& block, Preamp_Position position)
{
    if (!block.powered)
        return;

    const int order = position == Preamp_Position::Before_Color ? 0 : 1;
    if (preampEnabled && preampOrder == order)
    {
        // The output dynamics' reduction of the previous block drives the preamp.
        preamp->followOutputReduction(outputDynamics->gains().left, preampDriveScale,
                                      conditionAmount * 1.5 + 0.25 + driveWobble);
        preamp->process(stageBuffer);
    }
    else if (!preampEnabled && position == Preamp_Position::Before_Color)
    {
        stageBuffer.applyGain(preampBypassGain);
    }
}

void Kavo_Plugin_Template::runColorStage(const Block& block)
{
    // The stages before the compressor follow its gain factors of the last block.
    colorStage->followCompressor(compSection->mainGains(), compSection->secondGains(), compMix, slamColorFactor);
    if (block.powered)
        colorStage->process(stageBuffer);
}

void Kavo_Plugin_Template::runStereoStage(const Block& block, bool firstPass)
{
    if (firstPass)
        stereoStage->followCompressor(conditionAmount * slamStereoFactor * flavorStereoFactor * eqStereoFactor,
                                      compSection->mainGains());

    const bool passes =
        block.powered && (preampEnabled || compEnabled) && stereoStage->numChannels == 2 && block.channels == 2;
    if (!passes)
        return;
    if (!firstPass)
        stereoStage->processSecondPass(stageBuffer);
    else if (stereoStage->amount > 0.0)
        stereoStage->processFirstPass(stageBuffer);
}

void Kavo_Plugin_Template::runEqAndCompressor(const Block& block)
{
    if (!block.powered)
        return;

    // The equaliser runs before or after the compressor, as "Routing" says; its sections run as one cascade.
    const auto runEq = [this]
    {
        Filter_Cascade cascade(stageBuffer);
        eqPassFilters->addTo(cascade);
        eqLowBand->addTo(cascade);
        eqHighBand->addTo(cascade);
        eqMidBand->addTo(cascade);
        cascade.run();
    };

    if (eqEnabled && eqBeforeComp)
        runEq();
    // The section runs whatever "Comp Enable" says: while disabled its second core keeps listening.
    compSection->process(stageBuffer);
    if (eqEnabled && !eqBeforeComp)
        runEq();
}

void Kavo_Plugin_Template::applyMasterGain(const Block& block)
{
    if (!block.powered)
        return;

    if (masterGain != lastMasterGain || std::isnan(masterGain) || std::isnan(lastMasterGain))
    {
        for (int ch = 0; ch < block.channels; ++ch)
            stageBuffer.applyGainRamp(ch, 0, stageBuffer.getNumSamples(), lastMasterGain, masterGain);
        lastMasterGain = masterGain;
    }
    else
    {
        stageBuffer.applyGain(masterGain);
    }
}

void Kavo_Plugin_Template::leaveStageRegion(const Block& block)
{
    if (!block.oversampled)
        return;

    juce::dsp::AudioBlock<double> output(workBufferDouble);
    oversampler->processSamplesDown(output);
}

void Kavo_Plugin_Template::runFlavor(const Block& block)
{
    // At the host rate: the impulse response, then its tone filter.
    if (block.powered && flavorNumber.load(std::memory_order_relaxed) >= 1 && block.channels >= 1)
    {
        flavorConvolution->process(workBufferDouble);
        flavorFilter->process(workBufferDouble);
    }
}

void Kavo_Plugin_Template::runOutputDynamics(const Block& block)
{
    // At the host rate, on the main-input channels only (the surplus channels are silent, and the core's storage
    // holds two).
    if (block.powered && block.channels >= 1)
        outputDynamics->process(workBufferDouble);
}

void Kavo_Plugin_Template::meterOutput(const Block& block, juce::AudioBuffer<double>& buffer)
{
    if (!block.metering || block.channels < 1)
        return;

    const int n = block.numSamples;
    measureLevels(buffer, block.channels, n, outputPeakLevel, outputRmsLevel);
    const auto reduction = compSection->mainGains();
    grMeter->update(reduction.left, reduction.right, n);
    outputPeakMeter->update(outputPeakLevel[0], outputPeakLevel[1], n);
    outputRmsMeter->update(outputRmsLevel[0], outputRmsLevel[1], n);
    driveMeter->update(preamp->takeDriveLevel() * driveMeterScale);
}

void Kavo_Plugin_Template::reportGainReduction()
{
    if (pluginFormatCode != 1)
        return;

    // The AAX host polls its meter parameter's value every block, so storing it is enough; notifying listeners would
    // take the parameter's listener lock on the audio thread.
    const auto gains = compSection->mainGains();
    const double reduction = 1.0 - juce::jmin((gains.left + gains.left) * 0.61, (gains.right + gains.right) * 0.61);
    storeGainReduction(*gainReductionParameter, static_cast<float>(reduction));
}

void Kavo_Plugin_Template::runSwitchFades(juce::AudioBuffer<double>& buffer)
{
    if (masterSwitchFade->armed.load())
        masterSwitchFade->process(buffer);
    if (preampSwitchFade->armed.load())
        preampSwitchFade->process(buffer);
}
