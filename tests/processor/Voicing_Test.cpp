// The voicing as a host drives it: parameters and the panels' requests turned into stage settings at the next block.
#include "support/Chain_Helpers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace corvane_test;

namespace
{
// Sample rate shared by every prepared processor here and by sine(), whose phase step divides by
// it, so sine() describes the signal correctly only for processors prepared at this rate.
constexpr double rate = 48000.0;
// Every settle() and run() hands the processor blocks of this size: 480 samples, or 10 ms at 48
// kHz.
constexpr int block = 480;

// A processor with the random wobble and the compressor's jitter off, so that outputs can be compared.
std::unique_ptr<Kavo_Plugin_Template> quietProcessor()
{
    // The noise parameter is set before prepare(), so the instance is already quiet when it is
    // prepared and when its first block runs.
    auto processor = makeProcessor();
    setPlain(*processor, "Analog Noise", 0.0f);
    prepare(*processor, rate, block);
    return processor;
}

// One block, so that parameter changes and requests are taken up.
void settle(Kavo_Plugin_Template& processor)
{
    // Two channels of silence for one block: the block is what takes up pending parameter and
    // request changes, and the stage fields can be read once it returns.
    run(processor, std::vector<std::vector<double>>(2, std::vector<double>(block, 0.0)), block);
}

// Writes the same sine to both channels, with the phase taken from the sample index over the rate;
// for example, 1000 Hz at 48000 Hz gives 48 samples per cycle.
std::vector<std::vector<double>> sine(double amplitude, double hz, int samples)
{
    std::vector<std::vector<double>> out(2, std::vector<double>(static_cast<size_t>(samples)));
    for (size_t i = 0; i < out[0].size(); ++i)
        out[0][i] = out[1][i] =
            amplitude * std::sin(2.0 * juce::MathConstants<double>::pi * hz * static_cast<double>(i) / rate);
    return out;
}

// Mean square from index from to the end, in decibels. 10·log10 of a power equals 20·log10 of the
// RMS, so a sine of amplitude A reads 10·log10(A²/2). from must be below the size, or the division
// is by zero.
double rmsDb(const std::vector<double>& x, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        sum += x[i] * x[i];
    return 10.0 * std::log10(sum / static_cast<double>(x.size() - from));
}

// Model selections ------------------------------------------------------------------------------------------------

TEST(Voicing, a_preamp_model_change_voices_every_stage_that_follows_the_preamp)
{
    auto processor = quietProcessor();
    // Model 1 is chosen. The preamp stays enabled, so every later stage is handed model 1 itself.
    setPlain(*processor, "Preamp Select", 1.0f);
    settle(*processor);
    // A single settle is enough for every field below to carry model 1's values; none of them
    // glide over several blocks.
    EXPECT_EQ(processor->inputClipAsymmetry, 0.08);
    EXPECT_EQ(processor->preampDriveScale, 1.4);
    EXPECT_EQ(processor->preampModelGainDb, -0.35);
    EXPECT_EQ(processor->preampOrder, 0);
    EXPECT_EQ(processor->preamp->model, 1);
    EXPECT_EQ(processor->outputDynamics->preampModel, 1);
    EXPECT_EQ(processor->outputDynamics->core->ratio, static_cast<double>(1.02f));
    EXPECT_EQ(processor->stereoStage->mode, 1);
    EXPECT_EQ(processor->colorStage->preampModel, 1);

    // Disabled, the stages hear source 3 and the order stays that of the last model.
    setPlain(*processor, "Preamp Enable", 0.0f);
    // With the preamp off, the output dynamics, stereo and colour stages are all handed 3 instead
    // of the selected model, and the preamp's own figures take an off row.
    settle(*processor);
    EXPECT_EQ(processor->outputDynamics->preampModel, 3);
    EXPECT_EQ(processor->stereoStage->mode, 3);
    EXPECT_EQ(processor->colorStage->preampModel, 3);
    EXPECT_EQ(processor->inputClipAsymmetry, 0.001);
    EXPECT_EQ(processor->preampDriveScale, -0.03);
    EXPECT_EQ(processor->preampModelGainDb, 0.0);
    EXPECT_EQ(processor->preampOrder, 0);
    // The compressor section gets its own off flag rather than a model number.
    EXPECT_EQ(processor->compSection->preampOff, 1.0);
}

TEST(Voicing, the_eq_model_voices_colour_stage_and_output_dynamics_and_eq_off_takes_its_own_row)
{
    auto processor = quietProcessor();
    // Model 2 is selected, with Condition left at its default.
    setPlain(*processor, "EQ Select", 2.0f);
    settle(*processor);
    EXPECT_EQ(processor->colorStage->emphasisFrequency, 4400);
    EXPECT_EQ(processor->colorStage->saturationModel, -6);
    EXPECT_EQ(processor->eqModelGainDb, 0.07);
    EXPECT_EQ(processor->eqConditionOffset, -10.0);
    EXPECT_EQ(processor->eqStereoFactor, 0.7);
    EXPECT_EQ(processor->outputDynamics->highPassBase, 19.0);
    EXPECT_EQ(processor->outputDynamics->voicingScale, 0.0);
    EXPECT_EQ(processor->outputDynamics->attackOffset, -0.5);
    EXPECT_EQ(processor->outputDynamics->highPassOffset, 0.0); // only EQ models 0 and 1 add the condition

    // Model 1 at the default Condition. The comment below shows that default is 50.
    setPlain(*processor, "EQ Select", 1.0f);
    settle(*processor);
    EXPECT_EQ(processor->outputDynamics->inputMode, 2);
    // Condition 50 + the model's offset 2.0.
    EXPECT_DOUBLE_EQ(processor->outputDynamics->highPassOffset, 52.0);
    // The core's filter frequency moves as well, from base plus offset, once the model adds the
    // condition.
    EXPECT_EQ(processor->outputDynamics->core->highPassFrequency, 472.0);

    // EQ off takes a row of its own in every EQ-driven field, yet leaves the selected model
    // stored.
    setPlain(*processor, "EQ Enable", 0.0f);
    settle(*processor);
    EXPECT_EQ(processor->colorStage->eqModel, 3);
    EXPECT_EQ(processor->colorStage->emphasisGain, 0.0);
    EXPECT_EQ(processor->eqModelGainDb, 1.16);
    EXPECT_EQ(processor->eqConditionOffset, 0.0);
    EXPECT_EQ(processor->eqStereoFactor, 0.95);
    EXPECT_EQ(processor->outputDynamics->highPassBase, 340.0);
    EXPECT_EQ(processor->outputDynamics->highPassOffset, 0.0);
    EXPECT_EQ(processor->outputDynamics->inputMode, 2);
    EXPECT_EQ(processor->eqModel.load(), 1); // the stored model is kept for the impulse-response set
}

// One row of the flavor table. flavorIndex and eqModel are plain parameter values, and eqOn sets
// "EQ Enable". The remaining fields are the values expected after one block: the flavor's gain,
// high offset and condition offset, the convolution slot requested, and the flavor handed to the
// output dynamics.
struct Flavor_Case
{
    int flavorIndex, eqModel;
    bool eqOn;
    double gainDb, highOffsetDb, conditionOffset;
    int slot, outputFlavor;
};

// gtest uses this to print a failing row's parameter. An EQ that is off prints as -1, because its
// selected model then does not decide the row.
void PrintTo(const Flavor_Case& c, std::ostream* os)
{
    *os << "flavor " << c.flavorIndex << " EQ " << (c.eqOn ? c.eqModel : -1);
}

// Empty fixture that only binds the parameter type for TEST_P.
class VoicingFlavor : public ::testing::TestWithParam<Flavor_Case>
{
};

TEST_P(VoicingFlavor, the_flavor_row_and_column_follow_the_eq_model)
{
    const auto& c = GetParam();
    auto processor = quietProcessor();
    setPlain(*processor, "EQ Select", static_cast<float>(c.eqModel));
    setPlain(*processor, "EQ Enable", c.eqOn ? 1.0f : 0.0f);
    setPlain(*processor, "Analog Flavor", static_cast<float>(c.flavorIndex));
    settle(*processor);
    // The processor numbers flavors from 1, so its number is the plain index plus one.
    EXPECT_EQ(processor->flavorNumber.load(), c.flavorIndex + 1);
    EXPECT_EQ(processor->flavorGainDb, c.gainDb);
    EXPECT_EQ(processor->flavorHighOffsetDb, c.highOffsetDb);
    EXPECT_EQ(processor->flavorConditionOffset, c.conditionOffset);
    EXPECT_EQ(processor->flavorConvolution->requestedSlot, c.slot);
    EXPECT_EQ(processor->outputDynamics->flavor, c.outputFlavor);

    // The tone filter's drift uses the same rows and scale as the flavor filter's own preparation.
    const auto variation = flavorVariationFor(c.flavorIndex + 1);
    EXPECT_EQ(processor->flavorVariationRows[0], variation.rowA);
    EXPECT_EQ(processor->flavorVariationRows[1], variation.rowB);
    EXPECT_EQ(processor->flavorVariationScale, variation.scale);
}

// Both the slot and the offsets depend on flavor and EQ model together: flavor 1 requests slot 8
// with model 1 and slot 14 with model 2. Flavors 2 and 5 with the EQ off keep their fixed row. The
// last two rows agree, so flavor 5 with the EQ off gives what model 0 gives. In every row the
// output dynamics get the 1-based flavor number.
INSTANTIATE_TEST_SUITE_P(Table, VoicingFlavor,
                         ::testing::Values(Flavor_Case{0, 0, true, 0.0, 0.05, 0.0, 1, 1},
                                           Flavor_Case{0, 2, true, 0.1, 0.1, 0.0, 13, 1},
                                           Flavor_Case{1, 1, true, -0.12, 0.2, 10.0, 8, 2},
                                           Flavor_Case{1, 2, true, -0.46, -0.7, 10.0, 14, 2},
                                           Flavor_Case{2, 1, false, -0.7, -0.12, -2.0, 3, 3},
                                           Flavor_Case{3, 2, true, -0.49, -0.3, 16.0, 16, 4},
                                           Flavor_Case{4, 1, true, -0.04, -0.05, -4.0, 11, 5},
                                           Flavor_Case{5, 0, true, -0.35, 0.5, -14.0, 6, 6},
                                           Flavor_Case{5, 2, false, -0.35, 0.5, -14.0, 6, 6}));

TEST(Voicing, the_colour_stage_follows_the_second_core_while_the_compressor_is_off)
{
    auto processor = quietProcessor();
    // Read straight after prepare(), with the compressor on by default, before any block has run.
    EXPECT_EQ(processor->colorStage->driveSource, 1);
    setPlain(*processor, "Comp Enable", 0.0f);
    settle(*processor);
    // One block after the compressor is switched off, the colour stage takes its drive from source
    // 0.
    EXPECT_EQ(processor->colorStage->driveSource, 0);
}

TEST(Voicing, the_output_dynamics_are_prepared_at_the_host_rate_and_run_on_host_blocks)
{
    auto processor = quietProcessor();
    // The interval is set at prepare() from the host rate: 1/48000 here.
    EXPECT_DOUBLE_EQ(processor->outputDynamics->core->sampleInterval, 1.0 / rate);

    // They run after down-sampling: oversampling leaves their rate as it is.
    setPlain(*processor, "OverSampling", 1.0f);
    // Oversampling is switched on and taken up in a block. The interval still matches the host
    // rate, since these dynamics run after down-sampling.
    settle(*processor);
    EXPECT_DOUBLE_EQ(processor->outputDynamics->core->sampleInterval, 1.0 / rate);

    // Its dry copy is made of the host block, so the storage prepared for it is used as it is.
    const auto* storage = processor->outputDynamics->core->dryBuffer.getReadPointer(0);
    // Four host blocks of a loud 100 Hz sine, enough to make the dynamics reduce the gain.
    run(*processor, sine(0.5, 100.0, block * 4), block);
    EXPECT_EQ(processor->outputDynamics->core->dryBuffer.getReadPointer(0), storage);
    // The dry buffer still holds exactly one host block, 480 samples, rather than an oversampled
    // one.
    EXPECT_EQ(processor->outputDynamics->core->dryBuffer.getNumSamples(), block);
    // A gain below unity shows that the dynamics did process the blocks.
    EXPECT_LT(processor->outputDynamics->core->gainLeft, 1.0);
}

// Condition -------------------------------------------------------------------------------------------------------

struct Condition_Case
{
    // Label printed by PrintTo for a failing row. No name generator is passed, so it does not name
    // the test.
    const char* name;
    int flavorIndex, eqModel;
    bool eqOn;
    // Plain "Condition" value, 0 to 100; the neutral point is 50.
    float condition;
    // amount is the expected floored amount; gainDb is the expected level offset, computed from
    // the raw amount.
    double amount, gainDb;
};

void PrintTo(const Condition_Case& c, std::ostream* os)
{
    *os << c.name;
}

class VoicingCondition : public ::testing::TestWithParam<Condition_Case>
{
};

// The raw amount (before its floor at 0) sets the level offset; the floored amount drives everything else.
TEST_P(VoicingCondition, sets_the_amount_and_its_level_offset)
{
    const auto& c = GetParam();
    auto processor = quietProcessor();
    setPlain(*processor, "EQ Select", static_cast<float>(c.eqModel));
    setPlain(*processor, "EQ Enable", c.eqOn ? 1.0f : 0.0f);
    setPlain(*processor, "Analog Flavor", static_cast<float>(c.flavorIndex));
    setPlain(*processor, "Condition", c.condition);
    settle(*processor);
    // In the rows, the raw amount is (Condition + the EQ model's offset + the flavor's offset) /
    // 100. EQ 1 adds 2, so 80 gives 0.82; EQ 2 subtracts 10, so 50 gives 0.4; flavor 4 subtracts
    // 4, so 0 gives -0.04, which is then floored to 0.
    EXPECT_NEAR(processor->conditionAmount, c.amount, 1e-12);
    // The level offset is minus the distance of the raw amount from 0.5, times a slope that
    // differs below and above neutral. For example, condition 20 gives -(0.5-0.2)·2.1 = -0.63, and
    // flavor 5 at 0 gives -(0.5+0.14)·2.1.
    EXPECT_NEAR(processor->conditionGainDb, c.gainDb, 1e-12);
    // The derived figures below scale the floored amount, so they all reach 0 in the console2 and
    // fake rows.
    EXPECT_NEAR(processor->conditionClipAsymmetry, c.amount * 0.15, 1e-12);
    EXPECT_NEAR(processor->compSection->condition, c.amount, 1e-12);
    // Parallel mix runs from 0.2 at amount 0 to 0.5 at amount 1; for example, 0.5 gives 0.35.
    EXPECT_NEAR(processor->colorStage->parallelMix, c.amount * 0.3 + 0.2, 1e-12);
    // Variation is capped at 0.6, so every amount above 0.6 varies the components equally.
    EXPECT_NEAR(processor->variationAmount, std::min(c.amount, 0.6), 1e-12);
    // Tolerance is 1e-15 because the noise level is at most 0.00021.
    EXPECT_NEAR(processor->noiseLevel, c.amount * 0.00021, 1e-15);
}

INSTANTIATE_TEST_SUITE_P(
    Table, VoicingCondition,
    ::testing::Values(Condition_Case{"neutral_at_fifty", 0, 0, true, 50.0f, 0.5, 0.0},
                      Condition_Case{"below_neutral_eq_0", 0, 0, true, 20.0f, 0.2, -0.3 * 2.1},
                      Condition_Case{"above_neutral_eq_0", 0, 0, true, 80.0f, 0.8, -0.3 * 0.92},
                      Condition_Case{"eq_1_adds_its_offset", 0, 1, true, 80.0f, 0.82, -0.32 * 1.42},
                      Condition_Case{"eq_2_below", 0, 2, true, 50.0f, 0.4, -0.1 * 2.02},
                      Condition_Case{"eq_off_uses_the_model_0_slopes", 0, 2, false, 100.0f, 1.0, -0.5 * 0.92},
                      Condition_Case{"console2_at_zero_floors_the_amount", 4, 0, true, 0.0f, 0.0, -0.54 * 2.1},
                      Condition_Case{"fake_at_zero_keeps_lowering_the_level", 5, 0, true, 0.0f, 0.0, -0.64 * 2.1}));

TEST(Voicing, the_condition_reaches_the_colour_stage_preamp_and_side_chain)
{
    auto processor = quietProcessor();
    setPlain(*processor, "Condition", 100.0f);
    settle(*processor);
    // Drive is clamped: 1.0·0.6 + 0.7 = 1.3, held at 1.25.
    EXPECT_EQ(processor->colorStage->driveOffset, 1.25); // min(1.0 x 0.6 + 0.7, 1.25)
    EXPECT_DOUBLE_EQ(processor->colorStage->mixOffset, 0.5);
    EXPECT_DOUBLE_EQ(processor->preamp->conditionAmount, 1.0);
    EXPECT_DOUBLE_EQ(processor->sidechainConditionAmount, 1.0);
    EXPECT_DOUBLE_EQ(processor->conditionOverlayAlpha.load(), 1.0);
    // The condition reaches the high-pass offset in full, 100 here, just as 50 plus EQ 1's 2 gave
    // 52 above.
    EXPECT_DOUBLE_EQ(processor->outputDynamics->highPassOffset, 100.0);
}

// EQ bands and master gain ----------------------------------------------------------------------------------------

TEST(Voicing, a_high_shelf_boost_adds_its_compensation_and_eq_off_removes_it)
{
    auto processor = quietProcessor();
    setPlain(*processor, "Hi Freq", 2.0f); // 12kHz
    setPlain(*processor, "Hi Gain", 16.0f);
    settle(*processor);
    // The compensation is gain/16·0.61, so a full 16 dB boost adds 0.61 dB.
    EXPECT_NEAR(processor->hiGainCompDb, 16.0 * 0.0625 * 0.61, 1e-12);
    EXPECT_NEAR(processor->hiGainShaped, 16.0, 1e-12);

    // "OFF" has no compensation.
    setPlain(*processor, "Hi Freq", 0.0f);
    // Freq setting 0 is the band's off position, so the same 16 dB boost now adds no compensation.
    settle(*processor);
    EXPECT_EQ(processor->hiGainCompDb, 0.0);

    setPlain(*processor, "Hi Freq", 2.0f);
    setPlain(*processor, "EQ Enable", 0.0f);
    settle(*processor);
    // With the band on again but the whole EQ off, the compensation is also 0.
    EXPECT_EQ(processor->hiGainCompDb, 0.0);
}

TEST(Voicing, the_colour_drive_follows_the_band_boosts_up_to_its_ceiling)
{
    auto processor = quietProcessor();
    // Read before any band moves. It appears as an additive term in every drive offset below.
    const double p = processor->preamp->gainNorm * 0.01;
    // All bands flat-ish: the boost figure sits at its floor.
    setPlain(*processor, "Hi Gain", -16.0f);
    setPlain(*processor, "Mid Gain", -18.0f);
    setPlain(*processor, "Low Gain", -16.0f);
    settle(*processor);
    // Expected values go through float because the processor keeps these constants as floats;
    // comparing with the double literal would miss by the float's rounding.
    EXPECT_NEAR(processor->colorDriveGainDb, static_cast<double>(0.001f) * -13.5, 1e-15);
    EXPECT_NEAR(processor->colorStage->driveScaleOffset, (static_cast<double>(0.001f) + p) * 1.7, 1e-15);

    // Every band boosted: the gain offset takes the full figure, the drive its ceiling 0.18.
    setPlain(*processor, "Hi Gain", 16.0f);
    setPlain(*processor, "Mid Gain", 18.0f);
    setPlain(*processor, "Low Gain", 16.0f);
    settle(*processor);
    // The gain offset passes 0.18·-13.5 = -2.43 because the figure itself goes past 0.18; only the
    // drive offsets below are clamped at 0.18.
    EXPECT_LT(processor->colorDriveGainDb, 0.18 * -13.5);
    EXPECT_NEAR(processor->colorStage->driveScaleOffset, (static_cast<double>(0.18f) + p) * 1.7, 1e-15);
    EXPECT_NEAR(processor->colorStage->mixDriveOffset, (static_cast<double>(0.18f) + p) * 1.6, 1e-15);

    setPlain(*processor, "EQ Enable", 0.0f);
    settle(*processor);
    EXPECT_EQ(processor->colorDriveGainDb, 0.0);
    // With the EQ off, no band figure is left, only the preamp term and a fixed -0.03.
    EXPECT_NEAR(processor->colorStage->driveScaleOffset, p * 0.5 - 0.03, 1e-15);
}

TEST(Voicing, a_mid_boost_before_the_compressor_raises_its_threshold_offset)
{
    auto processor = quietProcessor();
    setPlain(*processor, "Mid Gain", 9.0f);
    settle(*processor);
    // 0.0555555 is close to 1/18, so a 9 dB mid boost gives about 0.5·7 = 3.5.
    EXPECT_NEAR(processor->compSection->midBoostOffset, 9.0 * 0.0555555 * 7.0, 1e-12);

    setPlain(*processor, "Routing", 0.0f); // EQ after the compressor
    settle(*processor);
    // After the compressor, the mid boost no longer reaches its detector, so the offset is 0.
    EXPECT_EQ(processor->compSection->midBoostOffset, 0.0);
}

TEST(Voicing, without_the_eq_the_side_chain_takes_the_fixed_shelves_of_model_and_slam)
{
    auto processor = quietProcessor();
    setPlain(*processor, "EQ Enable", 0.0f);
    settle(*processor);
    // EQ off with the default compressor model: fixed shelves, and no mid weighting in the side
    // chain.
    EXPECT_EQ(processor->compSection->lowShelfGain, -9.24);
    EXPECT_EQ(processor->compSection->highShelfBase, 5.4);
    EXPECT_EQ(processor->compSection->midWeight, 0.0);

    setPlain(*processor, "Nuance Slam", 1.0f);
    setPlain(*processor, "Comp Select", 1.0f);
    // Slam and compressor model 1 together pick another shelf pair, plus the slam factors for
    // colour and stereo width.
    settle(*processor);
    EXPECT_EQ(processor->compSection->lowShelfBase, -5.35);
    EXPECT_EQ(processor->compSection->highShelfGain, 5.0);
    EXPECT_EQ(processor->slamColorFactor, 1.25);
    EXPECT_EQ(processor->slamStereoFactor, 1.5);

    setPlain(*processor, "Nuance Slam", 0.0f);
    settle(*processor);
    // Slam off clears both the slam amount and the main core's second parallel amount.
    EXPECT_EQ(processor->compSection->slamAmount, 0.0);
    EXPECT_EQ(processor->compSection->mainCore->parallelAmount2, 0.0);
    // Compressor model 1 is still selected, and without slam its low shelf takes -7.35 rather than
    // the -9.24 seen for the default model.
    EXPECT_EQ(processor->compSection->lowShelfGain, -7.35);
}

TEST(Voicing, the_component_variation_follows_the_condition_up_to_sixty_per_cent)
{
    auto processor = quietProcessor();
    setPlain(*processor, "Condition", 0.0f);
    settle(*processor);
    // A reference, not a copy, so every read below sees the values the latest block wrote.
    const auto& shelf = *processor->eqHighBand->shelf;
    // At condition 0 the variation amount is 0, and every scale is exactly 1.
    EXPECT_EQ(shelf.frequencyScaleL, 1.0f);
    EXPECT_EQ(shelf.gainScaleR, 1.0f);

    setPlain(*processor, "Condition", 60.0f);
    settle(*processor);
    const float atSixty = shelf.frequencyScaleL;
    EXPECT_NE(atSixty, 1.0f);
    setPlain(*processor, "Condition", 100.0f);
    settle(*processor);
    // Condition 100 gives the same scale as 60, because the variation amount is min(amount, 0.6).
    EXPECT_EQ(shelf.frequencyScaleL, atSixty);
}

TEST(Voicing, master_gain_minus_six_db_lowers_a_quiet_sine_by_six_db)
{
    // Amplitude √2·10^(-30/20), about 0.0447, whose RMS is -30 dB, quiet enough to stay in the
    // linear range.
    const double amplitude = std::pow(10.0, -30.0 / 20.0) * std::sqrt(2.0);
    // One second of signal, 100 blocks.
    const auto input = sine(amplitude, 1000.0, static_cast<int>(rate));
    double level[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        auto processor = quietProcessor();
        setPlain(*processor, "MasterGain", i == 0 ? 0.0f : -6.0f);
        settle(*processor);
        const auto out = run(*processor, input, block);
        // Only the second half is measured, so settling at the start does not count.
        level[i] = rmsDb(out[0], out[0].size() / 2);
    }
    // A 0.05 dB tolerance allows for what remains of the chain's slight non-linearity at this
    // level.
    EXPECT_NEAR(level[0] - level[1], 6.0, 0.05);
}

TEST(Voicing, with_the_eq_off_the_band_parameters_are_inaudible)
{
    // Each instance draws its own saturation noise words, so two renders agree only to within that floor (about
    // 1e-8); the band settings below move the signal by whole decibels while the EQ is on.
    const auto input = sine(0.2, 220.0, block * 40);
    // A fresh processor for every render, so no filter state carries from one render into the
    // next.
    const auto render = [&](bool eqOn, bool moveBands)
    {
        auto processor = quietProcessor();
        setPlain(*processor, "EQ Enable", eqOn ? 1.0f : 0.0f);
        if (moveBands)
        {
            setPlain(*processor, "Hi Gain", 12.0f);
            setPlain(*processor, "Mid Gain", -9.0f);
            setPlain(*processor, "Mid Freq", 1.0f);
            setPlain(*processor, "Low Gain", 16.0f);
            setPlain(*processor, "Low Freq", 4.0f);
            setPlain(*processor, "High Pass", 3.0f);
            setPlain(*processor, "Low Pass", 0.0f);
        }
        return run(*processor, input, block);
    };
    // Largest absolute sample difference over both channels; both renders have the same length.
    const auto largestDifference = [](const auto& x, const auto& y)
    {
        double largest = 0.0;
        for (size_t ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < x[ch].size(); ++i)
                largest = std::max(largest, std::abs(x[ch][i] - y[ch][i]));
        return largest;
    };

    // The 1e-6 bound sits above the noise floor of about 1e-8 and far below the whole-decibel
    // changes the bands make.
    EXPECT_LT(largestDifference(render(false, true), render(false, false)), 1e-6);
    // Control run: with the EQ on, the same band settings must move the output, or the first check
    // would prove nothing.
    EXPECT_GT(largestDifference(render(true, true), render(true, false)), 0.05);
}

// id is the parameter name passed to setPlain; value is the plain value set halfway through the
// run.
struct Pass_Case
{
    const char* id;
    float value;
};

void PrintTo(const Pass_Case& c, std::ostream* os)
{
    *os << c.id << " " << c.value;
}

// Empty fixture that binds Pass_Case for TEST_P.
class VoicingPassFilter : public ::testing::TestWithParam<Pass_Case>
{
};

TEST_P(VoicingPassFilter, a_pass_filter_change_moves_only_its_section_without_a_jump)
{
    const auto& c = GetParam();
    auto processor = quietProcessor();
    const auto input = sine(0.25, 300.0, block * 12);

    // Half the signal before the change, half after, one block at a time.
    std::vector<double> out;
    // Snapshot of every other section's target before the change, to show afterwards that only the
    // chosen filter moved.
    const auto low = processor->eqLowBand->shelfValues.gainDb;
    const auto high = processor->eqHighBand->shelfValues.gainDb;
    const auto mid = processor->eqMidBand->peakGainDb;
    const auto master = processor->masterGain;
    const auto highPass = processor->eqPassFilters->highPassValues.frequency;
    const auto lowPass = processor->eqPassFilters->shelfValues.frequency;
    for (int b = 0; b < 12; ++b)
    {
        // The change lands between blocks 5 and 6, with no settle in between, so the glide, if
        // any, happens inside the audio being recorded.
        if (b == 6)
            setPlain(*processor, c.id, c.value);
        std::vector<std::vector<double>> piece(2);
        for (size_t ch = 0; ch < 2; ++ch)
            piece[ch].assign(input[ch].begin() + b * block, input[ch].begin() + (b + 1) * block);
        const auto result = run(*processor, piece, block);
        // Only the left channel is kept; the input is identical on both.
        out.insert(out.end(), result[0].begin(), result[0].end());
    }

    EXPECT_EQ(processor->eqLowBand->shelfValues.gainDb, low);
    EXPECT_EQ(processor->eqHighBand->shelfValues.gainDb, high);
    EXPECT_EQ(processor->eqMidBand->peakGainDb, mid);
    EXPECT_EQ(processor->masterGain, master);
    const bool isHighPass = juce::String(c.id) == "High Pass";
    if (isHighPass)
    {
        EXPECT_EQ(processor->eqPassFilters->shelfValues.frequency, lowPass);
        EXPECT_NE(processor->eqPassFilters->highPassValues.frequency, highPass);
    }
    else
    {
        EXPECT_EQ(processor->eqPassFilters->highPassValues.frequency, highPass);
        EXPECT_NE(processor->eqPassFilters->shelfValues.frequency, lowPass);
    }

    // A 300 Hz sine of 0.25 moves at most about 0.01 per sample; a coefficient switch without a glide would leave a
    // step several times that at the block edge.
    double largestStep = 0.0;
    // Reference step: the largest sample-to-sample move in the first half, before the change.
    for (size_t i = 1; i < out.size() / 2; ++i)
        largestStep = std::max(largestStep, std::abs(out[i] - out[i - 1]));
    // First sample after the change: 6·480 = 2880.
    const auto edge = static_cast<size_t>(6 * block);
    // Four samples on either side of the edge must stay within 20% of the reference step.
    for (size_t i = edge - 4; i < edge + 4; ++i)
        EXPECT_LE(std::abs(out[i] - out[i - 1]), largestStep * 1.2) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P(Table, VoicingPassFilter,
                         ::testing::Values(Pass_Case{"High Pass", 4.0f}, Pass_Case{"Low Pass", 0.0f}));

TEST(Voicing, every_rate_from_8_to_384_khz_stays_finite_and_bounded_with_every_eq_model_boosted)
{
    for (const double r : {8000.0, 22050.0, 44100.0, 64000.0, 192000.0, 384000.0})
        for (const int model : {0, 1, 2})
        {
            // Parameters are set before prepare(), so every rate is prepared with the boosts and
            // oversampling already in place.
            auto processor = makeProcessor();
            setPlain(*processor, "Analog Noise", 0.0f);
            setPlain(*processor, "EQ Select", static_cast<float>(model));
            setPlain(*processor, "Hi Freq", 3.0f);
            setPlain(*processor, "Hi Gain", 16.0f);
            setPlain(*processor, "Mid Freq", 6.0f);
            setPlain(*processor, "Mid Gain", 18.0f);
            setPlain(*processor, "Low Pass", 4.0f);
            setPlain(*processor, "OverSampling", 1.0f);
            // Blocks of 256 at each rate, from 8 kHz to 384 kHz.
            prepare(*processor, r, 256);
            // White noise: the boosted shelves and peak lift its top octaves by up to 30 dB at the high rates, but an
            // unstable section would grow without bound.
            std::vector<std::vector<double>> noise(2, std::vector<double>(4096));
            // Fixed seed 3, so the same noise is used for every rate and model.
            juce::Random random(3);
            for (auto& channel : noise)
                for (auto& x : channel)
                    x = random.nextDouble() - 0.5;
            const auto out = run(*processor, noise, 256);
            for (const auto& channel : out)
                for (const double x : channel)
                    ASSERT_TRUE(std::isfinite(x) && std::abs(x) < 100.0) << r << " Hz, EQ " << model;
        }
}
} // namespace
