#include "dsp/Flavor_Convolution.h"

Flavor_Convolution::Flavor_Convolution() : convolution(std::make_unique<juce::dsp::Convolution>())
{
    // Builds the content table here, off the audio thread.
    flavorImpulseResponse(48000, 0, 1);
}

void Flavor_Convolution::prepare(double rate, int maxBlock, int numInputChannels, int numOutputChannels)
{
    inputChannels = numInputChannels;
    outputChannels = numOutputChannels;
    sampleRate = static_cast<int>(rate);
    setLoaded = {};
    slots = {};
    work.setSize(juce::jmax(1, juce::jmin(2, numInputChannels)), juce::jmax(1, maxBlock));
    work.clear();

    loadedSlot = requestedSlot;
    reloadRequested = false;
    // Processing is stopped: the engine starts from silence. A reload while playing never clears it.
    convolution->reset();
    // Loading before preparing makes the engine build this response now rather than on its loader thread.
    loadSelected();
    engineChannels = juce::jlimit(1, 2, juce::jmin(numOutputChannels, numInputChannels));
    convolution->prepare(
        {rate, static_cast<juce::uint32>(juce::jmax(1, maxBlock)), static_cast<juce::uint32>(engineChannels)});
    prepared = true;
}

void Flavor_Convolution::loadSetForModel(int model) noexcept
{
    if (model < 0 || model > 2 || setLoaded[static_cast<size_t>(model)])
        return;
    setLoaded[static_cast<size_t>(model)] = true;

    for (int flavor = 1; flavor <= 6; ++flavor)
        slots[static_cast<size_t>(6 * model + flavor - 1)] = flavorImpulseResponse(sampleRate, model, flavor);
}

void Flavor_Convolution::loadSelected() noexcept
{
    // No reset here: it would clear the engine's input, overlap and output, and the block after every switch would
    // lose the response's latency of signal. The engine cross-fades from the playing response to the new one.
    if (loadedSlot < 1 || loadedSlot > Slot_Count)
        return;

    // With "EQ Enable" Off the slots of model 0 are asked for whichever model's set was taken last.
    loadSetForModel((loadedSlot - 1) / 6);
    const auto& item = slots[static_cast<size_t>(loadedSlot - 1)];
    if (item.empty())
        return;

    convolution->loadImpulseResponse(item.data, item.size, juce::dsp::Convolution::Stereo::yes,
                                     juce::dsp::Convolution::Trim::no, 0, juce::dsp::Convolution::Normalise::no);
}

bool Flavor_Convolution::reloadIfRequested() noexcept
{
    if (requestedSlot == loadedSlot && !reloadRequested)
        return false;

    loadedSlot = requestedSlot;
    loadSelected();
    reloadRequested = false;
    return true;
}

int Flavor_Convolution::activeSlot() const noexcept
{
    if (loadedSlot < 1 || loadedSlot > Slot_Count)
        return 0;
    return slots[static_cast<size_t>(loadedSlot - 1)].empty() ? 0 : loadedSlot;
}

void Flavor_Convolution::process(juce::AudioBuffer<double>& buffer) noexcept
{
    const int numSamples = juce::jmin(buffer.getNumSamples(), work.getNumSamples());
    const int channels = juce::jmin(buffer.getNumChannels(), work.getNumChannels());
    if (numSamples == 0 || channels == 0)
        return;

    if (outputChannels == 1 || outputChannels == 2)
        blockChannels = outputChannels;

    for (int ch = 0; ch < channels; ++ch)
    {
        const auto* in = buffer.getReadPointer(ch);
        auto* out = work.getWritePointer(ch);
        for (int i = 0; i < numSamples; ++i)
            out[i] = static_cast<float>(in[i]);
    }

    if (prepared && activeSlot() >= 1)
    {
        juce::dsp::AudioBlock<float> block(work.getArrayOfWritePointers(),
                                           static_cast<size_t>(juce::jmin(blockChannels, channels, engineChannels)),
                                           static_cast<size_t>(numSamples));
        convolution->process(juce::dsp::ProcessContextReplacing<float>(block));
    }

    for (int ch = 0; ch < channels; ++ch)
    {
        const auto* in = work.getReadPointer(ch);
        auto* out = buffer.getWritePointer(ch);
        for (int i = 0; i < numSamples; ++i)
            out[i] = static_cast<double>(in[i]);
    }
}

int Flavor_Convolution::slotFor(int flavorNumber, int eqModel, bool eqEnabled) noexcept
{
    if (flavorNumber < 1 || flavorNumber > 6)
        return flavorNumber == 0 ? 0 : -1;
    if (!eqEnabled)
        return flavorNumber;
    if (eqModel < 0 || eqModel > 2)
        return -1;
    return flavorNumber + 6 * eqModel;
}
