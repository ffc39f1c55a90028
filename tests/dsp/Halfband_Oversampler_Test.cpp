/*
 * Compares Halfband_Oversampler with the library's 2x half-band polyphase IIR oversampler. It
 * checks the reported latency and factor, and the up- and downsampled samples bit for bit on one
 * and two channels at both register widths. Both run over the same generated signal in blocks of
 * changing size, with a reset part way through. The upsampled blocks get the same gain before
 * going back down, so the downsampling is always compared from identical input.
 */
#include "dsp/Halfband_Oversampler.h"
#include "dsp/Lane_Width.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
using Library_Oversampler = juce::dsp::Oversampling<double>;

// Factor 1 means one 2x stage. The false and true select the library's non-maximum-quality filter
// with integer latency; these are the settings the own class must match.
Library_Oversampler libraryOversampler(size_t channels)
{
    return Library_Oversampler(channels, 1, Library_Oversampler::filterHalfBandPolyphaseIIR, false, true);
}

bool sameBits(double a, double b)
{
    // memcmp tells +0.0 from -0.0 and any other bit difference. Two NaNs count as equal whatever
    // their payload, since NaN never compares equal by value.
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

// Music-like content with what the state snapping and the delay must handle: a step, values under the snapping
// threshold, silence.
void fill(juce::AudioBuffer<double>& buffer, int offset)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // Indexing by offset + i lets the signal carry on across blocks, so block boundaries
            // do not restart it.
            const int n = offset + i;
            double v = 0.6 * std::sin(0.013 * n * (ch + 1)) + 0.3 * std::sin(0.41 * n + ch);
            // Every 97th sample, starting at 5, jumps to 1.0 to give a step.
            if (n % 97 == 5)
                v = 1.0;
            // Samples 300 to 339 hold ±3e-9, with opposite signs on the two channels.
            if (n >= 300 && n < 340)
                v = 3e-9 * (ch == 0 ? 1.0 : -1.0);
            // Samples 600 to 899 are silence, 300 samples long.
            if (n >= 600 && n < 900)
                v = 0.0;
            buffer.setSample(ch, i, v);
        }
}
} // namespace

TEST(HalfbandOversampler, reports_the_library_latency)
{
    for (const size_t channels : {size_t{1}, size_t{2}})
    {
        auto library = libraryOversampler(channels);
        // Both sides need initProcessing before the latency is read, so the filters are set up for
        // the 512-sample maximum block.
        library.initProcessing(512);
        Halfband_Oversampler own(channels);
        own.initProcessing(512);
        EXPECT_EQ(own.getLatencyInSamples(), library.getLatencyInSamples());
        EXPECT_EQ(own.getOversamplingFactor(), library.getOversamplingFactor());
    }
}

// Block by block, with changing block sizes and a reset in the middle (the oversampling switch), the upsampled
// signal and the output back at the input rate are the library's, bit for bit, on one and on two channels and on
// both register widths.
TEST(HalfbandOversampler, gives_the_library_output_bit_for_bit)
{
    for (const bool narrow : {false, true})
        for (const size_t channels : {size_t{1}, size_t{2}})
        {
            SCOPED_TRACE(::testing::Message() << channels << " channel(s), " << (narrow ? "narrow" : "wide"));
            lane_width::holdNarrow(narrow);
            constexpr int maxBlock = 512;
            auto library = libraryOversampler(channels);
            library.initProcessing(maxBlock);
            Halfband_Oversampler own(channels);
            own.initProcessing(maxBlock);

            juce::AudioBuffer<double> input(static_cast<int>(channels), maxBlock);
            juce::AudioBuffer<double> libraryOut(static_cast<int>(channels), maxBlock);
            juce::AudioBuffer<double> ownOut(static_cast<int>(channels), maxBlock);
            int offset = 0;
            int mismatches = 0;
            // The first five blocks sum to 512 + 7 + 64 + 1 + 512 = 1096. The reset therefore
            // falls just before the 333-sample block, mid-stream.
            for (const int block : {512, 7, 64, 1, 512, 333, 512, 512})
            {
                if (offset == 1096)
                {
                    library.reset();
                    own.reset();
                }
                // A buffer made over the input's channel pointers with `block` samples reuses that
                // storage, so each block can be shorter than the maximum without allocating.
                juce::AudioBuffer<double> view(input.getArrayOfWritePointers(), static_cast<int>(channels), block);
                fill(view, offset);
                const juce::dsp::AudioBlock<const double> in(view);
                auto libraryUp = library.processSamplesUp(in);
                auto ownUp = own.processSamplesUp(in);
                // ASSERT stops here, because the per-sample loop below would read past a shorter
                // block.
                ASSERT_EQ(ownUp.getNumSamples(), libraryUp.getNumSamples());
                for (size_t ch = 0; ch < channels; ++ch)
                    for (size_t i = 0; i < libraryUp.getNumSamples(); ++i)
                    {
                        // The stages in between see the same signal; a gain stands in for them.
                        const double v = libraryUp.getSample(static_cast<int>(ch), static_cast<int>(i));
                        mismatches += sameBits(v, ownUp.getSample(static_cast<int>(ch), static_cast<int>(i))) ? 0 : 1;
                        // Both sides get the library's sample times 0.9. A mismatch upstream then
                        // does not carry into the downsampling comparison.
                        libraryUp.setSample(static_cast<int>(ch), static_cast<int>(i), v * 0.9);
                        ownUp.setSample(static_cast<int>(ch), static_cast<int>(i), v * 0.9);
                    }
                // The output blocks are cut to `block` samples so that the downsampler writes back
                // exactly as many samples as went in.
                juce::dsp::AudioBlock<double> libraryBlock(libraryOut.getArrayOfWritePointers(), channels,
                                                           static_cast<size_t>(block));
                juce::dsp::AudioBlock<double> ownBlock(ownOut.getArrayOfWritePointers(), channels,
                                                       static_cast<size_t>(block));
                library.processSamplesDown(libraryBlock);
                own.processSamplesDown(ownBlock);
                for (size_t ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < block; ++i)
                        mismatches += sameBits(libraryOut.getSample(static_cast<int>(ch), i),
                                               ownOut.getSample(static_cast<int>(ch), i))
                                          ? 0
                                          : 1;
                offset += block;
            }
            // Mismatches are counted rather than asserted one by one, so a failure reports a
            // single total instead of thousands of lines.
            EXPECT_EQ(mismatches, 0);
            lane_width::holdNarrow(false);
        }
}
