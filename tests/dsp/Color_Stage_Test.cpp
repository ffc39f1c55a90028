/*
 * Tests a Color_Stage prepared at 48 kHz with 256-sample blocks by writing its public fields
 * directly (EQ and preamp models, drive source, reduction depths, offsets, mixes), running
 * process() on sine blocks, and checking the values it derives and the audio it leaves. The stage
 * holds an emphasis and a de-emphasis filter with opposite gains, a saturator whose drive follows
 * a chosen gain reduction, and a wet/dry mix. prepare() comes first, and setModel() sets the
 * emphasis gain and band that later blocks build on. residualRatio() turns a block's output into a
 * distortion figure by removing the best-fitting sine.
 */
#include "dsp/Color_Stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;

// channels defaults to stereo; the mono tests pass 1.
std::unique_ptr<Color_Stage> preparedStage(int channels = 2)
{
    auto stage = std::make_unique<Color_Stage>();
    stage->prepare(rate, block, channels);
    return stage;
}

// Every channel gets the same sine. offset continues the phase, so block b built with offset b *
// block joins the previous block without a jump.
juce::AudioBuffer<double> sine(int channels, int samples, double amplitude, double hz, int offset = 0)
{
    juce::AudioBuffer<double> buffer(channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample(ch, i,
                             amplitude * std::sin(2.0 * juce::MathConstants<double>::pi * hz * (i + offset) / rate));
    return buffer;
}

// Energy left after removing the best-fitting sine at hz (a crude distortion measure).
double residualRatio(const std::vector<double>& x, double hz)
{
    // A least-squares fit of a·sin + b·cos at hz: these sums form the 2x2 normal equations, which
    // are solved below by Cramer's rule. The result is the leftover energy over the total, so a
    // pure sine at hz gives close to 0.
    double ss = 0.0, sc = 0.0, cc = 0.0, xs = 0.0, xc = 0.0, xx = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double w = 2.0 * juce::MathConstants<double>::pi * hz * static_cast<double>(i) / rate;
        const double s = std::sin(w), c = std::cos(w);
        ss += s * s;
        sc += s * c;
        cc += c * c;
        xs += x[i] * s;
        xc += x[i] * c;
        xx += x[i] * x[i];
    }
    const double det = ss * cc - sc * sc;
    const double a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
    double residual = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double w = 2.0 * juce::MathConstants<double>::pi * hz * static_cast<double>(i) / rate;
        const double e = x[i] - a * std::sin(w) - b * std::cos(w);
        residual += e * e;
    }
    return residual / xx;
}

// For each of models 0 to 2, setModel() starts the gain at 1. The four blocks expect 1.3, then
// 1.69 (1.3 squared), then 1.69 again, so the gain stops growing at 1.69. The filters' gainDb
// follows emphasisGain as a float, with the de-emphasis gain negated so the two filters stay
// opposite.
TEST(ColorStage, emphasis_grows_from_one_to_one_point_three_to_one_point_six_nine_db_and_stays)
{
    auto stage = preparedStage();
    for (int model : {0, 1, 2})
    {
        stage->setModel(model);
        EXPECT_EQ(stage->emphasisGain, 1.0);
        EXPECT_EQ(stage->emphasis->gainDb, 1.0f);
        EXPECT_EQ(stage->deEmphasis->gainDb, -1.0f);

        const double expected[] = {1.3, 1.69, 1.69, 1.69};
        for (double gain : expected)
        {
            auto buffer = sine(2, block, 0.1, 440.0);
            stage->process(buffer);
            EXPECT_NEAR(stage->emphasisGain, gain, 1e-12);
            EXPECT_EQ(stage->emphasis->gainDb, static_cast<float>(stage->emphasisGain));
            EXPECT_EQ(stage->deEmphasis->gainDb, -static_cast<float>(stage->emphasisGain));
        }
    }
}

// The switched stage never calls setModel(), yet it must match a fresh stage given model 0. This
// holds only while the constructed band equals model 0's band and prepare() redesigns it at the
// new rate.
TEST(ColorStage, re_preparing_at_another_rate_re_designs_the_band_for_that_rate)
{
    // An oversampling switch re-prepares the stage without a new EQ model; the band must not move with the rate.
    auto switched = preparedStage();
    switched->prepare(2.0 * rate, block, 2);
    Color_Stage fresh;
    fresh.prepare(2.0 * rate, block, 2);
    fresh.setModel(0);
    for (size_t ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ(switched->emphasis->peakBiquad[ch]->b1, fresh.emphasis->peakBiquad[ch]->b1);
        EXPECT_EQ(switched->deEmphasis->peakBiquad[ch]->a1, fresh.deEmphasis->peakBiquad[ch]->a1);
    }
}

TEST(ColorStage, disabled_eq_keeps_the_pair_flat_and_an_unknown_model_keeps_the_band)
{
    auto stage = preparedStage();
    // Model 3 after model 2 zeroes the gain but leaves model 2's frequency, saturation and
    // mix-floor values in place, as the checks below expect.
    stage->setModel(2);
    stage->setModel(3);
    EXPECT_EQ(stage->emphasisGain, 0.0);
    EXPECT_EQ(stage->emphasisFrequency, 4400);
    EXPECT_EQ(stage->saturationModel, -6);
    EXPECT_EQ(stage->mixFloorModel, 0.02);
    // A disabled EQ stays at 0 from block to block instead of growing the way the enabled models
    // do.
    for (int i = 0; i < 3; ++i)
    {
        auto buffer = sine(2, block, 0.1, 440.0);
        stage->process(buffer);
        EXPECT_EQ(stage->emphasisGain, 0.0);
    }

    // Model 7 after model 1 leaves model 1's band values and a gain of 1.
    stage->setModel(1);
    stage->setModel(7);
    EXPECT_EQ(stage->emphasisFrequency, 660);
    EXPECT_EQ(stage->saturationModel, -9);
    EXPECT_EQ(stage->mixFloorModel, 0.05);
    EXPECT_EQ(stage->emphasisGain, 1.0);
}

// source selects which reduction depths feed the drive. drive and shapedDrive are the values
// expected after a single block.
struct Drive_Case
{
    const char* name;
    int source;
    std::array<double, 4> grInputs;
    double driveOffset, driveScaleOffset;
    double drive, shapedDrive;
};

void PrintTo(const Drive_Case& c, std::ostream* os)
{
    *os << c.name;
}

class ColorStageDrive : public ::testing::TestWithParam<Drive_Case>
{
};

TEST_P(ColorStageDrive, drive_follows_the_selected_reduction_within_its_limits)
{
    const auto& c = GetParam();
    auto stage = preparedStage();
    stage->driveSource = c.source;
    stage->grInputs = c.grInputs;
    stage->driveOffset = c.driveOffset;
    stage->driveScaleOffset = c.driveScaleOffset;
    auto buffer = sine(2, block, 0.1, 440.0);
    stage->process(buffer);
    EXPECT_NEAR(stage->drive, c.drive, 1e-15);
    EXPECT_NEAR(stage->shapedDrive, c.shapedDrive, 1e-15);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < block; ++i)
            ASSERT_TRUE(std::isfinite(buffer.getSample(ch, i)));
}

// Used by the case that feeds NaN depths to the main core.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The expectations match 0.18 times the smaller of the first two depths, limited to the range
// 0.0001 to 0.16. For example, 0.2 gives 0.036, and 0.9 gives 0.162, which is clipped to 0.16.
// With zero offsets, shapedDrive is drive squared. With offsets 0.7 and 0.5 it is (0.0001 + 0.7)²
// × 1.5, and it is capped at 2.0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColorStageDrive,
    ::testing::Values(
        Drive_Case{"no_reduction_sits_at_the_floor", 1, {0, 0, 0, 0}, 0, 0, 0.0001, 0.0001},
        Drive_Case{"main_core_uses_the_smaller_depth", 1, {0.5, 0.2, 1, 1}, 0, 0, 0.036, 0.036 * 0.036},
        Drive_Case{"main_core_reaches_the_ceiling_at_0.89", 1, {0.9, 0.95, 0, 0}, 0, 0, 0.16, 0.16 * 0.16},
        Drive_Case{"second_core_scaled_by_0.04", 0, {1, 1, 1, 1}, 0, 0, 0.04, 0.04 * 0.04},
        Drive_Case{"other_source_keeps_the_constructed_drive_clamped", 5, {1, 1, 1, 1}, 0, 0, 0.16, 0.16 * 0.16},
        Drive_Case{"shaped_drive_ceiling", 1, {1, 1, 1, 1}, 1.25, 1.0, 0.16, 2.0},
        Drive_Case{"shaped_drive_scaled_by_the_offset", 1, {0, 0, 0, 0}, 0.7, 0.5, 0.0001, 0.7001 * 0.7001 * 1.5},
        Drive_Case{"nan_reduction_takes_the_floor", 1, {nan, nan, 0, 0}, 0, 0, 0.0001, 0.0001}));

// The expected mix is the model's floor of 0.04 plus mixFloorCondition 0.1, giving 0.14, plus
// mixOffset 0.25, giving 0.39.
TEST(ColorStage, mix_has_its_floor_ceiling_and_offset)
{
    auto stage = preparedStage();
    stage->setModel(0); // this EQ model contributes 0.04 to the mix floor
    stage->mixFloorCondition = 0.1;
    stage->mixOffset = 0.25;
    stage->grInputs = {0, 0, 0, 0};
    auto buffer = sine(2, block, 0.1, 440.0);
    stage->process(buffer);
    EXPECT_NEAR(stage->wetMix, 0.14 + 0.25, 1e-15);

    // 0.14 + 0.6 would be 0.74. The expected 0.5 + 0.25 shows that the floor-plus-drive share
    // stops at 0.5 before the offset is added.
    stage->mixDriveOffset = 0.6;
    stage->process(buffer);
    EXPECT_NEAR(stage->wetMix, 0.5 + 0.25, 1e-15);
}

TEST(ColorStage, without_parallel_share_the_output_is_the_emphasised_then_de_emphasised_dry_signal)
{
    // parallelMix 0 leaves only the filter pair; the pair's gains cancel, so the signal is nearly unchanged.
    auto stage = preparedStage();
    stage->parallelMix = 0.0;
    stage->preampModel = 0;
    const auto input = sine(2, 4096, 0.25, 1000.0);
    auto buffer = input;
    stage->process(buffer);
    double maxError = 0.0;
    // Only the second half is compared, so the filters' start-up transient is left out. The
    // tolerance of 0.01 is against an amplitude of 0.25.
    for (int i = 2048; i < 4096; ++i)
        maxError = std::max(maxError, std::abs(buffer.getSample(0, i) - input.getSample(0, i)));
    EXPECT_LT(maxError, 0.01);
}

TEST(ColorStage, without_gain_reduction_the_saturation_adds_no_audible_distortion)
{
    // Heavy reduction drives the saturator hard; none leaves it at the floor, whatever the source.
    const auto distortion = [](double depth, int source)
    {
        auto stage = preparedStage(1);
        stage->preampModel = 2; // no filter pair, so the residual is the saturation alone
        stage->driveSource = source;
        stage->grInputs = {depth, depth, depth, depth};
        stage->driveOffset = 0.7; // the condition's offset at amount 0
        std::vector<double> out;
        for (int b = 0; b < 16; ++b)
        {
            auto buffer = sine(1, block, 0.5, 375.0, b * block);
            stage->process(buffer);
            for (int i = 0; i < block; ++i)
                out.push_back(buffer.getSample(0, i));
        }
        // The first 2048 samples (8 blocks) are dropped so that settling does not count as
        // distortion.
        return residualRatio(std::vector<double>(out.begin() + 2048, out.end()), 375.0);
    };

    const double none = distortion(0.0, 1);
    EXPECT_LT(none, 1e-4);
    // At zero depth the drive source must not matter, down to the last bit.
    EXPECT_EQ(distortion(0.0, 0), none);
    EXPECT_GT(distortion(1.0, 1), none * 2.0);
}

TEST(ColorStage, preamp_model_two_or_disabled_runs_no_filter)
{
    for (int preampModel : {2, 3})
    {
        auto stage = preparedStage();
        stage->preampModel = preampModel;
        stage->parallelMix = 0.0;
        const auto input = sine(2, block, 0.25, 1100.0);
        auto buffer = input;
        stage->process(buffer);
        // With models 2 and 3 and no parallel share, channel 1 must come back bit for bit.
        for (int i = 0; i < block; ++i)
            ASSERT_EQ(buffer.getSample(1, i), input.getSample(1, i));
    }
}

TEST(ColorStage, a_mono_stage_leaves_further_channels_scaled_but_unmixed)
{
    auto stage = preparedStage(1);
    stage->parallelMix = 0.25;
    auto buffer = sine(2, block, 0.25, 440.0);
    const auto input = buffer;
    stage->preampModel = 2;
    stage->process(buffer);
    // The stage was prepared for one channel, so channel 1 is only scaled by 1 − parallelMix =
    // 0.75.
    for (int i = 0; i < block; ++i)
        ASSERT_DOUBLE_EQ(buffer.getSample(1, i), input.getSample(1, i) * 0.75);
}
} // namespace
