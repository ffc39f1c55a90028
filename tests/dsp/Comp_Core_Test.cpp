/*
 * Exercises the compressor core end to end on generated sine blocks. makeCore builds every core
 * the same way: it turns table lookup on, prepares for the rate, channel count and a 512-sample
 * block, passes every Settings field to setParameters in declaration order, and copies the current
 * output gain into the previous one. Tests then drive process or processSample and read the core's
 * public state, such as the gain readings, release, keyState, detector cell thresholds and
 * dryBuffer. From that state they check detector models, linking, the soft clip, fading, mixing,
 * automatic times, parameter clamping and that processing allocates nothing.
 */
#include "dsp/Comp_Core.h"

#include "support/Allocation_Counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
// Defaults for every core unless a test overrides a field; the field order mirrors the argument
// order of setParameters, so a new parameter has to be added in the same position in both.
struct Settings
{
    float threshold = -20.0f, ratio = 4.0f, attack = 5.0f, release = 100.0f, knee = 0.0f, rms = 0.0f, floorDb = -60.0f;
    int model = 1;
    float parallel1 = 0.0f, parallel2 = 0.0f;
    bool listen = false;
    int highPass = 0;
    bool autoMakeup = false;
    int inputMode = 0;
    bool midSide = false, link = true;
    int voicing = -1;
    float voicingSetting = 0.0f, saturation = 0.0f, mix = 100.0f;
    bool bypass = false, autoAttack = false, autoRelease = false, externalKey = false;
};

std::unique_ptr<Comp_Core> makeCore(const Settings& s, int channels = 2, double rate = 48000.0)
{
    auto core = std::make_unique<Comp_Core>(3);
    core->setTableLookup(true);
    core->prepare(rate, channels, 512);
    core->setParameters(s.threshold, s.ratio, s.attack, s.release, s.knee, s.rms, s.floorDb, s.model, s.parallel1,
                        s.parallel2, s.listen, s.highPass, s.autoMakeup, s.inputMode, s.midSide, s.link, s.voicing,
                        s.voicingSetting, s.saturation, s.mix, s.bypass, s.autoAttack, s.autoRelease, s.externalKey);
    // Without this copy the first processed block fades in from silence, as the fade-in test below
    // shows by skipping it; with it, single-block measurements start at the settled output gain.
    core->outputGainPrevious = core->outputGain;
    return core;
}

// Each channel is a sine advancing 0.07 radians per sample and offset 0.3 radians per channel;
// passing block x n x 0.07 as the phase continues the same wave across consecutive blocks.
juce::AudioBuffer<double> tone(int channels, int n, double amplitude, double phase = 0.0)
{
    juce::AudioBuffer<double> buffer(channels, n);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < n; ++i)
            buffer.setSample(ch, i, amplitude * std::sin(phase + i * 0.07 + ch * 0.3));
    return buffer;
}

TEST(CompCore, every_detector_model_compresses_and_the_floor_holds)
{
    // Each of models 0 to 5 gets a -60 dB threshold at 20:1, so a full-scale tone drives deep
    // reduction; the -60 dB floor is a linear gain of 0.001, which the lowest gain seen over 40
    // blocks must not go below.
    for (int model = 0; model <= 5; ++model)
    {
        Settings s;
        s.model = model;
        s.threshold = -60.0f;
        s.ratio = 20.0f;
        auto core = makeCore(s);
        double lowest = 1.0;
        for (int block = 0; block < 40; ++block)
        {
            auto buffer = tone(2, 512, 1.0, block * 512 * 0.07);
            core->process(buffer, buffer);
            lowest = std::min(lowest, std::min(core->gainLeft, core->gainRight));
        }
        EXPECT_LT(lowest, 0.5) << "model " << model;
        EXPECT_GE(lowest, 0.001 - 1e-12) << "model " << model;
    }
}

TEST(CompCore, a_mono_linked_block_gives_one_gain_for_both_sides)
{
    Settings s;
    s.threshold = -30.0f;
    auto core = makeCore(s, 1);
    auto buffer = tone(1, 512, 0.8);
    core->process(buffer, buffer);
    EXPECT_LT(core->gainLeft, 1.0);
    // With one channel and link on, the right reading must be identical to the left, not merely
    // close.
    EXPECT_EQ(core->gainLeft, core->gainRight);
}

TEST(CompCore, gain_computer_output_passes_its_soft_clip_even_at_unity_gain)
{
    Settings s;
    s.model = 5;
    // A threshold 30 dB above full scale leaves the compressor at unity, so the constant 2.0 input
    // reaches sample 3 shaped only by the output soft clip, which brings it to 1.4.
    s.threshold = 30.0f;
    auto core = makeCore(s, 1);
    juce::AudioBuffer<double> buffer(1, 4);
    for (int i = 0; i < 4; ++i)
        buffer.setSample(0, i, 2.0);
    core->process(buffer, buffer);
    EXPECT_NEAR(buffer.getSample(0, 3), 1.4, 1e-12);
}

TEST(CompCore, the_first_block_after_building_fades_in_then_runs_at_unity)
{
    Settings s;
    s.threshold = 30.0f;
    // Built without makeCore, so the previous output gain is never aligned and the gain ramps up
    // across the first 64-sample block: sample 0 is silent and sample 32 carries half of the 0.1
    // input, 0.05.
    auto core = std::make_unique<Comp_Core>(3);
    core->prepare(48000.0, 2, 64);
    core->setParameters(s.threshold, s.ratio, s.attack, s.release, s.knee, s.rms, s.floorDb, s.model, s.parallel1,
                        s.parallel2, s.listen, s.highPass, s.autoMakeup, s.inputMode, s.midSide, s.link, s.voicing,
                        s.voicingSetting, s.saturation, s.mix, s.bypass, s.autoAttack, s.autoRelease, s.externalKey);
    juce::AudioBuffer<double> buffer(2, 64);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            buffer.setSample(ch, i, 0.1);
    core->process(buffer, buffer);
    EXPECT_EQ(buffer.getSample(0, 0), 0.0);
    EXPECT_NEAR(buffer.getSample(0, 32), 0.05, 1e-12);

    // The second block runs at the settled unity gain, so the input passes unchanged.
    for (int i = 0; i < 64; ++i)
        buffer.setSample(0, i, 0.1), buffer.setSample(1, i, 0.1);
    core->process(buffer, buffer);
    EXPECT_NEAR(buffer.getSample(1, 10), 0.1, 1e-12);
}

TEST(CompCore, threshold_follow_raises_the_detector_threshold_until_the_gain_falls)
{
    Settings s;
    s.inputMode = 2;
    s.model = 1;
    auto core = makeCore(s, 1);
    // Input mode 2 with a follow amount of 25 dB: after one sample, detector A's cell threshold is
    // the -20 dB setting, plus the 4 dB that channel A adds to every threshold, plus 25, giving 9
    // dB.
    core->thresholdFollow = 25.0;
    double left = 0.0, right = 0.0;
    core->processSample(1, left, right, 0.0, 0.0);
    EXPECT_NEAR(core->envChannelA->cells[0].threshold, -20.0 + 4.0 + 25.0, 1e-12);

    // A forced gain of 0.25 gives an offset of 25 x sqrt(0.25) = 12.5 dB, which replaces the
    // follow amount: the cell drops to -16 + 12.5 = -3.5 dB.
    core->gainLeft = core->gainRight = 0.25;
    const double offset = 25.0 * std::sqrt(0.25);
    core->setThresholdOffset(offset);
    EXPECT_NEAR(core->envChannelA->cells[0].threshold, -16.0 + 12.5, 1e-12);
}

TEST(CompCore, the_side_chain_high_pass_runs_from_twenty_hertz)
{
    // A 19 Hz corner leaves the key sample untouched at 0.5, while 20 Hz engages the filter and
    // alters it.
    for (const int corner : {19, 20})
    {
        Settings s;
        s.highPass = corner;
        auto core = makeCore(s, 1);
        double left = 0.5, right = 0.5;
        core->processSample(1, left, right, 0.5, 0.5);
        if (corner == 19)
        {
            EXPECT_EQ(core->keyState[0], 0.5);
        }
        else
        {
            EXPECT_NE(core->keyState[0], 0.5);
        }
    }
}

TEST(CompCore, a_partial_mix_adds_the_dry_share_and_a_full_mix_makes_no_copy)
{
    Settings full;
    full.threshold = 30.0f;
    auto core = makeCore(full, 2);
    // Cleared first, so any copy of the dry signal made at full mix would show as a nonzero
    // magnitude.
    core->dryBuffer.clear();
    auto buffer = tone(2, 256, 0.3);
    core->process(buffer, buffer);
    EXPECT_EQ(core->dryBuffer.getMagnitude(0, 256), 0.0);

    Settings half = full;
    half.threshold = -40.0f;
    half.ratio = 20.0f;
    half.mix = 50.0f;
    auto blended = makeCore(half, 2);
    // Same settings as the blend except for a mix of 100, giving the pure wet output that the 50 %
    // blend must average with the untouched input, sample for sample.
    auto wetOnly = makeCore(
        [&]
        {
            auto w = half;
            w.mix = 100.0f;
            return w;
        }(),
        2);
    auto a = tone(2, 256, 0.3), b = tone(2, 256, 0.3);
    // Copied before the in-place processing overwrites a.
    const auto input = a;
    blended->process(a, a);
    wetOnly->process(b, b);
    for (int i = 0; i < 256; ++i)
        ASSERT_NEAR(a.getSample(0, i), 0.5 * b.getSample(0, i) + 0.5 * input.getSample(0, i), 1e-12);
}

TEST(CompCore, mid_side_matrix_round_trips)
{
    // Encoding to mid and side and decoding straight back must restore each sample to within
    // 1e-15.
    Ms_Matrix matrix;
    auto buffer = tone(2, 64, 0.7);
    const auto input = buffer;
    matrix.encode(buffer);
    matrix.decode(buffer);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            ASSERT_NEAR(buffer.getSample(ch, i), input.getSample(ch, i), 1e-15);
}

TEST(CompCore, automatic_release_follows_the_crest_factor_within_its_range)
{
    Settings s;
    s.autoRelease = true;
    s.autoAttack = true;
    auto core = makeCore(s, 2);
    // With automatic attack and release on a steady tone, every block's release time must stay
    // within 20 to 572 ms.
    for (int block = 0; block < 20; ++block)
    {
        auto buffer = tone(2, 512, 0.5, block * 512 * 0.07);
        core->process(buffer, buffer);
        EXPECT_GE(core->release, 20.0);
        EXPECT_LE(core->release, 572.0);
    }

    // Digital silence has no crest factor: the release falls to its shortest.
    auto quiet = makeCore(s, 2);
    juce::AudioBuffer<double> silence(2, 512);
    silence.clear();
    quiet->process(silence, silence);
    EXPECT_NEAR(quiet->release, 20.0, 1e-9);
}

// Auto make-up clamps a ratio below 1 (it makes up nothing, as at 1) and the core a negative knee (as 0): no NaN, no
// muted block, no boost.
TEST(CompCore, auto_makeup_clamps_a_ratio_below_one_and_a_negative_knee)
{
    struct Case
    {
        float ratio, knee;
        bool autoMakeup;
        float sameRatio, sameKnee;
        bool sameAutoMakeup;
    };
    // Each case pairs settings with others that must give bit-identical output: ratio 0.5 with
    // knee -6 and auto make-up must match ratio 0.5, knee 0 and no make-up, while ratio 4 with
    // knee -6 keeps its make-up and only the knee becomes 0.
    const Case cases[] = {
        {0.5f, 0.0f, true, 0.5f, 0.0f, false},    {0.99f, 0.0f, true, 0.99f, 0.0f, false},
        {0.5f, -6.0f, true, 0.5f, 0.0f, false},   {4.0f, -6.0f, true, 4.0f, 0.0f, true},
        {4.0f, -30.0f, false, 4.0f, 0.0f, false}, {1.0f, -1.0f, true, 1.0f, 0.0f, true},
        {20.0f, -0.5f, true, 20.0f, 0.0f, true},
    };
    // Runs eight blocks of a 0.5 tone against a -30 dB threshold and returns only the last block,
    // after the detectors have settled.
    const auto run = [](int model, float ratio, float knee, bool autoMakeup)
    {
        Settings s;
        s.model = model;
        s.threshold = -30.0f;
        s.ratio = ratio;
        s.knee = knee;
        s.autoMakeup = autoMakeup;
        auto core = makeCore(s);
        juce::AudioBuffer<double> out;
        for (int block = 0; block < 8; ++block)
        {
            out = tone(2, 512, 0.5, block * 512 * 0.07);
            core->process(out, out);
        }
        return out;
    };

    for (int model = 0; model <= 5; ++model)
        for (const auto& c : cases)
        {
            const auto out = run(model, c.ratio, c.knee, c.autoMakeup);
            const auto same = run(model, c.sameRatio, c.sameKnee, c.sameAutoMakeup);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < out.getNumSamples(); ++i)
                {
                    ASSERT_TRUE(std::isfinite(out.getSample(ch, i)));
                    // Exact equality: the clamped and the explicit settings must give identical
                    // samples in every model.
                    ASSERT_EQ(out.getSample(ch, i), same.getSample(ch, i))
                        << "model " << model << " ratio " << c.ratio << " knee " << c.knee << " auto make-up "
                        << c.autoMakeup;
                }
        }
}

TEST(CompCore, processing_allocates_nothing_once_prepared)
{
    if (!corvane_test::countsEveryAllocation())
        GTEST_SKIP() << "allocation counting needs the plain (unsanitised) build";

    Settings s;
    // Partial mix, mid/side, saturation, automatic release and both parallel paths are enabled so
    // that as many optional stages as possible run inside the counted call.
    s.mix = 60.0f;
    s.midSide = true;
    s.saturation = 30.0f;
    s.autoRelease = true;
    s.parallel1 = 40.0f;
    s.parallel2 = 30.0f;
    for (int model = 0; model <= 5; ++model)
    {
        s.model = model;
        auto core = makeCore(s, 2);
        auto buffer = tone(2, 1024, 0.6);
        // Opened after the core and the buffer exist, so only the process call is counted.
        corvane_test::Scoped_Allocation_Count count;
        core->process(buffer, buffer);
        EXPECT_EQ(count.count(), 0u) << "model " << model;
    }
}
} // namespace
