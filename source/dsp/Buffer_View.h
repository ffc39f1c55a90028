// Non-owning views over existing channel memory, for the audio thread.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Makes view refer to numChannels channels of existing memory, from sample start on. Never allocates for fewer than
// 32 channels. JUCE keeps a buffer's "cleared" flag across setDataToReferTo, and a stale flag makes it skip gains and
// copies on live data, so the view is marked as holding data.
template <typename Sample>
void referTo(juce::AudioBuffer<Sample>& view, Sample* const* channels, int numChannels, int start, int numSamples)
{
    view.setDataToReferTo(const_cast<Sample**>(channels), numChannels, start, numSamples);
    if (numChannels > 0)
        view.getWritePointer(0);
}

// Fits a work buffer sized in prepare to the block, without reallocating while it fits, and copies the block into it
// (a block marked clear gives a cleared copy).
template <typename Sample>
void copyIntoWorkBuffer(juce::AudioBuffer<Sample>& destination, const juce::AudioBuffer<Sample>& source)
{
    const int n = source.getNumSamples();
    destination.setSize(source.getNumChannels(), n, false, false, true);
    if (source.hasBeenCleared())
        destination.clear();
    else
        for (int ch = 0; ch < source.getNumChannels(); ++ch)
            destination.copyFrom(ch, 0, source, ch, 0, n);
}
