/*
 * Drives a switch fade block by block. Prepare gives it the rate, block size, channel count, start
 * gain and decay and rise scales, arm starts a fade, and process is called only while the armed
 * flag holds. A fade mutes whole blocks, then rises without falling back, then leaves the buffer
 * unchanged and clears armed. The tests count those blocks for several settings, arm a fade again
 * after it ends, and check that a new prepare drops a fade in progress.
 */
#include "dsp/Switch_Fade.h"

#include <gtest/gtest.h>

namespace
{
// One table row: the prepare arguments and the block counts the fade must show with them.
struct FadeCase
{
    const char* name;
    double rate;
    int block;
    double startGain, decayScale, riseScale;
    int silentBlocks;   // blocks of silence after arming
    int firstFullBlock; // 1-based block from which the signal is back unchanged
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const FadeCase& c, std::ostream* os)
{
    *os << c.name;
}

class SwitchFadeBlocks : public ::testing::TestWithParam<FadeCase>
{
};

TEST_P(SwitchFadeBlocks, mute_then_rise_then_full_signal)
{
    const auto& c = GetParam();
    Switch_Fade fade;
    fade.prepare(c.rate, c.block, 2, c.startGain, c.decayScale, c.riseScale);
    fade.arm();

    int silent = 0;
    int firstFull = 0;
    double lastGain = 0.0;
    // Stops at the first full block, or after 200 blocks so that a fade that never ends fails on
    // the counts instead of looping.
    for (int block = 1; block <= 200 && firstFull == 0; ++block)
    {
        // Each block is filled with 1.0, so every sample read back is the gain applied to it.
        juce::AudioBuffer<double> buffer(2, c.block);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), 1.0, c.block);

        // Processes only while armed, as the plugin would; after the fade ends, a block is the
        // untouched input and counts as full.
        if (fade.armed.load())
            fade.process(buffer);

        const double endGain = buffer.getSample(0, c.block - 1);
        if (buffer.getMagnitude(0, c.block) == 0.0)
        {
            ++silent;
            // A silent block must have the same number as the silent count, so all muted blocks
            // come first.
            EXPECT_EQ(silent, block) << "silence comes only at the start";
        }
        else if (endGain == 1.0 && buffer.getSample(0, 0) == 1.0)
        {
            firstFull = block;
        }
        else
        {
            // lastGain starts at 0, so the first rising block always passes and each later one
            // must end at least as high.
            EXPECT_GE(endGain, lastGain) << "the rise never falls back";
            lastGain = endGain;
        }
    }

    EXPECT_EQ(silent, c.silentBlocks);
    EXPECT_EQ(firstFull, c.firstFullBlock);
    EXPECT_FALSE(fade.armed.load());
}

// At 96 kHz with 512-sample blocks the fade takes 19 silent blocks and reaches full at block 60,
// against 4 and 25 at 44.1 kHz with the same settings.
INSTANTIATE_TEST_SUITE_P(Table, SwitchFadeBlocks,
                         ::testing::Values(FadeCase{"master_44k_512", 44100.0, 512, 0.00001, 0.95, 0.7, 4, 25},
                                           FadeCase{"preamp_44k_512", 44100.0, 512, 0.022, 0.8, 0.8, 2, 8},
                                           // Large blocks drive the decay factor to zero or below: one silent block.
                                           FadeCase{"master_44k_2048", 44100.0, 2048, 0.00001, 0.95, 0.7, 1, 9},
                                           FadeCase{"preamp_44k_2048", 44100.0, 2048, 0.022, 0.8, 0.8, 1, 3},
                                           FadeCase{"master_96k_512", 96000.0, 512, 0.00001, 0.95, 0.7, 19, 60}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(SwitchFade, can_be_armed_again_after_it_ends)
{
    Switch_Fade fade;
    fade.prepare(44100.0, 512, 1, 0.022, 0.8, 0.8);
    for (int round = 0; round < 2; ++round)
    {
        fade.arm();
        int blocks = 0;
        while (fade.armed.load() && blocks < 100)
        {
            juce::AudioBuffer<double> buffer(1, 512);
            buffer.clear();
            fade.process(buffer);
            ++blocks;
        }
        // Each round takes the same eight processed blocks and ends with the same level and
        // riseGain, so an ended fade carries nothing into the next one.
        EXPECT_EQ(blocks, 8) << "round " << round;
        EXPECT_EQ(fade.level, 0.5);
        EXPECT_EQ(fade.riseGain, fade.threshold);
    }
}

// A preparation starts the new stream unmuted whatever the fade was doing when the old one stopped, and a fade armed
// after it runs its whole course again.
TEST(SwitchFade, a_new_preparation_starts_with_no_fade_armed_wherever_the_old_one_stood)
{
    struct Case
    {
        const char* stage;
        int blocksRun; // blocks processed after arming, before the new preparation
    };
    // A fade caught before its first block, in its muted part after one block, and in its rise
    // after three, going by the two silent blocks the table gives these settings.
    const Case cases[] = {{"armed, not yet run", 0}, {"muting", 1}, {"rising", 3}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stage);
        Switch_Fade fade;
        fade.prepare(44100.0, 512, 2, 0.022, 0.8, 0.8);
        fade.arm();
        juce::AudioBuffer<double> buffer(2, 512);
        for (int block = 0; block < c.blocksRun; ++block)
        {
            buffer.clear();
            fade.process(buffer);
        }
        ASSERT_TRUE(fade.armed.load());

        // The new preparation uses another rate and block size, so the fade armed afterwards is
        // compared with one prepared only in that way.
        fade.prepare(48000.0, 256, 2, 0.022, 0.8, 0.8);
        EXPECT_FALSE(fade.armed.load());
        EXPECT_FALSE(fade.fadingIn);

        // Armed again, it mutes and rises exactly as a fresh fade prepared the same way.
        Switch_Fade fresh;
        fresh.prepare(48000.0, 256, 2, 0.022, 0.8, 0.8);
        fade.arm();
        fresh.arm();
        // Compares the last sample of each block, the gain reached, until the fresh fade ends or
        // 40 blocks pass.
        for (int block = 0; block < 40 && fresh.armed.load(); ++block)
        {
            juce::AudioBuffer<double> a(2, 256), b(2, 256);
            for (auto* x : {&a, &b})
                for (int ch = 0; ch < 2; ++ch)
                    juce::FloatVectorOperations::fill(x->getWritePointer(ch), 1.0, 256);
            fade.process(a);
            fresh.process(b);
            ASSERT_EQ(a.getSample(0, 255), b.getSample(0, 255)) << "block " << block;
        }
        EXPECT_EQ(fade.armed.load(), fresh.armed.load());
    }
}
} // namespace
