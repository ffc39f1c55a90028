// The colour stage: parallel saturation early in the chain whose drive follows the compressor's gain reduction,
// wrapped for the first two preamp models in an emphasis / de-emphasis pair so that the saturation bites harder in one
// band. Band and saturation model follow the EQ model (3: EQ disabled).
//
// Audio thread (setters at block boundaries); prepare() runs with processing stopped and is the only call that
// allocates.
#pragma once

#include "dsp/Filter_Kit.h"
#include "dsp/Gain_Pair.h"
#include "dsp/Saturation_Unit.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <memory>

struct Color_Stage
{
    Color_Stage();

    // rate: the rate of the oversampled region; maxBlock: the host block size (the stage sizes its copies for twice
    // that, the longest oversampled block).
    void prepare(double rate, int maxBlock, int channels);
    // A new rate within what prepare() sized (the oversampling switch): redesigns and clears state; never allocates
    // or locks. Audio thread at a block boundary, or processing stopped.
    void setRate(double rate);
    // eqModel 0..2, or 3 while the EQ is disabled; other values keep the band and saturation model.
    void setModel(int newEqModel);
    void process(juce::AudioBuffer<double>& buffer);
    // Before every block: the reduction depths that drive the stage, from the compressor's two cores (the main one
    // scaled by the compressor mix and the slam colour factor).
    void followCompressor(Gain_Pair main, Gain_Pair second, double compMix, double slamFactor) noexcept;

    int numChannels = 2;
    juce::AudioBuffer<double> wetBuffer;
    std::unique_ptr<Saturation_Unit> saturator;
    double drive = 1.0;       // 0.0001..0.16 once a block ran
    double shapedDrive = 0.0; // 0.0001..2
    double wetMix = 0.0;
    // Voicing offsets, written by the processor's condition and colour-drive setters.
    double mixOffset = 0.0, driveScaleOffset = 0.0, mixDriveOffset = 0.0, driveOffset = 0.0, mixConditionOffset = 0.0;
    double parallelMix = 0.5;
    double mixFloorModel = 0.1;
    double mixFloorCondition = 0.1;
    int saturationModel = -10;
    // 1 while "Comp Enable" is On (main core's reduction drives), 0 while Off (second core's).
    int driveSource = 1;
    int eqModel = 0;
    // 0..2, or 3 while the preamp is disabled; the emphasis pair runs only for 0 and 1.
    int preampModel = 0;
    // Reduction depths (1 - gain factor): main core left and right (scaled by the compressor mix and the slam colour
    // factor), then the second core's left and right. Written by the processor before every block.
    std::array<double, 4> grInputs{1.0, 1.0, 1.0, 1.0};
    std::unique_ptr<Multi_Filter> emphasis, deEmphasis;
    int emphasisFrequency = 1000;
    double emphasisQ = 1.0;
    double emphasisGain = 0.0; // dB; the de-emphasis filter takes its negative

  private:
    void designFilters();
    bool emphasisRuns() const noexcept { return preampModel == 0 || preampModel == 1; }
};
