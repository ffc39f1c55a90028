// The mix the background shows the aged overlay through: every byte of it is the weighted mean of the two pictures'
// bytes rounded to the nearest step, at every weight and every length (whatever part of a row is left after the wide
// steps), by each path the processor may take, written apart or over either input.
#include "editor/Pixel_Mix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
juce::uint8 nearestMix(juce::uint8 from, juce::uint8 to, juce::uint32 weight)
{
    const juce::uint32 sum = (juce::uint32)from * (255u - weight) + (juce::uint32)to * weight;
    return (juce::uint8)((sum + 127u) / 255u);
}

using corvane::Mix_Path;
using Mix = void (*)(const juce::uint8*, const juce::uint8*, juce::uint8*, int, juce::uint32);

template <Mix_Path path>
void mixBy(const juce::uint8* from, const juce::uint8* to, juce::uint8* result, int bytes, juce::uint32 weight)
{
    corvane::mixBytesBy(path, from, to, result, bytes, weight);
}

void mixAsShown(const juce::uint8* from, const juce::uint8* to, juce::uint8* result, int bytes, juce::uint32 weight)
{
    corvane::mixBytes(from, to, result, bytes, weight);
}
} // namespace

TEST(Pixel_Mix, every_byte_is_the_weighted_mean_rounded_to_the_nearest_step)
{
    struct Path
    {
        const char* name;
        bool available;
        Mix mix;
    };
    const Path paths[] = {
        {"as the background mixes", true, mixAsShown},
        {"byte by byte", true, mixBy<Mix_Path::bytes>},
        {"16 bytes at a time", corvane::mixPathAvailable(Mix_Path::sse2), mixBy<Mix_Path::sse2>},
        {"32 bytes at a time", corvane::mixPathAvailable(Mix_Path::avx2), mixBy<Mix_Path::avx2>},
    };
    juce::Random random(55);
    for (const auto& path : paths)
    {
        SCOPED_TRACE(path.name);
        if (!path.available)
            continue;
        for (const int bytes : {0, 1, 3, 15, 16, 17, 31, 32, 33, 47, 48, 63, 64, 65, 100, 3 * 1272})
            for (juce::uint32 weight = 0; weight <= 255; ++weight)
            {
                std::vector<juce::uint8> from((size_t)bytes + 1), to((size_t)bytes + 1);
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
                std::vector<juce::uint8> expected((size_t)bytes);
                for (int i = 0; i < bytes; ++i)
                    expected[(size_t)i] = nearestMix(from[(size_t)i], to[(size_t)i], weight);

                std::vector<juce::uint8> apart((size_t)bytes + 1, 0xa5), overFrom = from, overTo = to;
                path.mix(from.data(), to.data(), apart.data(), bytes, weight);
                path.mix(overFrom.data(), to.data(), overFrom.data(), bytes, weight);
                path.mix(from.data(), overTo.data(), overTo.data(), bytes, weight);
                for (const auto* result : {&apart, &overFrom, &overTo})
                {
                    const auto wrong = std::mismatch(expected.begin(), expected.end(), result->begin());
                    ASSERT_EQ(wrong.first, expected.end())
                        << "byte " << (wrong.first - expected.begin()) << " of " << bytes << " at weight " << weight;
                }
                EXPECT_EQ(apart[(size_t)bytes], 0xa5) << "a byte past the row was written";
            }
    }
}
