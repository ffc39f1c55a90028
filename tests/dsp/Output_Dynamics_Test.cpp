/*
 * Tests Output_Dynamics, which turns a flavor and a preamp model into settings on its compressor
 * core. Each test sets public fields and calls configure(). The core is then checked for
 * threshold, detector model, ratio, voicing, mix, attack, release, side-chain high-pass and fixed
 * switches. Flavors and preamp models out of range leave untouched whatever they would have
 * selected. A final test prepares at an oversampled rate and runs a host-sized block through the
 * core in place, without its dry storage moving.
 */
#include "dsp/Output_Dynamics.h"

#include <gtest/gtest.h>

namespace
{
// One row of the configure table: the flavor and preamp model to set, and the threshold, detector
// model, float ratio, voicing and mix expected on the core.
struct Configure_Case
{
    int flavor, preampModel;
    double threshold;
    int detectorModel;
    float ratio;
    int voicing;
    double mix;
};

void PrintTo(const Configure_Case& c, std::ostream* os)
{
    *os << "flavor " << c.flavor << " preamp " << c.preampModel;
}

class OutputDynamicsConfigure : public ::testing::TestWithParam<Configure_Case>
{
};

TEST_P(OutputDynamicsConfigure, sets_the_core_from_flavor_and_preamp_model)
{
    const auto& c = GetParam();
    Output_Dynamics dynamics(3);
    dynamics.prepare(48000.0, 256, 2);
    // EQ model 0 voicing.
    dynamics.attackOffset = 0.4;
    dynamics.releaseOffset = 20.0;
    dynamics.highPassBase = 320.0;
    dynamics.highPassOffset = 37.9;
    dynamics.inputMode = 1;
    dynamics.voicingScale = 1.0;
    dynamics.flavor = c.flavor;
    dynamics.preampModel = c.preampModel;
    dynamics.configure();

    const auto& core = *dynamics.core;
    EXPECT_EQ(core.threshold, c.threshold);
    EXPECT_EQ(dynamics.detectorModel, c.detectorModel);
    EXPECT_EQ(core.detectorModel, static_cast<double>(c.detectorModel));
    EXPECT_EQ(core.ratio, static_cast<double>(c.ratio));
    EXPECT_EQ(core.voicing, c.voicing);
    EXPECT_DOUBLE_EQ(core.mix, c.mix);

    const bool disabled = c.preampModel == 3;
    // Preamp model 3 turns the preamp off. It gives attack 2.1 and release 200 instead of 2.5 and
    // 220, and the attack passes through float, so the check rounds the same way.
    EXPECT_EQ(core.attack, static_cast<double>(static_cast<float>(disabled ? 2.1 : 2.5)));
    EXPECT_EQ(core.release, disabled ? 200.0 : 220.0);
    const double voicingScale[] = {30.0, 40.0, 20.0, 20.0};
    // voicingSetting is looked up by preamp model alone: 30, 40, 20 and 20 for models 0 to 3.
    EXPECT_EQ(core.voicingSetting, voicingScale[c.preampModel]);
    EXPECT_EQ(core.highPassFrequency, 357.0);
    EXPECT_EQ(core.inputMode, 1);
    EXPECT_EQ(core.knee, 0.0);
    EXPECT_EQ(core.floorDb, -60.0);
    EXPECT_EQ(core.parallelAmount1, 0.0);
    EXPECT_EQ(core.parallelAmount2, 0.0);
    EXPECT_TRUE(core.link);
    EXPECT_FALSE(core.midSide || core.autoMakeup || core.bypass || core.autoAttack || core.autoRelease ||
                 core.externalKey || core.sideChainListen);
}

// Detector model 4 is the constructed value that a disabled preamp keeps for flavors 1, 2 and 4.
INSTANTIATE_TEST_SUITE_P(
    Table, OutputDynamicsConfigure,
    ::testing::Values(Configure_Case{1, 0, -60.0, 4, 1.03f, 2, 0.15}, Configure_Case{1, 1, -60.0, 3, 1.02f, 3, 0.125},
                      Configure_Case{1, 2, -60.0, 2, 1.03f, 1, 0.08}, Configure_Case{1, 3, -60.0, 4, 1.02f, 1, 0.05},
                      Configure_Case{2, 0, -76.0, 3, 1.03f, 2, 0.15}, Configure_Case{2, 1, -76.0, 4, 1.02f, 3, 0.125},
                      Configure_Case{2, 2, -76.0, 3, 1.03f, 1, 0.08}, Configure_Case{3, 1, -55.0, 2, 1.02f, 3, 0.125},
                      Configure_Case{3, 3, -55.0, 2, 1.02f, 1, 0.05}, Configure_Case{4, 0, -80.0, 4, 1.03f, 2, 0.15},
                      Configure_Case{4, 1, -80.0, 3, 1.02f, 3, 0.125}, Configure_Case{4, 2, -80.0, 4, 1.03f, 1, 0.08},
                      Configure_Case{5, 2, -51.0, 5, 1.03f, 1, 0.08}, Configure_Case{5, 3, -51.0, 5, 1.02f, 1, 0.05},
                      Configure_Case{6, 0, -89.0, 1, 1.03f, 2, 0.15}, Configure_Case{6, 3, -89.0, 1, 1.02f, 1, 0.05}));

TEST(OutputDynamics, ratios_are_the_single_precision_values)
{
    Output_Dynamics dynamics(3);
    dynamics.configure();
    // The default preamp model 0 gives the ratio 1.03f, whose widened double value is this exact
    // number; model 1 gives 1.02f.
    EXPECT_EQ(dynamics.core->ratio, 1.0299999713897705);
    dynamics.preampModel = 1;
    dynamics.configure();
    EXPECT_EQ(dynamics.core->ratio, 1.0199999809265137);
}

TEST(OutputDynamics, a_disabled_preamp_keeps_the_previous_detector_model)
{
    Output_Dynamics dynamics(3);
    dynamics.flavor = 3;
    dynamics.configure();
    // Flavor 3 sets detector model 2. With preamp model 3 next, that value survives, while the
    // threshold still follows flavor 1.
    EXPECT_EQ(dynamics.detectorModel, 2);
    dynamics.flavor = 1;
    dynamics.preampModel = 3;
    dynamics.configure();
    EXPECT_EQ(dynamics.detectorModel, 2);
    EXPECT_EQ(dynamics.core->threshold, -60.0);
}

TEST(OutputDynamics, out_of_range_flavor_or_preamp_model_leave_what_they_do_not_select)
{
    Output_Dynamics dynamics(3);
    dynamics.flavor = 6;
    dynamics.configure();
    dynamics.flavor = 9;
    dynamics.preampModel = 1;
    dynamics.configure();
    // Flavor 9 is out of range, so the offset and detector model from flavor 6 remain. Preamp
    // model 1 still sets the ratio.
    EXPECT_EQ(dynamics.thresholdOffset, -29.0);
    EXPECT_EQ(dynamics.detectorModel, 1);
    EXPECT_EQ(dynamics.core->ratio, static_cast<double>(1.02f));

    dynamics.flavor = 2;
    dynamics.preampModel = 4;
    dynamics.configure();
    EXPECT_EQ(dynamics.thresholdOffset, -16.0); // the flavor step still runs
    // The table shows the threshold as −60 plus thresholdOffset: −29 gives −89 and −16 gives −76.
    // With preamp model 4 the core keeps −89 even though the offset is now −16.
    EXPECT_EQ(dynamics.core->threshold, -89.0); // the core keeps its settings
    EXPECT_EQ(dynamics.core->ratio, static_cast<double>(1.02f));
}

TEST(OutputDynamics, side_chain_high_pass_corner_is_truncated_and_off_below_twenty_hz)
{
    Output_Dynamics dynamics(3);
    dynamics.configure();
    // The default base and offset give 19 Hz.
    EXPECT_EQ(dynamics.core->highPassFrequency, 19.0);
    dynamics.highPassBase = 420.0;
    dynamics.highPassOffset = 99.99;
    dynamics.configure();
    // 420 + 99.99 = 519.99 is truncated to 519, not rounded to 520.
    EXPECT_EQ(dynamics.core->highPassFrequency, 519.0);
    dynamics.highPassOffset = std::numeric_limits<double>::quiet_NaN();
    dynamics.configure();
    // A NaN offset gives a corner of 0.
    EXPECT_EQ(dynamics.core->highPassFrequency, 0.0);
}

TEST(OutputDynamics, prepared_at_the_oversampled_rate_it_runs_on_host_rate_blocks_without_growing)
{
    Output_Dynamics dynamics(3);
    dynamics.prepare(96000.0, 512, 2);
    // The core is prepared at the given rate, so its sample interval is 1/96000 and not the host
    // rate.
    EXPECT_DOUBLE_EQ(dynamics.core->sampleInterval, 1.0 / 96000.0);

    // A host block (512 samples) fits the storage prepared for the block size.
    juce::AudioBuffer<double> buffer(2, 512);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            buffer.setSample(ch, i, 0.5 * std::sin(0.05 * i));
    // The dry buffer's address is recorded; the same pointer after processing shows no
    // reallocation.
    const auto* storage = dynamics.core->dryBuffer.getReadPointer(0);
    dynamics.core->process(buffer, buffer);
    EXPECT_EQ(dynamics.core->dryBuffer.getReadPointer(0), storage);
    // A gain below 1 shows the core reduced the 0.5-amplitude sine with the default settings.
    EXPECT_LT(dynamics.core->gainLeft, 1.0);
    for (int i = 0; i < 512; ++i)
        ASSERT_TRUE(std::isfinite(buffer.getSample(0, i)));
}
} // namespace
