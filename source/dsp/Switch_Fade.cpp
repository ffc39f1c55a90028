#include "dsp/Switch_Fade.h"

#include "dsp/Buffer_View.h"

void Switch_Fade::prepare(double sampleRate, int blockSize, int channels, double startGain, double decayScale,
                          double riseScale)
{
    const double x = blockSize * 0.00195312 * (44100.0 / sampleRate);
    threshold = startGain;
    riseGain = startGain;
    lastRiseGain = startGain;
    decayFactor = 1.0 - decayScale * x;
    riseFactor = 1.0 + riseScale * x;
    copy.setSize(juce::jmax(1, channels), juce::jmax(1, blockSize));

    // A fade armed (or half run) before this preparation belongs to the stream that stopped: the new one starts
    // unmuted rather than muting its first blocks for a switch made while nothing played.
    armed.store(false);
    fadingIn = false;
    level = 0.5;
}

void Switch_Fade::process(juce::AudioBuffer<double>& buffer)
{
    const int channels = juce::jmin(buffer.getNumChannels(), copy.getNumChannels());
    const int samples = juce::jmin(buffer.getNumSamples(), copy.getNumSamples());

    // A view over the prepared storage: the working copy never reallocates on the audio thread.
    referTo(copyView, copy.getArrayOfWritePointers(), channels, 0, samples);
    for (int ch = 0; ch < channels; ++ch)
        copyView.copyFrom(ch, 0, buffer, ch, 0, samples);

    level = decayFactor * level;
    buffer.clear();

    if (threshold >= level && !fadingIn)
    {
        copyView.clear();
        fadingIn = true;
    }

    if (!fadingIn)
        return;

    riseGain = riseFactor * riseGain;
    if (riseGain < 1.0)
    {
        for (int ch = 0; ch < channels; ++ch)
            copyView.applyGainRamp(ch, 0, samples, lastRiseGain, riseGain);
        lastRiseGain = riseGain;
    }
    else
    {
        fadingIn = false;
        level = 0.5;
        riseGain = threshold;
        armed.store(false);
    }

    for (int ch = 0; ch < channels; ++ch)
        buffer.copyFrom(ch, 0, copyView, ch, 0, samples);
}
