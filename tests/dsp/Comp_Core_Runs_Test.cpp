// A block runs its detection in loops chosen once for the block's modes; processSample() takes the general path one
// sample at a time. Both must give the same bits for every detector model, input mode, layout and extra path.

#include "dsp/Comp_Core.h"
#include "dsp/Lane_Width.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// One configuration that both cores share. model runs from 0 to 6 and inputMode from 0 to 3.
// parallel turns on both extra paths, channels is 1 or 2, and listen is passed to setParameters().
struct Run_Case
{
    int model;
    int inputMode;
    bool externalKey;
    double thresholdFollow;
    bool modulated;
    bool parallel;
    int channels;
    bool link;
    bool listen;
};

std::unique_ptr<Comp_Core> makeCore(const Run_Case& c)
{
    auto core = std::make_unique<Comp_Core>(3);
    core->setTableLookup(true);
    core->prepare(48000.0, c.channels, 512);
    // 30 and 60 switch the two extra paths on, and 0 leaves them off.
    const float parallel1 = c.parallel ? 30.0f : 0.0f, parallel2 = c.parallel ? 60.0f : 0.0f;
    core->setParameters(-30.0f, 4.0f, 3.0f, 60.0f, 6.0f, 0.0f, -60.0f, c.model, parallel1, parallel2, c.listen, 0,
                        false, c.inputMode, false, c.link, -1, 0.0f, 0.0f, 100.0f, false, false, false, c.externalKey);
    core->thresholdFollow = c.thresholdFollow;
    core->feedbackWeight = 0.6;
    core->feedforwardWeight = 0.4;
    if (c.modulated)
    {
        core->setAttackMod(-2.0);
        core->setReleaseMod(30.0);
    }
    // The previous and current output gains are made equal, so both cores start from the same gain
    // state however they are run.
    core->outputGainPrevious = core->outputGain;
    return core;
}

// Bursts and pauses on both sides, the right one louder, so every detector attacks, holds and releases.
double input(int channel, int i)
{
    // The envelope switches between 0.9 and 0.02 every 300 samples. Because that period does not
    // divide 512, bursts start and end at different points in each block. The right channel is 1.4
    // times louder and 0.7 rad out of phase.
    const double envelope = (i / 300) % 2 == 0 ? 0.9 : 0.02;
    return envelope * (channel == 0 ? 1.0 : 1.4) * std::sin(i * 0.031 + channel * 0.7);
}

std::string describe(const Run_Case& c)
{
    return "model " + std::to_string(c.model) + ", input mode " + std::to_string(c.inputMode) +
           (c.externalKey ? ", external key" : "") + ", follow " + std::to_string(c.thresholdFollow) +
           (c.modulated ? ", modulated" : "") + (c.parallel ? ", parallel" : "") + ", " + std::to_string(c.channels) +
           " channel(s)" + (c.link ? ", linked" : "") + (c.listen ? ", listening" : "");
}

// Two identical cores are used. One takes each 512-sample block through process(), and the other
// takes the same samples one at a time through processSample(), with n continuing across blocks.
// Outputs must match bit for bit, gains after each block, and internal states at the end.
void expectBlocksMatchSamples(const Run_Case& c)
{
    SCOPED_TRACE(describe(c));
    auto blockCore = makeCore(c);
    auto sampleCore = makeCore(c);
    constexpr int blockSize = 512, blocks = 3;
    for (int block = 0; block < blocks; ++block)
    {
        juce::AudioBuffer<double> buffer(c.channels, blockSize);
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample(ch, i, input(ch, block * blockSize + i));
        // The buffer is passed as both signal and key, which matches the per-sample keys copied
        // from the input.
        blockCore->process(buffer, buffer);

        for (int i = 0; i < blockSize; ++i)
        {
            const int n = block * blockSize + i;
            double left = input(0, n);
            double right = c.channels == 2 ? input(1, n) : left;
            // The keys are copied before processSample() overwrites left and right in place.
            const double keyLeft = left, keyRight = right;
            if (c.channels == 2)
            {
                sampleCore->processSample(2, left, right, keyLeft, keyRight);
            }
            else
            {
                // Mono: both references name the one sample, as process() passes it.
                sampleCore->processSample(1, left, left, keyLeft, keyLeft);
                right = left;
            }
            ASSERT_EQ(buffer.getSample(0, i), left) << "block " << block << ", sample " << i;
            if (c.channels == 2)
            {
                ASSERT_EQ(buffer.getSample(1, i), right) << "block " << block << ", sample " << i;
            }
        }
        ASSERT_EQ(blockCore->gainLeft, sampleCore->gainLeft);
        ASSERT_EQ(blockCore->gainRight, sampleCore->gainRight);
    }
    EXPECT_EQ(blockCore->lastOutput, sampleCore->lastOutput);
    EXPECT_EQ(blockCore->feedbackState, sampleCore->feedbackState);
    EXPECT_EQ(blockCore->sideState, sampleCore->sideState);
    EXPECT_EQ(blockCore->keyState, sampleCore->keyState);
    EXPECT_EQ(blockCore->dryState, sampleCore->dryState);
    EXPECT_EQ(blockCore->parallelInput, sampleCore->parallelInput);
    EXPECT_EQ(blockCore->parallelOut1, sampleCore->parallelOut1);
    EXPECT_EQ(blockCore->parallelOut2, sampleCore->parallelOut2);
}
} // namespace

TEST(CompCoreRuns, every_model_and_input_mode_gives_in_blocks_what_it_gives_sample_by_sample)
{
    struct Mode
    {
        int inputMode;
        bool externalKey;
        double follow;
    };
    const Mode modes[]{{0, false, 0.0},  {1, false, 0.0}, {1, true, 0.0},
                       {2, false, 20.0}, {2, false, 0.0}, {3, false, 0.0}};
    // 7 models × 6 modes × 2 × 2 = 168 stereo, linked, non-listening cases. Input mode 1 runs with
    // and without an external key, and input mode 2 runs with threshold follow 20 and 0.
    for (int model = 0; model <= 6; ++model)
        for (const auto& mode : modes)
            for (const bool modulated : {false, true})
                for (const bool parallel : {false, true})
                    expectBlocksMatchSamples(
                        {model, mode.inputMode, mode.externalKey, mode.follow, modulated, parallel, 2, true, false});
}

TEST(CompCoreRuns, unlinked_mono_and_listening_blocks_give_what_they_give_sample_by_sample)
{
    // These cases cover unlinked stereo, linked and unlinked mono, and listening, each paired with
    // models and modes already known to pass.
    const Run_Case layouts[]{
        {0, 2, false, 20.0, true, true, 2, false, false}, {4, 1, false, 0.0, false, false, 2, false, false},
        {0, 2, false, 20.0, true, false, 1, true, false}, {4, 1, false, 0.0, false, false, 1, false, false},
        {3, 0, false, 0.0, false, false, 2, true, true},  {0, 2, false, 25.0, true, true, 2, true, true},
    };
    for (const auto& c : layouts)
        expectBlocksMatchSamples(c);
}

TEST(CompCoreRuns, the_mid_side_matrix_gives_the_formula_bits_for_every_gain_and_an_odd_length)
{
    for (const double midGain : {1.0, 0.75})
        for (const double sideGain : {1.0, 1.5})
        {
            Ms_Matrix matrix;
            matrix.midInGain = matrix.midOutGain = midGain;
            matrix.sideInGain = matrix.sideOutGain = sideGain;
            // An odd length of 7 with indices spread by 37 tests the matrix's leftover samples on
            // varied values.
            constexpr int n = 7;
            juce::AudioBuffer<double> buffer(2, n);
            for (int i = 0; i < n; ++i)
                buffer.setSample(0, i, input(0, i * 37)), buffer.setSample(1, i, input(1, i * 37));

            matrix.encode(buffer);
            for (int i = 0; i < n; ++i)
            {
                const double l = input(0, i * 37), r = input(1, i * 37);
                // The gain is multiplied in only when it differs from 1. This is the exact formula
                // the encoded bits must equal, so unity gain must skip the multiply.
                const double mid = midGain != 1.0 ? (l + r) * 0.5 * midGain : (l + r) * 0.5;
                const double side = sideGain != 1.0 ? (l - r) * 0.5 * sideGain : (l - r) * 0.5;
                EXPECT_EQ(buffer.getSample(0, i), mid) << midGain << " " << sideGain << " " << i;
                EXPECT_EQ(buffer.getSample(1, i), side) << midGain << " " << sideGain << " " << i;
            }

            juce::AudioBuffer<double> encoded(buffer);
            matrix.decode(buffer);
            for (int i = 0; i < n; ++i)
            {
                // Decoding takes mid + side to the left and mid − side to the right, after the
                // output gains under the same rule of multiplying only when a gain differs from 1.
                const double m = encoded.getSample(0, i) * (midGain != 1.0 ? midGain : 1.0);
                const double s = encoded.getSample(1, i) * (sideGain != 1.0 ? sideGain : 1.0);
                EXPECT_EQ(buffer.getSample(0, i), m + s) << midGain << " " << sideGain << " " << i;
                EXPECT_EQ(buffer.getSample(1, i), m - s) << midGain << " " << sideGain << " " << i;
            }
        }
}

TEST(CompCoreRuns, a_partial_mix_gives_the_same_bits_on_four_lanes_as_on_two)
{
    // An odd block length leaves a tail for each narrower loop; output gains 0.8, 0 (which clears) and 1.
    for (const double outputGain : {0.8, 0.0, 1.0})
    {
        std::vector<double> results[2];
        for (const bool narrow : {false, true})
        {
            // The same run is repeated with the narrower lanes held, and the two result sets are
            // compared.
            lane_width::holdNarrow(narrow);
            Run_Case c{4, 1, false, 0.0, false, false, 2, true, false};
            auto core = makeCore(c);
            core->mix = 0.6;
            core->outputGain = core->outputGainPrevious = outputGain;
            for (int block = 0; block < 3; ++block)
            {
                // 203 is odd, so each lane width leaves a tail after its full groups.
                constexpr int n = 203;
                juce::AudioBuffer<double> buffer(2, n);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < n; ++i)
                        buffer.setSample(ch, i, input(ch, block * n + i));
                core->process(buffer, buffer);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < n; ++i)
                        results[narrow ? 1 : 0].push_back(buffer.getSample(ch, i));
            }
        }
        // Wide lanes are restored so that the narrow setting does not carry into other tests.
        lane_width::holdNarrow(false);
        ASSERT_EQ(results[0].size(), results[1].size());
        for (size_t i = 0; i < results[0].size(); ++i)
            ASSERT_EQ(std::signbit(results[0][i]), std::signbit(results[1][i])) << outputGain << " " << i;
        EXPECT_EQ(results[0], results[1]) << outputGain;
    }
}
