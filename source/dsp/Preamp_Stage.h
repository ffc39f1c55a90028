// The input preamp: trim, a first saturation unit, two tone filters, a mix against the trimmed input, a second
// saturation unit and an output compensation gain, voiced by model ("84", "31", "Mod"), LINE/MIC and the "Preamp"
// drive in dB.
//
// Audio thread (the setters too, at block boundaries); prepare() runs with processing stopped.
#pragma once

#include "dsp/Filter_Kit.h"
#include "dsp/Saturation_Unit.h"

#include <memory>

struct Preamp_Stage
{
    Preamp_Stage();

    void prepare(double rate, int maxBlock, int channels);
    // A new rate within what prepare() sized (the oversampling switch): redesigns and clears state; never allocates
    // or locks. Audio thread at a block boundary, or processing stopped.
    void setRate(double rate);
    // Re-voices the stage for lineMic, model, trimDb and the given "Preamp" value in dB.
    void updateGain(double newGainDb);
    // The ageing amount: sets the first unit's bias and stereo skew.
    void setCondition(double amount);
    // Sets trimDb and the input gain from the current voicing offsets.
    void setTrim(double newTrimDb);
    // The library's sine and arctangent in the curves (exact), or their accurate stand-ins (the default: the output
    // moves by less than -140 dB of full scale). Processing stopped.
    void setExactMath(bool exact);
    void process(juce::AudioBuffer<double>& buffer);
    // Before processing: the drive follows the output dynamics' reduction (its left gain factor) of the last block,
    // scaled by the model's drive factor and by the condition's drive amount.
    void followOutputReduction(double outputGainLeft, double driveScale, double conditionDrive) noexcept;
    // The first unit's saturation level (peak plus RMS) for the drive meter; the unit measures from here on.
    double takeDriveLevel() noexcept;
    // Snaps every gain ramp to its target (after preparation).
    void resetRamps();

    bool lineMic = false;
    double trimDb = 0.0;
    double inputGain = 0.0;
    int model = 0;
    double gainDb = 1.0;
    double gainNorm = 1.0;
    double conditionAmount = 0.5;
    std::unique_ptr<Saturation_Unit> firstUnit;
    double drive = 0.0;
    double unitDrive = 1.0;
    double gainLevel = 0.0;
    double inputOffsetDb = 0.0;
    double highDriveInputDb = 0.0;
    double outputGain = 0.0;
    double lowDriveTrimDb = 0.0, veryLowDriveTrimDb = 0.0, highDriveTrimDb = 0.0, highDriveTrim2Db = 0.0;
    std::unique_ptr<Saturation_Unit> secondUnit;
    std::unique_ptr<Multi_Filter> lowToneFilter, highToneFilter;
    double lowToneGainDb = 0.0, highToneGainDb = 0.0;
    int numChannels = 1;
    double sampleRate = 48000.0;
    double effectiveDrive = 0.0;
    juce::AudioBuffer<double> workBuffer;
    double lastInputGain = 0.0, lastOutputGain = 0.0;

  private:
    void updateToneGains();
};
