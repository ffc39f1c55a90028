// The factory presets do what their names promise, measured on the processor's output.
#include "presets/Content_Installer.h"
#include "presets/Preset_Files.h"
#include "support/Chain_Helpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace corvane;

struct Measure
{
    double rmsDb = 0.0;
    double crestDb = 0.0;
    // Level of the 30 ms after each hit over the level of the 100 ms before the next: how far the loud part stands
    // above the quiet part. Compression shrinks it.
    double hitToTailDb = 0.0;
};

double rmsOf(const std::vector<double>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += x[i] * x[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

// A drum-like test signal: decaying 80 Hz hits with a noisy click every 250 ms over a quiet sustained tone, so peaks
// stand far above the average level.
std::vector<std::vector<double>> drumLoop(double rate, int samples)
{
    std::vector<double> signal(static_cast<size_t>(samples));
    juce::Random random(19);
    const int period = static_cast<int>(rate * 0.25);
    for (int i = 0; i < samples; ++i)
    {
        const double t = (i % period) / rate;
        const double hit = std::exp(-t * 30.0) * std::sin(2.0 * juce::MathConstants<double>::pi * 80.0 * t);
        const double click = std::exp(-t * 400.0) * (random.nextDouble() * 2.0 - 1.0);
        const double bed = 0.02 * std::sin(2.0 * juce::MathConstants<double>::pi * 440.0 * i / rate);
        signal[static_cast<size_t>(i)] = 0.5 * hit + 0.2 * click + bed;
    }
    return {signal, signal};
}

Measure measure(const std::vector<double>& x, size_t from)
{
    double sum = 0.0;
    double peak = 0.0;
    for (size_t i = from; i < x.size(); ++i)
    {
        sum += x[i] * x[i];
        peak = std::max(peak, std::abs(x[i]));
    }
    const double rms = std::sqrt(sum / static_cast<double>(x.size() - from));

    // Hits every 12000 samples at 48 kHz; the processor's latency is far below the windows' margins.
    double hits = 0.0;
    double tails = 0.0;
    for (size_t start = from; start + 12000 <= x.size(); start += 12000)
    {
        hits += rmsOf(x, start + 100, start + 1540);
        tails += rmsOf(x, start + 7200, start + 12000);
    }
    return {20.0 * std::log10(rms), 20.0 * std::log10(peak / rms), 20.0 * std::log10(hits / tails)};
}

Measure renderWith(const juce::String& presetName)
{
    auto processor = corvane_test::makeProcessor();
    processor->seedRandomSources(19);
    Preset_Info info;
    const auto file = getFactoryPresetFolder().getChildFile(presetName + ".Corvane_Preset");
    if (!loadPresetFile(*processor, file, false, info))
        throw std::runtime_error("preset missing");

    constexpr double rate = 48000.0;
    corvane_test::prepare(*processor, rate, 512);
    const auto output = corvane_test::run(*processor, drumLoop(rate, 96000), 512);
    return measure(output[0], 48000);
}

TEST(FactoryVoicing, MixBusDamageCrushesWhileMasterNaturalStaysTransparent)
{
    ASSERT_TRUE(installFactoryPresets());
    const auto input = measure(drumLoop(48000.0, 96000)[0], 48000);
    const auto neutral = renderWith("-Default-");
    const auto natural = renderWith("Master Natural");
    const auto damage = renderWith("MixBus Damage");

    // Crushing: the hits are pulled down towards the quiet bed between them, and the peaks into the body.
    EXPECT_LT(damage.hitToTailDb, neutral.hitToTailDb - 10.0) << damage.hitToTailDb << " vs " << neutral.hitToTailDb;
    EXPECT_LT(damage.crestDb, neutral.crestDb - 4.0) << damage.crestDb << " vs " << neutral.crestDb;
    // A mastering preset keeps the dynamics and the level within a few dB of the source.
    EXPECT_NEAR(natural.hitToTailDb, input.hitToTailDb, 1.5);
    EXPECT_NEAR(natural.crestDb, input.crestDb, 3.0);
    EXPECT_NEAR(natural.rmsDb, input.rmsDb, 3.0);
}
} // namespace
