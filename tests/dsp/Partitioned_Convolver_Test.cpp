#include "dsp/Flavor_Content.h"
#include "dsp/Flavor_Convolution.h"
#include "dsp/Lane_Width.h"
#include "dsp/Partitioned_Convolver.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
using Signal = std::vector<std::vector<double>>;

// Differences below this, relative to full scale, are inaudible by any measure (-140 dB).
constexpr double Tolerance = 1.0e-7;

std::vector<float> embeddedResponse(int rate, int model, int flavor)
{
    const auto item = flavorImpulseResponse(rate, model, flavor);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(new juce::MemoryInputStream(item.data, item.size, false), true));
    if (reader == nullptr)
        return {};
    std::vector<float> samples(static_cast<size_t>(reader->lengthInSamples));
    float* destination = samples.data();
    reader->read(&destination, 1, 0, static_cast<int>(samples.size()));
    return samples;
}

std::vector<float> randomResponse(int length, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<float> value(0.0f, 1.0f);
    std::vector<float> h(static_cast<size_t>(length) + 1, 0.5f);
    for (int i = 1; i <= length; ++i)
        h[static_cast<size_t>(i)] =
            value(random) * std::exp(-4.0f * static_cast<float>(i) / static_cast<float>(length));
    h.pop_back();
    // Scaled so that no output can exceed the input's peak: the tolerance is relative to full scale.
    float sum = 0.0f;
    for (const float v : h)
        sum += std::fabs(v);
    for (auto& v : h)
        v /= sum;
    return h;
}

Signal noise(int channels, int length, unsigned seed, float amplitude = 0.5f)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-amplitude, amplitude);
    Signal x(static_cast<size_t>(channels), std::vector<double>(static_cast<size_t>(length)));
    for (auto& ch : x)
        for (auto& s : ch)
            s = value(random);
    return x;
}

// The exact convolution of the input with the response, in double precision.
std::vector<double> direct(const std::vector<double>& x, const std::vector<float>& h)
{
    std::vector<double> y(x.size());
    for (size_t n = 0; n < x.size(); ++n)
    {
        double sum = 0.0;
        for (size_t k = 0; k < h.size() && k <= n; ++k)
            sum += static_cast<double>(h[k]) * static_cast<double>(x[n - k]);
        y[n] = sum;
    }
    return y;
}

// Runs x through the convolver in host blocks whose lengths cycle through `blocks`; before the block that starts at
// a sample listed in `switches`, the response paired with it is selected.
Signal run(Partitioned_Convolver& convolver, Signal x, const std::vector<int>& blocks,
           const std::vector<std::pair<int, int>>& switches = {})
{
    const int length = static_cast<int>(x[0].size());
    size_t next = 0;
    for (int start = 0, b = 0; start < length; ++b)
    {
        for (const auto& s : switches)
            if (s.first == start)
                convolver.select(s.second);
        const int n = std::min(blocks[next++ % blocks.size()], length - start);
        std::vector<double*> channels;
        for (auto& ch : x)
            channels.push_back(ch.data() + start);
        convolver.process(channels.data(), static_cast<int>(channels.size()), n);
        start += n;
    }
    return x;
}

double worstDifference(const std::vector<double>& a, const std::vector<double>& b, size_t from = 0,
                       size_t to = SIZE_MAX)
{
    double worst = 0.0;
    for (size_t i = from; i < std::min(a.size(), to); ++i)
        worst = std::max(worst, std::fabs(static_cast<double>(a[i]) - b[i]));
    return worst;
}

struct Shape
{
    const char* name;
    int prepared;
    std::vector<int> blocks;
    int channels;
    int responseLength; // 0: the embedded 48 kHz response
};

void PrintTo(const Shape& s, std::ostream* os)
{
    *os << s.name;
}

class ConvolverShape : public ::testing::TestWithParam<Shape>
{
};

TEST_P(ConvolverShape, output_is_the_exact_convolution_within_the_tolerance)
{
    const auto& shape = GetParam();
    const auto h = shape.responseLength == 0 ? embeddedResponse(48000, 1, 4) : randomResponse(shape.responseLength, 3);
    ASSERT_FALSE(h.empty());

    Partitioned_Convolver convolver;
    ASSERT_TRUE(convolver.prepare(shape.prepared, shape.channels, 2, static_cast<int>(h.size()), 100));
    convolver.setResponse(1, h.data(), static_cast<int>(h.size()));
    convolver.select(1);

    const auto x = noise(shape.channels, 12000, 7);
    const auto y = run(convolver, x, shape.blocks);
    for (int ch = 0; ch < shape.channels; ++ch)
    {
        const auto expected = direct(x[static_cast<size_t>(ch)], h);
        EXPECT_LT(worstDifference(y[static_cast<size_t>(ch)], expected), Tolerance) << "channel " << ch;
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ConvolverShape,
                         ::testing::Values(Shape{"blocks_of_the_prepared_size", 512, {512}, 2, 0},
                                           Shape{"small_blocks_many_partitions", 64, {64}, 2, 0},
                                           Shape{"odd_and_single_sample_blocks", 512, {37, 1, 300, 511}, 2, 0},
                                           Shape{"blocks_longer_than_the_largest_partition", 4096, {4096, 2048}, 2, 0},
                                           Shape{"host_block_not_a_power_of_two", 480, {480}, 1, 0},
                                           Shape{"response_shorter_than_a_partition", 2048, {2048, 100}, 2, 300},
                                           Shape{"long_response", 256, {256}, 1, 6000}),
                         [](const ::testing::TestParamInfo<Shape>& test) { return std::string(test.param.name); });

TEST(PartitionedConvolver, a_switch_fades_to_the_new_response_over_the_whole_input_history)
{
    const auto a = randomResponse(1500, 11);
    const auto b = randomResponse(1400, 12);
    const auto c = randomResponse(900, 13);
    const int fade = 1000;

    Partitioned_Convolver convolver;
    ASSERT_TRUE(convolver.prepare(256, 1, 3, 1500, fade));
    convolver.setResponse(0, a.data(), static_cast<int>(a.size()));
    convolver.setResponse(1, b.data(), static_cast<int>(b.size()));
    convolver.setResponse(2, c.data(), static_cast<int>(c.size()));
    convolver.select(0);

    // B is selected inside a partition; C during that fade, so it follows when the fade ends.
    const int toB = 3000 + 100, toC = toB + 300;
    const auto x = noise(1, 9000, 21);
    const auto y = run(convolver, x, {100}, {{toB, 1}, {toC, 2}});

    const auto withA = direct(x[0], a), withB = direct(x[0], b), withC = direct(x[0], c);
    EXPECT_LT(worstDifference(y[0], withA, 0, toB), Tolerance);

    // During the fade each sample is the two responses' outputs mixed with falling and rising shares; neither is
    // missing its history, so there is no dip.
    std::vector<double> mixed(withA.size());
    for (size_t i = 0; i < mixed.size(); ++i)
    {
        const auto k = static_cast<int>(i) - toB;
        const double share = k < 0 ? 1.0 : std::max(0.0, static_cast<double>(fade - 1 - k) / fade);
        mixed[i] = withB[i] * (1.0 - share) + withA[i] * share;
    }
    EXPECT_LT(worstDifference(y[0], mixed, static_cast<size_t>(toB), static_cast<size_t>(toB + fade)), 1.0e-6);

    // Between the fades B plays alone with everything it would have heard; then B gives way to C.
    EXPECT_LT(worstDifference(y[0], withB, static_cast<size_t>(toB + fade - 1), static_cast<size_t>(toB + fade)),
              Tolerance);
    EXPECT_LT(worstDifference(y[0], withC, static_cast<size_t>(toB + 2 * fade)), Tolerance);
    EXPECT_EQ(convolver.selected(), 2);
    EXPECT_FALSE(convolver.isFading());
}

TEST(PartitionedConvolver, reset_forgets_the_input_and_keeps_the_response)
{
    const auto h = randomResponse(700, 5);
    Partitioned_Convolver convolver;
    ASSERT_TRUE(convolver.prepare(128, 2, 1, 700, 64));
    convolver.setResponse(0, h.data(), 700);

    auto x = noise(2, 1000, 1);
    std::vector<double*> channels{x[0].data(), x[1].data()};
    convolver.process(channels.data(), 2, 1000);
    EXPECT_EQ(x[0], noise(2, 1000, 1)[0]) << "nothing plays before a response is selected";

    convolver.select(0);
    convolver.process(channels.data(), 2, 1000);
    convolver.reset();

    // An impulse after the reset gives the response alone, with nothing of the earlier input.
    Signal impulse(2, std::vector<double>(1000));
    impulse[0][0] = impulse[1][0] = 1.0f;
    const auto y = run(convolver, impulse, {128});
    std::vector<double> expected(1000);
    for (size_t i = 0; i < h.size(); ++i)
        expected[i] = h[i];
    EXPECT_LT(worstDifference(y[0], expected), Tolerance);
    EXPECT_LT(worstDifference(y[1], expected), Tolerance);
    EXPECT_EQ(convolver.selected(), 0);
}

// The four-lane multiply-adds (where the CPU has AVX) must give the bits of the two-lane ones, with the response
// spectra in either precision, through a fade and with blocks shorter than a partition.
TEST(PartitionedConvolver, four_lanes_and_two_lanes_give_the_same_bits)
{
    const auto a = randomResponse(1461, 41);
    const auto b = randomResponse(1300, 42);
    for (const bool doubleSpectra : {false, true})
    {
        const auto output = [&](bool narrow)
        {
            lane_width::holdNarrow(narrow);
            Partitioned_Convolver convolver;
            Partitioned_Convolver::Options options;
            options.doubleSpectra = doubleSpectra;
            EXPECT_TRUE(convolver.prepare(64, 2, 2, 1461, 500, options));
            convolver.setResponse(0, a.data(), static_cast<int>(a.size()));
            convolver.setResponse(1, b.data(), static_cast<int>(b.size()));
            convolver.select(0);
            const auto y = run(convolver, noise(2, 6000, 43), {64, 17}, {{2000, 1}});
            lane_width::holdNarrow(false);
            return y;
        };
        EXPECT_EQ(output(true), output(false)) << (doubleSpectra ? "double" : "single") << "-precision spectra";
    }
}

TEST(PartitionedConvolver, plans_every_partition_size_without_buffering)
{
    for (const int block : {1, 64, 100, 128, 256, 512, 1024, 2048, 8192})
    {
        Partitioned_Convolver convolver;
        EXPECT_TRUE(convolver.prepare(block, 2, 1, 5847, 10)) << block;
        EXPECT_GE(convolver.partitionSize(), std::min(64, block)) << block;
        EXPECT_LE(convolver.partitionSize(), 1024) << block;
        EXPECT_EQ(convolver.partitionCount(), (5847 + convolver.partitionSize() - 1) / convolver.partitionSize());
    }
}
} // namespace

// Every embedded response at every rate, through the stage as the chain drives it (decoding, slots, the block in
// place), against the exact convolution: the stage moves no sample by more than -140 dB of full scale.
// The input stays 12 dB down, so that the loudest responses keep the output within full scale.
TEST(FlavorConvolutionStage, every_response_at_every_rate_plays_its_exact_convolution)
{
    const auto x = noise(2, 2500, 31, 0.25f);
    Flavor_Convolution stage;
    for (const int rate : {44100, 48000, 64000, 88200, 96000, 176400, 192000})
        for (int slot = 1; slot <= Flavor_Convolution::Slot_Count; ++slot)
        {
            SCOPED_TRACE(testing::Message() << rate << " Hz, slot " << slot);
            stage.requestedSlot = slot;
            stage.prepare(rate, 512, 2, 2);
            ASSERT_EQ(stage.activeSlot(), slot);

            juce::AudioBuffer<double> block(2, 500);
            std::vector<std::vector<double>> y(2);
            for (int start = 0; start < 2500; start += 500)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 500; ++i)
                        block.setSample(ch, i, x[static_cast<size_t>(ch)][static_cast<size_t>(start + i)]);
                stage.process(block);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 500; ++i)
                        y[static_cast<size_t>(ch)].push_back(block.getSample(ch, i));
            }

            const auto h = embeddedResponse(rate, (slot - 1) / 6, (slot - 1) % 6 + 1);
            for (size_t ch = 0; ch < 2; ++ch)
            {
                const auto expected = direct(x[ch], h);
                double worst = 0.0;
                for (size_t i = 0; i < expected.size(); ++i)
                    worst = std::max(worst, std::fabs(y[ch][i] - expected[i]));
                EXPECT_LT(worst, Tolerance);
            }
        }
}
