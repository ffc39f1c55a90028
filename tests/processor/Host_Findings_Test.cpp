// Faults found by driving the built plug-ins as a host does: the level after a project reload with
// OverSampling IN, the Analog Flavor and EQ switches while playing, the output dynamics' timing with oversampling,
// and sample rates no host should send.

#include "support/Chain_Helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <vector>

using namespace corvane_test;

namespace
{
using Signal = std::vector<std::vector<double>>;

Signal sine(int length, double rate, double frequency, double amplitude, int start = 0)
{
    Signal signal(2, std::vector<double>(static_cast<size_t>(length)));
    for (int i = 0; i < length; ++i)
    {
        const double v = amplitude * std::sin(2.0 * juce::MathConstants<double>::pi * frequency * (start + i) / rate);
        signal[0][static_cast<size_t>(i)] = v;
        signal[1][static_cast<size_t>(i)] = v;
    }
    return signal;
}

Signal silence(int length)
{
    return Signal(2, std::vector<double>(static_cast<size_t>(length)));
}

double peak(const Signal& signal)
{
    double p = 0.0;
    for (const auto& channel : signal)
        for (const auto v : channel)
            p = std::max(p, std::abs(v));
    return p;
}

// ---------------------------------------------------------------------------------------------------------------
// A reloaded project must sound as it did when it was saved: "OverSampling" IN set before prepareToPlay (a project
// load) and the same setting automated after preparation give the same output.

class OversamplingBeforeOrAfterPrepare : public ::testing::TestWithParam<double>
{
};

TEST_P(OversamplingBeforeOrAfterPrepare, gives_the_same_output)
{
    const double rate = GetParam();
    constexpr int block = 512;

    auto before = makeProcessor();
    setPlain(*before, "Analog Noise", 0.0f);
    setPlain(*before, "OverSampling", 1.0f);
    prepare(*before, rate, block);

    auto after = makeProcessor();
    setPlain(*after, "Analog Noise", 0.0f);
    prepare(*after, rate, block);
    setPlain(*after, "OverSampling", 1.0f);

    // The same second of silence through both lets the switch fade that the automation armed run out.
    const auto rest = silence(static_cast<int>(rate));
    run(*before, rest, block);
    run(*after, rest, block);
    ASSERT_TRUE(after->oversamplingOn.load());
    EXPECT_EQ(before->masterGain, after->masterGain);

    const auto programme = sine(static_cast<int>(rate / 2), rate, 997.0, 0.25);
    const auto a = run(*before, programme, block);
    const auto b = run(*after, programme, block);
    double difference = 0.0;
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < a[ch].size(); ++i)
            difference = std::max(difference, std::abs(a[ch][i] - b[ch][i]));
    // The same to within the single-precision convolution's rounding (-100 dB); the stale offset was -45 dB (0.57 %).
    std::cout << "[ figures  ] " << rate << " Hz: largest difference " << 100.0 * difference / peak(a) << " % of peak"
              << std::endl;
    EXPECT_LE(difference, 1.0e-5 * peak(a));
}

INSTANTIATE_TEST_SUITE_P(Rates, OversamplingBeforeOrAfterPrepare, ::testing::Values(44100.0, 48000.0, 88200.0, 96000.0),
                         [](const ::testing::TestParamInfo<double>& p)
                         { return std::to_string(static_cast<int>(p.param)); });

// ---------------------------------------------------------------------------------------------------------------
// Changing "Analog Flavor", "EQ Select" or "EQ Enable" while a steady sine plays: no run of near-silent samples, and no
// window of one period more than a few dB below its neighbours on both sides. Holds for any convolution engine that
// cross-fades to the new response.

struct Dropout
{
    int longestQuietRun = 0;
    double worstDipDb = 0.0;
};

Dropout measureDropouts(const Signal& output, int from, int window, double quietLevel)
{
    Dropout result;
    for (const auto& channel : output)
    {
        int run = 0;
        for (size_t i = static_cast<size_t>(from); i < channel.size(); ++i)
        {
            run = std::abs(channel[i]) < quietLevel ? run + 1 : 0;
            result.longestQuietRun = std::max(result.longestQuietRun, run);
        }

        std::vector<double> rms;
        for (size_t start = static_cast<size_t>(from); start + static_cast<size_t>(window) <= channel.size();
             start += static_cast<size_t>(window))
        {
            double sum = 0.0;
            for (size_t i = start; i < start + static_cast<size_t>(window); ++i)
                sum += channel[i] * channel[i];
            rms.push_back(std::sqrt(sum / window));
        }

        // Each window against the mean of three windows a little before it and three a little after it.
        const auto mean = [&rms](size_t first) { return (rms[first] + rms[first + 1] + rms[first + 2]) / 3.0; };
        for (size_t w = 6; w + 6 < rms.size(); ++w)
        {
            const double neighbours = std::min(mean(w - 6), mean(w + 4));
            const double dip = 20.0 * std::log10(neighbours / std::max(rms[w], 1.0e-12));
            result.worstDipDb = std::max(result.worstDipDb, dip);
        }
    }
    return result;
}

TEST(FlavorSwitch, a_steady_sine_never_drops_out_while_the_flavor_and_the_eq_model_change)
{
    constexpr double rate = 48000.0;
    constexpr int block = 480;
    constexpr double frequency = 2000.0; // one period is 24 samples: the window
    constexpr double amplitude = 0.25;

    auto processor = makeProcessor();
    setPlain(*processor, "Analog Noise", 0.0f);
    prepare(*processor, rate, block);

    // Each step: a setting, then 0.2 s of the sine.
    struct Step
    {
        const char* id;
        float plain;
    };
    const Step steps[] = {{"Analog Flavor", 0.0f}, {"Analog Flavor", 1.0f}, {"Analog Flavor", 3.0f},
                          {"EQ Select", 1.0f},     {"Analog Flavor", 5.0f}, {"EQ Select", 2.0f},
                          {"Analog Flavor", 2.0f}, {"EQ Enable", 0.0f},     {"Analog Flavor", 4.0f},
                          {"EQ Enable", 1.0f},     {"EQ Select", 0.0f},     {"Analog Flavor", 0.0f}};
    const int stepLength = static_cast<int>(rate / 5);

    Signal output(2);
    int position = 0;
    for (const auto& step : steps)
    {
        setPlain(*processor, step.id, step.plain);
        const auto part = run(*processor, sine(stepLength, rate, frequency, amplitude, position), block);
        for (size_t ch = 0; ch < 2; ++ch)
            output[ch].insert(output[ch].end(), part[ch].begin(), part[ch].end());
        position += stepLength;
    }

    // From the first step's end: the start holds the latency and the first block's ramps.
    const auto dropouts = measureDropouts(output, stepLength, 24, 0.02 * amplitude);
    std::cout << "[ figures  ] longest near-silent run " << dropouts.longestQuietRun << " samples, worst window dip "
              << dropouts.worstDipDb << " dB" << std::endl;
    EXPECT_LE(dropouts.longestQuietRun, 3) << "longest run of near-silent samples";
    EXPECT_LE(dropouts.worstDipDb, 3.0) << "worst window dip below its neighbours, dB";
}

// ---------------------------------------------------------------------------------------------------------------
// The output dynamics run after down-sampling, at the host rate: their gain follows one programme the same way with
// OverSampling IN and OUT.

std::vector<double> outputDynamicsGain(bool oversampled)
{
    constexpr double rate = 48000.0;
    constexpr int block = 64;
    auto processor = makeProcessor();
    setPlain(*processor, "Analog Noise", 0.0f);
    setPlain(*processor, "OverSampling", oversampled ? 1.0f : 0.0f);
    prepare(*processor, rate, block);

    // Quiet, loud, quiet: the gain's attack and release both show.
    const double levels[] = {0.02, 0.5, 0.02};
    std::vector<double> gain;
    int position = 0;
    for (const double level : levels)
    {
        const auto part = sine(600 * block, rate, 220.0, level, position); // 0.8 s, whole blocks
        for (int start = 0; start < static_cast<int>(part[0].size()); start += block)
        {
            // The last piece may be shorter than a block.
            const int length = std::min(block, static_cast<int>(part[0].size()) - start);
            Signal piece(2);
            for (size_t ch = 0; ch < 2; ++ch)
                piece[ch].assign(part[ch].begin() + start, part[ch].begin() + start + length);
            run(*processor, piece, block);
            gain.push_back(processor->outputDynamics->core->gainLeft);
        }
        position += static_cast<int>(part[0].size());
    }
    return gain;
}

TEST(OutputDynamics, follow_one_programme_the_same_way_with_oversampling_in_and_out)
{
    const auto out = outputDynamicsGain(false);
    const auto in = outputDynamicsGain(true);
    ASSERT_EQ(out.size(), in.size());

    const auto [lowest, highest] = std::minmax_element(out.begin(), out.end());
    const double range = 20.0 * std::log10(*highest / *lowest);
    ASSERT_GT(range, 0.5) << "the programme must move the gain";

    double worst = 0.0;
    for (size_t i = 0; i < out.size(); ++i)
        worst = std::max(worst, std::abs(20.0 * std::log10(in[i] / out[i])));
    std::cout << "[ figures  ] largest gain difference " << worst << " dB over a " << range << " dB trajectory"
              << std::endl;
    EXPECT_LE(worst, 0.05 * range);
}

// ---------------------------------------------------------------------------------------------------------------
// Sample rates no host should send: the plug-in neither throws, nor hangs, nor takes memory without bound, and stays
// unprepared, its blocks silent on every path, even after an earlier preparation at a rate it is made for; the rates
// at the edges of its range are prepared as any other.

TEST(SampleRates, outside_the_range_leave_the_plug_in_unprepared_and_silent)
{
    constexpr int block = 512;
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double rate;
        bool prepared;
    };
    const Case cases[]{{-48000.0, false}, {0.0, false},     {nan, false},      {7999.0, false},
                       {8000.0, true},    {768000.0, true}, {768001.0, false}, {1e9, false},
                       {1e12, false},     {inf, false},     {-inf, false}};
    const auto programme = sine(8 * block, 48000.0, 997.0, 0.25);

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rate);
        auto processor = makeProcessor();
        prepare(*processor, 48000.0, block);
        ASSERT_NO_THROW(prepare(*processor, c.rate, block));
        for (const auto path : {Path::Double, Path::Float, Path::Bypassed})
        {
            const auto output = run(*processor, programme, block, path);
            bool finite = true;
            bool silent = true;
            for (const auto& channel : output)
                for (const auto v : channel)
                {
                    finite = finite && std::isfinite(v);
                    silent = silent && v == 0.0;
                }
            EXPECT_TRUE(finite) << static_cast<int>(path);
            if (c.prepared)
            {
                EXPECT_GT(peak(output), 0.01) << static_cast<int>(path);
            }
            else
            {
                EXPECT_TRUE(silent) << static_cast<int>(path);
            }
        }

        // A rate it is made for prepares it again.
        prepare(*processor, 48000.0, block);
        EXPECT_GT(peak(run(*processor, programme, block)), 0.01);
    }
}
} // namespace
