/*
 * Checks Latency_Delay, which delays audio by a fixed sample count plus a time in seconds at a
 * given rate. A ramp 1, 2, 3, ... is fed through in blocks, so each output shows the delay: a zero
 * is padding, and value v at index i means a delay of i + 1 - v. The tests cover a table of delays
 * and block sizes, and the inactive state of an unprepared or zero line. They also check that
 * setDelay works inside the prepared room, and that push() keeps an unheard line's history
 * current.
 */
#include "dsp/Latency_Delay.h"

#include <gtest/gtest.h>

namespace
{
// Feeds a numbered ramp (1, 2, 3, ...) through the line in blocks and returns what came out.
std::vector<double> runRamp(Latency_Delay& line, int total, int block)
{
    std::vector<double> out;
    juce::AudioBuffer<double> buffer(1, block);
    for (int start = 0; start < total; start += block)
    {
        const int n = std::min(block, total - start);
        // The last block may be short. The buffer is resized to it while avoiding reallocation,
        // and setSize's clear flag is false.
        buffer.setSize(1, n, false, false, true);
        for (int i = 0; i < n; ++i)
            buffer.setSample(0, i, start + i + 1);
        line.process(buffer);
        for (int i = 0; i < n; ++i)
            out.push_back(buffer.getSample(0, i));
    }
    return out;
}

// `block` is the maximum block handed to prepare. `hostBlock` is the block length runRamp actually
// uses, which may be larger.
struct DelayCase
{
    double samples, seconds;
    int rate, block, hostBlock, expected;
};

void PrintTo(const DelayCase& c, std::ostream* os)
{
    *os << c.samples << " samples + " << c.seconds << " s at " << c.rate << ", blocks " << c.hostBlock;
}

class LatencyDelayCases : public ::testing::TestWithParam<DelayCase>
{
};

TEST_P(LatencyDelayCases, delays_by_the_fixed_samples_plus_the_seconds_at_the_rate)
{
    const auto& c = GetParam();
    Latency_Delay line;
    // The expected totals follow from the table. For example, 0.002 s at 44100 Hz is 88.2 samples,
    // giving 88; 3 samples plus 0.002 s at 96000 Hz gives 3 + 192 = 195.
    line.prepare(c.samples, c.seconds, c.rate, c.block, 1);
    EXPECT_EQ(line.getDelaySamples(), c.expected);

    const auto out = runRamp(line, 3000, c.hostBlock);
    // The first `expected` outputs must be zero, and after that output i carries ramp value i + 1
    // - expected.
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], static_cast<int>(i) < c.expected ? 0.0 : static_cast<double>(i + 1 - c.expected)) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LatencyDelayCases,
    ::testing::Values(DelayCase{0, 0.002, 44100, 512, 512, 88}, DelayCase{0, 0.002, 48000, 256, 100, 96},
                      DelayCase{20, 0.002, 48000, 64, 64, 116}, DelayCase{7, 0.0, 44100, 32, 32, 7},
                      // Host blocks longer than the prepared size are handled in pieces.
                      DelayCase{3, 0.002, 96000, 128, 1000, 195}, DelayCase{1, 0.0, 44100, 1, 5, 1}));

TEST(LatencyDelay, an_unprepared_or_zero_line_is_inactive_and_passes_audio)
{
    Latency_Delay unprepared;
    EXPECT_TRUE(unprepared.isInactive());
    // An unprepared line leaves the ramp untouched: output 0 is 1 and output 99 is 100.
    auto out = runRamp(unprepared, 100, 10);
    EXPECT_EQ(out[0], 1.0);
    EXPECT_EQ(out[99], 100.0);

    // Changing the delay of a line that has no ring must not divide by zero or write anywhere.
    unprepared.setDelay(10, 0.002, 48000);
    EXPECT_TRUE(unprepared.isInactive());
    out = runRamp(unprepared, 100, 10);
    EXPECT_EQ(out[50], 51.0);

    Latency_Delay zero;
    // A delay of 0 samples and 0 seconds also leaves the line inactive, even with a block size and
    // two channels given.
    zero.prepare(0, 0.0, 48000, 64, 2);
    EXPECT_TRUE(zero.isInactive());
}

TEST(LatencyDelay, changing_the_delay_within_the_room_clears_old_audio_and_never_allocates_more_room)
{
    Latency_Delay line;
    // The sixth argument reserves room for 96 + 70 = 166 samples, more than the 96 the 2 ms at 48
    // kHz need.
    line.prepare(0, 0.002, 48000, 64, 1, 96 + 70);
    runRamp(line, 500, 64);
    // The ring size is recorded so that the check after setDelay can show the storage was not
    // regrown.
    const auto capacity = line.ring.getNumSamples();

    // 67 samples plus 96 for 2 ms at 48 kHz gives 163, which still fits in the room of 166.
    line.setDelay(67, 0.002, 48000);
    EXPECT_EQ(line.getDelaySamples(), 163);
    EXPECT_EQ(line.ring.getNumSamples(), capacity);

    // Output starts with 163 zeros and no leftover ramp values from the first run, which shows the
    // old audio was cleared.
    const auto out = runRamp(line, 400, 64);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], i < 163 ? 0.0 : static_cast<double>(i + 1 - 163)) << i;

    // A delay beyond the prepared room is held at the room.
    line.setDelay(1000, 0.0, 48000);
    // 1000 samples exceeds the room, so the delay is capped at the 166 reserved by prepare.
    EXPECT_EQ(line.getDelaySamples(), 166);
}

TEST(LatencyDelay, a_pushed_line_stays_current_and_switches_in_without_old_audio)
{
    Latency_Delay listened, idle;
    // 0.001 s at 48000 Hz is a delay of 48 samples on both lines.
    listened.prepare(0, 0.001, 48000, 32, 1);
    idle.prepare(0, 0.001, 48000, 32, 1);

    juce::AudioBuffer<double> buffer(1, 32);
    for (int block = 0; block < 20; ++block)
    {
        for (int i = 0; i < 32; ++i)
            buffer.setSample(0, i, block * 32 + i + 1);
        // The idle line receives the same blocks through push(), which records history without
        // changing the buffer. That is what lets it switch in without a gap.
        idle.push(buffer);
        EXPECT_EQ(buffer.getSample(0, 5), block * 32 + 6) << "push leaves the buffer alone";
        listened.process(buffer);
    }

    // Both lines now hold the same history: switching from one to the other is seamless.
    juce::AudioBuffer<double> a(1, 32), b(1, 32);
    for (int i = 0; i < 32; ++i)
        a.setSample(0, i, 20 * 32 + i + 1), b.setSample(0, i, 20 * 32 + i + 1);
    listened.process(a);
    idle.process(b);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(a.getSample(0, i), b.getSample(0, i));
}
} // namespace
