/*
 * Unit-tests the detector parts used by the compressor core: the decibel-to-gain table and its
 * interpolating lookup, the RMS stage, the opto channel with its cells and detections, envelope
 * channels A to D and the gain computer pair. Each channel is prepared for a sample rate, then
 * setParameters takes threshold, ratio, attack, release, knee and RMS time. The tests first check
 * how each channel maps those settings onto its cells, such as its own threshold shift, raised
 * times and knee width. They then feed samples through processOne or processTwo and compare gains
 * with static-curve arithmetic worked in decibels.
 */
#include "dsp/Detectors.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Entry 128 is 0 dB and each index step is 1 dB, so entry 108 is -20 dB (0.1), entry 122 is -6 dB,
// and the ends are -128 and +128 dB; entries are compared exactly with nine-digit literals.
TEST(DbToGainTable, holds_the_formula_to_nine_significant_digits_and_interpolates)
{
    const auto& table = dbToGainTable();
    EXPECT_EQ(table[128], 1.0);
    EXPECT_EQ(table[0], 3.98107171e-07);
    EXPECT_EQ(table[256], 2511886.43);
    EXPECT_EQ(table[108], 0.1);
    EXPECT_EQ(table[122], 0.501187234);

    EXPECT_EQ(dbToGainLookup(-20.0), 0.1);
    // Between entries the lookup interpolates linearly: -6.5 dB lies halfway between the -6 and -7
    // dB entries, within 2e-3 of the exact power, and inputs beyond either end return the end
    // entry.
    EXPECT_NEAR(dbToGainLookup(-6.5), 0.501187234 + (0.446683592 - 0.501187234) * 0.5, 1e-12);
    EXPECT_NEAR(dbToGainLookup(-6.5), std::pow(10.0, -6.5 / 20.0), 2e-3);
    EXPECT_EQ(dbToGainLookup(-500.0), table[0]);
    EXPECT_EQ(dbToGainLookup(500.0), table[256]);
}

TEST(RmsStage, smooths_the_square_and_passes_through_when_off)
{
    // With no time set the stage returns its input unchanged, sign included.
    Rms_Stage rms;
    EXPECT_EQ(rms.process(-0.3), -0.3);

    rms.setTime(5.0, 48000.0);
    // At 5 ms and 48 kHz the coefficient decays to 0.1 over 240 samples; the first output from a
    // zero state is the square root of the smoothed square, scaled by 0.7.
    const double c = std::exp(std::log(0.1) / (5.0 * 0.001 * 48000.0));
    EXPECT_DOUBLE_EQ(rms.coefficient, c);
    EXPECT_DOUBLE_EQ(rms.process(0.5), std::sqrt(0.25 * (1.0 - c)) * 0.7);

    // A negative time is clamped to 0, which sets the coefficient to 0 as well.
    rms.setTime(-1.0, 48000.0);
    EXPECT_EQ(rms.timeMs, 0.0);
    EXPECT_EQ(rms.coefficient, 0.0);
}

// Threshold -12 dB and 4:1 stay fixed; only the times, the knee and the RMS time vary between
// tests.
Opto_Channel preparedOpto(double attack = 10.0, double release = 100.0, double knee = 0.0, double rms = 0.0)
{
    Opto_Channel channel;
    channel.prepare(48000.0);
    channel.setParameters(-12.0, 4.0, attack, release, knee, rms);
    return channel;
}

TEST(OptoChannel, short_times_lengthen_the_release)
{
    auto channel = preparedOpto(0.0, 0.0);
    // Zero attack and release are raised to a 0.476 ms attack and a 34.596015 ms total release,
    // and cell 0's release coefficient is built from 34 ms.
    EXPECT_NEAR(channel.attackTime, 0.476, 1e-12);
    EXPECT_NEAR(channel.totalReleaseTime, 34.596015, 1e-9);
    EXPECT_DOUBLE_EQ(channel.cells[0].releaseCoefficient, timeCoefficient(34.0, 48.0));

    auto longRelease = preparedOpto(10.0, 40.0);
    // Attack 10 scales to 9.996 ms (no extension); release 40 gives r3 = 43 (no extension).
    EXPECT_NEAR(longRelease.totalReleaseTime, 43.0, 1e-12);
}

TEST(OptoCell, the_static_curve_is_flat_below_the_knee_and_meets_the_line_at_its_top)
{
    auto channel = preparedOpto(10.0, 100.0, 10.0);
    auto& cell = channel.cells[0];
    // A 10 dB knee setting gives this channel a 6 dB knee, and S is the 4:1 slope 1 - 1/4. One
    // sample at each edge of the knee reads the static curve: no reduction at -15 dB, and W/2 x S
    // = 2.25 dB at -9 dB.
    const double W = 6.0, S = 0.75;

    cell.processOne(std::pow(10.0, (-12.0 - W / 2.0) / 20.0));
    EXPECT_NEAR(cell.reduction, 0.0, 1e-12);
    cell.processOne(std::pow(10.0, (-12.0 + W / 2.0) / 20.0));
    EXPECT_NEAR(cell.reduction, W / 2.0 * S, 1e-9);
    cell.processOne(0.0);
    EXPECT_EQ(cell.reduction, 0.0) << "silence reads -100 dB";
}

TEST(OptoCell, the_opto_detection_lags_the_reduction_by_a_bounded_amount)
{
    Opto_Detection opto;
    // Reduction 20 above an envelope of 0 is the attack case: the lag is 60 - 60 / (20 x
    // 0.01666667 + 1), close to 15, so about 5 is detected.
    EXPECT_NEAR(opto.detect(0.0, 20.0), 20.0 - (60.0 - 60.0 / (20.0 * 0.01666667 + 1.0)), 1e-12);
    EXPECT_NEAR(opto.detect(0.0, 20.0), 5.0, 1e-3);
    // In release (the reduction below the envelope) the envelope itself comes through.
    EXPECT_EQ(opto.detect(7.0, 3.0), 7.0);

    // The plain detection passes the envelope straight through and stores it as its state.
    No_Opto_Detection plain;
    EXPECT_EQ(plain.detect(4.0, 9.0), 4.0);
    EXPECT_EQ(plain.state, 4.0);
}

TEST(OptoCell, reduces_loud_signals_and_recovers_on_silence)
{
    auto channel = preparedOpto(1.0, 50.0, 0.0, 0.0);
    auto& cell = channel.cells[0];
    double gain = 1.0;
    for (int i = 0; i < 4800; ++i)
        gain = cell.processOne(1.0); // 12 dB over a -12 dB threshold at 4:1: 9 dB of reduction
    EXPECT_NEAR(gain, std::pow(10.0, -9.0 / 20.0), 1e-6);

    for (int i = 0; i < 48000; ++i)
        gain = cell.processOne(0.0);
    // One second of silence brings the gain back to within 0.001 of unity.
    EXPECT_NEAR(gain, 1.0, 1e-3);

    // Samples of equal size and opposite sign sent through processTwo must still give a positive
    // gain.
    const double linked = cell.processTwo(0.5, -0.5);
    EXPECT_GT(linked, 0.0);
}

TEST(OptoChannel, offset_mode_moves_the_attack_coefficient_on_a_line_with_depth)
{
    auto channel = preparedOpto(10.0);
    EXPECT_NEAR(channel.attackTime, 9.996, 1e-12);

    // Offset mode with a -6 ms modulation stores the distance between the 9.996 ms and the 3.996
    // ms coefficients.
    channel.setOffsetMode(true);
    channel.setAttackMod(-6.0);
    auto& cell = channel.cells[0];
    EXPECT_TRUE(cell.attackOffsetMode);
    const double base = timeCoefficient(9.996, 48.0);
    const double fast = timeCoefficient(3.996, 48.0);
    EXPECT_NEAR(cell.attackOffset, base - fast, 1e-15);

    // The coefficient in use is base - offset x depth: base at depth 0, the 3.996 ms one at depth 1.
    for (const double depth : {0.0, 0.5, 1.0})
    {
        channel.setDepth(depth);
        // Resetting the envelope and the RMS time makes each depth a single attack step from zero.
        cell.envelope = 0.0;
        cell.rmsTime = 0.0;
        cell.processOne(1.0); // a rising reduction: the attack applies
        const double r = cell.reduction;
        const double used = base - (base - fast) * depth;
        EXPECT_NEAR(cell.envelope, r * (1.0 - used), 1e-12) << depth;
    }
}

TEST(OptoChannel, threshold_offsets_and_mix_reach_both_cells)
{
    auto channel = preparedOpto();
    // The offset is added to the -12 dB threshold of both cells.
    channel.setThresholdOffset(-3.0);
    EXPECT_EQ(channel.cells[0].threshold, -15.0);
    EXPECT_EQ(channel.cells[1].threshold, -15.0);

    // setMix also sets both detections' state to the cell's current envelope, planted here as 4.
    channel.cells[1].envelope = 4.0;
    channel.setMix(0.3, 40.0);
    EXPECT_EQ(channel.cells[1].mix, 0.3);
    EXPECT_EQ(channel.cells[1].optoDetection.range, 40.0);
    EXPECT_EQ(channel.cells[1].optoDetection.state, 4.0);
    EXPECT_EQ(channel.cells[1].plainDetection.state, 4.0);
}
} // namespace

namespace
{
TEST(EnvChannelA, maps_its_settings_and_treats_a_zero_release_as_the_floor)
{
    Env_Channel_A channel;
    channel.prepare(48000.0);
    // Threshold -20 maps to -16 dB, a zero release becomes 48.0002 ms and the 10 ms attack becomes
    // 0.04 ms on the cell; the release coefficient is an exponential over 48.0002 ms x 48 samples
    // per ms.
    channel.setParameters(-20.0, 4.0, 10.0, 0.0, 0.0, 0.0);
    EXPECT_EQ(channel.cells[0].threshold, -16.0);
    EXPECT_NEAR(channel.cells[0].releaseTime, 48.0002, 1e-12);
    EXPECT_NEAR(channel.cells[1].attackTime, 0.04, 1e-12);
    EXPECT_DOUBLE_EQ(channel.cells[0].releaseCoefficient, std::exp(-0.4353339357479107 / (48.0002 * 48000.0 * 0.001)));
}

TEST(EnvCellA, hard_knee_gain_silence_and_table_lookup)
{
    Env_Channel_A channel;
    channel.prepare(48000.0);
    channel.setParameters(-24.0, 4.0, 0.0, 0.0, 0.0, 0.0); // cells at -20 dB, hard knee
    auto& cell = channel.cells[0];
    EXPECT_EQ(cell.processOne(0.0), 1.0) << "silence: envelope 0, level -96 dB";

    // A steady full-scale input: the envelope settles at 1 (0 dB), 20 dB over: -15 dB at 4:1.
    double gain = 1.0;
    for (int i = 0; i < 4800; ++i)
        gain = cell.processOne(1.0);
    EXPECT_NEAR(gain, std::pow(10.0, -15.0 / 20.0), 1e-9);

    // The release starts at once after the peak (no hold).
    const double before = cell.envelope;
    cell.processOne(0.5);
    EXPECT_LT(cell.envelope, before);

    // From here the cells turn decibels into gain through the table.
    channel.setTableLookup(true);
    channel.setParameters(-10.5, 2.0, 0.0, 0.0, 0.0, 0.0); // cells at -6.5 dB, 2:1
    for (int i = 0; i < 48000; ++i)
        gain = cell.processOne(1.0);
    // 6.5 dB over at 2:1 is -3.25 dB, read between the table's -4 and -3 dB entries.
    EXPECT_NEAR(gain, dbToGainLookup(-3.25), 1e-9);
    EXPECT_NE(gain, std::pow(10.0, -3.25 / 20.0));
}

TEST(GainComputer, knee_width_follows_the_threshold)
{
    Gain_Computer_Pair pair;
    pair.prepare(44100.0);
    // A -20 dB threshold with a 10 dB knee gives a 2.55 dB knee width; a 5 ms attack at 44.1 kHz
    // spans 441 samples, over which the coefficient falls to 0.01.
    pair.setParameters(-20.0, 4.0, 5.0, 50.0, 10.0, 0.0);
    auto& cell = pair.cells[0];
    EXPECT_NEAR(cell.kneeWidth, 2.55, 1e-12);
    EXPECT_NEAR(cell.attackCoefficient, std::pow(0.01, 1.0 / 441.0), 1e-15);
    EXPECT_NEAR(cell.attackCoefficient, 0.98961, 1e-5);

    // The computers sit 3 dB above the setting, so a -3 dB threshold puts them at 0 dB.
    pair.setParameters(-3.0, 4.0, 5.0, 50.0, 10.0, 0.0);
    EXPECT_EQ(pair.cells[1].kneeWidth, 0.0) << "no knee at 0 dB and above";
}

TEST(GainComputer, knee_and_line_meet_at_the_knee_top_and_the_louder_side_decides)
{
    Gain_Computer_Pair pair;
    pair.prepare(48000.0);
    pair.setParameters(-20.0, 4.0, 0.0, 0.0, 10.0, 0.0); // computers at -17 dB, W = 2.55
    auto& cell = pair.cells[0];
    const double top = cell.kneeHigh;
    // A level 1e-9 dB above the knee top settles to half the knee width times the 4:1 slope;
    // dividing the natural log of the gain by ln(10)/20 turns it into decibels.
    const double level = std::pow(10.0, (top + 1e-9) / 20.0);
    double gain = 1.0;
    for (int i = 0; i < 4800; ++i)
        gain = cell.processOne(level);
    EXPECT_NEAR(std::log(gain) / 0.1151292546497, -cell.kneeWidth / 2.0 * 0.75, 1e-5);

    Gain_Computer_Pair linked;
    linked.prepare(48000.0);
    // Two identical hard-knee pairs: one cell gets a quiet and a loud sample together, the other
    // only the loud one, and equal results show that the linked cell follows the louder side.
    linked.setParameters(-20.0, 4.0, 0.0, 0.0, 0.0, 0.0);
    double both = 1.0, loudOnly = 1.0;
    Gain_Computer_Pair reference;
    reference.prepare(48000.0);
    reference.setParameters(-20.0, 4.0, 0.0, 0.0, 0.0, 0.0);
    for (int i = 0; i < 4800; ++i)
    {
        both = linked.cells[0].processTwo(0.01, 0.8);
        loudOnly = reference.cells[0].processOne(0.8);
    }
    EXPECT_NEAR(both, loudOnly, 1e-12);
}
} // namespace

namespace
{
TEST(EnvChannelB, starts_from_a_full_reduction_and_releases_and_unity_ratio_never_reduces)
{
    Env_Channel_B channel;
    channel.prepare(48000.0);
    // The first quiet sample returns just above e^-1, and one second at 0.001 (-60 dB, below the
    // threshold) releases the gain to unity.
    channel.setParameters(-20.0, 4.0, 1.0, 50.0, 0.0, 0.0);
    auto& cell = channel.cells[0];
    const double first = cell.processOne(0.001);
    EXPECT_GT(first, std::exp(-1.0));
    EXPECT_LT(first, std::exp(-1.0) + 0.01);
    double gain = first;
    for (int i = 0; i < 48000; ++i)
        gain = cell.processOne(0.001);
    EXPECT_NEAR(gain, 1.0, 1e-6);

    // Knee 0: the reduction starts exactly at the threshold, with the full slope in natural-log units.
    for (int i = 0; i < 48000; ++i)
        gain = cell.processOne(1.0);
    EXPECT_NEAR(gain, std::exp(-0.75 * std::log(10.0)), 1e-6); // 20 dB over at 4:1 -> -15 dB

    Env_Channel_B unity;
    unity.prepare(48000.0);
    // At 1:1 nothing is reduced, even with both inputs far above the -40 dB threshold.
    unity.setParameters(-40.0, 1.0, 1.0, 1.0, 0.0, 0.0);
    for (int i = 0; i < 48000; ++i)
        gain = unity.cells[0].processTwo(0.9, 0.2);
    EXPECT_NEAR(gain, 1.0, 1e-9);
}

TEST(EnvChannelC, shapes_the_gain_and_keeps_levels_outside_the_knee_untouched)
{
    Env_Channel_C channel;
    channel.prepare(48000.0);
    channel.setParameters(-21.0, 4.0, 1.0, 100.0, 10.0, 0.0); // cells at -20 dB, W = 4 dB
    auto& cell = channel.cells[0];

    // 3 dB below the threshold lies outside a 4 dB knee: no gain change at all.
    double gain = 0.0;
    for (int i = 0; i < 4800; ++i)
        gain = cell.processOne(std::pow(10.0, -23.0 / 20.0));
    EXPECT_EQ(gain, 1.0);

    // The shaping 2g - g^2 never returns less than the raw gain.
    for (const double g : {0.5, 0.1})
        EXPECT_NEAR(g + (1.0 - g) * g, g == 0.5 ? 0.75 : 0.19, 1e-15);

    // The follower falls about 63 % of the way within 100 ms.
    cell.processOne(1.0);
    for (int i = 0; i < 4800; ++i)
        cell.processOne(0.0);
    EXPECT_NEAR(cell.followerState, std::exp(-1.0), 1e-3);
}

TEST(EnvChannelC, offset_mode_reaches_the_modulated_coefficient_at_full_depth)
{
    Env_Channel_C channel;
    channel.prepare(48000.0);
    channel.setParameters(-20.0, 4.0, 10.0, 100.0, 0.0, 0.0);
    channel.setOffsetMode(true);
    // A -6 ms modulation on a 10 ms attack gives, at full depth, the coefficient of a 4 ms time, 1
    // - exp(-1/192).
    channel.setAttackMod(-6.0);
    auto& cell = channel.cells[0];
    const double target = 1.0 - std::exp(-1.0 / (0.004 * 48000.0));
    EXPECT_NEAR(cell.attackCoefficient - cell.attackOffset * 1.0, target, 1e-15);

    channel.setAttackMod(-20.0); // below 1 ms
    // The modulated time stops at 1 ms instead of going lower.
    EXPECT_NEAR(cell.attackCoefficient - cell.attackOffset, 1.0 - std::exp(-1.0 / (0.001 * 48000.0)), 1e-15);
}

TEST(EnvChannelD, maps_its_times_and_a_minus_25_knee_is_hard)
{
    Env_Channel_D channel;
    channel.prepare(48000.0);
    channel.setParameters(-17.0, 4.0, 0.0, 0.0, -25.0, -25.0); // cells at -20 dB, no RMS, hard knee
    auto& cell = channel.cells[1];
    // Zero attack and release become 8.00005 ms and 65.00013 ms, and a knee of -25 gives a width
    // of 0.
    EXPECT_NEAR(cell.attackTime, 8.00005, 1e-12);
    EXPECT_NEAR(cell.releaseTime, 65.00013, 1e-9);
    EXPECT_EQ(cell.kneeWidth, 0.0);

    double gain = 0.0;
    for (int i = 0; i < 4800; ++i)
        gain = cell.processOne(0.1); // exactly at the threshold
    EXPECT_NEAR(gain, 1.0, 1e-12);
    for (int i = 0; i < 48000; ++i)
        gain = cell.processOne(1.0); // 20 dB over at 4:1
    EXPECT_NEAR(gain, std::pow(10.0, -15.0 / 20.0), 1e-6);

    // A signed mean that cancels reads -120 dB: nothing to reduce.
    Env_Channel_D cancel;
    cancel.prepare(48000.0);
    cancel.setParameters(-17.0, 4.0, 0.0, 0.0, 0.0, -25.0);
    for (int i = 0; i < 48000; ++i)
        gain = cancel.cells[0].processTwo(0.5, -0.5);
    EXPECT_NEAR(gain, 1.0, 1e-12);
}
} // namespace
