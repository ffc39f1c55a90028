// Kavo_Plugin_Template, preparation: prepareToPlay, the oversampling rate change, and the latency reported to the host.
//
// prepareToPlay runs with processing stopped and is the only place that sizes anything; it makes room for whatever
// the audio thread may later switch to (oversampling on or off), so the switch only changes rates.

#include "processor/Kavo_Plugin_Template_Stages.h"

#include "processor/Host_Input.h"

#include <cmath>

namespace
{
constexpr int maxChainChannels = 2;

// The longest impulse-response latency of any rate, so the bypass line never needs more room at run time.
constexpr int maxFlavorLatency = 64;
} // namespace

void Kavo_Plugin_Template::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    // The stages are sized and voiced for the rate: for one they are not made for, nothing is prepared, and what was
    // prepared for an earlier rate is not used at this one.
    sampleRateRefused = !corvane::acceptedSampleRate(sampleRate);
    if (sampleRateRefused)
    {
        preparedBlockSize = 0;
        return;
    }

    // Longer host blocks are processed in pieces of this size, so no announced size sizes a buffer beyond the bound.
    const int maxBlock = juce::jlimit(1, corvane::maxPreparedBlock, samplesPerBlock);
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
    prepareStages(stageRate(oversamplingOn), maxBlock, inputs, outputs);
    preampPlateRefresh = true;

    // Processing is stopped: the parameters are applied here and now.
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

double Kavo_Plugin_Template::stageRate(bool oversampled) const
{
    return oversampled ? preparedRate * static_cast<double>(oversampler->getOversamplingFactor()) : preparedRate;
}

void Kavo_Plugin_Template::prepareStages(double rate, int maxBlock, int numInputs, int numOutputs)
{
    // Filters get the host block size: their storage does not depend on it, and the units size their copies for the
    // oversampled block themselves, so a later rate change never needs more room.
    preamp->prepare(rate, maxBlock, numInputs);
    compSection->prepare(rate, maxBlock, juce::jmax(1, numInputs));
    colorStage->prepare(rate, maxBlock, numInputs);
    stereoStage->prepare(rate, juce::jlimit(1, 2, numOutputs));
    eqPassFilters->prepare(rate, maxBlock, numInputs);
    eqLowBand->prepare(rate, maxBlock, numInputs);
    eqHighBand->prepare(rate, maxBlock, numInputs);
    eqMidBand->prepare(rate, maxBlock, numInputs);
    // It runs after down-sampling, on host-rate blocks, so it is prepared at the host rate: its time constants and
    // side-chain corners stay the same whether oversampling is on or off.
    outputDynamics->prepare(preparedRate, maxBlock, juce::jmax(1, numInputs));
    revoiceForRate();
}

void Kavo_Plugin_Template::setStageRate(double rate)
{
    preamp->setRate(rate);
    compSection->setRate(rate);
    colorStage->setRate(rate);
    stereoStage->setRate(rate);
    eqPassFilters->setRate(rate);
    eqLowBand->setRate(rate);
    eqHighBand->setRate(rate);
    eqMidBand->setRate(rate);
    // The output dynamics keep the host rate; the switch starts them afresh, as it does every stage.
    outputDynamics->setRate(preparedRate);
    revoiceForRate();
}

void Kavo_Plugin_Template::revoiceForRate()
{
    // A rate change keeps the filters' coefficients, designed for the previous rate: re-voice at this one.
    preamp->updateGain(preamp->gainDb);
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

void Kavo_Plugin_Template::seedRandomSources(juce::int64 seed)
{
    wobbleRandom.setSeed(seed);
    compSection->seedJitter(seed + 1);
}

void Kavo_Plugin_Template::timerCallback()
{
    reportPendingLatency();
}

void Kavo_Plugin_Template::resetRamps()
{
    lastMasterGain = masterGain;
    compSection->resetRamps();
    preamp->resetRamps();
}
