// Faults found by driving the built plug-ins as a host does: the level after a project reload with
// OverSampling IN, the Analog Flavor and EQ switches while playing, and the output dynamics' timing with oversampling.

#include "support/Chain_Helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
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

} // namespace
