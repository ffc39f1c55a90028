// The analogue noise floor: a decoded, looped recording of hiss (with a faint hum) added to the block at a level
// that follows "Condition".
//
// Threads: load() with processing stopped (prepareToPlay); play() on the audio thread. They never run at the same
// time.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// One decoded recording and the play position within it.
class ReferenceCountedBuffer : public juce::ReferenceCountedObject
{
  public:
    using Ptr = juce::ReferenceCountedObjectPtr<ReferenceCountedBuffer>;

    ReferenceCountedBuffer(int numChannels, int numSamples) : buffer(numChannels, numSamples) {}

    int position = 0;
    juce::String name;
    juce::AudioBuffer<float> buffer;
};

struct Noise_Player
{
    // Decodes the recording for this rate (the 48 kHz one for rates without their own) and sizes the work buffer for
    // blocks of maxBlock samples. A recording that fails to decode, is empty, or is 15 s or longer is refused: the
    // previous one stays, and false is returned.
    bool load(double sampleRate, int channels, int maxBlock);

    // Adds the recording, times level, to the first channels of the block. The block passes through single
    // precision. Nothing happens before the first successful load.
    void play(juce::AudioBuffer<double>& buffer, const double& level) noexcept;

    // The embedded bytes of a recording; replaceable so a damaged file can be tried.
    bool loadFrom(const void* data, std::size_t size, int channels, int maxBlock);

    // The only recording kept: a new load releases the previous one.
    ReferenceCountedBuffer::Ptr current;
    int numChannels = 0;
    juce::WavAudioFormat format;
    juce::AudioBuffer<float> work;
};
