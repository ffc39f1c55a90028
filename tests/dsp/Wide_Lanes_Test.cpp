// The four-lane paths of the saturators against their two-lane paths: the same bits for every sample, across block
// lengths that end inside a frame pair or a chunk, with state carried from block to block, on signals that reach the
// clipping limits, the near-zero substitution and the non-finite fallbacks.
#include "dsp/Buffer_View.h"
#include "dsp/Lane_Width.h"
#include "dsp/Saturation_Models.h"
#include "dsp/Saturation_Unit.h"
#include "dsp/Stereo_Stage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace
{
using Process = std::function<void(double* left, double* right, int n)>;

struct Wide_Case
{
    std::string name;
    // A fresh, prepared stage behind a processing call.
    std::function<Process()> make;
};

void PrintTo(const Wide_Case& c, std::ostream* os)
{
    *os << c.name;
}

// Loud and quiet noise, a slow sine with sudden jumps (the harmonic gains fall and recover), exact zeros, signed
// zeros, values below the near-zero thresholds, and a few non-finite samples.
std::vector<double> testSignal(unsigned seed, int length, bool nonFinite)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::vector<double> x(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
    {
        const int segment = (i / 97) % 6;
        double v = 0.0;
        switch (segment)
        {
        case 0:
            v = 4.0 * unit(random);
            break;
        case 1:
            v = 0.05 * unit(random);
            break;
        case 2:
            v = 1.5 * std::sin(0.01 * i) + (i % 41 == 0 ? 6.0 : 0.0);
            break;
        case 3:
            v = (i % 3 == 0) ? 0.0 : (i % 3 == 1 ? -0.0 : 1e-44 * unit(random));
            break;
        case 4:
            v = 1e-20 * unit(random);
            break;
        default:
            v = 25.0 * unit(random);
            break;
        }
        x[static_cast<size_t>(i)] = v;
    }
    if (nonFinite && length > 300)
    {
        x[123] = std::numeric_limits<double>::quiet_NaN();
        x[250] = std::numeric_limits<double>::infinity();
        x[251] = -std::numeric_limits<double>::infinity();
    }
    return x;
}

class Wide_Lanes : public ::testing::TestWithParam<Wide_Case>
{
  protected:
    void SetUp() override
    {
        lane_width::holdNarrow(false);
        if (!lane_width::wide())
            GTEST_SKIP() << "this CPU has no AVX: only the two-lane path runs";
    }
    void TearDown() override { lane_width::holdNarrow(false); }

    // The signal through a fresh stage in blocks of the given length, on the path chosen.
    static std::vector<double> run(const Wide_Case& c, bool narrow, int block, bool nonFinite)
    {
        constexpr int length = 1500;
        auto left = testSignal(1, length, nonFinite);
        auto right = testSignal(2, length, nonFinite);
        lane_width::holdNarrow(narrow);
        const Process process = c.make();
        for (int start = 0; start < length; start += block)
            process(left.data() + start, right.data() + start, std::min(block, length - start));
        lane_width::holdNarrow(false);
        left.insert(left.end(), right.begin(), right.end());
        return left;
    }
};

TEST_P(Wide_Lanes, four_lanes_give_the_bits_of_two_lanes_at_every_block_length)
{
    for (const bool nonFinite : {false, true})
        for (const int block : {1, 2, 3, 7, 63, 64, 65, 130, 512})
        {
            const auto narrow = run(GetParam(), true, block, nonFinite);
            const auto wide = run(GetParam(), false, block, nonFinite);
            ASSERT_EQ(narrow.size(), wide.size());
            for (size_t i = 0; i < narrow.size(); ++i)
                ASSERT_EQ(0, std::memcmp(&narrow[i], &wide[i], sizeof(double)))
                    << "block " << block << (nonFinite ? " with non-finite samples" : "") << ", sample " << i
                    << ": two lanes " << narrow[i] << ", four lanes " << wide[i];
        }
}

Process harmonics(double parameter, std::uint32_t words)
{
    auto model = std::make_shared<Sat_Model_10>();
    model->setRate(48000.0);
    model->setParameter(parameter);
    model->channels[0].word = words;
    model->channels[1].word = words * 3u;
    return [model](double* l, double* r, int n) { model->processStereo(l, r, n); };
}

// A stereo unit on one of its curves with the accurate (shipped) math, skewed and biased as the preamp sets it.
Process unitCurve(int curve, double drive, double bias, double skew)
{
    auto unit = std::make_shared<Saturation_Unit>();
    unit->prepare(48000.0, 512, 2);
    unit->setExactMath(false);
    unit->setModel(curve, drive, 0.5, 0.0, 1.0, false);
    unit->setBias(bias, skew);
    auto buffer = std::make_shared<juce::AudioBuffer<double>>();
    return [unit, buffer](double* l, double* r, int n)
    {
        double* channels[]{l, r};
        referTo(*buffer, channels, 2, 0, n);
        unit->process(*buffer, true);
    };
}

// The preamp's second stage: the sine clipper on the accurate sine, biased; a clip level beyond pi takes the scalar
// fallback.
Process sineClip(double clipLevel, double bias)
{
    auto model = std::make_shared<Sat_Model_14>();
    std::srand(7);
    model->prepare(48000.0);
    model->useLibrarySine = true;
    model->exactLibrarySine = false;
    model->clipLevel = clipLevel;
    model->setBias(bias);
    return [model](double* l, double* r, int n) { model->processStereo(l, r, n); };
}

// The side-signal saturator on its fast math, as the stereo stage runs it (between gains, no leak) and as the
// compressor core runs it (leak on, no gains), and with one channel (left and right are the same memory).
Process sideSaturator(double amount, double leakSetting, bool gains, int channels)
{
    auto saturator = std::make_shared<Ms_Saturator>();
    saturator->fastMath = true;
    saturator->prepare(48000.0, channels);
    saturator->updateCoefficients(amount, leakSetting);
    auto buffer = std::make_shared<juce::AudioBuffer<double>>();
    return [saturator, buffer, gains, channels](double* l, double* r, int n)
    {
        double* pointers[]{l, r};
        referTo(*buffer, pointers, channels, 0, n);
        if (gains)
            saturator->process(*buffer, 0.001, 1000.0);
        else
            saturator->process(*buffer);
    };
}

// A unit that mixes for itself, as the colour stage and the preamp's second stage run: steady drive and mix, the
// dry copy, a sub-model, the guard, the skew and the post gain; then a moving drive and mix.
Process unitMixing(int subModel, double mixAmount, double skew, bool postOn)
{
    auto unit = std::make_shared<Saturation_Unit>();
    std::srand(11);
    unit->prepare(48000.0, 512, 2);
    unit->setExactMath(false);
    unit->setModel(subModel, 1.7, 0.5, mixAmount, 0.8, postOn);
    unit->setBias(0.3, skew);
    unit->lastDrive = unit->drive;
    unit->lastWetGain = unit->lastDryAmount = static_cast<double>(unit->mix);
    auto buffer = std::make_shared<juce::AudioBuffer<double>>();
    auto blocks = std::make_shared<int>(0);
    return [unit, buffer, blocks, subModel, mixAmount, postOn](double* l, double* r, int n)
    {
        if (++*blocks == 4)
            unit->setModel(subModel, 2.3, 0.5, mixAmount * 0.5, 0.8, postOn);
        double* channels[]{l, r};
        referTo(*buffer, channels, 2, 0, n);
        unit->process(*buffer, false);
    };
}

const Wide_Case wideCases[] = {
    {"unit_mixing_colour_harmonics", [] { return unitMixing(-10, 0.4, 0.0, false); }},
    {"unit_mixing_sine_clip_skewed_with_post_gain", [] { return unitMixing(-14, 0.15, 0.03, true); }},
    {"unit_mixing_silent_wet_path", [] { return unitMixing(-12, 0.0, -0.02, true); }},
    {"stereo_stage_side_saturator", [] { return sideSaturator(-0.0106, 0.0, true, 2); }},
    {"stereo_stage_side_saturator_driven", [] { return sideSaturator(3.3, 0.0, true, 2); }},
    {"compressor_side_saturator_with_leak", [] { return sideSaturator(0.6, 0.2, false, 2); }},
    {"side_saturator_on_one_channel", [] { return sideSaturator(0.6, 0.2, false, 1); }},
    {"preamp_sine_clip", [] { return sineClip(2.16, 0.05); }},
    {"preamp_sine_clip_beyond_pi", [] { return sineClip(3.5, -0.2); }},
    {"preamp_arctangent_curve", [] { return unitCurve(16, 1.98, 0.4, 0.012); }},
    {"preamp_arctangent_curve_hot", [] { return unitCurve(16, 40.0, -0.7, -0.1); }},
    {"colour_harmonics", [] { return harmonics(0.5, 0u); }},
    {"colour_harmonics_tight_threshold", [] { return harmonics(0.0, 0u); }},
    {"colour_harmonics_with_running_noise_words", [] { return harmonics(1.0, 2463534242u); }},
};

INSTANTIATE_TEST_SUITE_P(Saturators, Wide_Lanes, ::testing::ValuesIn(wideCases),
                         [](const auto& testInfo) { return testInfo.param.name; });
} // namespace
