// The output dynamics: a gentle, always-running glue compressor at the end of the strip (after the Analog Flavor
// convolution). Very low ratios from thresholds far below the signal, mixed in at 5 to 15 per cent. No parameter of
// its own: it is voiced by the Analog Flavor, the preamp model, the EQ model and the condition. Its core's left gain
// factor also drives the preamp.
//
// The chain runs it after down-sampling, on host-rate blocks, and prepares it at the host rate.
//
// Audio thread (configure at block boundaries); prepare() runs with processing stopped and is the only call that
// allocates.
#pragma once

#include "dsp/Comp_Core.h"
#include "dsp/Gain_Pair.h"

#include <memory>

struct Output_Dynamics
{
    explicit Output_Dynamics(int formatCode);

    // Prepares the core (rate, channels; its dry copy for maxBlock) and configures it.
    void prepare(double rate, int maxBlock, int channels);
    // A new rate within what prepare() sized (the oversampling switch): redesigns and clears state; never allocates
    // or locks. Audio thread at a block boundary, or processing stopped.
    void setRate(double rate);
    // Re-derives the core's settings from the voicing fields below.
    void configure();
    // In place, at the host rate, on the main-input channels.
    void process(juce::AudioBuffer<double>& buffer) noexcept;
    // The core's current gain factors; the preamp's drive follows the left one.
    Gain_Pair gains() const noexcept;

    int preampModel = 0;          // 0..2, or 3 while the preamp is disabled
    int flavor = 1;               // Analog Flavor number 1 ("None") .. 6 ("Fake")
    double thresholdOffset = 0.0; // dB, from the flavor
    int detectorModel = 4;
    double highPassOffset = 0.0;                    // Hz, added to highPassBase
    double attackOffset = 0.0, releaseOffset = 0.0; // ms
    double highPassBase = 19.0;                     // Hz; below 20 the side-chain high-pass is off
    int inputMode = 1;                              // 1 blend, 2 feedback
    double voicingScale = 0.0;
    std::unique_ptr<Comp_Core> core;
};
