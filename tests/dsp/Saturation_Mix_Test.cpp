// The unit's dry/wet mix in a block where the mix moves, against the separate passes it stands for (JUCE's gain
// ramps on the wet and the dry buffer, their sum, the post gain): the same bits.
#include "dsp/Lane_Width.h"
#include "dsp/Saturation_Unit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace
{
struct Mix_Case
{
    double lastWet, lastDry, wet;
    int model;
    bool postOn;
    int length;
};

juce::AudioBuffer<double> noise(unsigned seed, int length)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(-1.5, 1.5);
    juce::AudioBuffer<double> b(2, length);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            b.setSample(ch, i, i % 17 == 0 ? -0.0 : unit(random));
    return b;
}

TEST(Saturation_Mix, a_moving_mix_in_one_pass_gives_the_bits_of_the_separate_gain_passes)
{
    const Mix_Case cases[] = {
        {0.2, 0.2, 0.35f, 16, false, 512},     // both gains ramp up
        {0.6, 0.6, 0.1f, -14, true, 130},      // down, with the post gain of a sub-model
        {0.0, 0.0, 0.5f, -12, false, 64},      // from silence of the wet path
        {0.3, 0.3, 0.0f, 16, false, 3},        // the wet gain ramps to 0
        {0.25f, 0.4, 0.25f, -5, true, 100},    // only the dry gain ramps
        {0.4, 1e-17, 0.0f, 16, false, 77},     // the dry ramp's ends round to the same gain
        {0.45f, 0.45f, 0.45f, 16, false, 512}, // nothing ramps
    };
    for (const bool narrow : {true, false})
        for (const auto& c : cases)
        {
            lane_width::holdNarrow(narrow);
            Saturation_Unit unit;
            unit.prepare(48000.0, 512, 2);
            unit.setModel(c.model, 1.0, 0.5, c.wet, 0.7, c.postOn);
            unit.lastWetGain = c.lastWet;
            unit.lastDryAmount = c.lastDry;

            auto wetIn = noise(1, c.length), dryIn = noise(2, c.length);
            auto buffer = wetIn, dry = dryIn;
            unit.applyGainsAndMix(buffer, dry);
            lane_width::holdNarrow(false);

            // The separate passes, as JUCE runs them.
            auto expected = wetIn, expectedDry = dryIn;
            const double wet = static_cast<double>(static_cast<float>(c.wet));
            if (c.lastWet != wet)
                expected.applyGainRamp(0, c.length, c.lastWet, wet);
            else
                expected.applyGain(wet);
            if (c.lastDry != wet)
                expectedDry.applyGainRamp(0, c.length, 1.0 - c.lastDry, 1.0 - wet);
            else
                expectedDry.applyGain(1.0 - wet);
            for (int ch = 0; ch < 2; ++ch)
                expected.addFrom(ch, 0, expectedDry, ch, 0, c.length);
            if (c.model < 0 && c.postOn)
                expected.applyGain(0.7);

            EXPECT_EQ(unit.lastWetGain, wet);
            EXPECT_EQ(unit.lastDryAmount, wet);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < c.length; ++i)
                {
                    const double got = buffer.getSample(ch, i), want = expected.getSample(ch, i);
                    ASSERT_EQ(0, std::memcmp(&got, &want, sizeof(double)))
                        << (narrow ? "two lanes: " : "") << "mix " << c.lastWet << "/" << c.lastDry << " -> " << c.wet
                        << ", model " << c.model << ", channel " << ch << ", sample " << i << ": " << got << " against "
                        << want;
                }
        }
}
} // namespace
