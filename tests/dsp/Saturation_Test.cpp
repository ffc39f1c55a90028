/*
 * Checks Wave_Shaper's curves against tabulated values and Saturation_Unit's drive ramp, dry/wet
 * mix ramps, bias and skew, non-finite guard and metering. It then checks the sub-models one at a
 * time, and sweeps every model number from -14 to 31 in mono and stereo for finite output and no
 * allocation during `process`. Each unit test calls `prepare`, then `setModel` (model, drive,
 * parameter, mix, post gain, post switch), then sets `lastDrive`, `lastWetGain` and
 * `lastDryAmount` by hand so the per-block ramps start where the test needs. Passing true to
 * `process` leaves the dry/wet mix to the caller. The last test uses this to rebuild the mix from
 * JUCE buffer passes and compare bit for bit.
 */
#include "dsp/Saturation_Unit.h"

#include "support/Allocation_Counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{
// One curve type and its expected outputs at the five inputs listed in the test.
struct CurveCase
{
    int curve;
    std::array<double, 5> y; // at x = -2, -0.5, 0.3, 0.9, 1.7
};

// Values worked out independently from the curves' formulas.
const CurveCase curveCases[] = {
    {1, {-0.40000001789457201, -0.27500001117751821, 0.17460000699198064, 0.39420001712210073, 0.40000001789457201}},
    {2, {-0.70483276469913347, -0.29516723530086653, 0.1855471581554847, 0.46652458328685176, 0.6614939453393347}},
    {3, {-0.55000001192092896, -0.27500000596046448, 0.16500000357627867, 0.49500001072883609, 0.55000001192092896}},
    {4, {-0.37440000557899472, -0.17460000260174272, 0.10683360159194472, 0.29250720435869693, 0.39975840595686435}},
    {5, {-0.97999998331069937, -0.36312500052154062, 0.19771499951183794, 0.46840499357879162, 0.37068496744334689}},
    {6, {-1.2525259141544056, -0.67394291075537505, 0.31357046223339458, 0.49149302318717408, 0.50933904048134815}},
    {7, {-0.68000000715255737, -0.34000000357627869, 0.20400000214576722, 0.61200000643730168, 0.68000000715255737}},
    {8, {-0.88571898743351352, -0.40000000596046448, 0.24000000357627868, 0.72000001072883613, 0.83125782001557946}},
    {9, {-0.81836768414311356, -0.43148298474378272, 0.26596818599520561, 0.70499421866473511, 0.89249832940722174}},
    {10, {-0.86762482206823521, -0.41590544153400882, 0.26218135120643171, 0.64466808317912216, 0.84186816354278904}},
    {11, {-0.84999999999999998, -0.42499999999999999, 0.255, 0.76500000000000001, 0.84999999999999998}},
    {12, {-0.74586521733963651, -0.34493967771566642, 0.21647055323219336, 0.54106460340646567, 0.72063849456925233}},
    {13, {-0.80000000000000004, -0.39795200000000003, 0.23984074752000001, 0.6813016473600001, 0.80000000000000004}},
    {14, {-0.92000000000000004, -0.44296296297999999, 0.27232000000368001, 0.72864000009936003, 0.92000000000000004}},
    {15, {-0.8770580193070292, -0.41522739926869984, 0.26413527189768715, 0.63481105427273854, 0.84059589993805295}},
    {16, {-0.76624987749531281, -0.36693186173107373, 0.2367309290869862, 0.54977178280389172, 0.72948651259816732}},
    {17, {-0.52999997138977051, -0.39749997854232788, 0.27029998540878297, 0.5246999716758729, 0.52999997138977051}},
    {18, {-0, -0.4349999874830246, 0.2957999914884567, 0.57419998347759249, 0.2957999914884567}},
    {19, {-0.7349650092488792, -0.33444893924426156, 0.22030451242053981, 0.5044157892204908, 0.69471900455517555}},
    {20, {-0.18620689655172415, -0.49090909090909096, 0.49693251533742333, 0.36431784107946025, 0.21620348563353747}},
    {21, {-0.80000000000000004, -0.80000000000000004, 0.48000000000000009, 0.79999999999999993, 0.80000000000000027}},
    {22, {-0.045814129705443685, -0.019185870294556324, 0.12060565280106506, 0.30324097913645365, 0.42997106447056754}},
    {23, {-0.69999998807907104, -0.30310888616263987, 0.2499499907423767, 0.34824559705672969, 0.59499998986721037}},
    {24, {-0.1600000023841858, -0.1600000023841858, 0.24000000357627868, 0.72000001072883613, 0.83125782001557946}},
    {25,
     {-0.32000000476837143, -0.24000000357627871, 0.24000000357627868, -0.080000001192092884, 0.080000001192092704}},
    {26, {-0.20397023121627078, -0.29755657108946221, 0.22494048828161939, 0.31102199468129499, 0.22971878660131012}},
    {27, {-0.34999999925494185, -0.34999999925494185, 0.29166666604578489, 0.34999999925494185, 0.34999999925494185}},
    {28, {-0.34000000357627869, -0.34000000357627869, 0.30600000321865078, 0.34000000357627869, 0.34000000357627869}},
    {29, {-0.60915962535629198, -0.37503421671555487, 0.27953478721208669, 0.48564338725287082, 0.58758230820569923}},
    {30, {7.2000000000000011, 0.45000000000000007, 0.16200000000000003, 1.4580000000000004, 5.202}},
    {31, {2.2000000476837158, -0.27500000596046448, 0.4290000092983246, 1.8810000407695771, 5.0490001094341279}},
};

// The tolerance is relative: 1e-12 times the larger of 1 and |y|, so curve 30's 7.2 may differ by
// up to 7.2e-12.
TEST(WaveShaper, every_curve_gives_its_values)
{
    const double xs[] = {-2.0, -0.5, 0.3, 0.9, 1.7};
    for (const auto& c : curveCases)
    {
        Wave_Shaper shaper;
        shaper.type = c.curve;
        for (size_t i = 0; i < 5; ++i)
            EXPECT_NEAR(shaper.shape(xs[i]), c.y[i], 1e-12 * std::max(1.0, std::abs(c.y[i])))
                << "curve " << c.curve << " at " << xs[i];
    }

    // Two midpoint values add a sixth input, 0.5, for curves 1 and 16.
    Wave_Shaper one, sixteen;
    one.type = 1;
    sixteen.type = 16;
    EXPECT_DOUBLE_EQ(one.shape(0.5), 0.2750000111775182);
    EXPECT_DOUBLE_EQ(sixteen.shape(0.5), 0.3669318617310737);

    // A type outside the table passes the input through unchanged and still records it as both
    // last input and last output.
    Wave_Shaper unknown;
    unknown.type = 32;
    EXPECT_EQ(unknown.shape(0.7), 0.7);
    EXPECT_EQ(unknown.lastInput, 0.7);
    EXPECT_EQ(unknown.lastOutput, 0.7);
}

// Fills every channel with one value.
juce::AudioBuffer<double> constant(int channels, int n, double value)
{
    juce::AudioBuffer<double> buffer(channels, n);
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), value, n);
    return buffer;
}

// Model 0 does no shaping, and a mix of 1 with both mix memories at 1 removes any mix ramp. Only
// the drive ramps, from the starting `lastDrive` of 0 to 2 over 64 samples: sample i gets 0.25 ×
// 2i/64, so sample 32 is 0.25.
TEST(SaturationUnit, without_shaping_and_fully_wet_it_is_the_drive_ramped_from_the_last_drive)
{
    Saturation_Unit unit;
    unit.prepare(48000.0, 64, 2);
    unit.setModel(0, 2.0, 0.0, 1.0, 1.0, false);
    unit.lastWetGain = 1.0;
    unit.lastDryAmount = 1.0;

    auto buffer = constant(2, 64, 0.25);
    unit.process(buffer, false);
    for (int i = 0; i < 64; ++i)
        ASSERT_NEAR(buffer.getSample(0, i), 0.25 * (i * 2.0 / 64.0), 1e-15) << i;

    buffer = constant(2, 64, 0.25);
    unit.process(buffer, false);
    // In the second block the drive has settled at 2, so every sample is 0.25 × 2.
    EXPECT_EQ(buffer.getSample(1, 10), 0.5);
}

TEST(SaturationUnit, fully_dry_returns_the_input_once_the_first_block_has_faded_in)
{
    Saturation_Unit unit;
    unit.prepare(48000.0, 32, 2);
    unit.setModel(3, 4.0, 0.0, 0.0, 1.0, false);

    // First block: the wet path fades in from 0 (to 0) and the dry path from full level (1 - 0 = 1).
    auto first = constant(2, 32, 0.3);
    unit.process(first, false);
    // At the end of the first block the dry ramp has reached full level and the wet ramp 0, so the
    // output is the input.
    EXPECT_NEAR(first.getSample(0, 31), 0.3, 1e-15);

    auto second = constant(2, 32, 0.3);
    unit.process(second, false);
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(second.getSample(0, i), 0.3);
}

// The first block, fully dry with the drive already at 1, settles both mix memories at 0 before
// the mix jumps to 1.
TEST(SaturationUnit, a_mix_change_ramps_both_paths_in_the_next_block_only)
{
    Saturation_Unit unit;
    unit.prepare(48000.0, 100, 1);
    unit.setModel(0, 1.0, 0.0, 0.0, 1.0, false);
    unit.lastDrive = 1.0;
    auto settle = constant(1, 100, 0.5);
    unit.process(settle, false);

    // Wet and dry are the same signal here (no shaping, unit drive): a ramp on both keeps their sum constant, so
    // shape the wet path to see the ramp.
    unit.setModel(7, 1.0, 0.0, 1.0, 1.0, false);
    auto ramp = constant(1, 100, 0.5);
    unit.process(ramp, false);
    // Curve 7 is 0.68x over this range (table: 0.3 gives 0.204), so the wet signal is 0.34.
    // Halfway through the ramp the output is 0.25 + 0.17 = 0.42.
    const double wet = 0.5 * 0.6800000071525574;
    EXPECT_NEAR(ramp.getSample(0, 0), 0.5, 1e-12);
    EXPECT_NEAR(ramp.getSample(0, 50), 0.5 * 0.5 + wet * 0.5, 1e-12);

    auto after = constant(1, 100, 0.5);
    unit.process(after, false);
    for (int i = 0; i < 100; ++i)
        ASSERT_NEAR(after.getSample(0, i), wet, 1e-15);
}

// With every memory at 1 nothing ramps. The expected values show the bias mirrored between the
// sides: the left side scales the input by (1 - 0.52b) and the right by (1 + 0.52b), and 0.6366…
// is 2/π normalising atan. With b = 0.5 and s = 0.1 the left gain is 0.9 × 0.98 of its curve.
TEST(SaturationUnit, curve_sixteen_takes_bias_and_skew_mirrored_on_the_two_sides)
{
    const double b = 0.5, s = 0.1, x = 0.4;
    Saturation_Unit unit;
    unit.prepare(48000.0, 16, 2);
    unit.setModel(16, 1.0, 0.0, 1.0, 1.0, false);
    unit.setBias(b, s);
    unit.lastDrive = unit.lastWetGain = unit.lastDryAmount = 1.0;

    auto buffer = constant(2, 16, x);
    unit.process(buffer, false);
    const double left =
        (1 - 0.04 * b) * (1 - s) * std::atan(1.3 * (1 - 0.52 * b) * x) * 0.636619772367581 * (1 + 0.52 * b);
    const double right =
        (1 + 0.04 * b) * (1 + s) * std::atan(1.3 * (1 + 0.52 * b) * x) * 0.636619772367581 * (1 - 0.52 * b);
    EXPECT_NEAR(buffer.getSample(0, 5), left, 1e-14);
    EXPECT_NEAR(buffer.getSample(1, 5), right, 1e-14);
}

// Curve 30 grows without bound (1.8x² in the table), so 1e200 overflows. The wet path turns that
// into 0.
TEST(SaturationUnit, non_finite_shaping_becomes_silence_but_the_dry_share_is_not_guarded)
{
    Saturation_Unit unit;
    unit.prepare(48000.0, 8, 1);
    unit.setModel(30, 1.0, 0.0, 1.0, 1.0, false); // an unbounded curve
    unit.lastDrive = unit.lastWetGain = unit.lastDryAmount = 1.0;
    auto loud = constant(1, 8, 1e200);
    unit.process(loud, false);
    EXPECT_EQ(loud.getSample(0, 3), 0.0);

    // At half mix a NaN input still comes out as NaN, because the dry half adds the input without
    // the guard.
    unit.setModel(30, 1.0, 0.0, 0.5, 1.0, false);
    unit.lastWetGain = unit.lastDryAmount = 0.5;
    auto nan = constant(1, 8, std::numeric_limits<double>::quiet_NaN());
    unit.process(nan, false);
    EXPECT_TRUE(std::isnan(nan.getSample(0, 3)));
}

// Parameter 0.5 picks curve type 1 for model -8, giving 1.5 × (0.5 - 0.045) = 0.6825 at 0.5. A
// skew of 0.2 then scales left by 0.8 and right by 1.2, but a mono unit is left unskewed.
TEST(SaturationUnit, sub_models_take_the_skew_after_the_guard_and_only_in_stereo)
{
    for (const int channels : {1, 2})
    {
        Saturation_Unit unit;
        unit.prepare(48000.0, 8, channels);
        unit.setModel(-8, 1.0, 0.5, 1.0, 1.0, false); // curve type 1
        unit.setBias(0.0, 0.2);
        unit.lastDrive = unit.lastWetGain = unit.lastDryAmount = 1.0;
        auto buffer = constant(channels, 8, 0.5);
        unit.process(buffer, false);
        const double shaped = 1.5 * (0.5 - 0.6 * 0.5 * 0.5 * 0.6 * 0.5);
        EXPECT_NEAR(buffer.getSample(0, 2), shaped * (channels == 2 ? 0.8 : 1.0), 1e-14) << channels;
        if (channels == 2)
        {
            EXPECT_NEAR(buffer.getSample(1, 2), shaped * 1.2, 1e-14);
        }
    }
}

// With mixing left to the caller, the output is just 0.1 × 3 = 0.3 despite the half mix, and the
// unit's dry buffer keeps the 0.9 it was given.
TEST(SaturationUnit, mixing_outside_leaves_the_wet_signal_and_the_dry_copy_alone)
{
    Saturation_Unit unit;
    unit.prepare(48000.0, 8, 1);
    unit.setModel(0, 3.0, 0.0, 0.5, 1.0, false);
    unit.lastDrive = 3.0;
    auto dry = constant(1, 8, 0.9);
    unit.dryBuffer.makeCopyOf(dry);
    auto buffer = constant(1, 8, 0.1);
    unit.process(buffer, true);
    EXPECT_NEAR(buffer.getSample(0, 4), 0.3, 1e-15);
    EXPECT_EQ(unit.dryBuffer.getSample(0, 4), 0.9);
}

// Only channel 1 has a sample, -0.4, which the drive of 2 takes to a peak of 0.8. The RMS matches
// that channel's four samples: sqrt(0.64/4) = 0.4.
TEST(SaturationUnit, measures_peak_and_rms_after_the_drive)
{
    Saturation_Unit unit;
    unit.prepare(48000.0, 4, 2);
    unit.setModel(0, 2.0, 0.0, 1.0, 1.0, false);
    unit.lastDrive = 2.0;
    unit.measurePeak = unit.measureRms = true;
    juce::AudioBuffer<double> buffer(2, 4);
    buffer.clear();
    buffer.setSample(1, 2, -0.4);
    unit.process(buffer, false);
    EXPECT_DOUBLE_EQ(unit.peakLevel, 0.8);
    EXPECT_DOUBLE_EQ(unit.rmsLevel, std::sqrt(0.64 / 4.0));
}

// Sub-models ------------------------------------------------------------------------------------------------------

TEST(SatModels, quadratic_clip_points_and_the_noise_floor_of_silence)
{
    // Seeds the C generator so the noise in the silent samples is repeatable.
    std::srand(3);
    Sat_Model_12 model;
    model.prepare(48000.0);
    // The first input is 0.5 after the 0.52 scale and should give 0.75. The second is just past
    // the clip point, and ±50 must clip to exactly ±1.
    double samples[] = {0.5 / 0.52, 1.0 / 0.52 + 0.01, 50.0, 0.0, 0.0, -50.0};
    model.processMono(samples, 6);
    EXPECT_NEAR(samples[0], 0.75, 1e-15);
    EXPECT_EQ(samples[1], 1.0);
    EXPECT_EQ(samples[2], 1.0);
    EXPECT_GT(samples[3], 0.0);
    EXPECT_LT(samples[3], 5.3e-8);
    EXPECT_NE(samples[3], samples[4]) << "the noise word advances every sample";
    EXPECT_EQ(samples[5], -1.0);
}

TEST(SatModels, noise_words_follow_the_seeded_c_library_generator)
{
    // Reseeding with the same value before each `prepare` must give the same pair of words. Left
    // and right still differ, and each is at least 16386.
    std::srand(42);
    Sat_Model_14 a;
    a.prepare(44100.0);
    std::srand(42);
    Sat_Model_14 b;
    b.prepare(44100.0);
    EXPECT_EQ(a.wordLeft, b.wordLeft);
    EXPECT_EQ(a.wordRight, b.wordRight);
    EXPECT_NE(a.wordLeft, a.wordRight);
    EXPECT_GE(a.wordLeft, 16386u);

    std::uint32_t word = 1;
    // With shifts of 13, 17 and 5, a state of 1 becomes 8193, stays 8193, then 8193 ^ 262176 =
    // 270369.
    saturation::xorshift32(word);
    EXPECT_EQ(word, 270369u);
}

TEST(SatModels, sine_clip_rises_to_one_and_falls_back_at_the_clip_level)
{
    Sat_Model_14 model;
    model.prepare(48000.0);
    // 0.59 × 1 + 1.57 = 2.16, the clip level that model 13 takes for a parameter of 1. An input
    // near π/2 gives about 1, while 3.0 is clipped to 2.16 before the sine.
    model.clipLevel = 0.59 * 1.0 + 1.57;
    model.useLibrarySine = true;
    double samples[] = {1.57, 3.0};
    model.processMono(samples, 2);
    EXPECT_NEAR(samples[0], 1.0, 1e-6);
    EXPECT_DOUBLE_EQ(samples[1], std::sin(2.16));
}

// `setParameter(1.0)` gives one power. Writing the parameter directly takes effect only when
// `setRate` recomputes: 0.5 then gives 5 powers, 1/6 and a normaliser of 1.2.
TEST(SatModels, power_count_follows_the_parameter)
{
    Sat_Model_5 model;
    model.setParameter(1.0);
    EXPECT_EQ(model.powerCount, 1);
    model.parameter = 0.5;
    model.setRate(48000.0);
    EXPECT_EQ(model.powerCount, 5);
    EXPECT_DOUBLE_EQ(model.inversePowerPlusOne, 1.0 / 6.0);
    EXPECT_DOUBLE_EQ(model.normaliser, 1.2);
}

TEST(SatModels, the_unit_selects_curve_types_and_clip_levels_through_the_parameter)
{
    Saturation_Unit unit;
    unit.setModel(-8, 1.0, 0.5, 1.0, 1.0, false);
    EXPECT_EQ(unit.model8->curveType, 1);
    unit.setModel(-8, 1.0, 1.0, 1.0, 1.0, false);
    EXPECT_EQ(unit.model8->curveType, 2);
    unit.setModel(-13, 1.0, 1.0, 1.0, 1.0, false);
    EXPECT_DOUBLE_EQ(unit.model13->clipLevel, 2.16);
    unit.setModel(-1, 1.0, 1.0, 1.0, 1.0, false);
    EXPECT_EQ(unit.model1->gainCeiling, 1.0);
    unit.setModel(-1, 1.0, 7.0, 1.0, 1.0, false);
    EXPECT_EQ(unit.model1->gainCeiling, 1.0) << "other values change nothing";
}

// The input is clipped to 2.16, its sine is taken, and the result is clipped and taken through the
// sine once more, so the output is sin(sin(2.16)).
TEST(SatModels, the_double_sine_clip_clips_before_and_after_the_first_sine)
{
    Sat_Model_13 model;
    model.prepare(48000.0);
    model.clipLevel = 2.16;
    model.useLibrarySine = true;
    double samples[] = {10.0};
    model.processMono(samples, 1);
    EXPECT_DOUBLE_EQ(samples[0], std::sin(std::sin(2.16)));
}

// 20000 samples at 0.5 pull the tracked gain into (0.4, 0.6). Silence must then leave it within
// 1e-12 of where it was.
TEST(SatModels, gain_tracking_clip_pulls_its_gain_down_on_loud_input_and_holds_on_silence)
{
    Sat_Model_1 model;
    std::vector<double> loud(20000, 0.5);
    model.processMono(loud.data(), static_cast<int>(loud.size()));
    EXPECT_LT(model.gainState, 0.6);
    EXPECT_GT(model.gainState, 0.4);

    const double held = model.gainState;
    std::vector<double> silence(1000, 0.0);
    model.processMono(silence.data(), 1000);
    EXPECT_NEAR(model.gainState, held, 1e-12);
}

// Dividing out the 0.54 output scale recovers the slew-limited signal, whose steps from 0 towards
// a step of 1 at 44.1 kHz must each stay within 0.33362176.
TEST(SatModels, the_slew_limit_caps_each_step_before_the_output_scale)
{
    Sat_Model_2 model;
    model.setRate(44100.0);
    model.shortPolynomial = true;
    std::vector<double> step(64, 1.0);
    model.processMono(step.data(), 64);
    double previous = 0.0;
    for (const double y : step)
    {
        EXPECT_LE(std::abs(y / 0.54 - previous), 0.33362176 + 1e-12);
        previous = y / 0.54;
    }
}

// The first output is 0.75 × 0.766 ≈ 0.5745. Each later one adds 0.25 of the previous output, so
// the samples rise towards 0.766 without reaching it in four samples.
TEST(SatModels, the_memory_limit_glides_towards_its_bounds)
{
    Sat_Model_7 model;
    model.setRate(44100.0); // k = 0.25
    std::vector<double> high(4, 2.0);
    model.processMono(high.data(), 4);
    EXPECT_NEAR(high[0], 0.75 * 0.766, 1e-15);
    EXPECT_NEAR(high[1], 0.75 * 0.766 + 0.25 * high[0], 1e-15);
    EXPECT_LT(high[3], 0.766);
    EXPECT_GT(high[3], high[2]);
}

// The window is about 12.45 ms of samples: 549 at 44.1 kHz, 2390 at 192 kHz and 99 at 8 kHz. At
// 400 kHz that would be about 4980, but the window stops at 2440, the length of its history.
TEST(SatModels, level_window_scales_with_the_rate_and_stays_within_its_history)
{
    const std::pair<double, int> cases[] = {{44100.0, 549}, {192000.0, 2390}, {400000.0, 2440}, {8000.0, 99}};
    for (const auto& [rate, window] : cases)
    {
        Sat_Model_11 model;
        model.prepare(rate);
        EXPECT_EQ(model.windowLength, window) << rate;
    }
}

// The shape constant T is the same at 44.1 and 96 kHz, while c and L are recomputed per rate.
TEST(SatModels, split_integrator_shape_is_the_same_at_every_rate_but_its_coefficients_move)
{
    Sat_Model_3 slow, fast;
    slow.setRate(44100.0);
    fast.setRate(96000.0);
    EXPECT_DOUBLE_EQ(slow.T, 12.700955833500002);
    EXPECT_DOUBLE_EQ(fast.T, 12.700955833500002);
    EXPECT_NE(slow.c, fast.c);
    EXPECT_NE(slow.L, fast.L);
}

TEST(SatModels, alternating_smoothers_give_even_and_odd_samples_their_own_state)
{
    Sat_Model_6 six;
    six.setRate(48000.0);
    std::vector<double> a(4, 0.4);
    six.processMono(a.data(), 4);
    // Each state moves every other sample: pairs (0, 1) and (2, 3) see the same update, 1 and 2 do not.
    EXPECT_EQ(a[0], a[1]);
    EXPECT_NE(a[1], a[2]);
    EXPECT_EQ(a[2], a[3]);

    // A parameter of 1 puts both blends at 1, and its samples 1 and 2 must also come from
    // different states.
    Sat_Model_9 nine;
    nine.setRate(48000.0);
    nine.setParameter(1.0);
    EXPECT_EQ(nine.blendA, 1.0);
    EXPECT_EQ(nine.blendB, 1.0);
    std::vector<double> b(4, 0.4);
    nine.processMono(b.data(), 4);
    EXPECT_NE(b[1], b[2]);
}

// Every gain starts at 0.5 except the first. A transient of 8.0 must zero all six gains and the
// output sample.
TEST(SatModels, harmonic_gains_fade_on_transients_and_a_negative_low_gain_silences_the_rest)
{
    Sat_Model_10 model;
    model.setRate(48000.0);
    for (auto& ch : model.channels)
        ch.gains = {0.5, 0.5, 0.5, 0.5, 0.5, 0.5};
    model.channels[0].gains[0] = 0.0; // g3 goes negative on the first transient
    double samples[] = {8.0};
    model.processMono(samples, 1);
    for (const double g : model.channels[0].gains)
        EXPECT_EQ(g, 0.0);
    EXPECT_EQ(samples[0], 0.0);
}

// One sweep case: a model number and a channel count.
struct ModelCase
{
    int model;
    int channels;
};

void PrintTo(const ModelCase& c, std::ostream* os)
{
    *os << "model " << c.model << ", " << c.channels << " ch";
}

// Fixture for the sweep over every model in mono and stereo.
class EverySubModel : public ::testing::TestWithParam<ModelCase>
{
};

// Seeds the C generator for the noise models. The polynomial and sine switches are set before
// `setModel` so each model runs those paths. A drive of 3 with post gain and bias keeps every
// stage active.
TEST_P(EverySubModel, stays_finite_on_extreme_input_and_allocates_nothing_once_prepared)
{
    std::srand(9);
    Saturation_Unit unit;
    unit.prepare(96000.0, 256, GetParam().channels);
    unit.model2->shortPolynomial = unit.model3->shortPolynomial = unit.model4->shortPolynomial = true;
    unit.model13->useLibrarySine = unit.model14->useLibrarySine = true;
    unit.setModel(GetParam().model, 3.0, 0.7, 0.8, 0.9, true);
    unit.setBias(0.3, 0.05);

    juce::AudioBuffer<double> buffer(GetParam().channels, 256);
    juce::Random random(5);
    for (int block = 0; block < 8; ++block)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < 256; ++i)
            {
                // Roughly one sample in 20 is +infinity, one in 20 is -1e300 and one in 20 is
                // zero. The rest are uniform in [-3, 3).
                const int pick = random.nextInt(20);
                const double value = pick == 0   ? std::numeric_limits<double>::infinity()
                                     : pick == 1 ? -1e300
                                     : pick == 2 ? 0.0
                                                 : (random.nextDouble() - 0.5) * 6.0;
                buffer.setSample(ch, i, value);
            }
        corvane_test::Scoped_Allocation_Count count;
        unit.process(buffer, true); // without the dry share, which carries the input unguarded
        // The allocation count is enforced only where the counter sees every allocation.
        if (corvane_test::countsEveryAllocation())
        {
            ASSERT_EQ(count.count(), 0u);
        }
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_TRUE(std::isfinite(buffer.getSample(ch, i))) << "model " << GetParam().model;
    }
}

// 46 model numbers from -14 to 31, each in mono and stereo: 92 cases.
std::vector<ModelCase> allModels()
{
    std::vector<ModelCase> cases;
    for (int model = -14; model <= 31; ++model)
        for (const int channels : {1, 2})
            cases.push_back({model, channels});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(All, EverySubModel, ::testing::ValuesIn(allModels()),
                         [](const auto& c)
                         {
                             // Test names cannot hold a minus sign, so -14 in mono becomes
                             // "minus14_1ch".
                             return (c.param.model < 0 ? "minus" + std::to_string(-c.param.model)
                                                       : std::to_string(c.param.model)) +
                                    "_" + std::to_string(c.param.channels) + "ch";
                         });
} // namespace

// The unit's own mix runs in one pass; it must give, bit for bit, what the buffer-wide gain and add passes give on
// the same shaped signal, including where a gain of 0 clears (+0, never -0 or NaN), an odd sample left after the
// pairs, a signed zero in the dry share and a sample the drive takes beyond the finite range.
TEST(SaturationUnit, the_one_pass_mix_is_bit_identical_to_separate_gain_and_add_passes)
{
    // One mix setting, with the same meanings as `setModel`'s arguments, plus the skew passed to
    // `setBias`.
    struct Setting
    {
        int model;
        double drive, mix, skew, post;
        bool postOn;
    };
    // Mixes of 1, 0 and values between, on model 0 and two sub-models, with post gains of 0, 0.5,
    // 0.8, 1 and 2 and skews of either sign.
    const Setting settings[] = {
        {0, 1.0, 1.0, 0.0, 1.0, false},   {0, 2.5, 0.35, 0.0, 1.0, false}, {0, 1.0, 0.0, 0.0, 1.0, false},
        {-2, 4.0, 0.35, 0.1, 0.5, true},  {-2, 4.0, 1.0, 1.0, 0.0, true},  {-2, 0.0, 0.6, -0.2, 2.0, true},
        {-10, 1.7, 0.5, 0.05, 1.0, true}, {-10, 1.7, 0.0, 0.0, 0.8, true},
    };
    constexpr int n = 37;
    for (const auto& s : settings)
    {
        Saturation_Unit unit, reference;
        for (auto* u : {&unit, &reference})
        {
            u->prepare(48000.0, 64, 2);
            u->setModel(s.model, s.drive, 0.5, s.mix, s.post, s.postOn);
            u->setBias(0.0, s.skew);
            u->lastDrive = s.drive;
            // Both memories start at the unit's own float mix read back as double, so no mix ramp
            // runs and a plain `applyGain` matches.
            u->lastWetGain = u->lastDryAmount = static_cast<double>(u->mix);
        }

        juce::AudioBuffer<double> input(2, n);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                input.setSample(ch, i, i % 9 == 4 ? -0.0 : 0.7 * std::sin(0.3 * i + ch));
        // Driven by up to 4.0, this sample leaves the finite range.
        input.setSample(1, 20, 1e308);

        // Three blocks, so state carried between blocks must keep both units in step.
        for (int block = 0; block < 3; ++block)
        {
            auto shipped = input;
            unit.process(shipped, false);

            auto wet = input;
            auto dry = input;
            // The reference skips its mix, which is then rebuilt with JUCE's own passes: wet gain,
            // dry gain, add, and the post gain only for a sub-model with it switched on.
            reference.process(wet, true);
            const double w = static_cast<double>(reference.mix);
            wet.applyGain(w);
            dry.applyGain(1.0 - w);
            for (int ch = 0; ch < 2; ++ch)
                wet.addFrom(ch, 0, dry, ch, 0, n);
            if (s.model < 0 && s.postOn)
                wet.applyGain(s.post);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                {
                    // Compared with `memcmp`, so a -0 against +0 or two differing NaNs count as
                    // mismatches.
                    const double a = shipped.getSample(ch, i), b = wet.getSample(ch, i);
                    ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0)
                        << "model " << s.model << ", mix " << s.mix << ", skew " << s.skew << ", block " << block
                        << ", channel " << ch << ", sample " << i << ": " << a << " against " << b;
                }
        }
    }
}
