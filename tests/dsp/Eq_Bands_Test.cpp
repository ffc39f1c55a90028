/*
 * Exercises the four equaliser sections (low band, high band, mid band and the pass filters)
 * through their public state. Each test calls prepare(rate, block, channels) before any set or
 * process call, then checks the fields that set() fills (shelfValues, counterPeakValues,
 * stepPeakValues, boostDb, peakFrequency and the like) against exact worked values. Buffer tests
 * check the audio path itself: whether a network is flat, whether off steps pass audio bit for
 * bit, and whether every model and step stays stable from 8 kHz to 384 kHz. The mid band is driven
 * from a table of cases, so a new worked example only needs a new row.
 */
#include "dsp/Eq_Bands.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A 0 dB request on step 1 still yields a non-neutral shelf and counter peak, so the expectations
// pin the exact single-precision results for model 1 and then model 0.
TEST(EqLowBand, zero_db_is_not_flat_and_follows_the_boost_rows)
{
    Eq_Low_Band band;
    band.prepare(48000.0, 256, 2);

    band.set(1, 1, 0.0f);
    EXPECT_EQ(band.shelfValues.frequency, 138);
    EXPECT_EQ(band.shelfValues.q, 0.8784062f);
    EXPECT_EQ(band.shelfValues.gainDb, 0.15000001f);
    EXPECT_EQ(band.counterPeakValues.frequency, 401);
    EXPECT_EQ(band.counterPeakValues.q, 0.35f);
    // The same factor 0.009375 that scales the counter peak here gives 16 × 0.009375 = 0.15 dB,
    // the shelf gain and boostDb checked beside it.
    EXPECT_EQ(band.counterPeakValues.gainDb, static_cast<float>(-3.1 * 0.009375000000000001));
    EXPECT_EQ(band.boostDb, 0.15000001f);

    band.set(0, 1, 0.0f);
    EXPECT_EQ(band.shelfValues.frequency, 146);
    EXPECT_EQ(band.shelfValues.q, 0.91125f);
    // Model 0 works the same way with a factor of 0.04375: the shelf gain is 17.6 × 0.04375 ≈ 0.77
    // dB.
    EXPECT_EQ(band.shelfValues.gainDb, static_cast<float>(17.6 * 0.04375000074505806));
    EXPECT_EQ(band.counterPeakValues.frequency, 152);
    // The counter-peak Q narrows as the factor grows: 0.16 + 0.14 × (1 − 0.04375) ≈ 0.294.
    EXPECT_EQ(band.counterPeakValues.q, static_cast<float>(0.16 + 0.14 * (1.0 - 0.04375000074505806)));
    EXPECT_EQ(band.counterPeakValues.gainDb, static_cast<float>(-4.0 * 0.04375000074505806));
}

// A deep cut drives the shelf below −10 dB, but the counter peak stops at 1.8 dB, and boostDb is 0
// because nothing in the band boosts.
TEST(EqLowBand, large_cuts_hold_the_counter_peak_at_its_cap_and_report_no_boost)
{
    Eq_Low_Band band;
    band.prepare(48000.0, 256, 2);
    band.set(0, 1, -16.0f);
    EXPECT_LT(band.shelfValues.gainDb, -10.0f);
    EXPECT_EQ(band.counterPeakValues.gainDb, 1.8f);
    EXPECT_EQ(band.boostDb, 0.0f);
}

// Boost and cut of the same size must pick different shelf frequency and Q, so the voicing depends
// on the sign of the gain and not only on its size.
TEST(EqLowBand, equal_boost_and_cut_are_voiced_differently)
{
    Eq_Low_Band band;
    band.prepare(48000.0, 256, 2);
    band.set(2, 3, 9.0f);
    const auto boost = band.shelfValues;
    band.set(2, 3, -9.0f);
    const auto cut = band.shelfValues;
    EXPECT_NE(boost.frequency, cut.frequency);
    EXPECT_NE(boost.q, cut.q);
}

// Step 0 ignores the requested gain: the low band at +12 dB and the high band at −12 dB both land
// on fixed values, and the high shelf reports its fixed 0.9 dB as boostDb.
TEST(EqBands, step_zero_keeps_a_gentle_fixed_curve_per_model)
{
    Eq_Low_Band low;
    Eq_High_Band high;
    low.prepare(48000.0, 256, 2);
    high.prepare(48000.0, 256, 2);
    low.set(2, 0, 12.0f);
    high.set(0, 0, -12.0f);
    EXPECT_EQ(low.shelfValues.frequency, 355);
    EXPECT_EQ(low.counterPeakValues.gainDb, 0.43f);
    EXPECT_EQ(low.stepPeakValues.frequency, 100);
    EXPECT_EQ(high.shelfValues.frequency, 5300);
    EXPECT_EQ(high.shelfValues.gainDb, 0.9f);
    EXPECT_EQ(high.boostDb, 0.9f);

    // The processed network is not flat at step 0.
    juce::AudioBuffer<double> buffer(2, 4096);
    // An 8 kHz sine at 48 kHz has exactly 6 samples per cycle, which puts it inside the high
    // shelf's range.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 4096; ++i)
            buffer.setSample(ch, i, std::sin(i * 2.0 * juce::MathConstants<double>::pi * 8000.0 / 48000.0));
    const auto input = buffer;
    high.process(buffer);
    double difference = 0.0;
    // Only the second half is summed, so the filter's start-up transient cannot account for the
    // difference; the summed absolute error over 2048 samples must exceed 1.
    for (int i = 2048; i < 4096; ++i)
        difference += std::abs(buffer.getSample(0, i) - input.getSample(0, i));
    EXPECT_GT(difference, 1.0);
}

// For model 2 at +4 dB the expected gain and frequency are rebuilt from the band's formula, and
// settings outside the tables must leave the previous values in place.
TEST(EqHighBand, mod_adds_its_lift_and_out_of_range_settings_keep_the_last_values)
{
    Eq_High_Band band;
    band.prepare(48000.0, 256, 2);
    band.set(2, 1, 4.0f);
    // b0 = 0.95 x 4 + 0.3 = 4.1; + min(1.5, 4.1 x 0.0625 x 3) + 0.3.
    const double b0 = 0.95 * 4.0 + static_cast<double>(0.3f);
    // Worked through: 4.1 + min(1.5, 0.76875) + 0.3 = 5.16875, and × 0.0625 gives b ≈ 0.32305, so
    // the gain is ≈ 4.846 dB and the frequency is int(1900 − 541.5625) = 1358.
    const double b = (b0 + std::min(1.5, b0 * 0.0625 * 3.0) + 0.3) * 0.0625;
    EXPECT_EQ(band.shelfValues.gainDb, static_cast<float>(15.0 * b));
    EXPECT_EQ(band.shelfValues.frequency, static_cast<int>(1900.0 - 800.0 * (1.0 - b)));

    const auto kept = band.shelfValues;
    // Model 5 and step 7 lie outside the tables, so neither call may change the stored shelf.
    band.set(5, 1, -3.0f);
    band.set(1, 7, -3.0f);
    EXPECT_EQ(band.shelfValues.frequency, kept.frequency);
    EXPECT_EQ(band.shelfValues.gainDb, kept.gainDb);
}

// Calling setLowPass three times must give the same values as one call, because each call applies
// the model trims to a fresh table row.
TEST(EqPassFilters, low_pass_rows_follow_the_rate_and_the_model_trims_do_not_accumulate)
{
    Eq_Pass_Filters pass;
    pass.prepare(44100.0, 256, 2);
    for (int call = 0; call < 3; ++call)
        pass.setLowPass(1, 0);
    EXPECT_EQ(pass.shelfValues.frequency, 14800);
    EXPECT_EQ(pass.shelfValues.q, 0.63f);
    EXPECT_EQ(pass.shelfValues.gainDb, -29.5f);
    EXPECT_EQ(pass.lowPassBumpValues.frequency, 4685);
    EXPECT_EQ(pass.lowPassBumpValues.q, 0.5f);
    // The bump gain is the row value 5.68 (as a float) with a −3 dB model trim applied once.
    EXPECT_EQ(pass.lowPassBumpValues.gainDb, static_cast<float>(static_cast<double>(5.68f) - 3.0));

    // Preparing again at a rate between table rows picks the row set for the next higher rate, and
    // model 0 step 2 takes a −0.02 Q trim.
    pass.prepare(64000.0, 256, 2);
    pass.setLowPass(0, 2);
    EXPECT_EQ(pass.shelfValues.frequency, 32100) << "64 kHz uses the 88.2 kHz rows";
    EXPECT_EQ(pass.lowPassBumpValues.q, static_cast<float>(static_cast<double>(0.48f) - 0.02));
}

// For every model, step 0 of the high-pass and step 5 of the low-pass switch the filters off, even
// after on-steps were set, and channel 1 must come out bit for bit equal to its input.
TEST(EqPassFilters, off_steps_leave_the_signal_untouched_whatever_the_model)
{
    for (int model = 0; model < 3; ++model)
    {
        Eq_Pass_Filters pass;
        pass.prepare(48000.0, 512, 2);
        pass.setHighPass(model, 3);
        pass.setLowPass(model, 1);
        pass.setHighPass(model, 0);
        pass.setLowPass(model, 5);
        EXPECT_EQ(pass.lowPassBumpValues.gainDb, 0.0f);

        juce::AudioBuffer<double> buffer(2, 512);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample(ch, i, std::sin(i * 0.3));
        const auto input = buffer;
        pass.process(buffer);
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ(buffer.getSample(1, i), input.getSample(1, i));
    }
}

// Stability check at every listed rate, worst-case ±16 dB gains and variation rows: an impulse run
// through 12 blocks of 256 samples (3072 in all) must have decayed below magnitude 1 in the last
// block.
TEST(EqSections, stay_stable_and_below_nyquist_at_every_rate_from_8_to_384_khz)
{
    for (const double rate : {8000.0, 11025.0, 22050.0, 32000.0, 44100.0, 64000.0, 176400.0, 352800.0, 384000.0})
    {
        Eq_Pass_Filters pass;
        Eq_Low_Band low;
        Eq_High_Band high;
        pass.prepare(rate, 256, 2);
        low.prepare(rate, 256, 2);
        high.prepare(rate, 256, 2);

        for (int model = 0; model < 3; ++model)
            for (int step = 0; step <= 4; ++step)
            {
                pass.setHighPass(model, step);
                pass.setLowPass(model, step);
                low.set(model, step, 16.0f);
                // The high band is only driven up to step 3 while the others go to step 4.
                high.set(model, std::min(step, 3), -16.0f);
                pass.setVariation(3, 8, 1.0, false);
                low.setVariation(9, 13, 1.0, false);
                high.setVariation(6, 3, 1.0, false);

                juce::AudioBuffer<double> buffer(2, 256);
                for (int block = 0; block < 12; ++block)
                {
                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < 256; ++i)
                            buffer.setSample(ch, i, (i == 0 && block == 0) ? 1.0 : 0.0);
                    pass.process(buffer);
                    low.process(buffer);
                    high.process(buffer);
                }
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                        ASSERT_LT(std::abs(buffer.getSample(ch, i)), 1.0) << rate << " " << model << " " << step;

                // Only the first biquad of the low-pass shelf and of the high shelf is checked
                // against the tan(0.451π) bound on k.
                for (const auto* section : {pass.lowPassShelf.get(), high.shelf.get()})
                    EXPECT_LT(section->biquad[0]->filter.k, std::tan(0.451 * juce::MathConstants<double>::pi))
                        << rate << " " << model << " " << step;
            }
    }
}
} // namespace

namespace
{
// Inputs to Eq_Mid_Band::set (model, hiQ, step, gain) followed by the expected frequency, Q, peak
// gain and gain compensation.
struct MidCase
{
    int model, hiQ, step;
    double gain;
    int frequency;
    float q, gainDb;
    double gainCompDb;
};

// Lets gtest label a failing case by its inputs rather than by raw bytes.
void PrintTo(const MidCase& c, std::ostream* os)
{
    *os << "model " << c.model << " hiQ " << c.hiQ << " step " << c.step << " at " << c.gain << " dB";
}

class EqMidBand : public ::testing::TestWithParam<MidCase>
{
};

// Frequency must match exactly and the floating results within small tolerances; boostDb must be
// the peak gain when it is positive and 0 otherwise, and the peak filter must receive the same
// frequency as a float.
TEST_P(EqMidBand, follows_its_worked_examples)
{
    const auto& c = GetParam();
    Eq_Mid_Band band;
    band.prepare(48000.0, 256, 2);
    band.set(c.model, c.hiQ, c.step, c.gain);
    EXPECT_EQ(band.peakFrequency, c.frequency);
    EXPECT_NEAR(static_cast<float>(band.peakQ), c.q, 2e-7f);
    EXPECT_NEAR(static_cast<float>(band.peakGainDb), c.gainDb, 2e-6f);
    EXPECT_NEAR(band.gainCompDb, c.gainCompDb, 1e-9);
    EXPECT_EQ(band.boostDb, band.peakGainDb > 0.0 ? band.peakGainDb : 0.0);
    EXPECT_EQ(band.peak->frequency, static_cast<float>(c.frequency));
}

// The first case yields a −0.0 dB peak from a small cut; the last shows that step 0 ignores a 12
// dB request and keeps a fixed 0.15 Q and 0.6 dB.
INSTANTIATE_TEST_SUITE_P(Examples, EqMidBand,
                         ::testing::Values(MidCase{0, 0, 1, -0.46, 370, 0.21f, -0.0f, 0.0},
                                           MidCase{0, 0, 3, 0.0, 2022, 0.153333f, 0.406626f, -0.003333},
                                           MidCase{1, 0, 1, 10.0, 333, 0.18906276f, 8.138075f, -0.0651046},
                                           MidCase{1, 0, 5, 10.0, 5405, 0.2822315f, 7.239687f,
                                                   0.6033072465750001 * -0.2},
                                           MidCase{2, 1, 6, 6.0, 7220, 0.37093234f, 5.701097f, 0.0691042},
                                           MidCase{1, 1, 0, 12.0, 500, 0.15f, 0.6f, 0.0}));
} // namespace
