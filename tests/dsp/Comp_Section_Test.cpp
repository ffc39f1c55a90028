/*
 * Checks the two-core compressor section: how its ratio, recovery, slam, preamp and EQ-tracking
 * settings become main-core parameters, and how it processes blocks. makeSection builds a section
 * at 48 kHz, switches two of the main core's detectors to offset mode before prepare, fixes the
 * condition at 0.5, selects preamp model 0 and refreshes the second core. Tests set public fields
 * and call update to push them into the cores. They then read the resulting values, or run process
 * on sine or constant blocks and compare levels, sample steps, allocations and finiteness.
 */
#include "dsp/Comp_Section.h"

#include "support/Allocation_Counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace
{
std::unique_ptr<Comp_Section> makeSection(int channels = 2, double rate = 48000.0)
{
    auto section = std::make_unique<Comp_Section>(3);
    section->mainCore->optoChannel->setOffsetMode(true);
    section->mainCore->envChannelC->setOffsetMode(true);
    section->prepare(rate, 512, channels);
    // Condition 0.5 is the value from which the slam test's expected corner frequency and level
    // range are worked out.
    section->condition = 0.5;
    section->setPreampModel(0);
    section->updateSecondCore();
    return section;
}

// The offset is a sample index, so calling with block x n continues the same sine across blocks;
// the channels differ by 0.4 radians.
juce::AudioBuffer<double> tone(int channels, int n, double amplitude, int offset = 0)
{
    juce::AudioBuffer<double> buffer(channels, n);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < n; ++i)
            buffer.setSample(ch, i, amplitude * std::sin((offset + i) * 0.0523 + ch * 0.4));
    return buffer;
}

// Largest absolute difference over every channel and sample of a; b needs at least as many
// channels and samples.
double maxDifference(const juce::AudioBuffer<double>& a, const juce::AudioBuffer<double>& b)
{
    double worst = 0.0;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = std::max(worst, std::abs(a.getSample(ch, i) - b.getSample(ch, i)));
    return worst;
}

// One expected voicing: for a model, ratio index and recovery index, the main core's ratio, the
// section's wet gain, the main core's release in ms and whether recovery is automatic.
struct Row_Case
{
    int model;
    float ratioIndex;
    int recoveryIndex;
    double ratio, wetScale, release;
    bool automatic;
};

TEST(CompSection, ratio_and_recovery_rows_voice_the_main_core_per_model)
{
    // Recovery index 4 is the automatic row in both models, which is why only those rows expect
    // autoRelease on; model 0 maps to detector model 0 and model 1 to detector model 3.
    const Row_Case cases[] = {
        {0, 0.0f, 0, 1.7, 0.992, 75.0, false},  {0, 4.0f, 3, 7.5, 0.998, 1075.0, false},
        {0, 2.0f, 1, 3.3, 0.995, 330.0, false}, {1, 0.0f, 2, 1.8, 0.961, 700.0, false},
        {1, 3.0f, 4, 4.6, 0.967, 82.0, true},   {1, 1.0f, 0, 2.5, 0.963, 102.0, false},
        {0, 1.0f, 4, 2.3, 0.9935, 117.0, true},
    };
    for (const auto& c : cases)
    {
        auto section = makeSection();
        section->model = c.model;
        section->ratioIndex = c.ratioIndex;
        section->recoveryIndex = c.recoveryIndex;
        section->mix = 1.0;
        section->update();
        SCOPED_TRACE(testing::Message() << "model " << c.model << " ratio " << c.ratioIndex << " recovery "
                                        << c.recoveryIndex);
        EXPECT_FLOAT_EQ(static_cast<float>(section->mainCore->ratio), static_cast<float>(c.ratio));
        EXPECT_FLOAT_EQ(static_cast<float>(section->mainCore->release), static_cast<float>(c.release));
        EXPECT_DOUBLE_EQ(section->wetGain, c.wetScale);
        EXPECT_EQ(section->autoRecovery, c.automatic);
        EXPECT_EQ(section->mainCore->autoRelease, c.automatic);
        EXPECT_EQ(static_cast<int>(section->mainCore->detectorModel), c.model == 0 ? 0 : 3);
    }
}

TEST(CompSection, indexes_outside_the_tables_keep_the_previous_values)
{
    // Built without makeSection, so the constructor's own indexes are in force.
    auto section = std::make_unique<Comp_Section>(3);
    section->prepare(48000.0, 512, 2);
    // The built recovery index matches no row: the built release stays until a valid index arrives.
    section->update();
    EXPECT_DOUBLE_EQ(section->releaseMs, 100.0);
    EXPECT_DOUBLE_EQ(section->ratioValue, 7.5) << "the built ratio index selects the 6:1 row";

    // Recovery 2 and ratio index 1 select the 640 ms and 2.3 rows; the out-of-range indexes 9 and
    // -1 that follow must leave exactly those values.
    section->recoveryIndex = 2;
    section->ratioIndex = 1.0f;
    section->update();
    section->recoveryIndex = 9;
    section->ratioIndex = -1.0f;
    section->update();
    EXPECT_DOUBLE_EQ(section->releaseMs, 640.0);
    EXPECT_DOUBLE_EQ(section->ratioValue, 2.3);
}

TEST(CompSection, at_full_mix_a_trace_of_the_dry_signal_remains)
{
    // With the make-up at 0 the wet path is silent, so what comes out is the dry residue alone.
    struct Case
    {
        int model;
        float ratioIndex;
        double mix, residue;
    };
    // The expected residue is 1 - mix x wet gain, using the wet gains from the row table: model 0
    // at ratio index 4 leaves 1 - 0.998 = 0.002, model 1 at ratio index 0 leaves 1 - 0.961 =
    // 0.039, and mix 0 leaves the whole input.
    const Case cases[] = {
        {0, 4.0f, 1.0, 0.002}, {1, 0.0f, 1.0, 0.039}, {1, 2.0f, 0.5, 1.0 - 0.5 * 0.965}, {0, 2.0f, 0.0, 1.0}};
    for (const auto& c : cases)
    {
        auto section = makeSection();
        section->model = c.model;
        section->ratioIndex = c.ratioIndex;
        section->recoveryIndex = 1;
        section->mix = c.mix;
        section->makeupGain = 0.0;
        section->update();
        // Aligning the previous make-up and wet gains with the new ones stops the block from
        // gliding from the built values, so every sample sees the final gains.
        section->makeupPrevious = section->makeupGain;
        section->wetPrevious = section->wetGain;

        const auto input = tone(2, 256, 0.3);
        auto buffer = input;
        section->process(buffer);
        for (int i = 0; i < 256; i += 17)
            EXPECT_NEAR(buffer.getSample(0, i), input.getSample(0, i) * c.residue, 1.0e-12)
                << "model " << c.model << " mix " << c.mix;
    }
}

// Output level over input level once the section has settled on a steady tone.
double settledGain(Comp_Section& section, double amplitude, int blocks)
{
    double in = 0.0, out = 0.0;
    for (int block = 0; block < blocks; ++block)
    {
        auto buffer = tone(2, 256, amplitude, block * 256);
        // Only the last quarter of the blocks is measured, once the detector has settled; for 200
        // blocks that is blocks 150 to 199. Channel 0's RMS is summed before and after processing,
        // so the ratio is the mean gain over that stretch.
        const bool measured = block >= blocks * 3 / 4;
        if (measured)
            in += buffer.getRMSLevel(0, 0, 256);
        section.process(buffer);
        if (measured)
            out += buffer.getRMSLevel(0, 0, 256);
    }
    return out / in;
}

TEST(CompSection, compresses_loud_programme_and_leaves_quiet_programme_nearly_alone)
{
    for (int model = 0; model < 2; ++model)
    {
        auto loud = makeSection();
        loud->model = model;
        loud->ratioIndex = 4.0f;
        loud->recoveryIndex = 1;
        // -20 x 1.1 - 25 = -47 dB, far below a 0.7 tone (about -3 dBFS), so the 6:1 row must cut
        // the level by more than half.
        loud->thresholdDb = -20.0 * 1.1 - 25.0;
        loud->mix = 1.0;
        loud->update();
        EXPECT_LT(settledGain(*loud, 0.7, 200), 0.5) << "model " << model << ": 6:1 far above the threshold";
        EXPECT_LT(loud->mainCore->gainLeft, 0.7);
        EXPECT_GT(loud->depth, 0.3);

        auto quiet = makeSection();
        quiet->model = model;
        quiet->recoveryIndex = 1;
        // -14 dB (10 x 1.1 - 25) lies well above a 0.003 tone, so the settled gain must stay
        // within 10 % of unity.
        quiet->thresholdDb = 10.0 * 1.1 - 25.0;
        quiet->mix = 1.0;
        quiet->update();
        EXPECT_NEAR(settledGain(*quiet, 0.003, 100), 1.0, 0.1)
            << "model " << model << ": -50 dBFS stays below the threshold";
    }
}

TEST(CompSection, slam_reshapes_the_main_core_and_its_level_follows_the_depth)
{
    auto section = makeSection();
    section->recoveryIndex = 1;
    section->ratioIndex = 2.0f;
    section->update();
    // Taken before slam is switched on, so the halved release can be checked against it.
    const double plainRelease = section->mainCore->release;

    section->slam = true;
    section->update();
    // Condition 0.5: corner (0.5 x 10 + 75) x 2.5 + 30 Hz.
    EXPECT_DOUBLE_EQ(section->mainCore->highPassFrequency, 230.0);
    // Slam scales the row's 3.3 ratio by 1.6 and halves the release.
    EXPECT_FLOAT_EQ(static_cast<float>(section->mainCore->ratio), static_cast<float>(3.3 * 1.6));
    EXPECT_DOUBLE_EQ(section->mainCore->release, plainRelease * 0.5);

    // A -47 dB threshold and a 0.8 tone drive deep reduction; in every block the slam level must
    // stay between its base of 55 and 55 + 45 x condition, which at condition 0.5 is 77.5.
    section->thresholdDb = -47.0;
    section->mix = 1.0;
    section->update();
    for (int block = 0; block < 120; ++block)
    {
        auto buffer = tone(2, 256, 0.8, block * 256);
        section->process(buffer);
        EXPECT_GE(section->slamAmount, 55.0);
        EXPECT_LE(section->slamAmount, 55.0 + 45.0 * 0.5 + 1.0e-9);
    }
    EXPECT_GT(section->slamAmount, 56.0) << "a deep reduction raises the slam level";
    // The second parallel amount is the slam level turned from a percentage into a fraction.
    EXPECT_NEAR(section->mainCore->parallelAmount2, section->slamAmount * 0.01, 1.0e-6);
}

TEST(CompSection, disabled_section_passes_the_block_and_releases_the_main_reading)
{
    auto section = makeSection();
    // With both the section and its noise off, the block must come out bit-identical to the input.
    section->enabled = false;
    section->noiseEnabled = false;
    section->updateSecondCore();

    // Readings planted below unity show how a disabled section moves the main core's reading:
    // 0.995 becomes exactly 1.0 after one block, 1.0 stays, and 0.5 only reaches 0.51, so a deep
    // reading climbs back over many blocks.
    section->mainCore->gainLeft = 0.995;
    section->mainCore->gainRight = 1.0;
    const auto input = tone(2, 256, 0.9);
    auto buffer = input;
    section->process(buffer);
    EXPECT_EQ(maxDifference(buffer, input), 0.0) << "without jitter the injection adds silence";
    EXPECT_DOUBLE_EQ(section->mainCore->gainLeft, 1.0);
    EXPECT_DOUBLE_EQ(section->mainCore->gainRight, 1.0) << "an exact 1.0 is left alone";

    section->mainCore->gainLeft = 0.5;
    section->process(buffer);
    EXPECT_DOUBLE_EQ(section->mainCore->gainLeft, 0.51);

    // With the analogue drift on, the second core's reading shapes a faint injection while the compressor is off.
    section->noiseEnabled = true;
    section->updateSecondCore();
    double largest = 0.0;
    // Sixty near-full-scale blocks; the largest deviation from the input must be nonzero but below
    // 0.01.
    for (int block = 0; block < 60; ++block)
    {
        const auto loud = tone(2, 256, 0.95, block * 256);
        buffer = loud;
        section->process(buffer);
        largest = std::max(largest, maxDifference(buffer, loud));
    }
    EXPECT_GT(largest, 0.0);
    EXPECT_LT(largest, 0.01);
}

TEST(CompSection, preamp_model_sets_the_matrix_and_mono_drops_mid_side)
{
    auto stereo = makeSection(2);
    // Model 1 turns mid/side on with a mid gain of 0.8 into the matrix and 1.25 out of it, whose
    // product is exactly 1.
    stereo->setPreampModel(1);
    EXPECT_TRUE(stereo->midSide);
    EXPECT_DOUBLE_EQ(stereo->preampOffset, -3.4);
    EXPECT_DOUBLE_EQ(stereo->msMatrix->midInGain, 0.8);
    EXPECT_DOUBLE_EQ(stereo->msMatrix->midOutGain, 1.25);
    stereo->setPreampModel(3);
    EXPECT_FALSE(stereo->harmonicsOn);
    EXPECT_DOUBLE_EQ(stereo->preampOffset, -2.1);
    stereo->setPreampModel(7);
    EXPECT_DOUBLE_EQ(stereo->preampOffset, -2.1) << "an unknown model changes nothing";

    // A one-channel section leaves mid/side off for every model and uses the same 4.2 offset; the
    // process call then checks that the mono path gives finite output.
    auto mono = makeSection(1);
    for (int model = 0; model <= 3; ++model)
    {
        mono->setPreampModel(model);
        EXPECT_FALSE(mono->midSide);
        EXPECT_DOUBLE_EQ(mono->preampOffset, 4.2);
    }
    auto buffer = tone(1, 256, 0.5);
    mono->process(buffer);
    EXPECT_TRUE(std::isfinite(buffer.getSample(0, 100)));
}

TEST(CompSection, side_chain_tilt_follows_a_boosted_eq_ahead_of_the_compressor)
{
    auto section = makeSection();
    // A 10 dB low boost adds 10 x 0.4 = 4 dB to the low-shelf base of -9.24. Mid index 3 selects a
    // weight of 0.75, and the high shelf collects 0.75 x 6 from the mid gain plus 8 x 0.5 on its
    // base of 5.4, 13.9 dB in all.
    section->trackEq(2, 10.0, 3, 6.0, 1, 8.0, true);
    EXPECT_DOUBLE_EQ(section->lowShelfGain, 10.0 * 0.4 - 9.24);
    EXPECT_DOUBLE_EQ(section->midWeight, 0.75);
    EXPECT_DOUBLE_EQ(section->highShelfGain, 0.75 * 6.0 + 8.0 * 0.5 + 5.4);

    section->trackEq(2, -10.0, 3, -6.0, 1, -8.0, true);
    EXPECT_DOUBLE_EQ(section->lowShelfGain, -9.24) << "cuts never lower the side chain below its base";
    EXPECT_DOUBLE_EQ(section->highShelfGain, 5.4);

    section->trackEq(2, 10.0, 9, 6.0, 1, 8.0, false);
    EXPECT_DOUBLE_EQ(section->lowShelfGain, -9.24) << "an EQ after the compressor does not feed its side chain";
    EXPECT_DOUBLE_EQ(section->midWeight, 0.75) << "an unknown mid index keeps the last weight";
}

TEST(CompSection, make_up_and_mix_changes_glide_across_the_block)
{
    auto section = makeSection();
    section->recoveryIndex = 1;
    // -14 dB lies far above the 0.001 constant input, so level changes in this test come from the
    // make-up and wet gains alone; four blocks settle the output, and its last sample becomes the
    // reference.
    section->thresholdDb = 10.0 * 1.1 - 25.0;
    section->mix = 1.0;
    section->noiseEnabled = false;
    section->update();
    section->makeupPrevious = section->makeupGain;
    section->wetPrevious = section->wetGain;

    juce::AudioBuffer<double> dc(2, 512);
    for (int block = 0; block < 4; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill(dc.getWritePointer(ch), 0.001, 512);
        section->process(dc);
    }
    const double settled = dc.getSample(0, 511);

    // The make-up doubles between blocks: the new block must start at the old level, change by
    // less than 1 % of it between neighbouring samples and end near twice the old level, so the
    // change is spread across the 512 samples.
    section->makeupGain = 2.0;
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill(dc.getWritePointer(ch), 0.001, 512);
    section->process(dc);
    double largestStep = 0.0;
    for (int i = 1; i < 512; ++i)
        largestStep = std::max(largestStep, std::abs(dc.getSample(0, i) - dc.getSample(0, i - 1)));
    EXPECT_NEAR(dc.getSample(0, 0), settled, settled * 0.01) << "the ramp starts where the last block ended";
    EXPECT_LT(largestStep, settled * 0.01);
    EXPECT_GT(dc.getSample(0, 511), settled * 1.9);
}

TEST(CompSection, processing_never_allocates_and_never_produces_nan)
{
    for (int model = 0; model < 2; ++model)
    {
        for (const bool slam : {false, true})
        {
            auto section = makeSection();
            section->model = model;
            section->slam = slam;
            section->recoveryIndex = 4;
            section->thresholdDb = -47.0;
            section->mix = 1.0;
            section->update();
            juce::AudioBuffer<double> buffer(2, 1024);
            for (int block = 0; block < 30; ++block)
            {
                // Blocks alternate between 1.5, above full scale, and 0.0001 to swing the
                // detectors between deep reduction and recovery, and each block carries the
                // smallest subnormal value at sample 10.
                buffer = tone(2, 1024, block % 2 == 0 ? 1.5 : 0.0001, block * 1024);
                buffer.setSample(0, 10, std::numeric_limits<double>::denorm_min());
                corvane_test::Scoped_Allocation_Count count;
                section->process(buffer);
                EXPECT_EQ(count.count(), 0u) << "model " << model << " slam " << slam;
            }
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 1024; ++i)
                    ASSERT_TRUE(std::isfinite(buffer.getSample(ch, i)));
            // Recovery index 4 is automatic, so the release must stay within the same 20 to 572 ms
            // range as in the core tests.
            EXPECT_GE(section->mainCore->release, 20.0 - 1.0e-9) << "AUTO recovery stays within its range";
            EXPECT_LE(section->mainCore->release, 572.0 + 1.0e-9);
        }
    }
}
} // namespace
