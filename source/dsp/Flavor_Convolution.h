// The "Analog Flavor" convolution: 18 slots of embedded impulse responses (6 flavors x 3 EQ models) for the current
// rate, and the juce::dsp::Convolution that plays the loaded one.
//
// Slot numbering: slot = flavor (1..6) + 6 x EQ model, so 1-6 belong to EQ model 0 (or EQ disabled), 7-12 to model 1,
// 13-18 to model 2. Slot 0, or a slot with no response for the rate, means bypass: no convolution, no latency, no
// make-up.
//
// Threads. The engine's load calls must not overlap its process calls, so only two places load: prepare() with
// processing stopped, and reloadIfRequested() on the audio thread at a block boundary. Others change requestedSlot
// through the processor's requests, which the audio thread applies.
#pragma once

#include "dsp/Flavor_Content.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>

struct Flavor_Convolution
{
    static constexpr int Slot_Count = 18;

    Flavor_Convolution();

    // Processing stopped: takes the rate's responses afresh, loads requestedSlot and prepares the engine, so the
    // response is in use from the first block on.
    void prepare(double rate, int maxBlock, int numInputChannels, int numOutputChannels);

    // Fills the slots of EQ model 0..2 with this rate's responses (once per rate). Never allocates.
    void loadSetForModel(int model) noexcept;

    // Hands the loaded slot's response to the engine, filling its model's slots first. Audio thread, or processing
    // stopped. Never allocates or waits: the engine builds the new response on its own thread and cross-fades to it
    // from the playing one, whose history it keeps (only prepare() clears the engine).
    void loadSelected() noexcept;

    // Audio thread, at the block boundary: loads requestedSlot when it differs from the loaded one, or when a reload
    // was asked for. Returns true when it loaded.
    bool reloadIfRequested() noexcept;

    // The slot whose response is playing, or 0 when the convolution is bypassed.
    int activeSlot() const noexcept;

    // Audio thread: convolves the first channels of the block (at most the prepared size) with the loaded response.
    // The block passes through single precision.
    void process(juce::AudioBuffer<double>& buffer) noexcept;

    // Slot for a flavor number and EQ model, or -1 when either is outside its table (the caller keeps its slot).
    static int slotFor(int flavorNumber, int eqModel, bool eqEnabled) noexcept;

    int loadedSlot = 0;
    bool reloadRequested = false;
    // Audio thread (or processing stopped).
    int requestedSlot = 0;
    int sampleRate = 48000;
    int inputChannels = 1;
    int outputChannels = 1;
    int blockChannels = 2;
    std::array<Embedded_Item, Slot_Count> slots{};
    std::array<bool, 3> setLoaded{};
    juce::AudioBuffer<float> work;
    std::unique_ptr<juce::dsp::Convolution> convolution;

  private:
    bool prepared = false;
    int engineChannels = 1;
};
