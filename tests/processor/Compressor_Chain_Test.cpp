// The compressor as a host drives it: parameters through the tree, blocks through processBlock.
#include "support/Chain_Helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace corvane_test;

namespace
{
// A kick-and-hat pattern: decaying low thumps every 250 ms with bright ticks in between, peaking near 0 dBFS.
std::vector<std::vector<double>> drumLoop(double rate, double seconds)
{
    const auto n = static_cast<size_t>(rate * seconds);
    std::vector<std::vector<double>> out(2, std::vector<double>(n, 0.0));
    juce::Random noise(7);
    const auto beat = static_cast<size_t>(rate * 0.25);
    for (size_t i = 0; i < n; ++i)
    {
        const double t = static_cast<double>(i % beat) / rate;
        const double kick = 0.95 * std::exp(-t * 18.0) * std::sin(2.0 * juce::MathConstants<double>::pi * 55.0 * t);
        const double tHat = static_cast<double>((i + beat / 2) % beat) / rate;
        const double hat = 0.3 * std::exp(-tHat * 90.0) * (noise.nextDouble() * 2.0 - 1.0);
        out[0][i] = kick + hat;
        out[1][i] = kick * 0.9 + hat * 1.1;
    }
    return out;
}

double peakOf(const std::vector<std::vector<double>>& signal, size_t from = 0)
{
    double peak = 0.0;
    for (const auto& channel : signal)
        for (size_t i = from; i < channel.size(); ++i)
            peak = std::max(peak, std::abs(channel[i]));
    return peak;
}

TEST(CompressorChain, a_drum_loop_through_both_models_is_compressed_and_stays_bounded)
{
    for (int model = 0; model < 2; ++model)
    {
        for (const bool slam : {false, true})
        {
            auto processor = makeProcessor();
            prepare(*processor, 48000.0, 256);
            setPlain(*processor, "Analog Noise", 0.0f);
            setPlain(*processor, "Comp Select", static_cast<float>(model));
            setPlain(*processor, "Nuance Slam", slam ? 1.0f : 0.0f);
            setPlain(*processor, "Threshold", -20.0f);
            setPlain(*processor, "Ratio", 4.0f);
            setPlain(*processor, "Comp Mix", 100.0f);

            const auto input = drumLoop(48000.0, 3.0);
            double deepest = 1.0;
            std::vector<std::vector<double>> output(2);
            for (size_t start = 0; start < input[0].size(); start += 4800)
            {
                std::vector<std::vector<double>> piece(2);
                for (size_t ch = 0; ch < 2; ++ch)
                    piece[ch].assign(input[ch].begin() + static_cast<long>(start),
                                     input[ch].begin() + static_cast<long>(std::min(start + 4800, input[0].size())));
                const auto out = run(*processor, piece, 256);
                for (size_t ch = 0; ch < 2; ++ch)
                    output[ch].insert(output[ch].end(), out[ch].begin(), out[ch].end());
                deepest = std::min(deepest, std::min(processor->compSection->mainCore->gainLeft,
                                                     processor->compSection->mainCore->gainRight));
            }

            SCOPED_TRACE(testing::Message() << "model " << model << " slam " << slam);
            for (const auto& channel : output)
                for (const double x : channel)
                    ASSERT_TRUE(std::isfinite(x));
            EXPECT_LT(peakOf(output), 2.0);
            EXPECT_GT(peakOf(output, 48000), 0.05) << "the programme still comes through";
            const double reductionDb = -20.0 * std::log10(deepest);
            EXPECT_GT(reductionDb, 1.0) << "hits 20 dB above the threshold are pulled down";
            EXPECT_LT(reductionDb, 30.0);
        }
    }
}

TEST(CompressorChain, with_comp_enable_off_the_compressor_controls_are_inaudible)
{
    const auto render = [](float threshold, float ratio, float recovery, float makeup, float mix)
    {
        // The saturators' noise words are seeded from rand(): both renders start from the same words.
        std::srand(11);
        auto processor = makeProcessor();
        prepare(*processor, 44100.0, 512);
        setPlain(*processor, "Analog Noise", 0.0f);
        setPlain(*processor, "Comp Enable", 0.0f);
        setPlain(*processor, "Threshold", threshold);
        setPlain(*processor, "Ratio", ratio);
        setPlain(*processor, "Recovery", recovery);
        setPlain(*processor, "Gain Makeup", makeup);
        setPlain(*processor, "Comp Mix", mix);
        return run(*processor, drumLoop(44100.0, 1.0), 512);
    };

    const auto reference = render(-20.0f, 0.0f, 0.0f, 0.0f, 100.0f);
    const auto other = render(10.0f, 4.0f, 4.0f, 20.0f, 30.0f);
    EXPECT_EQ(reference, other);
}

TEST(CompressorChain, turning_the_compressor_off_fades_its_reading_back_to_no_reduction)
{
    auto processor = makeProcessor();
    prepare(*processor, 48000.0, 480);
    setPlain(*processor, "Analog Noise", 0.0f);
    setPlain(*processor, "Threshold", -20.0f);
    const auto loud = drumLoop(48000.0, 1.0);
    run(*processor, loud, 480);
    auto& core = *processor->compSection->mainCore;
    const double reduced = std::min(core.gainLeft, core.gainRight);
    ASSERT_LT(reduced, 0.9);

    setPlain(*processor, "Comp Enable", 0.0f);
    run(*processor, std::vector<std::vector<double>>(2, std::vector<double>(480, 0.1)), 480);
    EXPECT_NEAR(std::min(core.gainLeft, core.gainRight), std::min(reduced + 0.01, 1.0), 1.0e-9)
        << "one block releases the reading by 0.01";
    run(*processor, std::vector<std::vector<double>>(2, std::vector<double>(480 * 100, 0.1)), 480);
    EXPECT_EQ(core.gainLeft, 1.0);
    EXPECT_EQ(core.gainRight, 1.0);
}

TEST(CompressorChain, compressor_parameters_reach_the_section)
{
    auto processor = makeProcessor();
    prepare(*processor, 48000.0, 256);
    setPlain(*processor, "Threshold", 0.0f);
    setPlain(*processor, "Ratio", 2.0f);
    setPlain(*processor, "Recovery", 3.0f);
    setPlain(*processor, "Gain Makeup", 6.0f);
    setPlain(*processor, "Comp Mix", 50.0f);
    setPlain(*processor, "Comp Select", 1.0f);
    setPlain(*processor, "Analog Noise", 0.0f);
    run(*processor, impulse(2, 256), 256);

    const auto& section = *processor->compSection;
    EXPECT_DOUBLE_EQ(section.thresholdDb, -25.0);
    EXPECT_EQ(section.ratioIndex, 2.0f);
    EXPECT_EQ(section.recoveryIndex, 3);
    EXPECT_NEAR(section.makeupGain, std::pow(10.0, 6.0 / 20.0), 1.0e-6);
    EXPECT_DOUBLE_EQ(section.mix, 0.5);
    EXPECT_DOUBLE_EQ(processor->compMix, 0.5);
    EXPECT_EQ(section.model, 1);
    EXPECT_FALSE(section.noiseEnabled);
    EXPECT_DOUBLE_EQ(section.releaseMs, 1500.0);
}
TEST(CompressorChain, ratio_and_recovery_steps_reach_the_section_at_the_next_block)
{
    auto processor = makeProcessor();
    prepare(*processor, 48000.0, 256);
    setPlain(*processor, "Analog Noise", 0.0f);
    run(*processor, impulse(2, 256), 256);

    setPlain(*processor, "Ratio", 0.0f);
    setPlain(*processor, "Recovery", 4.0f);
    EXPECT_EQ(processor->compSection->recoveryIndex, 1) << "nothing changes before the block boundary";
    run(*processor, impulse(2, 256), 256);
    EXPECT_EQ(processor->compSection->ratioIndex, 0.0f);
    EXPECT_EQ(processor->compSection->recoveryIndex, 4);
    EXPECT_TRUE(processor->compSection->autoRecovery);
    EXPECT_DOUBLE_EQ(processor->compSection->ratioValue, 1.7);
}
} // namespace

// After a loud second, a quiet tone must come back to the same level whatever block size the host plays in: the
// section's own reduction steers its voicing and SLAM's blend, and in blocks of 4096 samples or more that loop once
// held a quiet tone down by 18 dB for as long as it played.
TEST(CompressorChain, a_long_host_block_lets_go_after_a_loud_passage_like_a_short_one)
{
    const auto quietLevelAfterLoud = [](double rate, int block)
    {
        auto processor = makeProcessor();
        processor->seedRandomSources(1);
        setPlain(*processor, "Comp Select", 0.0f);
        setPlain(*processor, "Threshold", -20.0f);
        setPlain(*processor, "Ratio", 0.0f);
        setPlain(*processor, "Recovery", 4.0f);
        setPlain(*processor, "Nuance Slam", 1.0f);
        prepare(*processor, rate, block);
        const auto length = static_cast<size_t>(4.0 * rate);
        std::vector<std::vector<double>> input(2, std::vector<double>(length));
        for (size_t i = 0; i < length; ++i)
            input[0][i] = input[1][i] =
                (i < static_cast<size_t>(rate) ? 1.0 : 0.01) *
                std::sin(2.0 * juce::MathConstants<double>::pi * 1000.0 * static_cast<double>(i) / rate);
        const auto output = run(*processor, input, block);
        double sum = 0.0;
        const auto from = length - static_cast<size_t>(rate / 2.0);
        for (size_t i = from; i < length; ++i)
            sum += output[0][i] * output[0][i];
        return 10.0 * std::log10(2.0 * sum / static_cast<double>(length - from));
    };

    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        const double shortBlocks = quietLevelAfterLoud(rate, 480);
        EXPECT_NEAR(shortBlocks, -40.0, 3.0) << rate;
        for (const int block : {1024, 2048, 4096, 8192})
            EXPECT_NEAR(quietLevelAfterLoud(rate, block), shortBlocks, 1.0) << rate << " Hz, block " << block;
    }
}

namespace
{
// A sine at `hz` and `dbfs` in both channels, `length` samples from sample `from` of the tone on.
std::vector<std::vector<double>> sineFrom(double rate, double hz, double dbfs, size_t length, size_t from)
{
    const double amplitude = std::pow(10.0, dbfs / 20.0);
    std::vector<std::vector<double>> signal(2, std::vector<double>(length));
    for (size_t i = 0; i < length; ++i)
        signal[0][i] = signal[1][i] =
            amplitude * std::sin(2.0 * juce::MathConstants<double>::pi * hz * static_cast<double>(from + i) / rate);
    return signal;
}
} // namespace

// A change of compressor model under heavy reduction must end where the new model alone settles. From 32 to 25 with
// SLAM and AUTO, the side-chain filters carried 32's ringing into 25's detector, which overshot to where its release,
// slowing with depth, held a 0 dBFS tone 10 to 13 dB down for as long as it played (at some moments of the tone only:
// hence several lead-in lengths).
TEST(CompressorChain, a_change_of_model_under_heavy_reduction_settles_where_the_new_model_alone_would)
{
    constexpr int block = 512;
    const auto tone = [](double rate, size_t length, size_t from) { return sineFrom(rate, 1000.0, 0.0, length, from); };
    const auto lastHalfSecondDb = [](const std::vector<std::vector<double>>& output, double rate)
    {
        const auto n = static_cast<size_t>(rate / 2.0);
        double sum = 0.0;
        for (size_t i = output[0].size() - n; i < output[0].size(); ++i)
            sum += output[0][i] * output[0][i];
        return 10.0 * std::log10(2.0 * sum / static_cast<double>(n));
    };
    const auto levelAfter = [&](double rate, float ratio, int from, int to, size_t leadBlocks)
    {
        auto processor = makeProcessor();
        processor->seedRandomSources(1);
        setPlain(*processor, "Comp Select", static_cast<float>(from));
        setPlain(*processor, "Threshold", -20.0f);
        setPlain(*processor, "Ratio", ratio);
        setPlain(*processor, "Recovery", 4.0f);
        setPlain(*processor, "Nuance Slam", 1.0f);
        prepare(*processor, rate, block);
        const size_t lead = leadBlocks * block;
        if (lead > 0)
            run(*processor, tone(rate, lead, 0), block);
        setPlain(*processor, "Comp Select", static_cast<float>(to));
        return lastHalfSecondDb(run(*processor, tone(rate, static_cast<size_t>(4.0 * rate), lead), block), rate);
    };

    for (const double rate : {44100.0, 48000.0})
        for (const float ratio : {2.0f, 4.0f})
            for (const auto& [from, to] : {std::pair{1, 0}, std::pair{0, 1}})
            {
                const double alone = levelAfter(rate, ratio, to, to, 0);
                for (const size_t leadBlocks : {7u, 11u, 19u, 23u})
                    EXPECT_NEAR(levelAfter(rate, ratio, from, to, leadBlocks), alone, 1.0)
                        << rate << " Hz, ratio " << ratio << ", model " << from << " to " << to << " after "
                        << leadBlocks << " blocks";
            }
}

// A change of compressor model while a sustained sound plays hands the reduction under way to the new model, which
// moves on to its own at its own speed. The new model's detector used to start where it stood when that model last
// ran, at rest for the first change: the level burst towards the unreduced one for milliseconds (over 20 dB at 1 kHz
// under heavy reduction). And it met the sound through side-chain filters started from rest, whose step on a bass tone
// it took for a level far above the tone's own: a 40 Hz tone the compressor hardly touched dipped by over 20 dB.
TEST(CompressorChain, a_change_of_model_moves_the_level_from_the_old_models_to_the_new_ones_without_a_burst_or_a_dip)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    struct Tone
    {
        double hz, dbfs;
        float threshold;
        bool slam;
    };
    const Tone tones[] = {{40.0, -18.0, -20.0f, false},
                          {40.0, 0.0, -10.0f, true},
                          {100.0, -18.0, -10.0f, false},
                          {1000.0, 0.0, -20.0f, false},
                          {1000.0, 0.0, -20.0f, true}};

    for (const auto& t : tones)
    {
        const auto period = static_cast<size_t>(std::ceil(rate / t.hz));
        const auto peakDb = [&](const std::vector<double>& x, size_t begin) { return windowPeakDb(x, begin, period); };
        const auto processorWith = [&](int model)
        {
            auto processor = makeProcessor();
            processor->seedRandomSources(1);
            setPlain(*processor, "Comp Select", static_cast<float>(model));
            setPlain(*processor, "Threshold", t.threshold);
            setPlain(*processor, "Ratio", 4.0f);
            setPlain(*processor, "Recovery", 4.0f);
            setPlain(*processor, "Nuance Slam", t.slam ? 1.0f : 0.0f);
            prepare(*processor, rate, block);
            return processor;
        };
        double settled[2]{};
        for (const int model : {0, 1})
        {
            const auto out = run(*processorWith(model), sineFrom(rate, t.hz, t.dbfs, 2 * 48000, 0), block)[0];
            settled[model] = peakDb(out, out.size() - period);
        }

        for (const auto& [from, to] : {std::pair{0, 1}, std::pair{1, 0}})
            for (const size_t leadBlocks : {7u, 19u})
            {
                auto processor = processorWith(from);
                const size_t lead = leadBlocks * block;
                const auto before = run(*processor, sineFrom(rate, t.hz, t.dbfs, lead, 0), block)[0];
                const double leaving = peakDb(before, before.size() - period);
                setPlain(*processor, "Comp Select", static_cast<float>(to));
                const auto after = run(*processor, sineFrom(rate, t.hz, t.dbfs, 72000, lead), block)[0];

                // Between where the old model was (its settled level or the one it had reached) and the new one's.
                const double top = std::max({settled[from], leaving, settled[to]});
                const double bottom = std::min({settled[from], leaving, settled[to]});
                double highest = -200.0, lowest = 200.0;
                for (size_t begin = 0; begin + period <= after.size(); begin += 48)
                {
                    highest = std::max(highest, peakDb(after, begin));
                    lowest = std::min(lowest, peakDb(after, begin));
                }
                const auto where = ::testing::Message()
                                   << t.hz << " Hz at " << t.dbfs << " dBFS, THRESHOLD " << t.threshold << ", SLAM "
                                   << t.slam << ", model " << from << " to " << to << " after " << leadBlocks
                                   << " blocks (old " << settled[from] << ", leaving " << leaving << ", new "
                                   << settled[to] << " dBFS)";
                EXPECT_LE(highest, top + 2.0) << where;
                EXPECT_GE(lowest, bottom - 3.0) << where;
                EXPECT_NEAR(peakDb(after, after.size() - period), settled[to], 1.0) << where;
            }
    }
}

// A change of model made while COMP IN is off takes over the reduction the old model holds for when it comes back on,
// as the old model itself would resume it. It used to take over the meters' reading, which fades towards no reduction
// while the compressor is out: the new detector met the whole sound at once and the level dipped by up to 12 dB.
TEST(CompressorChain, a_change_of_model_made_with_comp_in_off_resumes_without_a_dip)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    const auto period = static_cast<size_t>(rate / 1000.0);
    const auto peakDb = [&](const std::vector<double>& x, size_t begin) { return windowPeakDb(x, begin, period); };
    for (const bool slam : {false, true})
        for (const auto& [from, to] : {std::pair{0, 1}, std::pair{1, 0}})
        {
            const auto processorWith = [&](int model)
            {
                auto processor = makeProcessor();
                processor->seedRandomSources(1);
                setPlain(*processor, "Comp Select", static_cast<float>(model));
                setPlain(*processor, "Threshold", -10.0f);
                setPlain(*processor, "Ratio", 4.0f);
                setPlain(*processor, "Recovery", 4.0f);
                setPlain(*processor, "Nuance Slam", slam ? 1.0f : 0.0f);
                prepare(*processor, rate, block);
                return processor;
            };
            const auto settled = run(*processorWith(to), sineFrom(rate, 1000.0, -18.0, 96000, 0), block)[0];
            const double newLevel = peakDb(settled, settled.size() - period);

            auto processor = processorWith(from);
            size_t at = 0;
            const auto play = [&](size_t length)
            {
                auto out = run(*processor, sineFrom(rate, 1000.0, -18.0, length, at), block)[0];
                at += length;
                return out;
            };
            const auto before = play(48 * block);
            const double oldLevel = peakDb(before, before.size() - period);
            setPlain(*processor, "Comp Enable", 0.0f);
            play(94 * block);
            setPlain(*processor, "Comp Select", static_cast<float>(to));
            play(block);
            setPlain(*processor, "Comp Enable", 1.0f);
            const auto after = play(96000);

            double lowest = 200.0;
            for (size_t begin = 0; begin + period <= after.size(); begin += period)
                lowest = std::min(lowest, peakDb(after, begin));
            EXPECT_GE(lowest, std::min(oldLevel, newLevel) - 3.0)
                << "SLAM " << slam << ", model " << from << " to " << to << " (old " << oldLevel << ", new " << newLevel
                << " dBFS)";
            EXPECT_NEAR(peakDb(after, after.size() - period), newLevel, 1.0) << "SLAM " << slam << ", to " << to;
        }
}
