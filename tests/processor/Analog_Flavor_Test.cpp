// The Analog Flavor convolution and the analogue noise inside the running processor: latency, slot selection, run-time
// switching, and the noise floor.

#include "support/Chain_Helpers.h"
#include "support/Hang_Guard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <thread>

using namespace corvane_test;

namespace
{
const char* const flavorNames[] = {"None", "M-AIR", "CRN-H", "Console1", "Console2", "Fake"};

std::vector<std::vector<double>> noiseSignal(int length, unsigned seed, double amplitude = 0.2)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-amplitude, amplitude);
    std::vector<std::vector<double>> signal(2, std::vector<double>(static_cast<size_t>(length)));
    for (auto& ch : signal)
        for (auto& s : ch)
            s = value(random);
    return signal;
}

size_t loudestIndex(const std::vector<double>& x)
{
    size_t best = 0;
    for (size_t i = 1; i < x.size(); ++i)
        if (std::fabs(x[i]) > std::fabs(x[best]))
            best = i;
    return best;
}

TEST(AnalogFlavor, reported_latency_equals_the_real_delay_at_every_rate_with_every_flavor)
{
    for (const auto& row : Flavor_Rate_Table)
        for (int flavor = 0; flavor < 6; ++flavor)
        {
            SCOPED_TRACE(testing::Message() << row.rate << " Hz, " << flavorNames[flavor]);
            auto processor = makeProcessor();
            setPlain(*processor, "Analog Noise", 0.0f);
            setPlain(*processor, "Analog Flavor", static_cast<float>(flavor));
            // The EQ's voicing is not flat even at 0 dB; its phase can move the loudest sample of a response by one
            // at the high rates, so it is switched off to show the response alone.
            setPlain(*processor, "EQ Enable", 0.0f);
            prepare(*processor, row.rate, 512);

            const int latency = processor->getLatencySamples();
            EXPECT_EQ(latency, static_cast<int>(0.002 * row.rate) + row.latencySamples);
            EXPECT_EQ(processor->latencyState.load(), 1);

            const auto out = run(*processor, impulse(2, 4096, 0), 512);
            EXPECT_EQ(loudestIndex(out[0]), static_cast<size_t>(latency));
            EXPECT_EQ(loudestIndex(out[1]), static_cast<size_t>(latency));
        }
}

TEST(AnalogFlavor, oversampling_adds_its_latency_to_the_two_milliseconds_and_the_response)
{
    for (const auto& row : Flavor_Rate_Table)
    {
        auto processor = makeProcessor();
        setPlain(*processor, "OverSampling", 1.0f);
        prepare(*processor, row.rate, 256);
        const int oversampler = juce::roundToInt(processor->oversampler->getLatencyInSamples());
        // The same at every rate: the user guide prints this figure.
        EXPECT_EQ(oversampler, 3) << row.rate;
        EXPECT_EQ(processor->getLatencySamples(), static_cast<int>(0.002 * row.rate) + row.latencySamples + oversampler)
            << row.rate;
        EXPECT_EQ(processor->latencyState.load(), 3);
    }
}

TEST(AnalogFlavor, rates_without_responses_bypass_without_latency_or_makeup)
{
    for (const double rate : {22050.0, 32000.0, 384000.0})
    {
        auto processor = makeProcessor();
        setPlain(*processor, "Analog Noise", 0.0f);
        prepare(*processor, rate, 512);
        EXPECT_EQ(processor->flavorLoadedSlot, 0) << rate;
        EXPECT_EQ(processor->getLatencySamples(), static_cast<int>(0.002 * rate)) << rate;
        EXPECT_EQ(processor->latencyState.load(), 4);

        // The same chain with the make-up counted would be louder by it.
        const double withoutMakeup = processor->masterGain;
        processor->flavorLoadedSlot = 1;
        processor->updateMasterGain(processor->masterGainDb);
        EXPECT_NEAR(processor->masterGain / withoutMakeup, std::pow(10.0, processor->flavorFigures.makeupDb / 20.0),
                    1.0e-9)
            << rate;
    }
}

TEST(AnalogFlavor, with_eq_off_every_eq_model_gives_the_same_output)
{
    const auto input = noiseSignal(48000 / 2, 5);
    std::vector<std::vector<std::vector<double>>> outputs;
    for (const float model : {0.0f, 1.0f, 2.0f})
    {
        auto processor = makeProcessor();
        setPlain(*processor, "Analog Noise", 0.0f);
        setPlain(*processor, "EQ Enable", 0.0f);
        setPlain(*processor, "EQ Select", model);
        setPlain(*processor, "Analog Flavor", 1.0f);
        // The saturation's noise words are seeded at preparation.
        std::srand(17);
        prepare(*processor, 48000.0, 480);
        EXPECT_EQ(processor->flavorLoadedSlot, 2) << "EQ off plays the first group, filled on demand";
        EXPECT_EQ(processor->getLatencySamples(), 96 + 20);
        outputs.push_back(run(*processor, input, 480));
    }
    EXPECT_EQ(outputs[1], outputs[0]);
    EXPECT_EQ(outputs[2], outputs[0]);
}

// Runs the same signal through a processor and a reference until their outputs agree, the loader thread having
// built and cross-faded to the new response; bounded by the hang guard.
bool convergesTo(Kavo_Plugin_Template& processor, Kavo_Plugin_Template& reference)
{
    const auto deadline = std::chrono::steady_clock::now() + corvane_test::hangGuard;
    int agreeingBlocks = 0;
    unsigned seed = 100;
    while (std::chrono::steady_clock::now() < deadline)
    {
        const auto input = noiseSignal(480, seed++);
        const auto a = run(processor, input, 480);
        const auto b = run(reference, input, 480);
        double difference = 0.0;
        for (size_t ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < a[ch].size(); ++i)
                difference = std::max(difference, std::fabs(a[ch][i] - b[ch][i]));
        agreeingBlocks = difference < 1.0e-5 ? agreeingBlocks + 1 : 0;
        if (agreeingBlocks == 20)
            return true;
        std::this_thread::yield();
    }
    return false;
}

TEST(AnalogFlavor, switching_flavor_or_eq_model_while_running_loads_the_new_response)
{
    auto processor = makeProcessor();
    setPlain(*processor, "Analog Noise", 0.0f);
    prepare(*processor, 48000.0, 480);
    run(*processor, noiseSignal(4800, 1), 480);
    EXPECT_EQ(processor->flavorConvolution->loadedSlot, 1);

    // "M-AIR" with model 0, then "EQ Select" 31: slot 2, then slot 8, each loaded at the next block.
    setPlain(*processor, "Analog Flavor", 1.0f);
    run(*processor, noiseSignal(480, 2), 480);
    EXPECT_EQ(processor->flavorConvolution->loadedSlot, 2);
    setPlain(*processor, "EQ Select", 1.0f);
    run(*processor, noiseSignal(480, 3), 480);
    EXPECT_EQ(processor->flavorConvolution->loadedSlot, 8);
    EXPECT_EQ(processor->getLatencySamples(), 116) << "every response of a rate has the same latency";

    auto reference = makeProcessor();
    setPlain(*reference, "Analog Noise", 0.0f);
    setPlain(*reference, "EQ Select", 1.0f);
    setPlain(*reference, "Analog Flavor", 1.0f);
    prepare(*reference, 48000.0, 480);
    EXPECT_TRUE(convergesTo(*processor, *reference));
}

TEST(AnalogNoise, enable_on_repeats_with_the_period_of_the_recording_for_the_rate)
{
    struct Case
    {
        double rate;
        int period;
    };
    for (const auto& c : {Case{50000.0, 287040}, Case{44100.0, 263718}})
    {
        auto processor = makeProcessor();
        setPlain(*processor, "Analog Noise", 2.0f);
        setPlain(*processor, "Condition", 100.0f);
        prepare(*processor, c.rate, 500);
        const auto out =
            run(*processor,
                std::vector<std::vector<double>>(2, std::vector<double>(static_cast<size_t>(c.period) + 40000)), 500);

        // Skip the start, where the filters settle; then the output repeats with the recording's period.
        double energy = 0.0, difference = 0.0;
        for (size_t i = 20000; i < 40000; ++i)
        {
            energy += out[0][i] * out[0][i];
            const double d = out[0][i + static_cast<size_t>(c.period)] - out[0][i];
            difference += d * d;
        }
        EXPECT_GT(std::sqrt(energy / 20000.0), 1.0e-6) << c.rate << ": the floor is there";
        EXPECT_LT(std::sqrt(difference / energy), 1.0e-3) << c.rate;
    }
}

TEST(AnalogNoise, only_enable_on_adds_noise_to_silence)
{
    // The saturation stages' own near-zero substitution leaves values around 1e-9 (below -160 dBFS) on silence; the
    // noise floor lies near 1e-5.
    for (const float mode : {0.0f, 1.0f, 2.0f})
    {
        auto processor = makeProcessor();
        setPlain(*processor, "Analog Noise", mode);
        setPlain(*processor, "Condition", 100.0f);
        setPlain(*processor, "Analog Flavor", 4.0f);
        prepare(*processor, 48000.0, 512);
        const auto out = run(*processor, std::vector<std::vector<double>>(2, std::vector<double>(48000)), 512);
        double peak = 0.0, energy = 0.0;
        for (const auto& ch : out)
            for (const double s : ch)
                peak = std::max(peak, std::fabs(s)), energy += s * s;
        if (mode < 2.0f)
            EXPECT_LT(peak, 1.0e-7) << "mode " << mode;
        else
            EXPECT_GT(std::sqrt(energy / 96000.0), 1.0e-6);
    }
}

// The Analog Flavor and the EQ model move the CONDITION scale: some flavors leave wear (and so hiss) at 0 %, others
// keep the unit new a little above it. The hiss on silence shows whether any wear is left.
TEST(AnalogNoise, the_flavor_and_eq_model_shift_where_condition_starts_to_age_the_unit)
{
    struct Case
    {
        const char* what;
        float flavor, eqModel, condition;
        bool hiss;
    };
    const Case cases[] = {
        {"None at 0 %", 0.0f, 0.0f, 0.0f, false},
        {"None at 10 %", 0.0f, 0.0f, 10.0f, true},
        {"M-AIR at 0 %", 1.0f, 0.0f, 0.0f, true},
        {"Console1 at 0 %", 3.0f, 0.0f, 0.0f, true},
        {"Fake at 10 %", 5.0f, 0.0f, 10.0f, false},
        {"EQ MOD at 5 %", 0.0f, 2.0f, 5.0f, false},
        {"M-AIR with EQ MOD at 0 %", 1.0f, 2.0f, 0.0f, false},
    };
    for (const auto& c : cases)
    {
        auto processor = makeProcessor();
        setPlain(*processor, "Analog Noise", 2.0f);
        setPlain(*processor, "Analog Flavor", c.flavor);
        setPlain(*processor, "EQ Select", c.eqModel);
        setPlain(*processor, "Condition", c.condition);
        prepare(*processor, 48000.0, 512);
        const auto out = run(*processor, std::vector<std::vector<double>>(2, std::vector<double>(24000)), 512);
        double energy = 0.0;
        for (const auto& ch : out)
            for (const double s : ch)
                energy += s * s;
        // Silence keeps the saturation's near-zero substitution, under 1e-8; a unit worn by 10 % hisses near 3e-6.
        const double rms = std::sqrt(energy / 48000.0);
        EXPECT_EQ(rms > 1.0e-7, c.hiss) << c.what << ": " << rms;
    }
}

// "Disable" takes away more than the hiss: the drift goes, and with it the compressor's tracking of its own reduction
// (its voicing and emphasis stop following the depth). CONDITION's ageing is not analogue noise and stays.
TEST(AnalogNoise, disable_removes_the_drift_and_the_compressors_tracking_but_keeps_the_condition)
{
    std::vector<std::vector<double>> sine(2, std::vector<double>(48000));
    for (size_t i = 0; i < sine[0].size(); ++i)
        sine[0][i] = sine[1][i] = 0.5 * std::sin(2.0 * juce::MathConstants<double>::pi * 220.0 * (double)i / 48000.0);

    // The largest difference between two outputs. The saturation stages' near-zero substitution is random on its
    // own, around 1e-9; drift moves the output far more than that.
    const auto largestDifference = [](const auto& a, const auto& b)
    {
        double largest = 0.0;
        for (size_t ch = 0; ch < a.size(); ++ch)
            for (size_t i = 0; i < a[ch].size(); ++i)
                largest = std::max(largest, std::fabs(a[ch][i] - b[ch][i]));
        return largest;
    };

    struct Outcome
    {
        std::vector<std::vector<double>> out;
        double depth = 0.0;
        float minGain = 1.0f;
    };
    const auto compress = [&sine](float mode, float condition, juce::int64 seed)
    {
        auto processor = makeProcessor();
        setPlain(*processor, "Analog Noise", mode);
        setPlain(*processor, "Condition", condition);
        setPlain(*processor, "Threshold", -20.0f);
        prepare(*processor, 48000.0, 512);
        processor->seedRandomSources(seed);
        Outcome o;
        o.out = run(*processor, sine, 512);
        o.depth = processor->compSection->depth;
        o.minGain = processor->compSection->minGain;
        return o;
    };

    const auto mute = compress(1.0f, 50.0f, 1);
    EXPECT_LT(mute.minGain, 0.9f) << "the compressor is reducing";
    EXPECT_GT(mute.depth, 0.05) << "with the analogue behaviour, its voicing follows the reduction";
    EXPECT_GT(largestDifference(compress(1.0f, 50.0f, 2).out, mute.out), 1.0e-6) << "Enable Mute drifts";

    const auto disabled = compress(0.0f, 50.0f, 1);
    EXPECT_LT(disabled.minGain, 0.9f) << "the compressor still reduces";
    EXPECT_EQ(disabled.depth, 0.0) << "but its voicing no longer follows the reduction";
    EXPECT_LT(largestDifference(compress(0.0f, 50.0f, 2).out, disabled.out), 1.0e-7) << "no drift";
    EXPECT_GT(largestDifference(compress(0.0f, 100.0f, 1).out, disabled.out), 1.0e-3)
        << "CONDITION still ages the unit";
}

} // namespace
