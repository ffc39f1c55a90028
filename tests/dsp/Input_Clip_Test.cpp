#include "dsp/Input_Clip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
TEST(InputClip, holds_at_the_ceilings_bends_by_the_asymmetry_and_silences_nan)
{
    EXPECT_EQ(softClip(10.0, 0.0), 2.4);
    EXPECT_EQ(softClip(-10.0, 0.0), -2.4);
    EXPECT_DOUBLE_EQ(softClip(0.4, 0.1), (0.2 - 0.1 * 0.2 * 0.2) * 2.0);
    EXPECT_EQ(softClip(std::numeric_limits<double>::quiet_NaN(), 0.1), 0.0);
}

// The channel runs two samples at a time; every sample must come out as softClip() gives it, bit for bit: values at
// and beyond the ceilings, infinities, NaN, signed zeros and an odd sample left after the pairs.
TEST(InputClip, the_channel_pass_matches_the_sample_clip_bit_for_bit)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> input{0.3,  -0.0,   0.0,     2.4,   -2.4, 2.4000000000000004, 5.0, -7.0, inf, -inf, nan,
                                    -nan, 1e-300, -1e-310, 0.999, -1.3, 2.3999999999999999};
    for (const double k : {0.0, 0.0125, -0.03})
    {
        auto data = input;
        softClipChannel(data.data(), static_cast<int>(data.size()), k);
        for (size_t i = 0; i < input.size(); ++i)
        {
            const double expected = softClip(input[i], k);
            EXPECT_EQ(std::memcmp(&data[i], &expected, sizeof expected), 0)
                << "k " << k << ", input " << input[i] << ": " << data[i] << " against " << expected;
        }
    }
}
} // namespace
