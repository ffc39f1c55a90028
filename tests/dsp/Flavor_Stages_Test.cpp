/*
 * Tests the Analog Flavor stages one at a time: the shelf filter's table lookup and per-channel
 * variation, the convolution's slot choice and loading of response groups, and the noise player's
 * looping playback and refusal of bad files. Each test builds its stage directly, prepares or
 * loads it where the stage needs that, and then reads its public fields or processes a block. The
 * noise tests compare the player's output with the library's own WAV reader decoding the same
 * bytes, sample for sample and with exact equality.
 */
#include "dsp/Flavor_Content.h"
#include "dsp/Flavor_Convolution.h"
#include "dsp/Flavor_Filter.h"
#include "dsp/Noise_Player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
TEST(FlavorFilter, takes_the_shelf_of_the_flavor_and_eq_model)
{
    struct Case
    {
        int flavor, model;
        bool eqOn;
        int frequency;
        float q, gain;
    };
    // The expected values are compared with exact equality, so they must match the filter's table
    // literals bit for bit; the two EQ-off rows differ from the EQ-on rows of the same flavor.
    const Case cases[] = {
        {1, 0, true, 40, 0.56f, 0.7f},
        {2, 1, true, 21, 0.59f, 7.2f},
        {3, 2, true, 22, 0.88f, 6.0f},
        {4, 1, true, 14, 0.19f, 4.1f},
        {5, 2, true, 49, 0.93f, 1.1f},
        {6, 0, true, 38, 0.93f, 2.5f},
        // EQ off takes the first column whatever model is stored.
        {3, 1, false, 22, 0.91f, 7.0f},
        {4, 2, false, 28, 0.33f, 2.2f},
    };
    for (const auto& c : cases)
    {
        Flavor_Filter filter;
        filter.prepare(48000.0, 256, 2);
        filter.setFlavor(c.flavor, c.model, c.eqOn);
        EXPECT_EQ(filter.frequency, c.frequency) << c.flavor << "/" << c.model;
        EXPECT_EQ(filter.q, c.q);
        EXPECT_EQ(filter.gain, c.gain);
        // Type 3 and sub-mode 1 are checked as they stand, for every case alike.
        EXPECT_EQ(filter.filter->type, 3);
        EXPECT_EQ(filter.filter->subMode, 1);
        EXPECT_EQ(filter.filter->frequency, static_cast<float>(c.frequency));
    }

    // Outside the table: the previous values stay.
    Flavor_Filter filter;
    // A filter that was never prepared or set starts at 1000 and a gain of 0.
    EXPECT_EQ(filter.frequency, 1000);
    EXPECT_EQ(filter.gain, 0.0f);
    filter.setFlavor(2, 0, true);
    // Flavor 2 with model 0 sets 18 and 2.9; flavor 7 and model 3 fall outside the table, so these
    // two calls change nothing.
    filter.setFlavor(7, 0, true);
    filter.setFlavor(3, 3, true);
    EXPECT_EQ(filter.frequency, 18);
    EXPECT_EQ(filter.gain, 2.9f);
}

TEST(FlavorFilter, condition_drifts_left_and_right_apart_by_their_variation_rows)
{
    Flavor_Filter filter;
    filter.prepare(48000.0, 256, 2);
    filter.setFlavor(3, 0, true);
    filter.setVariation(5, 4, 0.25, false);
    // Row 5 of set A is (0.04, 0, 0.06); row 4 of set B is (0.02, 0, -0.06).
    EXPECT_EQ(filter.filter->frequencyScaleL, static_cast<float>(1.0 + static_cast<double>(0.04f) * 0.25));
    // Each expected scale widens the float offset to double before multiplying and rounds to float
    // once: 1 + 0.06 x 0.25 = 1.015 on the left, 1 - 0.015 = 0.985 on the right. The filter must
    // round the same way to pass; a zero offset leaves the q scale at exactly 1.
    EXPECT_EQ(filter.filter->gainScaleL, static_cast<float>(1.0 + static_cast<double>(0.06f) * 0.25));
    EXPECT_EQ(filter.filter->qScaleL, 1.0f);
    EXPECT_EQ(filter.filter->frequencyScaleR, static_cast<float>(1.0 + static_cast<double>(0.02f) * 0.25));
    EXPECT_EQ(filter.filter->gainScaleR, static_cast<float>(1.0 - static_cast<double>(0.06f) * 0.25));

    // Both rows are rejected, yet the new scale still applies to the kept offsets: 1 + 0.04 x 0.5
    // = 1.02.
    filter.setVariation(0, 17, 0.5, false);
    EXPECT_EQ(filter.offsetsA[0], 0.04f) << "rows outside 1..16 keep the offsets";
    EXPECT_EQ(filter.filter->frequencyScaleL, static_cast<float>(1.0 + static_cast<double>(0.04f) * 0.5));

    // With the last argument true, the B offsets become a copy of the A offsets.
    filter.setVariation(5, 4, 0.5, true);
    EXPECT_EQ(filter.offsetsB, filter.offsetsA);

    // Flavor 0 gets a zero scale; flavors 4 and 6 start at rows 5 and 8 of set A.
    const auto none = flavorVariationFor(0);
    EXPECT_EQ(none.scale, 0.0);
    EXPECT_EQ(flavorVariationFor(4).rowA, 5);
    EXPECT_EQ(flavorVariationFor(6).rowA, 8);
}

TEST(FlavorConvolution, slots_follow_flavor_and_eq_model)
{
    // Slot is model x 6 + flavor: 1 x 6 + 2 = 8 and 2 x 6 + 6 = 18. With EQ off the model counts
    // as 0, an unknown model gives -1, and flavor 0 gives slot 0.
    EXPECT_EQ(Flavor_Convolution::slotFor(2, 0, true), 2);
    EXPECT_EQ(Flavor_Convolution::slotFor(2, 1, true), 8);
    EXPECT_EQ(Flavor_Convolution::slotFor(6, 2, true), 18);
    EXPECT_EQ(Flavor_Convolution::slotFor(1, 2, false), 1) << "EQ off uses the first group";
    EXPECT_EQ(Flavor_Convolution::slotFor(3, 3, true), -1) << "unknown model keeps the slot";
    EXPECT_EQ(Flavor_Convolution::slotFor(0, 0, true), 0);
}

TEST(FlavorConvolution, an_unfilled_group_is_filled_before_loading_and_rates_without_a_set_bypass)
{
    Flavor_Convolution convolution;
    convolution.requestedSlot = 14; // model 2
    // Prepare loads only the group of the requested slot, here group 2, and leaves the others
    // unfilled.
    convolution.prepare(48000.0, 256, 2, 2);
    EXPECT_EQ(convolution.activeSlot(), 14);
    EXPECT_TRUE(convolution.setLoaded[2]);
    EXPECT_FALSE(convolution.setLoaded[0]);

    // "EQ Enable" Off asks for a slot of group 0, which no model change has filled.
    convolution.requestedSlot = 3;
    // True because the slot changed and group 0 had to be filled first; asking again for the same
    // slot returns false.
    EXPECT_TRUE(convolution.reloadIfRequested());
    EXPECT_EQ(convolution.activeSlot(), 3);
    EXPECT_TRUE(convolution.setLoaded[0]);
    EXPECT_FALSE(convolution.reloadIfRequested());

    // A rate without responses plays nothing, even with the slots of an earlier rate remembered elsewhere.
    for (const double rate : {22050.0, 32000.0, 384000.0, 50000.0})
    {
        // None of these rates has a response set, so prepare falls back to slot 0 and process
        // leaves the samples exactly as they were.
        convolution.prepare(rate, 256, 2, 2);
        EXPECT_EQ(convolution.activeSlot(), 0) << rate;

        juce::AudioBuffer<double> block(2, 256);
        for (int i = 0; i < 256; ++i)
            block.setSample(0, i, 0.25), block.setSample(1, i, -0.5);
        convolution.process(block);
        EXPECT_EQ(block.getSample(0, 100), 0.25);
        EXPECT_EQ(block.getSample(1, 200), -0.5);
    }
}

// A recording as the library's reader decodes it into floats, for comparison: the player keeps its own 24-bit form.
juce::AudioBuffer<float> decodedNoise(int rate)
{
    const auto item = noiseRecording(rate);
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader(
        format.createReaderFor(new juce::MemoryInputStream(item.data, item.size, false), true));
    // EXPECT rather than ASSERT, since an ASSERT cannot be used in a function that returns a
    // value; on failure the caller gets an empty buffer and a length of 0.
    EXPECT_NE(reader, nullptr);
    if (reader == nullptr)
        return {};
    EXPECT_EQ(reader->bitsPerSample, 24u);
    juce::AudioBuffer<float> samples(static_cast<int>(reader->numChannels), static_cast<int>(reader->lengthInSamples));
    EXPECT_TRUE(reader->read(&samples, 0, samples.getNumSamples(), 0, true, true));
    return samples;
}

TEST(NoisePlayer, plays_the_recording_for_the_rate_in_a_seamless_loop)
{
    struct Case
    {
        double hostRate;
        int recordingRate;
    };
    // The 50000 Hz host has no recording of its own and must get the 48000 Hz one; the other two
    // rates get their own.
    for (const auto& c : {Case{44100.0, 44100}, Case{50000.0, 48000}, Case{22050.0, 22050}})
    {
        const auto recording = decodedNoise(c.recordingRate);
        const int length = recording.getNumSamples();

        Noise_Player player;
        ASSERT_TRUE(player.load(c.hostRate, 2));
        ASSERT_EQ(player.current->getNumSamples(), length) << c.hostRate;

        // Blocks of an odd size, so the loop point falls inside a block.
        const double level = 0.5;
        const int block = 4093;
        juce::AudioBuffer<double> buffer(2, block);
        // Runs for one recording length plus two blocks, so playback crosses the loop point and
        // keeps going; the expected index wraps with % length.
        for (int done = 0; done < length + 2 * block; done += block)
        {
            buffer.clear();
            player.play(buffer, level);
            for (int i = 0; i < block; ++i)
            {
                // The player's output must equal the decoded float times the level rounded to
                // float, widened to double exactly.
                const float expected = recording.getSample(0, (done + i) % length) * static_cast<float>(level);
                ASSERT_EQ(buffer.getSample(0, i), static_cast<double>(expected)) << c.hostRate << ", " << done + i;
                ASSERT_EQ(buffer.getSample(1, i), buffer.getSample(0, i)) << "mono recording on both channels";
            }
        }
    }
}

TEST(NoisePlayer, keeps_only_the_current_recording_and_refuses_damaged_ones)
{
    Noise_Player player;
    juce::AudioBuffer<double> buffer(2, 64);
    buffer.clear();
    // Before any load, play leaves the cleared block silent.
    player.play(buffer, 1.0);
    EXPECT_EQ(buffer.getMagnitude(0, 64), 0.0) << "nothing before the first load";

    ASSERT_TRUE(player.load(48000.0, 2));
    // Holding a second reference shows that the reload drops the player's own one, leaving this as
    // the only reference, and that the new recording starts at position 0.
    ReferenceCountedBuffer::Ptr first = player.current;
    ASSERT_TRUE(player.load(48000.0, 2));
    EXPECT_EQ(first->getReferenceCount(), 1) << "the earlier recording is released, not collected";
    EXPECT_EQ(player.current->position, 0);

    // A header that announces no samples, and bytes that are no WAV at all.
    const auto item = noiseRecording(48000);
    // Copies the 44-byte header and zeroes the data size at bytes 40 to 43. The RIFF size at bytes
    // 4 to 7 becomes 36 (44 - 8), so the header agrees with itself but holds no samples.
    juce::MemoryBlock empty(item.data, 44);
    auto* header = static_cast<unsigned char*>(empty.getData());
    header[40] = header[41] = header[42] = header[43] = 0;
    header[4] = 36, header[5] = header[6] = header[7] = 0;
    const auto* before = player.current.get();
    // Both failed loads must leave the loaded recording in place.
    EXPECT_FALSE(player.loadFrom(empty.getData(), empty.getSize(), 2));
    EXPECT_FALSE(player.loadFrom("not a wave file", 15, 2));
    EXPECT_EQ(player.current.get(), before) << "the previous recording stays";

    // More channels in the block than the player was loaded for: only its own get noise.
    ASSERT_TRUE(player.load(48000.0, 1));
    juce::AudioBuffer<double> wide(3, 64);
    wide.clear();
    player.play(wide, 1.0);
    EXPECT_GT(wide.getMagnitude(0, 0, 64), 0.0);
    EXPECT_EQ(wide.getMagnitude(1, 0, 64), 0.0);
    EXPECT_EQ(wide.getMagnitude(2, 0, 64), 0.0);
}
// A WAV file of a short two-channel ramp of the given depth (the library writes 32 bits as floating point).
juce::MemoryBlock waveFile(int bitsPerSample)
{
    juce::MemoryBlock bytes;
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        format.createWriterFor(new juce::MemoryOutputStream(bytes, false), 48000.0, 2, bitsPerSample, {}, 0));
    juce::AudioBuffer<float> ramp(2, 300);
    for (int i = 0; i < ramp.getNumSamples(); ++i)
    {
        // Channel 0 rises from -0.9 to -0.9 + 0.006 x 299 = 0.894 and channel 1 falls from 0.3 to
        // -0.298, so every sample stays within full scale.
        ramp.setSample(0, i, -0.9f + 0.006f * static_cast<float>(i));
        ramp.setSample(1, i, 0.3f - 0.002f * static_cast<float>(i));
    }
    writer->writeFromAudioSampleBuffer(ramp, 0, ramp.getNumSamples());
    // Destroying the writer finishes the file and its header sizes, so the bytes are complete only
    // after this line.
    writer.reset();
    return bytes;
}

TEST(NoisePlayer, keeps_recordings_of_up_to_24_bits_exactly_and_refuses_wider_samples)
{
    struct Case
    {
        int bits;
        bool accepted;
    };
    // 16- and 24-bit files must load; a 32-bit file, which the library writes as floating point,
    // is refused and leaves the player empty.
    for (const auto& c : {Case{16, true}, Case{24, true}, Case{32, false}})
    {
        const auto file = waveFile(c.bits);
        Noise_Player player;
        ASSERT_EQ(player.loadFrom(file.getData(), file.getSize(), 2), c.accepted) << c.bits;
        if (!c.accepted)
        {
            EXPECT_EQ(player.current, nullptr) << c.bits;
            continue;
        }

        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatReader> reader(
            format.createReaderFor(new juce::MemoryInputStream(file, false), true));
        ASSERT_NE(reader, nullptr);
        juce::AudioBuffer<float> expected(2, static_cast<int>(reader->lengthInSamples));
        ASSERT_TRUE(reader->read(&expected, 0, expected.getNumSamples(), 0, true, true));

        juce::AudioBuffer<double> block(2, expected.getNumSamples());
        block.clear();
        player.play(block, 1.0);
        // Every sample of both channels must equal the reader's float decoding exactly, so up to
        // 24 bits the player's own integer form loses nothing.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block.getNumSamples(); ++i)
                ASSERT_EQ(block.getSample(ch, i), static_cast<double>(expected.getSample(ch, i)))
                    << c.bits << " bits, channel " << ch << ", sample " << i;
    }
}
} // namespace
