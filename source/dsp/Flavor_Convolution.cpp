#include "dsp/Flavor_Convolution.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <vector>

namespace
{
// Far above the longest response (about 30 ms at 192 kHz): a damaged header cannot make the decoder allocate much.
constexpr juce::int64 Longest_Response = 1 << 16;

// The first channel of an embedded response as single-precision samples; empty when the item is empty or unreadable.
std::vector<float> decodeResponse(const Embedded_Item& item)
{
    std::vector<float> samples;
    if (item.empty())
        return samples;
    juce::WavAudioFormat wav;
    const std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(new juce::MemoryInputStream(item.data, item.size, false), true));
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->lengthInSamples > Longest_Response)
        return samples;

    samples.resize(static_cast<size_t>(reader->lengthInSamples));
    float* destination = samples.data();
    if (!reader->read(&destination, 1, 0, static_cast<int>(samples.size())))
        samples.clear();
    return samples;
}

// A new response takes over within 50 ms, as a switch of the engine this one replaced did.
int fadeSamplesFor(double rate)
{
    return static_cast<int>(std::floor(0.05 * rate));
}
} // namespace

Flavor_Convolution::Flavor_Convolution() : convolution(std::make_unique<Partitioned_Convolver>())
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
    preparedChannels = juce::jmax(1, juce::jmin(2, numInputChannels));
    preparedBlock = juce::jmax(1, maxBlock);

    engineChannels = juce::jlimit(1, 2, juce::jmin(numOutputChannels, numInputChannels));
    prepareEngine(rate, juce::jmax(1, maxBlock));
    engineIdle = false;

    loadedSlot = requestedSlot;
    reloadRequested = false;
    loadSelected();
    prepared = true;
}

void Flavor_Convolution::prepareEngine(double rate, int maxBlock)
{
    // Preparing again for the same shape (a host that stops and starts) keeps the transformed responses.
    if (engineRate == sampleRate && engineBlock == maxBlock && engineChannelCount == engineChannels &&
        enginePath == path)
    {
        convolution->reset();
        return;
    }

    // Every slot of every EQ model, so that no switch while playing has to transform anything.
    std::array<std::vector<float>, Slot_Count> responses;
    int longest = 0;
    for (int model = 0; model < 3; ++model)
        for (int flavor = 1; flavor <= 6; ++flavor)
        {
            auto& response = responses[static_cast<size_t>(6 * model + flavor - 1)];
            response = decodeResponse(flavorImpulseResponse(sampleRate, model, flavor));
            longest = juce::jmax(longest, static_cast<int>(response.size()));
        }

    engineRate = 0;
    Partitioned_Convolver::Options options;
    options.doubleSpectra = path == Path::exact;
    options.partitionFollowsBlock = path != Path::shipped;
    if (!convolution->prepare(maxBlock, engineChannels, Slot_Count, longest, fadeSamplesFor(rate), options))
        return;
    for (int i = 0; i < Slot_Count; ++i)
    {
        const auto& response = responses[static_cast<size_t>(i)];
        if (!response.empty())
            convolution->setResponse(i, response.data(), static_cast<int>(response.size()));
    }
    engineRate = sampleRate;
    engineBlock = maxBlock;
    engineChannelCount = engineChannels;
    enginePath = path;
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
    if (loadedSlot < 1 || loadedSlot > Slot_Count)
        return;

    // With "EQ Enable" Off the slots of model 0 are asked for whichever model's set was taken last.
    loadSetForModel((loadedSlot - 1) / 6);
    const auto& item = slots[static_cast<size_t>(loadedSlot - 1)];
    if (item.empty())
        return;

    // A mono response serves both channels.
    convolution->select(loadedSlot - 1);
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

namespace
{
void roundToSinglePrecision(juce::AudioBuffer<double>& buffer, int channels, int numSamples) noexcept
{
    for (int ch = 0; ch < channels; ++ch)
    {
        auto* samples = buffer.getWritePointer(ch);
        for (int i = 0; i < numSamples; ++i)
            samples[i] = static_cast<double>(static_cast<float>(samples[i]));
    }
}
} // namespace

void Flavor_Convolution::process(juce::AudioBuffer<double>& buffer) noexcept
{
    const int numSamples = juce::jmin(buffer.getNumSamples(), preparedBlock);
    const int channels = juce::jmin(buffer.getNumChannels(), preparedChannels);
    if (numSamples == 0 || channels == 0)
        return;

    if (outputChannels == 1 || outputChannels == 2)
        blockChannels = outputChannels;

    if (path == Path::singlePrecisionBlock)
        roundToSinglePrecision(buffer, channels, numSamples);

    if (prepared && activeSlot() >= 1)
    {
        // After blocks that played no response the history is stale: the response starts from silence instead.
        if (engineIdle)
            convolution->reset();
        engineIdle = false;
        convolution->process(buffer.getArrayOfWritePointers(), juce::jmin(blockChannels, channels, engineChannels),
                             numSamples);
    }
    else
    {
        engineIdle = true;
    }

    if (path == Path::singlePrecisionBlock)
        roundToSinglePrecision(buffer, channels, numSamples);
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
