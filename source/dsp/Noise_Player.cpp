#include "dsp/Noise_Player.h"

#include "dsp/Flavor_Content.h"

#include <memory>

bool Noise_Player::load(double sampleRate, int channels, int maxBlock)
{
    auto item = noiseRecording(static_cast<int>(sampleRate));
    if (item.empty() || static_cast<double>(static_cast<int>(sampleRate)) != sampleRate)
        item = noiseRecording(48000);
    return loadFrom(item.data, item.size, channels, maxBlock);
}

bool Noise_Player::loadFrom(const void* data, std::size_t size, int channels, int maxBlock)
{
    numChannels = juce::jmax(0, channels);
    work.setSize(juce::jmax(1, numChannels), juce::jmax(1, maxBlock));
    work.clear();

    if (data == nullptr || size == 0)
        return false;

    std::unique_ptr<juce::AudioFormatReader> reader(
        format.createReaderFor(new juce::MemoryInputStream(data, size, false), true));
    if (reader == nullptr || reader->sampleRate <= 0.0 || reader->numChannels < 1)
        return false;

    // An empty recording would never advance the play position.
    const auto length = reader->lengthInSamples;
    if (length <= 0 || static_cast<double>(length) / reader->sampleRate >= 15.0)
        return false;

    ReferenceCountedBuffer::Ptr recording(
        new ReferenceCountedBuffer(static_cast<int>(reader->numChannels), static_cast<int>(length)));
    if (!reader->read(&recording->buffer, 0, static_cast<int>(length), 0, true, true))
        return false;

    current = recording;
    return true;
}

void Noise_Player::play(juce::AudioBuffer<double>& buffer, const double& level) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    auto* recording = current.get();
    if (recording == nullptr)
        return;

    const int numSamples = juce::jmin(buffer.getNumSamples(), work.getNumSamples());
    const int channels = juce::jmin(numChannels, buffer.getNumChannels(), work.getNumChannels());
    const auto& source = recording->buffer;
    const int length = source.getNumSamples();
    const int sourceChannels = source.getNumChannels();
    if (length <= 0 || sourceChannels <= 0 || channels <= 0)
        return;

    for (int ch = 0; ch < channels; ++ch)
    {
        const auto* in = buffer.getReadPointer(ch);
        auto* out = work.getWritePointer(ch);
        for (int i = 0; i < numSamples; ++i)
            out[i] = static_cast<float>(in[i]);
    }

    const auto gain = static_cast<float>(level);
    int p = juce::jlimit(0, length - 1, recording->position);
    int written = 0;
    while (written < numSamples)
    {
        const int chunk = juce::jmin(length - p, numSamples - written);
        for (int ch = 0; ch < channels; ++ch)
            work.addFrom(ch, written, source, ch % sourceChannels, p, chunk, gain);
        written += chunk;
        p += chunk;
        if (p >= length)
            p = 0;
    }

    for (int ch = 0; ch < channels; ++ch)
    {
        const auto* in = work.getReadPointer(ch);
        auto* out = buffer.getWritePointer(ch);
        for (int i = 0; i < numSamples; ++i)
            out[i] = static_cast<double>(in[i]);
    }
    recording->position = p;
}
