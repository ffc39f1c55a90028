// The mix the background shows the aged overlay through: every byte of it is the weighted mean of the two pictures'
// bytes rounded to the nearest step, at every weight and every length (whatever part of a row is left after the wide
// steps), written in place or apart.
#include "editor/Pixel_Mix.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
juce::uint8 nearestMix(juce::uint8 from, juce::uint8 to, juce::uint32 weight)
{
    const juce::uint32 sum = (juce::uint32)from * (255u - weight) + (juce::uint32)to * weight;
    return (juce::uint8)((sum + 127u) / 255u);
}
} // namespace

TEST(Pixel_Mix, every_byte_is_the_weighted_mean_rounded_to_the_nearest_step)
{
    juce::Random random(55);
    for (const int bytes : {0, 1, 3, 15, 16, 17, 31, 32, 33, 47, 63, 64, 65, 100, 3 * 1272})
        for (juce::uint32 weight = 0; weight <= 255; ++weight)
        {
            std::vector<juce::uint8> from((size_t)bytes + 1), to((size_t)bytes + 1), result((size_t)bytes + 1, 0xa5);
            for (int i = 0; i < bytes; ++i)
            {
                from[(size_t)i] = (juce::uint8)random.nextInt(256);
                to[(size_t)i] = (juce::uint8)random.nextInt(256);
            }
            // The extremes, where a wrong rounding or an overflow of the 16-bit sums shows first.
            if (bytes >= 4)
            {
                from[0] = 255, to[0] = 255;
                from[1] = 0, to[1] = 255;
                from[2] = 255, to[2] = 0;
                from[(size_t)bytes - 1] = 255, to[(size_t)bytes - 1] = 255;
            }
            corvane::mixBytes(from.data(), to.data(), result.data(), bytes, weight);
            for (int i = 0; i < bytes; ++i)
                ASSERT_EQ(result[(size_t)i], nearestMix(from[(size_t)i], to[(size_t)i], weight))
                    << "byte " << i << " of " << bytes << " at weight " << weight;
            EXPECT_EQ(result[(size_t)bytes], 0xa5) << "a byte past the row was written";

            auto inPlace = from;
            corvane::mixBytes(inPlace.data(), to.data(), inPlace.data(), bytes, weight);
            EXPECT_TRUE(std::equal(inPlace.begin(), inPlace.begin() + bytes, result.begin()));
        }
}
