/*
 * Implements the ring-buffer delay. prepare() sizes the ring for one block plus the largest delay.
 * setDelay() picks the delay within that room and clears the ring. process() and push() cut any
 * buffer into pieces no longer than the prepared block size and hand each to processPiece(), which
 * writes the piece at the write position and then reads delaySamples behind it. Both calls advance
 * the same writePosition, so a line fed only by push() stays current.
 */
#include "dsp/Latency_Delay.h"

void Latency_Delay::prepare(double delayInSamples, double delayInSeconds, int sampleRate, int blockSize, int channels,
                            int maxDelaySamples)
{
    blockCapacity = juce::jmax(1, blockSize);
    maxDelay = juce::jmax(0, maxDelaySamples);
    // Whole samples plus whole samples for the seconds, each truncated. For example, 64.7 samples
    // and 0.001 s at 48000 Hz give 64 + 48 = 112, and maxDelay is raised to at least that.
    const int requested = juce::jmax(0, static_cast<int>(delayInSamples)) +
                          juce::jmax(0, static_cast<int>(sampleRate * juce::jmax(0.0, delayInSeconds)));
    maxDelay = juce::jmax(maxDelay, requested);

    // One block plus the largest delay, so a whole piece can be written without overwriting
    // samples that are still to be read.
    ring.setSize(juce::jmax(0, channels), blockCapacity + maxDelay);
    ring.clear();
    setDelay(delayInSamples, delayInSeconds, sampleRate);
}

void Latency_Delay::setDelay(double delayInSamples, double delayInSeconds, int sampleRate)
{
    if (delayInSeconds > 0.0 || delayInSamples > 0.0)
    {
        inactive = false;
        fixedSamples = static_cast<int>(delayInSamples);
        delaySeconds = delayInSeconds;
    }
    else
    {
        inactive = true;
        fixedSamples = 0;
        delaySeconds = 0.0;
    }

    // ringLength follows the delay in use, not the room, so the read index trails the write index
    // by exactly delaySamples. For example, a block of 512 with a delay of 112 gives a ring length
    // of 624.
    delaySamples = juce::jlimit(0, maxDelay, fixedSamples + static_cast<int>(sampleRate * delaySeconds));
    ringLength = blockCapacity + delaySamples;

    // A line that was never prepared has no ring: it stays inactive rather than dividing by a zero length.
    if (ring.getNumSamples() == 0 || ringLength > ring.getNumSamples())
        inactive = true;

    clear();
}

void Latency_Delay::clear()
{
    ring.clear();
    writePosition = 0;
}

void Latency_Delay::process(juce::AudioBuffer<double>& buffer)
{
    if (inactive)
        return;

    // A buffer of 1200 samples with a capacity of 512 is handled as pieces of 512, 512 and 176.
    for (int start = 0; start < buffer.getNumSamples(); start += blockCapacity)
        processPiece(buffer, &buffer, start, juce::jmin(blockCapacity, buffer.getNumSamples() - start));
}

void Latency_Delay::push(const juce::AudioBuffer<double>& buffer)
{
    if (inactive)
        return;

    for (int start = 0; start < buffer.getNumSamples(); start += blockCapacity)
        processPiece(buffer, nullptr, start, juce::jmin(blockCapacity, buffer.getNumSamples() - start));
}

void Latency_Delay::processPiece(const juce::AudioBuffer<double>& input, juce::AudioBuffer<double>* output, int start,
                                 int length)
{
    const int channels = juce::jmin(input.getNumChannels(), ring.getNumChannels());
    const int w = writePosition % ringLength;
    // The second modulo keeps r non-negative, because % in C++ keeps the sign of a negative left
    // side. For example, writePosition 10, delay 112 and length 624 give -102 + 624 = 522.
    const int r = ((writePosition - delaySamples) % ringLength + ringLength) % ringLength;

    for (int ch = 0; ch < channels; ++ch)
    {
        const auto* in = input.getReadPointer(ch, start);
        auto* line = ring.getWritePointer(ch);

        // Write before read: a delay of zero returns the input unchanged.
        const int firstWrite = juce::jmin(length, ringLength - w);
        std::copy(in, in + firstWrite, line + w);
        std::copy(in + firstWrite, in + length, line);

        if (output != nullptr)
        {
            auto* out = output->getWritePointer(ch, start);
            // The read is split the same way at the ring's end.
            const int firstRead = juce::jmin(length, ringLength - r);
            std::copy(line + r, line + r + firstRead, out);
            std::copy(line, line + (length - firstRead), out + firstRead);
        }
    }

    writePosition = (writePosition + length) % ringLength;
}
