/*
 * Tests the level and drive meters. Level_Meter smooths two channel levels with a coefficient from
 * the sample rate and a time, and picks an active or idle release depending on whether the input
 * is silent. It writes atomic outputs, which the get calls then move toward through a stepped
 * display ramp, one step per read. It also has a scaling mode for gain-reduction readings that
 * starts from 1.0. Drive_Meter follows a single value through a similar ramp once prepared.
 */
#include "dsp/Level_Meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
TEST(LevelMeter, the_coefficient_reaches_ninety_percent_in_about_the_time_given)
{
    Level_Meter meter(5.5f, 0.0f);
    meter.prepare(48000.0, 0.001, 1.2, 0.8);

    int samples = 0;
    // The 48000-sample bound ends the loop even if the meter never reaches 0.9.
    while (meter.outLeft.load() < 0.9 && samples < 48000)
    {
        meter.update(1.0, 1.0, 1);
        ++samples;
    }
    // 2.2 time constants of 1 ms / 2.2 cover 1 - e^-2.2 = 89 %: ninety percent lands just past 1 ms.
    EXPECT_NEAR(samples, 48, 3);
    // 48 is the number of samples in 1 ms at 48 kHz. The constant 2.2 is a float widened to
    // double, so the check uses the same rounding.
    EXPECT_DOUBLE_EQ(meterCoefficient(48000.0, 0.001), 1.0 - std::exp(-static_cast<double>(2.2f) / 48.0));
}

TEST(LevelMeter, release_is_active_after_signal_and_idle_after_silence)
{
    Level_Meter meter(5.5f, 0.0f);
    meter.prepare(48000.0, 0.001, 0.01, 1.0);
    // 4800 samples, 100 ms at 48 kHz, at full level lets the state settle near its peak before the
    // fall is measured.
    meter.update(1.0, 1.0, 4800);
    const double peak = meter.outLeft.load();

    // A lower but non-zero input: the state falls with the active release.
    meter.update(0.5, 0.5, 48);
    const double activeFall = peak - meter.outLeft.load();

    Level_Meter other(5.5f, 0.0f);
    other.prepare(48000.0, 0.001, 0.01, 1.0);
    other.update(1.0, 1.0, 4800);
    other.update(0.0, 0.0, 48);
    const double idleFall = peak - other.outLeft.load();

    // Ten times is the margin that separates the active release, used while the input is non-zero,
    // from the idle release used for silence.
    EXPECT_GT(activeFall, 10.0 * idleFall);
    EXPECT_EQ(meter.releaseInUse, meter.releaseActive);
    EXPECT_EQ(other.releaseInUse, other.releaseIdle);
}

TEST(LevelMeter, nan_reads_as_zero_and_an_empty_block_gives_zero)
{
    Level_Meter meter(5.5f, 0.0f);
    meter.prepare(44100.0, 0.001, 1.2, 0.8);
    // Only the left input is NaN. It is read as 0 and the smoothed output stays finite.
    meter.update(std::numeric_limits<double>::quiet_NaN(), 0.5, 64);
    EXPECT_EQ(meter.levelLeft, 0.0);
    EXPECT_TRUE(std::isfinite(meter.outLeft.load()));

    // A block of zero samples sets both outputs to 0, whatever the inputs.
    meter.update(1.0, 1.0, 0);
    EXPECT_EQ(meter.outLeft.load(), 0.0);
    EXPECT_EQ(meter.outRight.load(), 0.0);
}

TEST(LevelMeter, each_read_advances_the_display_ramp_one_step)
{
    Level_Meter meter(5.5f, 0.0f);
    EXPECT_EQ(meter.getLeftLevel(), 0.0) << "before prepare the raw result is returned";

    meter.prepare(48000.0, 0.001, 1.2, 0.8);
    // Writing outLeft directly skips update(), so the reads below show only the display ramp.
    meter.outLeft = 1.0;
    // Five steps: 0.2, 0.4, ... 1.0, then it holds.
    EXPECT_NEAR(meter.getLeftLevel(), 0.2, 1e-6);
    EXPECT_NEAR(meter.getLeftLevel(), 0.4, 1e-6);
    for (int i = 0; i < 3; ++i)
        meter.getLeftLevel();
    EXPECT_NEAR(meter.getLeftLevel(), 1.0, 1e-6);
}

TEST(LevelMeter, display_steps_requested_elsewhere_apply_at_the_next_read)
{
    Level_Meter meter(5.5f, 0.0f);
    meter.prepare(48000.0, 0.001, 1.2, 0.8);
    meter.setDisplaySteps(1.5f, 5.5f); // floor(8.25) = 8 steps
    meter.outRight = 1.0;
    // With 8 steps, the first read moves one eighth of the way from 0 to 1.
    EXPECT_NEAR(meter.getRightLevel(), 1.0 / 8.0, 1e-6);
}

TEST(LevelMeter, a_meter_starting_at_one_reads_one_before_any_block)
{
    Level_Meter gr(5.5f, 1.0f);
    EXPECT_EQ(gr.getLeftLevel(), 1.0);
    EXPECT_EQ(gr.stateLeft, 1.0);
    EXPECT_EQ(gr.stateRight, 1.0);
}

TEST(LevelMeter, scaling_lifts_small_reductions_and_stays_within_zero_to_one)
{
    Level_Meter gr(5.5f, 1.0f);
    gr.prepare(48000.0, 0.5, 0.01, 1.0);
    gr.scalingOn = true;
    gr.scaleFactor = 0.17;
    gr.maxScale = 1.3;
    gr.update(0.8, 1.0, 1);
    // The scaled level is 0.8 × ((1 − 0.8) × 0.17 + 1) = 0.8 × 1.034 = 0.8272. At exactly 1.0 the
    // scale term is zero and the level stays 1.
    EXPECT_NEAR(gr.levelLeft, 0.8 * ((1.0 - 0.8) * 0.17 + 1.0), 1e-12);
    EXPECT_EQ(gr.levelRight, 1.0);
    gr.update(-5.0, 50.0, 1);
    EXPECT_EQ(gr.levelLeft, 0.0);
    // For 50, (1 − 50) × 0.17 + 1 = −7.33, and for −5 the level itself is negative; both end at 0.
    EXPECT_EQ(gr.levelRight, 0.0); // a huge level gives a negative scale, held at 0
}

TEST(DriveMeter, follows_its_value_through_the_middle_ramp)
{
    Drive_Meter meter(12.0f, 0.0f);
    meter.update(0.6);
    // Before prepare, update() and getLevel() bypass the ramp and return 0.6 unchanged.
    EXPECT_EQ(meter.getLevel(), 0.6) << "before prepare the raw value is returned";

    meter.prepare(12.0f, 1.0f);
    // prepare() clears the stored value to 0.
    EXPECT_EQ(meter.value.load(), 0.0);
    meter.update(std::numeric_limits<double>::quiet_NaN());
    // A NaN update is read as 0 rather than stored.
    EXPECT_EQ(meter.value.load(), 0.0);
    meter.update(1.2);
    EXPECT_NEAR(meter.getLevel(), 0.1, 1e-6);
}
} // namespace
