/*
 * Checks flavorFiguresForRate against the sample-rate table with a response loaded and
 * oversampling off. Each listed rate must succeed and give figures whose latency, added to two
 * milliseconds at that rate, truncates to the expected total. Rates outside the table return false
 * and leave the figures as they were.
 */
#include "dsp/Flavor_Tables.h"

#include <gtest/gtest.h>

namespace
{
TEST(FlavorTables, reported_latency_with_a_response_loaded_matches_the_rate_table)
{
    // 2 ms at the rate plus the response's latency, oversampling off.
    const std::pair<double, int> expected[] = {{44100, 107}, {48000, 116},  {64000, 155}, {88200, 205},
                                               {96000, 224}, {176400, 412}, {192000, 448}};
    for (const auto& [rate, total] : expected)
    {
        Flavor_Rate_Figures figures{21, 1.0};
        ASSERT_TRUE(flavorFiguresForRate(rate, figures)) << rate;
        // At 44100 Hz the two milliseconds are 88.2 samples, so the response's latency must bring
        // the truncated sum to 107.
        EXPECT_EQ(static_cast<int>(0.002 * rate + figures.latencySamples), total) << rate;
    }

    Flavor_Rate_Figures figures{21, 1.0};
    // 384000 Hz is checked apart from the loop: its latency and its makeup, which must equal the
    // float -5.47 widened to double.
    EXPECT_TRUE(flavorFiguresForRate(384000.0, figures));
    EXPECT_EQ(figures.latencySamples, 64);
    EXPECT_DOUBLE_EQ(figures.makeupDb, static_cast<double>(-5.47f));

    figures = {21, 1.0};
    // Both 32000 and 22050 fall outside the table, and the figures still hold the 21 they were
    // given.
    EXPECT_FALSE(flavorFiguresForRate(32000.0, figures)) << "a rate outside the table keeps the previous figures";
    EXPECT_EQ(figures.latencySamples, 21);
    EXPECT_FALSE(flavorFiguresForRate(22050.0, figures));
}
} // namespace
