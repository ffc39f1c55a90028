// The analogue noise floor: a decoded, looped recording of hiss (with a faint hum) added to the block at a level
// that follows "Condition".
//
// The recording stays in its own 24-bit form (three bytes a sample, a quarter less than floats: 1.1 MB less per
// instance at 192 kHz) and is turned into floats as it plays; the value of every sample is exactly the float the
// library's reader would have decoded.
//
// Threads: load() with processing stopped (prepareToPlay); play() on the audio thread. They never run at the same
// time.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <vector>

// One decoded recording, as 24-bit samples (little-endian, channel after channel), and the play position within it.
class ReferenceCountedBuffer : public juce::ReferenceCountedObject
{
  public:
    using Ptr = juce::ReferenceCountedObjectPtr<ReferenceCountedBuffer>;

    ReferenceCountedBuffer(int numChannels, int numSamples);

    int getNumChannels() const noexcept { return channels; }
    int getNumSamples() const noexcept { return length; }
    // The sample as a float in -1 .. 1: the 24-bit value over 2^23, the reader's own scaling.
    float getSample(int channel, int index) const noexcept
    {
        const auto* b = bytes.data() + 3 * (static_cast<std::size_t>(channel) * static_cast<std::size_t>(length) +
                                            static_cast<std::size_t>(index));
        const auto word = static_cast<std::uint32_t>(b[0]) << 8 | static_cast<std::uint32_t>(b[1]) << 16 |
                          static_cast<std::uint32_t>(b[2]) << 24;
        return static_cast<float>(static_cast<std::int32_t>(word)) * (1.0f / static_cast<float>(0x7fffffff));
    }
    // Takes over interleaved little-endian 24-bit frames, as many as the recording holds.
    void setFrames(const std::uint8_t* frames) noexcept;
    // Keeps the top 24 bits of left-justified 32-bit samples of one channel, from sample start on.
    void setSamples(int channel, int start, const int* samples, int count) noexcept;

    int position = 0;
    juce::String name;

  private:
    int channels = 0, length = 0;
    std::vector<std::uint8_t> bytes;
};

struct Noise_Player
{
    // Decodes the recording for this rate (the 48 kHz one for rates without their own) for blocks of the given number
    // of channels. A recording that fails to decode, is empty, is 15 s or longer, or whose samples do not fit 24 bits
    // (floating point, 32-bit) is refused: the previous one stays, and false is returned.
    bool load(double sampleRate, int channels);

    // Adds the recording, times level, to the first channels of the block. The block passes through single
    // precision. Nothing happens before the first successful load.
    void play(juce::AudioBuffer<double>& buffer, const double& level) noexcept;

    // The embedded bytes of a recording; replaceable so a damaged file can be tried.
    bool loadFrom(const void* data, std::size_t size, int channels);

    // The only recording kept: a new load releases the previous one.
    ReferenceCountedBuffer::Ptr current;
    int numChannels = 0;
    juce::WavAudioFormat format;
};
