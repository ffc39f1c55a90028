// A ring-buffer delay that keeps the dry paths (power off, host bypass) aligned with the processed path.
//
// prepare() allocates (host thread, processing stopped); everything else runs on the audio thread without allocating.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

struct Latency_Delay
{
    // Allocates the ring for `channels` channels and blocks of up to blockSize samples, with room for delays up to
    // maxDelaySamples, and sets the delay to delaySamples + int(sampleRate x delaySeconds). A delay of zero samples
    // and zero seconds makes the line inactive.
    void prepare(double delaySamples, double delaySeconds, int sampleRate, int blockSize, int channels,
                 int maxDelaySamples = 0);

    // Changes the delay within the prepared room (clamped to it) and clears the ring, so nothing recorded under the
    // old delay comes out late. Never allocates.
    void setDelay(double delaySamples, double delaySeconds, int sampleRate);

    // Delays buffer in place. Channels beyond the prepared count pass unchanged; a block longer than the prepared
    // block size is handled in pieces.
    void process(juce::AudioBuffer<double>& buffer);

    // Records buffer into the ring without changing it, so a line that is not listened to stays current and can be
    // switched in without replaying old audio.
    void push(const juce::AudioBuffer<double>& buffer);

    void clear();

    int getDelaySamples() const noexcept { return delaySamples; }
    bool isInactive() const noexcept { return inactive; }

    juce::AudioBuffer<double> ring;
    int ringLength = 0;
    int delaySamples = 0;
    double delaySeconds = 0.0;
    int writePosition = 0;
    bool inactive = true;
    int fixedSamples = 0;
    int blockCapacity = 0;
    int maxDelay = 0;

  private:
    void processPiece(const juce::AudioBuffer<double>& input, juce::AudioBuffer<double>* output, int start, int length);
};
