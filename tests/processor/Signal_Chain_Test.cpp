/*
 * Drives the full audio chain through the prepare and run helpers to check timing, switching and
 * real-time behaviour. The dry-path table and the oversampling tests tie the reported latency to
 * where an impulse, or a sine's phase, actually lands: 2 ms plus the Analog Flavor response's
 * latency, plus 3 samples when oversampling is on. Parameter changes are made with setPlain and
 * take effect only at the next processed block, so most tests run a block before reading the
 * atomic model, latency and fade fields. The last test wraps every process call in scoped
 * allocation and lock counters and requires both to stay at zero once prepared.
 */
#include "support/Allocation_Counter.h"
#include "support/Chain_Helpers.h"
#include "support/Lock_Counter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <set>

using namespace corvane_test;

namespace
{
// Rates covered by the dry-path table; flavorFiguresForRate must know each one, or the test's
// ASSERT fails.
const double tableRates[] = {44100.0, 48000.0, 64000.0, 88200.0, 96000.0, 176400.0, 192000.0};

struct DryCase
{
    double rate;
    int channels;
    Path path;
    int block;
};

// Indexes names by the Path value, so it assumes Double, Float and Bypassed are 0, 1 and 2 in that
// order.
void PrintTo(const DryCase& c, std::ostream* os)
{
    const char* names[] = {"double", "float", "bypassed"};
    *os << c.rate << " Hz, " << c.channels << " ch, " << names[static_cast<int>(c.path)] << ", block " << c.block;
}

// 7 rates × 2 channel counts × 3 paths at block 512 gives 42 rows, plus two rows with odd host
// block sizes.
std::vector<DryCase> dryCases()
{
    std::vector<DryCase> cases;
    for (const auto rate : tableRates)
        for (const int channels : {1, 2})
            for (const auto path : {Path::Double, Path::Float, Path::Bypassed})
                cases.push_back({rate, channels, path, 512});
    // Host blocks that are not the prepared size, longer ones among them.
    cases.push_back({48000.0, 2, Path::Double, 100});
    // 37 does not divide 512, so blocks end at varied offsets within the prepared buffers.
    cases.push_back({44100.0, 2, Path::Float, 37});
    return cases;
}

class DryPath : public ::testing::TestWithParam<DryCase>
{
};

TEST_P(DryPath, an_impulse_leaves_exactly_at_the_reported_latency)
{
    const auto& c = GetParam();
    auto processor = makeProcessor();
    // Power off routes the double and float paths through the dry path; the host-bypassed path
    // needs no parameter change.
    if (c.path != Path::Bypassed)
        setPlain(*processor, "Power", 0.0f);
    prepare(*processor, c.rate, 512, c.channels);

    // 2 ms plus the Analog Flavor response's latency: the dry path lines up with the processed one.
    Flavor_Rate_Figures figures{0, 0.0};
    ASSERT_TRUE(flavorFiguresForRate(c.rate, figures));
    const int latency = processor->getLatencySamples();
    // The 2 ms share is truncated: at 44100 Hz 0.002 × 44100 = 88.2 gives 88 samples, at 48000 Hz
    // exactly 96.
    EXPECT_EQ(latency, static_cast<int>(0.002 * c.rate) + figures.latencySamples);
    // The value given to the host and the atomic read by the audio code must agree.
    EXPECT_EQ(latency, processor->latencySamples.load());

    // A host block longer than the prepared size is split, never run past the prepared buffers.
    const int hostBlock = c.block == 100 ? 1500 : c.block;
    const auto out = run(*processor, impulse(c.channels, 4 * 2048), hostBlock, c.path);
    for (const auto& channel : out)
        for (size_t i = 0; i < channel.size(); ++i)
            ASSERT_EQ(channel[i], static_cast<int>(i) == latency ? 1.0 : 0.0) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P(Table, DryPath, ::testing::ValuesIn(dryCases()));

TEST(SignalChain, oversampling_adds_the_oversampler_latency_to_report_and_audio)
{
    for (const auto rate : {44100.0, 96000.0})
    {
        Flavor_Rate_Figures figures{0, 0.0};
        ASSERT_TRUE(flavorFiguresForRate(rate, figures));
        // Expected report without oversampling, built the same way as in the dry-path test.
        const int base = static_cast<int>(0.002 * rate) + figures.latencySamples;

        // The half-band filters are not linear-phase; their delay at low frequencies is what the latency compensates.
        // It shows as the difference between the delays with and without oversampling (the Analog Flavor response
        // and filter add their own phase to both).
        const double f = 100.0;
        // One second of a 100 Hz sine on both channels, so the second half holds 50 whole cycles.
        std::vector<std::vector<double>> sine(2, std::vector<double>(static_cast<size_t>(rate)));
        for (size_t i = 0; i < sine[0].size(); ++i)
            sine[0][i] = sine[1][i] = 0.1 * std::sin(2.0 * juce::MathConstants<double>::pi * f * i / rate);
        // Correlates the second half, past any start-up transient, with sine and cosine at f;
        // atan2 of the two sums gives the phase of the 100 Hz component.
        const auto phaseOf = [&](const std::vector<double>& x)
        {
            double re = 0.0, im = 0.0;
            for (size_t i = sine[0].size() / 2; i < sine[0].size(); ++i)
            {
                const double w = 2.0 * juce::MathConstants<double>::pi * f * i / rate;
                re += x[i] * std::cos(w);
                im += x[i] * std::sin(w);
            }
            return std::atan2(re, im);
        };

        std::array<double, 2> delays{};
        for (const bool on : {false, true})
        {
            auto processor = makeProcessor();
            setPlain(*processor, "OverSampling", on ? 1.0f : 0.0f);
            prepare(*processor, rate, 256);
            EXPECT_EQ(processor->getLatencySamples(), base + (on ? 3 : 0)) << rate;
            EXPECT_EQ(processor->latencyState.load(), on ? 3 : 1);
            const auto out = run(*processor, sine, 256);
            // Phase lag converted to samples: at 44100 Hz one sample of delay is 2π × 100 / 44100
            // ≈ 0.0142 rad.
            delays[on ? 1 : 0] =
                (phaseOf(sine[0]) - phaseOf(out[0])) * rate / (2.0 * juce::MathConstants<double>::pi * f);
        }
        // Each delay also holds the flavor and filter phase, which is the same with the switch on
        // or off, so only the difference is compared with the 3 reported samples.
        EXPECT_NEAR(delays[1] - delays[0], 3.0, 0.25) << rate;
    }
}

// Counts only the listener notices that flag a latency change, ignoring all other change notices.
struct LatencyCounter : juce::AudioProcessorListener
{
    int notices = 0;
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            ++notices;
    }
};

TEST(SignalChain, switching_oversampling_at_run_time_changes_latency_and_tells_the_host_once)
{
    auto processor = makeProcessor();
    LatencyCounter counter;
    processor->addListener(&counter);

    prepare(*processor, 48000.0, 512);
    // 96 is 2 ms at 48 kHz and 20 is the Analog Flavor share; with oversampling on the total
    // becomes 119, and switching back gives 116 again.
    EXPECT_EQ(processor->getLatencySamples(), 96 + 20);
    // The first preparation reports latency once; preparing again with the same figures must not
    // send another notice.
    EXPECT_EQ(counter.notices, 1);

    prepare(*processor, 48000.0, 512);
    EXPECT_EQ(counter.notices, 1) << "preparing again at the same rate sends no second notice";

    setPlain(*processor, "OverSampling", 1.0f);
    // setPlain only records the request; the switch itself happens inside the next processed
    // block.
    EXPECT_FALSE(processor->oversamplingOn.load()) << "requests wait for the block boundary";
    run(*processor, impulse(2, 512), 512);
    EXPECT_TRUE(processor->oversamplingOn.load());
    EXPECT_EQ(processor->latencySamples.load(), 119);
    EXPECT_TRUE(processor->masterSwitchFade->armed.load()) << "the switch is hidden behind the master fade";

    // The host hears of it from the message thread.
    processor->reportPendingLatency();
    EXPECT_EQ(processor->getLatencySamples(), 119);
    EXPECT_EQ(counter.notices, 2);

    setPlain(*processor, "OverSampling", 0.0f);
    run(*processor, impulse(2, 512), 512);
    processor->reportPendingLatency();
    EXPECT_FALSE(processor->oversamplingOn.load());
    EXPECT_EQ(processor->getLatencySamples(), 116);
    EXPECT_EQ(counter.notices, 3);

    processor->removeListener(&counter);
}

TEST(SignalChain, switching_oversampling_redesigns_the_filters_for_the_new_rate)
{
    auto processor = makeProcessor();
    setPlain(*processor, "Low Pass", 1.0f);
    prepare(*processor, 48000.0, 256);
    // Filter coefficients captured at the host rate, to compare with the ones designed after the
    // switch.
    const double kAtHostRate = processor->preamp->highToneFilter->biquad[0]->filter.k;
    const double shelfAtHostRate = processor->eqPassFilters->lowPassShelf->biquad[0]->filter.k;

    setPlain(*processor, "OverSampling", 1.0f);
    run(*processor, impulse(2, 256), 256);
    ASSERT_TRUE(processor->oversamplingOn.load());

    // tan(pi f / fs) at twice the rate: the same frequency, not the same normalised frequency.
    const double f = std::atan(kAtHostRate) * 48000.0 / juce::MathConstants<double>::pi;
    EXPECT_NEAR(processor->preamp->highToneFilter->biquad[0]->filter.k,
                std::tan(juce::MathConstants<double>::pi * f / 96000.0), 1e-9);
    // The low-pass takes the rows of the processing rate: "8kHz" at 96 kHz puts its shelf at 39094 Hz.
    EXPECT_NE(processor->eqPassFilters->lowPassShelf->biquad[0]->filter.k, shelfAtHostRate);
    EXPECT_EQ(processor->eqPassFilters->shelfValues.frequency, 39094);
}

TEST(SignalChain, after_a_run_time_switch_the_dry_path_still_matches_the_report)
{
    auto processor = makeProcessor();
    prepare(*processor, 44100.0, 512);
    // Switch to oversampling first and publish it, so the dry-path check below runs under the new
    // latency.
    setPlain(*processor, "OverSampling", 1.0f);
    run(*processor, impulse(2, 512), 512);
    processor->reportPendingLatency();

    setPlain(*processor, "Power", 0.0f);
    // Let the master fade that hid the switch finish.
    for (int block = 0; block < 100 && processor->masterSwitchFade->armed.load(); ++block)
        run(*processor, impulse(2, 512), 512);
    ASSERT_FALSE(processor->masterSwitchFade->armed.load());

    // The impulse must land at the latency reported after the switch, now including the
    // oversampler's samples.
    const auto out = run(*processor, impulse(2, 2048), 512);
    for (size_t i = 0; i < out[0].size(); ++i)
        ASSERT_EQ(out[0][i], static_cast<int>(i) == processor->getLatencySamples() ? 1.0 : 0.0) << i;
}

TEST(SignalChain, float_and_double_paths_agree)
{
    // Fixed seed so the input is the same on every run.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> noise(-0.5, 0.5);
    std::vector<std::vector<double>> input(2, std::vector<double>(8192));
    for (auto& ch : input)
        for (auto& s : ch)
            s = static_cast<double>(static_cast<float>(noise(random)));

    auto a = makeProcessor();
    auto b = makeProcessor();
    for (auto* p : {a.get(), b.get()})
    {
        // The analogue wobble is random per instance; without it both instances compute the same thing.
        setPlain(*p, "Analog Noise", 0.0f);
        setPlain(*p, "MasterGain", -3.0f);
        prepare(*p, 48000.0, 512);
    }
    const auto viaDouble = run(*a, input, 512, Path::Double);
    const auto viaFloat = run(*b, input, 512, Path::Float);
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < input[ch].size(); ++i)
            ASSERT_NEAR(viaFloat[ch][i], viaDouble[ch][i], 1.0e-6) << i;
}

TEST(SignalChain, a_nan_sample_is_treated_exactly_as_silence_powered_or_not)
{
    for (const bool powered : {true, false})
    {
        // Each pass runs the clean input and the NaN copy through separate fresh instances and
        // requires bit-identical output.
        auto input = impulse(2, 2048, 300);
        auto withNaN = input;
        withNaN[0][10] = std::numeric_limits<double>::quiet_NaN();
        withNaN[1][11] = std::numeric_limits<double>::quiet_NaN();

        // Two identical instances: same noise words (seeded before preparation) and no analogue wobble.
        std::vector<std::vector<std::vector<double>>> outputs;
        for (const auto* signal : {&input, &withNaN})
        {
            auto processor = makeProcessor();
            setPlain(*processor, "Power", powered ? 1.0f : 0.0f);
            setPlain(*processor, "Analog Noise", 0.0f);
            // Same seed right before each preparation so both instances draw the same noise words
            // and the NaN samples are the only difference.
            std::srand(17);
            prepare(*processor, 48000.0, 256);
            outputs.push_back(run(*processor, *signal, 256));
        }

        for (size_t ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < outputs[0][ch].size(); ++i)
                ASSERT_EQ(outputs[1][ch][i], outputs[0][ch][i]) << "powered " << powered << ", sample " << i;
        if (!powered)
        {
            // 96 samples is 2 ms at 48 kHz; the unpowered output at that offset from the first NaN
            // must be exactly 0.0.
            EXPECT_EQ(outputs[1][0][10 + 96], 0.0);
        }
    }
}

TEST(SignalChain, switching_power_never_replays_stale_audio)
{
    auto processor = makeProcessor();
    setPlain(*processor, "Power", 0.0f);
    prepare(*processor, 44100.0, 128);

    // A different value in every sample, so any replayed sample would be recognised.
    std::vector<std::vector<double>> input(2, std::vector<double>(128 * 60));
    for (size_t i = 0; i < input[0].size(); ++i)
        input[0][i] = input[1][i] = 0.001 * static_cast<double>(i % 997 + 1);

    std::vector<std::vector<double>> out(2);
    // Runs blocks from through to−1 and appends the result to out, so the three phases form one
    // continuous output.
    const auto runBlocks = [&](int from, int to)
    {
        std::vector<std::vector<double>> part(2);
        for (size_t ch = 0; ch < 2; ++ch)
            part[ch].assign(input[ch].begin() + from * 128, input[ch].begin() + to * 128);
        const auto result = run(*processor, part, 128);
        for (size_t ch = 0; ch < 2; ++ch)
            out[ch].insert(out[ch].end(), result[ch].begin(), result[ch].end());
    };

    runBlocks(0, 20);
    setPlain(*processor, "Power", 1.0f);
    runBlocks(20, 40);
    setPlain(*processor, "Power", 0.0f);
    runBlocks(40, 60);

    const int latency = processor->getLatencySamples();
    // From block 40 on, after power goes off again, each output sample must be the input from
    // exactly latency samples earlier; 40 × 128 = 5120 is well past any latency, so the index
    // never goes negative.
    for (size_t i = 40 * 128; i < out[0].size(); ++i)
        ASSERT_EQ(out[0][i], input[0][i - static_cast<size_t>(latency)]) << i;
}

TEST(SignalChain, a_master_gain_change_ramps_linearly_across_the_next_block)
{
    // With the preamp bypassed and no wobble the chain is close to a plain gain on a steady signal, so the ramp shows.
    auto processor = makeProcessor();
    setPlain(*processor, "Preamp Enable", 0.0f);
    setPlain(*processor, "Analog Noise", 0.0f);
    prepare(*processor, 48000.0, 480);
    // Without a flavor chosen the Analog Flavor stage stays out, so its response does not smear the ramp.
    processor->flavorNumber = 0;
    std::vector<std::vector<double>> dc(2, std::vector<double>(480 * 4, 0.01));
    // Four blocks of steady DC let the level settle before the change is made.
    run(*processor, dc, 480);
    const double before = processor->masterGain;

    setPlain(*processor, "MasterGain", 6.0f);
    const auto out = run(*processor, std::vector<std::vector<double>>(2, std::vector<double>(480, 0.01)), 480);
    const double after = processor->masterGain;
    // +6 dB is about ×1.995, so any ratio above 1.9 shows the new gain has been taken up.
    ASSERT_GT(after, before * 1.9);

    // The output dynamics after the master gain follow the rising level by well under 0.01 dB; a step instead of a
    // ramp would be off by up to 6 dB.
    const double level = out[0][0] / before;
    for (int i = 0; i < 480; ++i)
        ASSERT_NEAR(out[0][static_cast<size_t>(i)], level * (before + i * (after - before) / 480.0),
                    1.0e-3 * out[0][static_cast<size_t>(i)])
            << i;
}

TEST(SignalChain, the_wobble_is_off_with_analog_noise_disabled_and_small_otherwise)
{
    auto processor = makeProcessor();
    prepare(*processor, 44100.0, 64);
    setPlain(*processor, "Analog Noise", 0.0f);
    for (int block = 0; block < 50; ++block)
    {
        run(*processor, impulse(2, 64), 64);
        // With Analog Noise at 0 both wobble values stay exactly zero in every block.
        ASSERT_EQ(processor->clipWobble, 0.0);
        ASSERT_EQ(processor->driveWobble, 0.0);
    }

    setPlain(*processor, "Analog Noise", 2.0f);
    std::set<double> seen;
    for (int block = 0; block < 400; ++block)
    {
        run(*processor, impulse(2, 64), 64);
        ASSERT_LE(processor->clipWobble, 0.0);
        // clipWobble stays in [-0.000594, 0] and moves in whole steps of -0.000006, at most 99 of
        // them; driveWobble is always four times it, down to -0.002376.
        ASSERT_GE(processor->clipWobble, -0.000594 - 1e-12);
        ASSERT_GE(processor->driveWobble, -0.002376 - 1e-12);
        ASSERT_NEAR(processor->driveWobble, 4.0 * processor->clipWobble, 1e-15);
        const double steps = processor->clipWobble / -0.000006;
        ASSERT_NEAR(steps, std::round(steps), 1e-6);
        seen.insert(processor->clipWobble);
    }
    // More than 30 distinct values over 400 blocks shows the wobble is redrawn rather than fixed.
    EXPECT_GT(seen.size(), 30u) << "redrawn every block";
}

TEST(SignalChain, an_aax_host_reads_no_gain_reduction_without_compression)
{
    auto processor = makeProcessor(juce::AudioProcessor::wrapperType_AAX);
    prepare(*processor, 48000.0, 128);
    // Writes a stale 0.5 first, so the test can tell whether processing overwrote it.
    storeGainReduction(*processor->gainReductionParameter, 0.5f);
    run(*processor, impulse(2, 128), 128);
    EXPECT_EQ(static_cast<juce::AudioProcessorParameter*>(processor->gainReductionParameter)->getValue(), 0.0f);

    auto vst3 = makeProcessor(juce::AudioProcessor::wrapperType_VST3);
    prepare(*vst3, 48000.0, 128);
    storeGainReduction(*vst3->gainReductionParameter, 0.5f);
    run(*vst3, impulse(2, 128), 128);
    EXPECT_EQ(static_cast<juce::AudioProcessorParameter*>(vst3->gainReductionParameter)->getValue(), 0.5f)
        << "only the AAX build writes the meter";
}

TEST(SignalChain, meters_follow_the_audio_only_while_the_editor_is_open)
{
    auto processor = makeProcessor();
    prepare(*processor, 48000.0, 480);
    std::vector<std::vector<double>> loud(2, std::vector<double>(4800, 0.5));

    run(*processor, loud, 480);
    // With the editor closed the meters are not updated and stay at zero.
    EXPECT_EQ(processor->inputPeakMeter->outLeft.load(), 0.0);

    processor->editorOpen = 1;
    run(*processor, loud, 480);
    EXPECT_GT(processor->inputPeakMeter->outLeft.load(), 0.4);
    EXPECT_GT(processor->outputRmsMeter->outRight.load(), 0.1);
    // A gain reduction meter below 0.999 shows compression on the 0.5 DC input.
    EXPECT_LT(processor->grMeter->outLeft.load(), 0.999) << "the loud block is compressed and the meter shows it";

    // Host bypass feeds silence (and no reduction), so the display falls back.
    run(*processor, loud, 480, Path::Bypassed);
    EXPECT_LT(processor->inputPeakMeter->outLeft.load(), 0.4);
}

TEST(SignalChain, model_parameters_follow_automation_presets_and_restores_without_an_editor)
{
    auto processor = makeProcessor();
    prepare(*processor, 48000.0, 256);

    setPlain(*processor, "EQ Select", 2.0f);
    setPlain(*processor, "Comp Select", 1.0f);
    setPlain(*processor, "Preamp Select", 1.0f);
    setPlain(*processor, "Analog Flavor", 3.0f);
    setPlain(*processor, "Analog Noise", 2.0f);
    // Every request above waits for the block boundary, so the EQ model still reads its default.
    EXPECT_EQ(processor->eqModel.load(), 0) << "nothing changes before the block boundary";

    run(*processor, impulse(2, 256), 256);
    EXPECT_EQ(processor->eqModel.load(), 2);
    EXPECT_EQ(processor->compModel.load(), 1);
    EXPECT_EQ(processor->preampModel.load(), 1);
    // Plain Analog Flavor 3 shows up as flavor number 4.
    EXPECT_EQ(processor->flavorNumber.load(), 4);
    EXPECT_EQ(processor->analogNoiseMode.load(), 2);
    EXPECT_TRUE(processor->preampSwitchFade->armed.load()) << "a preamp model change is hidden behind its fade";

    // A restored project re-applies everything at the next block, behind the fades where switches change.
    while (processor->preampSwitchFade->armed.load() || processor->masterSwitchFade->armed.load())
        run(*processor, impulse(2, 256), 256);
    auto other = makeProcessor();
    // The saved state holds defaults apart from OverSampling, so the restore sends the models back
    // and turns oversampling on.
    setPlain(*other, "OverSampling", 1.0f);
    juce::MemoryBlock state;
    other->getStateInformation(state);
    processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    run(*processor, impulse(2, 256), 256);
    EXPECT_EQ(processor->eqModel.load(), 0);
    EXPECT_EQ(processor->compModel.load(), 0);
    EXPECT_EQ(processor->flavorNumber.load(), 1);
    EXPECT_EQ(processor->analogNoiseMode.load(), 1);
    EXPECT_TRUE(processor->oversamplingOn.load());
    EXPECT_TRUE(processor->masterSwitchFade->armed.load());
    EXPECT_TRUE(processor->preampSwitchFade->armed.load());
}

TEST(SignalChain, a_switch_made_just_before_the_host_stops_does_not_mute_the_next_preparation)
{
    struct Case
    {
        const char* id;
        float plain;
    };
    const Case cases[] = {{"Preamp Select", 1.0f}, {"Routing", 0.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        auto processor = makeProcessor();
        prepare(*processor, 48000.0, 256);
        run(*processor, impulse(2, 256), 256);
        setPlain(*processor, c.id, c.plain);
        run(*processor, impulse(2, 256), 256);
        ASSERT_TRUE(processor->preampSwitchFade->armed.load() || processor->masterSwitchFade->armed.load());

        // The host stops and prepares again (a new rate here); the first block plays.
        prepare(*processor, 44100.0, 256);
        EXPECT_FALSE(processor->preampSwitchFade->armed.load());
        EXPECT_FALSE(processor->masterSwitchFade->armed.load());
        std::vector<std::vector<double>> tone(2, std::vector<double>(256));
        for (auto& ch : tone)
            for (size_t i = 0; i < ch.size(); ++i)
                ch[i] = 0.25 * std::sin(0.05 * static_cast<double>(i));
        const auto out = run(*processor, tone, 256);
        double energy = 0.0;
        for (const auto v : out[0])
            energy += v * v;
        // The first block after preparation must carry signal energy.
        EXPECT_GT(energy, 1e-3) << "the first block after preparation is not muted";
    }
}

TEST(SignalChain, blocks_before_preparation_or_after_an_early_restore_pass_untouched)
{
    auto processor = makeProcessor();
    auto other = makeProcessor();
    juce::MemoryBlock state;
    other->getStateInformation(state);
    // Restoring before any preparation must not leave the processor in a half-ready state.
    processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));

    const auto input = impulse(2, 300, 7);
    // Until prepared, every path returns the input exactly, bit for bit.
    EXPECT_EQ(run(*processor, input, 300), input);
    EXPECT_EQ(run(*processor, input, 300, Path::Float), input);
    EXPECT_EQ(run(*processor, input, 300, Path::Bypassed), input);
}

TEST(SignalChain, processing_allocates_nothing_once_prepared)
{
    // The counters only see every allocation in a build without sanitiser hooks, so elsewhere the
    // test is skipped.
    if (!countsEveryAllocation())
        GTEST_SKIP() << "allocation counting needs the plain (unsanitised) build";

    auto processor = makeProcessor();
    prepare(*processor, 48000.0, 512);
    processor->editorOpen = 1;

    juce::AudioBuffer<double> doubles(2, 512);
    juce::AudioBuffer<float> floats(2, 512);
    // 1300 samples, longer than the 512 prepared, so the split of long host blocks is counted too.
    juce::AudioBuffer<double> longBlock(2, 1300);
    juce::MidiBuffer midi;
    const auto fill = [](auto& buffer)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample(ch, i, static_cast<float>(std::sin(i * 0.05) * 0.5));
    };

    // Each change is made outside the counted region (a host changes parameters on its own terms); only the audio
    // callbacks that take the change up are counted.
    const std::vector<std::function<void()>> changes{
        [] {},
        [&] { setPlain(*processor, "MasterGain", 4.0f); },
        [&] { setPlain(*processor, "Preamp Select", 2.0f); },
        [&] { setPlain(*processor, "Comp Select", 1.0f); },
        [&] { setPlain(*processor, "EQ Select", 1.0f); },
        [&] { setPlain(*processor, "Analog Flavor", 2.0f); },
        [&] { setPlain(*processor, "OverSampling", 1.0f); },
        [&] { setPlain(*processor, "Routing", 0.0f); },
        [&] { setPlain(*processor, "Analog Noise", 2.0f); },
        [&] { setPlain(*processor, "OverSampling", 0.0f); },
        [&] { setPlain(*processor, "EQ Select", 2.0f); },
        [&] { processor->armPreampSwitchFade(); },
        [&] { setPlain(*processor, "Power", 0.0f); },
        [&] { setPlain(*processor, "Power", 1.0f); },
        [&] { setPlain(*processor, "Preamp Enable", 0.0f); },
        [&] { setPlain(*processor, "Condition", 90.0f); },
        [&] { setPlain(*processor, "Hi Gain", 12.0f); },
        [&] { setPlain(*processor, "Mid Freq", 5.0f); },
        [&] { setPlain(*processor, "Low Gain", -8.0f); },
        [&] { setPlain(*processor, "Nuance Slam", 1.0f); },
        [&] { setPlain(*processor, "EQ Enable", 0.0f); },
        [&] { setPlain(*processor, "Mid HiQ", 0.0f); },
        [&]
        {
            juce::MemoryBlock state;
            processor->getStateInformation(state);
            processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        },
    };

    // Each change is followed by six counted rounds, long enough for any switch fades it arms to
    // run.
    for (size_t c = 0; c < changes.size(); ++c)
    {
        changes[c]();
        for (int block = 0; block < 6; ++block)
        {
            fill(doubles);
            fill(floats);
            fill(longBlock);
            // Both counters cover only the five process calls below, so the fills and the change
            // above are not counted.
            Scoped_Allocation_Count count;
            Scoped_Lock_Count locks;
            processor->processBlock(doubles, midi);
            processor->processBlock(floats, midi);
            processor->processBlock(longBlock, midi);
            processor->processBlockBypassed(doubles, midi);
            processor->processBlockBypassed(floats, midi);
            ASSERT_EQ(count.count(), 0u) << "change " << c << ", block " << block;
            // Lock counting may be unavailable in some builds; allocations are always checked.
            if (countsLocks())
            {
                ASSERT_EQ(locks.count(), 0u) << "change " << c << ", block " << block;
            }
        }
    }
}
} // namespace
