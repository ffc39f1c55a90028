/*
 * Checks how Preamp_Stage sets up its derived gain fields for each line or mic input and each of
 * three models, and checks that its processing stays sound. The helper `voiced` prepares a stage
 * at 48 kHz with 256-sample blocks and two channels, then sets the input type and model before
 * `updateGain`. The parameterised cases pin the input offset, unit drive and output compensation
 * at 10 dB for each column. The single tests cover the drive terms at the extremes, the condition
 * bias, trims, the tone filters, the skipped second unit and recovery from non-finite input.
 */
#include "dsp/Preamp_Stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Sets `lineMic` and `model` before `updateGain`, because the fields the tests read back after
// `updateGain` differ from column to column.
std::unique_ptr<Preamp_Stage> voiced(bool mic, int model, double gainDb)
{
    auto stage = std::make_unique<Preamp_Stage>();
    stage->prepare(48000.0, 256, 2);
    stage->lineMic = mic;
    stage->model = model;
    stage->updateGain(gainDb);
    return stage;
}

// One column of voicing data, with the values expected once the stage is voiced at 10 dB.
struct VoicingCase
{
    bool mic;
    int model;
    double inputOffsetDb, unitDrive, outputDb; // at the default "Preamp" of 10 dB (g = 0.3)
};

// Gives gtest a readable case name such as "MIC 1" in place of a byte dump of the struct.
void PrintTo(const VoicingCase& c, std::ostream* os)
{
    *os << (c.mic ? "MIC " : "LINE ") << c.model;
}

class PreampVoicing : public ::testing::TestWithParam<VoicingCase>
{
};

TEST_P(PreampVoicing, sets_offset_drive_and_output_compensation_for_its_column)
{
    const auto& c = GetParam();
    const auto stage = voiced(c.mic, c.model, 10.0);
    EXPECT_DOUBLE_EQ(stage->inputOffsetDb, c.inputOffsetDb);
    EXPECT_NEAR(stage->unitDrive, c.unitDrive, 1e-12);
    EXPECT_NEAR(20.0 * std::log10(stage->outputGain), c.outputDb, 1e-9);
    EXPECT_NEAR(stage->inputGain, std::pow(10.0, c.inputOffsetDb / 20.0), 1e-12);
    EXPECT_EQ(stage->highDriveTrimDb, 0.0);
    EXPECT_EQ(stage->highDriveInputDb, 0.0);
}

// Output dB = base + low-drive term (g < 0.5) + very-low term (none at g = 0.3).
INSTANTIATE_TEST_SUITE_P(Columns, PreampVoicing,
                         ::testing::Values(VoicingCase{false, 0, -3.2, 1.98, 7.1 - 4.35 - 1.04},
                                           VoicingCase{false, 1, 5.0, 1.09, -1.7 - 2.37 - 0.96},
                                           VoicingCase{false, 2, 4.1, 1.05, -0.5 - 2.79 - 0.96},
                                           VoicingCase{true, 0, 5.0, 2.39, -4.4 - 2.1 - 0.12},
                                           VoicingCase{true, 1, 8.4, 1.55, -8.1 - 0.9 - 0.04},
                                           VoicingCase{true, 2, 6.7, 2.4, -5.7 - 2.13 - 0.12}));

// At 30 dB the drive sits above the range of the low-drive term and below that of the high-drive
// terms, so all four trims stay exactly zero.
TEST(PreampStage, at_thirty_db_neither_the_low_nor_the_high_drive_terms_apply)
{
    const auto stage = voiced(false, 0, 30.0);
    EXPECT_EQ(stage->lowDriveTrimDb, 0.0);
    EXPECT_EQ(stage->highDriveTrimDb, 0.0);
    EXPECT_EQ(stage->highDriveInputDb, 0.0);
    EXPECT_EQ(stage->highDriveTrim2Db, 0.0);
}

// At 80 dB the MIC column of model 2 has pushed each high-drive term to its limit, so exact values
// are expected rather than computed ones.
TEST(PreampStage, full_drive_mic_mod_uses_the_floors_of_its_high_drive_terms)
{
    const auto stage = voiced(true, 2, 80.0);
    EXPECT_DOUBLE_EQ(stage->highDriveTrimDb, -4.1);
    EXPECT_DOUBLE_EQ(stage->highDriveTrim2Db, -8.0);
    EXPECT_DOUBLE_EQ(stage->highDriveInputDb, 10.0);
}

// At -20 dB the normalised gain is 0 but `gainLevel` is held at 0.001, while the unit drive and
// the first unit's drive fall to exactly 0.
TEST(PreampStage, minimum_drive_keeps_a_tiny_gain_level_while_the_unit_drive_can_reach_zero)
{
    const auto stage = voiced(false, 2, -20.0);
    EXPECT_EQ(stage->gainNorm, 0.0);
    EXPECT_EQ(stage->gainLevel, 0.001);
    EXPECT_EQ(stage->unitDrive, 0.0);
    EXPECT_EQ(stage->firstUnit->drive, 0.0);
}

TEST(PreampStage, the_condition_biases_the_first_unit)
{
    const auto stage = voiced(false, 0, 10.0); // gainLevel 0.3
    stage->setCondition(0.5);
    // D = min(0.7, 1 - 0.3) + 0.5 = 1.2; the 84's bias is 0.15 x D.
    EXPECT_NEAR(stage->firstUnit->biasAmount, 0.2 * 0.15 * 1.2, 1e-15);
    // The stereo skew does not follow D: it is 0.008 for this condition.
    EXPECT_NEAR(stage->firstUnit->stereoSkew, 0.008, 1e-15);
    // 0.18 is 0.15 × 1.2, the unscaled bias. The shaper's input bias is 1 - 0.52 × 0.18 = 0.9064,
    // while the unit's `biasAmount` holds 0.2 of it, 0.036.
    EXPECT_NEAR(stage->firstUnit->shapers[0]->inputBias, 1.0 - 0.52 * 0.18, 1e-15);
}

// The second unit's last wet gain is recorded after the ramps reset, and its mix is then moved. If
// `process` ran that unit, the gain would ramp towards 0.9 and differ from `before`.
TEST(PreampStage, mod_never_runs_its_second_unit_and_a_negative_drive_counts_as_none)
{
    const auto stage = voiced(false, 2, 10.0);
    stage->resetRamps();
    const double before = stage->secondUnit->lastWetGain;
    stage->secondUnit->mix = 0.9f; // would ramp if it ran

    // A negative drive must be clamped to 0 by `process`, which leaves `effectiveDrive` equal to
    // `gainLevel` and the first unit's mix at half of it.
    stage->drive = -3.0;
    juce::AudioBuffer<double> buffer(2, 256);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            buffer.setSample(ch, i, 0.3 * std::sin(i * 0.1));
    stage->process(buffer);

    EXPECT_EQ(stage->drive, 0.0);
    EXPECT_DOUBLE_EQ(stage->effectiveDrive, stage->gainLevel);
    EXPECT_FLOAT_EQ(stage->firstUnit->mix, static_cast<float>(0.5 * stage->gainLevel));
    EXPECT_EQ(stage->secondUnit->lastWetGain, before);
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(std::isfinite(buffer.getSample(0, i)));
}

TEST(PreampStage, trims_far_below_the_floor_give_exact_silence)
{
    const auto stage = voiced(false, 0, 10.0);
    stage->setTrim(-200.0);
    EXPECT_EQ(stage->inputGain, 0.0);
    stage->setTrim(-6.0);
    EXPECT_NEAR(stage->inputGain, std::pow(10.0, (-6.0 - 3.2) / 20.0), 1e-15);
}

// MIC 1 takes filter types 1 and 4, 175 Hz for the low filter and Q 1.85 for the high one, and a
// tolerance scale of 1.3 on the left or right side.
TEST(PreampStage, the_tone_filters_take_their_columns_and_tolerances)
{
    const auto stage = voiced(true, 1, 10.0);
    EXPECT_EQ(stage->lowToneFilter->type, 1);
    EXPECT_EQ(stage->highToneFilter->type, 4);
    EXPECT_FLOAT_EQ(stage->lowToneFilter->frequency, 175.0f);
    EXPECT_FLOAT_EQ(stage->highToneFilter->q, 1.85f);
    EXPECT_FLOAT_EQ(stage->highToneFilter->gainScaleL, 1.3f);
    EXPECT_FLOAT_EQ(stage->lowToneFilter->gainScaleR, 1.3f);
}
} // namespace

namespace
{
// Each of the six voicings at 40 dB gets one block of alternating NaN and infinity, then four
// blocks of a clean sine.
TEST(PreampStage, a_burst_of_non_finite_samples_leaves_every_voicing_producing_finite_output)
{
    for (const bool mic : {false, true})
        for (int model = 0; model < 3; ++model)
        {
            const auto stage = voiced(mic, model, 40.0);
            stage->resetRamps();
            juce::AudioBuffer<double> buffer(2, 256);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample(ch, i,
                                     i % 3 == 0 ? std::numeric_limits<double>::quiet_NaN()
                                                : std::numeric_limits<double>::infinity());
            stage->process(buffer);

            bool finite = true;
            for (int block = 0; block < 4; ++block)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                        buffer.setSample(ch, i, 0.2 * std::sin(i * 0.05));
                stage->process(buffer);
                // Only the last clean block is checked, so the stage has three blocks to clear any
                // state the bad samples reached.
                if (block == 3)
                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < 256; ++i)
                            finite = finite && std::isfinite(buffer.getSample(ch, i));
            }
            EXPECT_TRUE(finite) << (mic ? "MIC " : "LINE ") << model;
        }
}
} // namespace
