// The "Analog Flavor" convolution: 18 slots of embedded impulse responses (6 flavors x 3 EQ models) for the current
// rate, and the partitioned convolver that plays the loaded one.
//
// Slot numbering: slot = flavor (1..6) + 6 x EQ model, so 1-6 belong to EQ model 0 (or EQ disabled), 7-12 to model 1,
// 13-18 to model 2. Slot 0, or a slot with no response for the rate, means bypass: no convolution, no latency, no
// make-up.
//
// Threads. prepare() decodes and transforms every response of the rate with processing stopped, so a load on the audio
// thread (reloadIfRequested() at a block boundary) only selects a prepared response and starts a cross-fade to it.
// Others change requestedSlot through the processor's requests, which the audio thread applies.
#pragma once

#include "dsp/Flavor_Content.h"
#include "dsp/Partitioned_Convolver.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <memory>

struct Flavor_Convolution
{
    static constexpr int Slot_Count = 18;

    Flavor_Convolution();

    // Processing stopped (allocates): transforms every response of the rate for the engine (kept when rate, block
    // size and channels are those of the last call), clears its input history and loads requestedSlot, so the
    // response is in use from the first block on.
    void prepare(double rate, int maxBlock, int numInputChannels, int numOutputChannels);

    // Fills the slots of EQ model 0..2 with this rate's responses (once per rate). Never allocates.
    void loadSetForModel(int model) noexcept;

    // Hands the loaded slot's response to the engine, filling its model's slots first. Audio thread, or processing
    // stopped. Never allocates or waits: the response was transformed in prepare(); the engine cross-fades to it and
    // keeps its input history, so the new response is heard without a gap.
    void loadSelected() noexcept;

    // Audio thread, at the block boundary: loads requestedSlot when it differs from the loaded one, or when a reload
    // was asked for. Returns true when it loaded.
    bool reloadIfRequested() noexcept;

    // The slot whose response is playing, or 0 when the convolution is bypassed.
    int activeSlot() const noexcept;

    // Audio thread: convolves the first channels of the block in place, in double precision, with the loaded response.
    void process(juce::AudioBuffer<double>& buffer) noexcept;

    // How the convolution is computed; only tests choose another path than `shipped`, to bound how far the chain's
    // output lies from the exact one. `exact`: response spectra in double precision, so the convolution is rounded
    // only in double precision, and partitions as long as the host block. `singlePrecisionBlock`: as the stage once
    // ran, with partitions as long as the host block and the block rounded to single precision on the way in and out.
    enum class Path
    {
        shipped,
        exact,
        singlePrecisionBlock
    };
    // Processing stopped; takes effect at the next prepare().
    void setPath(Path newPath) noexcept { path = newPath; }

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
    std::unique_ptr<Partitioned_Convolver> convolution;

  private:
    void prepareEngine(double rate, int maxBlock);

    bool prepared = false;
    Path path = Path::shipped;
    // Channels and samples the block may hold, from the last prepare().
    int preparedChannels = 1;
    int preparedBlock = 0;
    int engineChannels = 1;
    // The shape the engine's responses were transformed for; 0 = none yet.
    int engineRate = 0;
    int engineBlock = 0;
    int engineChannelCount = 0;
    Path enginePath = Path::shipped;
    // No response played in the last block, so the engine's input history is stale.
    bool engineIdle = true;
};
