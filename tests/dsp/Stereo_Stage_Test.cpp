/*
 * Checks the side-signal saturator and the stereo stage that holds two of them and a crossfeed.
 * Each test prepares a stage or a saturator with a rate and channel count, sets its coefficients
 * and runs a constant or generated buffer. It then reads back left minus right as the side and
 * left plus right as the mid. The cases cover the near-linear gain at small levels, gains folded
 * into the saturator's pass, input that must pass unchanged, the leak figures, bounded folding at
 * heavy drive and the crossfeed's widening.
 */
#include "dsp/Stereo_Stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
// Fills every sample of a two-channel buffer with one left and one right value; left 0.3e-3 and
// right -0.1e-3 give a side of 0.4e-3 and a mid of 0.2e-3.
juce::AudioBuffer<double> pair(double left, double right, int n = 16)
{
    juce::AudioBuffer<double> buffer(2, n);
    for (int i = 0; i < n; ++i)
    {
        buffer.setSample(0, i, left);
        buffer.setSample(1, i, right);
    }
    return buffer;
}

TEST(StereoStage, at_its_working_level_a_saturator_scales_the_side_almost_linearly)
{
    Stereo_Stage stage;
    stage.prepare(48000.0, 2);
    const double pi = 3.141592653589793;
    for (auto* saturator : {stage.firstSaturator.get(), stage.secondSaturator.get()})
    {
        // The side is scaled down to a thousandth, so the curve works in its near-linear part and
        // output side over input side should equal this ratio of the drive, to within 1e-5.
        const double d = saturator->drive;
        const double expected = (1.0 + d * (pi / 2.0 - 1.0)) / (1.0 + 0.1 * d);
        auto buffer = pair(0.3 * 0.001, -0.1 * 0.001);
        saturator->process(buffer);
        const double side = buffer.getSample(0, 5) - buffer.getSample(1, 5);
        const double mid = buffer.getSample(0, 5) + buffer.getSample(1, 5);
        EXPECT_NEAR(side / (0.4 * 0.001), expected, 1e-5);
        EXPECT_NEAR(mid, 0.2 * 0.001, 1e-15) << "the mid signal passes untouched";
    }
    // The drives the stage picks for its two saturators at 48 kHz, one negative and one positive,
    // so the loop above covers both signs.
    EXPECT_NEAR(stage.firstSaturator->drive, -0.022949999570846556, 1e-15);
    EXPECT_NEAR(stage.secondSaturator->drive, 0.02159999907016754, 1e-15);
}

// The stereo stage folds its gains into the saturator's pass; the result must be, bit for bit, the separate gain
// passes around the plain one: a gain of 0 clears to +0, a negative one flips signed zeros, an odd sample is left
// after the pairs, the leak carries state from sample to sample, and one channel is written through both pointers.
TEST(StereoStage, gains_folded_into_the_saturator_match_separate_gain_passes_bit_for_bit)
{
    // Each pair is a gain before and a gain after the saturator: equal ones, unequal ones, a zero
    // before, a negative before with a zero after, and a negative after.
    const double gains[][2] = {{1.0, 1.0}, {0.7, 1.3}, {0.0, 2.0}, {-1.5, 0.0}, {3.0, -0.25}};
    for (const int channels : {2, 1})
        for (const bool leak : {false, true})
            for (const auto& g : gains)
            {
                Ms_Saturator folded, separate;
                for (auto* s : {&folded, &separate})
                {
                    s->prepare(48000.0, channels);
                    s->fastMath = true;
                    s->updateCoefficients(0.6, leak ? 0.4 : 0.0);
                }
                // Two blocks of 23 samples, so the second block starts from the state the first
                // one left and the leak is compared across the block boundary.
                for (int block = 0; block < 2; ++block)
                {
                    juce::AudioBuffer<double> input(channels, 23);
                    for (int ch = 0; ch < channels; ++ch)
                        for (int i = 0; i < 23; ++i)
                            input.setSample(ch, i, i % 7 == 3 ? -0.0 : 0.9 * std::sin(0.4 * i + 1.3 * ch + block));
                    auto a = input, b = input;
                    folded.process(a, g[0], g[1]);
                    b.applyGain(g[0]);
                    separate.process(b);
                    b.applyGain(g[1]);
                    for (int ch = 0; ch < channels; ++ch)
                        for (int i = 0; i < 23; ++i)
                        {
                            const double x = a.getSample(ch, i), y = b.getSample(ch, i);
                            // memcmp rather than ==, so that +0 against -0, or one NaN against
                            // another, still counts as a difference.
                            ASSERT_EQ(std::memcmp(&x, &y, sizeof x), 0)
                                << channels << " channels, leak " << leak << ", gains " << g[0] << " and " << g[1]
                                << ", block " << block << ", channel " << ch << ", sample " << i << ": " << x
                                << " against " << y;
                        }
                }
            }
}

TEST(StereoStage, silence_on_the_side_mono_and_a_zero_amount_pass_unchanged)
{
    Stereo_Stage stage;
    stage.prepare(48000.0, 2);
    // Equal channels carry no side, so both passes must leave 0.4 as it is.
    auto centred = pair(0.4, 0.4);
    stage.processFirstPass(centred);
    stage.processSecondPass(centred);
    EXPECT_DOUBLE_EQ(centred.getSample(0, 3), 0.4);

    Ms_Saturator mono;
    mono.prepare(48000.0, 1);
    // With one channel there is no side, so even with an amount of 0.5 the lone 0.7 sample must
    // come back exactly.
    mono.updateCoefficients(0.5, 0.0);
    juce::AudioBuffer<double> one(1, 8);
    one.clear();
    one.setSample(0, 2, 0.7);
    mono.process(one);
    EXPECT_DOUBLE_EQ(one.getSample(0, 2), 0.7);

    for (const int mode : {0, 1, 2})
    {
        stage.mode = mode;
        // The same model settings for every mode; the first and second passes together must return
        // the input to within 1e-12.
        stage.setModel(-0.125, 1.0, 1.0);
        auto wide = pair(0.5, -0.2);
        stage.processFirstPass(wide);
        stage.processSecondPass(wide);
        EXPECT_NEAR(wide.getSample(0, 4), 0.5, 1e-12) << mode;
        EXPECT_NEAR(wide.getSample(1, 4), -0.2, 1e-12) << mode;
    }
}

TEST(StereoStage, the_leak_figures_match_the_compressor_settings)
{
    Ms_Saturator exact;
    exact.prepare(48000.0, 2);
    exact.updateCoefficients(0.3, 0.2);
    // With exact math the rate ratio is exactly 1; fast math, set before prepare, gives a ratio
    // just below 1 and a leak a little above the exact one.
    EXPECT_EQ(exact.rateRatio, 1.0);
    EXPECT_DOUBLE_EQ(exact.leak, 0.00800000037997961);

    Ms_Saturator fast;
    fast.fastMath = true;
    fast.prepare(48000.0, 2);
    fast.updateCoefficients(0.3, 0.2);
    EXPECT_NEAR(fast.rateRatio, 0.9999984, 1e-12);
    EXPECT_NEAR(fast.leak, 0.008000013180000699, 1e-15);
}

TEST(StereoStage, heavy_drive_folds_and_stays_bounded)
{
    Ms_Saturator saturator;
    saturator.prepare(48000.0, 2);
    saturator.updateCoefficients(2.5 / 2.4 / 0.9, 0.0); // drive about 2.5: two folds
    EXPECT_NEAR(saturator.drive, 2.5, 1e-6);
    // Sides of both signs, from far below to well beyond the fold range, each split as plus and
    // minus half so the mid is zero.
    for (const double side : {-3.0, -0.5, 0.01, 0.4, 2.0})
    {
        auto buffer = pair(side / 2.0, -side / 2.0, 4);
        saturator.process(buffer);
        const double out = buffer.getSample(0, 0) - buffer.getSample(1, 0);
        EXPECT_TRUE(std::isfinite(out));
        EXPECT_LE(std::abs(out), 4.0);
        // Folding may shrink the output but must keep the sign of the input side.
        EXPECT_EQ(out > 0.0, side > 0.0);
    }
}

TEST(StereoStage, crossfeed_widens_the_side_by_one_plus_twice_its_width)
{
    Stereo_Stage stage;
    stage.prepare(44100.0, 2);
    stage.mode = 1;
    stage.setModel(0.5, 1.0, 2.0);
    // The crossfeed width this test expects for this model at 44.1 kHz, kept as k.
    const double k = 0.625 * 0.016200000000000003 * 2.0;
    EXPECT_DOUBLE_EQ(stage.crossfeed->width, k);

    auto buffer = pair(0.3, 0.1);
    stage.processSecondPass(buffer);
    // An input side of 0.3 - 0.1 = 0.2 must grow to 0.2 × (1 + 2k), while the mid of 0.4 is kept.
    EXPECT_NEAR(buffer.getSample(0, 0) - buffer.getSample(1, 0), 0.2 * (1.0 + 2.0 * k), 1e-15);
    EXPECT_NEAR(buffer.getSample(0, 0) + buffer.getSample(1, 0), 0.4, 1e-15);
}
} // namespace
