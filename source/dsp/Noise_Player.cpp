/*
 * Loads a WAV recording from memory into a ReferenceCountedBuffer of packed 24-bit samples and
 * loops it into audio blocks. loadFrom() checks the reader's format. A 24-bit file's data chunk is
 * then copied across directly through waveDataChunk() and setFrames(); anything else is read as
 * 32-bit integers in chunks of 4096 and reduced to its top three bytes by setSamples(). Only a
 * completed decode replaces current. play() adds gain-scaled samples to each channel and stores
 * the wrapped position in the recording, so the loop continues across blocks.
 */
#include "dsp/Noise_Player.h"

#include "dsp/Flavor_Content.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace
{
// A null data pointer means no data chunk was found.
struct Byte_Range
{
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

// Where the samples of a plain RIFF WAVE file start, and how many bytes follow within the file; nothing for any other
// layout. The reader has already checked the format: this only finds the data chunk, so that 24-bit samples can be
// taken over as they are instead of through 32-bit integers.
Byte_Range waveDataChunk(const void* file, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(file);
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return {};
    std::size_t position = 12;
    // Written as a subtraction so it cannot overflow; position never passes size because of the
    // check on step below.
    while (size - position >= 8)
    {
        const auto* header = bytes + position;
        // The chunk length is a little-endian 32-bit value in bytes 4 to 7 of the header.
        const std::size_t length = static_cast<std::size_t>(header[4]) | static_cast<std::size_t>(header[5]) << 8 |
                                   static_cast<std::size_t>(header[6]) << 16 |
                                   static_cast<std::size_t>(header[7]) << 24;
        const std::size_t body = position + 8;
        if (std::memcmp(header, "data", 4) == 0)
            return {bytes + body, std::min(length, size - body)};
        // Chunks are padded to an even length.
        const std::size_t step = length + (length & 1u);
        // A chunk that runs past the end stops the search. The comparison is written against size
        // - body so that body + step cannot overflow.
        if (step > size - body)
            return {};
        position = body + step;
    }
    return {};
}
} // namespace

// Three bytes per sample; negative counts become 0.
ReferenceCountedBuffer::ReferenceCountedBuffer(int numChannels, int numSamples)
    : channels(juce::jmax(0, numChannels)), length(juce::jmax(0, numSamples)),
      bytes(3 * static_cast<std::size_t>(channels) * static_cast<std::size_t>(length))
{
}

void ReferenceCountedBuffer::setFrames(const std::uint8_t* frames) noexcept
{
    // A mono interleaved stream already has the planar layout, so one copy is enough.
    if (channels == 1)
    {
        std::copy(frames, frames + bytes.size(), bytes.begin());
        return;
    }
    // Deinterleaves with a stride of 3 x channels. In stereo, channel 1 takes bytes 3 to 5, then 9
    // to 11, and so on.
    for (int ch = 0; ch < channels; ++ch)
    {
        auto* out = bytes.data() + 3 * static_cast<std::size_t>(ch) * static_cast<std::size_t>(length);
        const auto* in = frames + 3 * ch;
        for (int i = 0; i < length; ++i, out += 3, in += 3 * channels)
            std::copy(in, in + 3, out);
    }
}

void ReferenceCountedBuffer::setSamples(int channel, int start, const int* samples, int count) noexcept
{
    // Out-of-range requests are ignored; the length - start form avoids overflowing start + count.
    if (channel < 0 || channel >= channels || start < 0 || count <= 0 || count > length - start)
        return;
    auto* b = bytes.data() + 3 * (static_cast<std::size_t>(channel) * static_cast<std::size_t>(length) +
                                  static_cast<std::size_t>(start));
    for (int i = 0; i < count; ++i, b += 3)
    {
        // A left-justified sample holds its 24 bits in bits 8 to 31, and those are kept low byte
        // first. For example, 0x12345600 is stored as 0x56, 0x34, 0x12.
        const auto word = static_cast<std::uint32_t>(samples[i]);
        b[0] = static_cast<std::uint8_t>(word >> 8);
        b[1] = static_cast<std::uint8_t>(word >> 16);
        b[2] = static_cast<std::uint8_t>(word >> 24);
    }
}

bool Noise_Player::load(double sampleRate, int channels)
{
    // The rate is truncated to int. A non-integer rate, or an empty result for that rate, falls
    // back to the 48 kHz recording.
    auto item = noiseRecording(static_cast<int>(sampleRate));
    if (item.empty() || static_cast<double>(static_cast<int>(sampleRate)) != sampleRate)
        item = noiseRecording(48000);
    return loadFrom(item.data, item.size, channels);
}

bool Noise_Player::loadFrom(const void* data, std::size_t size, int channels)
{
    // The channel count changes even when the load then fails.
    numChannels = juce::jmax(0, channels);

    if (data == nullptr || size == 0)
        return false;

    // The true lets the format delete the stream if no reader is made; a reader that is made owns
    // the stream.
    std::unique_ptr<juce::AudioFormatReader> reader(
        format.createReaderFor(new juce::MemoryInputStream(data, size, false), true));
    if (reader == nullptr || reader->sampleRate <= 0.0 || reader->numChannels < 1)
        return false;

    // An empty recording would never advance the play position.
    const auto length = reader->lengthInSamples;
    // At 48 kHz at most 719999 frames pass; 720000 frames would be exactly 15 s and are refused.
    if (length <= 0 || static_cast<double>(length) / reader->sampleRate >= 15.0)
        return false;

    // The reader hands integer samples over left-justified in 32 bits; up to 24 of them fit the store exactly.
    if (reader->usesFloatingPointData || reader->bitsPerSample > 24 || reader->numChannels > 8)
        return false;

    const int channelCount = static_cast<int>(reader->numChannels);
    ReferenceCountedBuffer::Ptr recording(new ReferenceCountedBuffer(channelCount, static_cast<int>(length)));
    if (reader->bitsPerSample == 24)
    {
        const auto samples = waveDataChunk(data, size);
        // The direct copy is used only when the data chunk holds at least length frames; otherwise
        // the reader path runs.
        if (samples.data != nullptr &&
            samples.size / 3 / static_cast<std::size_t>(channelCount) >= static_cast<std::size_t>(length))
        {
            recording->setFrames(samples.data);
            current = recording;
            return true;
        }
    }

    constexpr int chunk = 4096;
    // One planar scratch area of 4096 ints per channel, with destinations pointing at each
    // channel's slice.
    std::vector<int> samples(static_cast<std::size_t>(channelCount * chunk));
    std::array<int*, 8> destinations{};
    for (int ch = 0; ch < channelCount; ++ch)
        destinations[static_cast<std::size_t>(ch)] = samples.data() + ch * chunk;
    for (int start = 0; start < static_cast<int>(length); start += chunk)
    {
        const int count = juce::jmin(chunk, static_cast<int>(length) - start);
        // A failed read abandons the load and leaves current as it was.
        if (!reader->read(destinations.data(), channelCount, start, count, false))
            return false;
        for (int ch = 0; ch < channelCount; ++ch)
            recording->setSamples(ch, start, destinations[static_cast<std::size_t>(ch)], count);
    }

    current = recording;
    return true;
}

void Noise_Player::play(juce::AudioBuffer<double>& buffer, const double& level) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    auto* recording = current.get();
    if (recording == nullptr)
        return;

    const int numSamples = buffer.getNumSamples();
    const int channels = juce::jmin(numChannels, buffer.getNumChannels());
    const auto& source = *recording;
    const int length = source.getNumSamples();
    const int sourceChannels = source.getNumChannels();
    if (length <= 0 || sourceChannels <= 0 || channels <= 0)
        return;

    // The block passes through single precision: the noise is added to the float sample, product first, as the
    // library's multiply-add does.
    const auto gain = static_cast<float>(level);
    // Clamped so that an index from any earlier play stays inside this recording.
    const int start = juce::jlimit(0, length - 1, recording->position);
    int p = start;
    for (int ch = 0; ch < channels; ++ch)
    {
        auto* io = buffer.getWritePointer(ch);
        // Block channels beyond the recording's channels reuse them in turn: a mono recording
        // feeds every channel from channel 0.
        const int from = ch % sourceChannels;
        // Every channel starts from the same position, so the channels stay in step; p ends where
        // all of them end.
        p = start;
        for (int i = 0; i < numSamples; ++i)
        {
            const float noise = source.getSample(from, p) * gain;
            // The sum is formed in float and then widened back to double.
            io[i] = static_cast<double>(static_cast<float>(io[i]) + noise);
            if (++p >= length)
                p = 0;
        }
    }
    // The position lives in the recording object, so the next block continues the loop there.
    recording->position = p;
}
