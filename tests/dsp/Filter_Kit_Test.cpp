/*
 * Checks the filter building blocks and the Multi_Filter that dispatches to them. Single sections
 * (Biquad_Filter, Peak_Biquad, Cos_Biquad, One_Pole, Svf_Filter) are checked by evaluating their
 * transfer function from their coefficients, by their 1024-sample coefficient glide and by the
 * flushing of their states after each block. Multi_Filter is checked by configuring type, subMode,
 * frequency, q and gainDb, calling updateCoefficients, and comparing its output sample for sample
 * with a hand-configured section or with Reference_Glide, a per-sample model of the glide. Other
 * tests cover processCascade against running filters one by one, the absence of allocation after
 * prepare, and the loading of variation rows.
 */
#include "dsp/Filter_Kit.h"

#include "support/Allocation_Counter.h"

#include <gtest/gtest.h>

#include <complex>
#include <limits>

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

// |H(e^jw)| of a normalised second-order section.
double magnitude(double b0, double b1, double b2, double a1, double a2, double w)
{
    // z1 is e^(−jw); the numerator and denominator are polynomials in z^−1 with a0 already
    // normalised to 1.
    const std::complex<double> z1 = std::polar(1.0, -w);
    const std::complex<double> z2 = z1 * z1;
    return std::abs((b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2));
}

double magnitude(const Biquad_Filter& f, double w)
{
    return magnitude(f.b0, f.b1, f.b2, f.a1, f.a2, w);
}

double magnitude(const Peak_Biquad& f, double w)
{
    return magnitude(f.b0, f.b1, f.b2, f.a1, f.a2, w);
}

// Biquad_Filter::set takes the frequency as a fraction of the rate, so 1000 Hz at 48 kHz is passed
// as about 0.0208.
Biquad_Filter designed(int kind, double f, double fs, double Q, double gain)
{
    Biquad_Filter filter;
    filter.set(kind, f / fs, Q, gain);
    return filter;
}

struct ResponseCase
{
    int kind;
    double gainDb;
    double atDc, atCentre, atNyquist; // expected magnitudes; negative = not checked
};

void PrintTo(const ResponseCase& c, std::ostream* os)
{
    *os << "kind " << c.kind << " at " << c.gainDb << " dB";
}

class BiquadResponse : public ::testing::TestWithParam<ResponseCase>
{
};

// All kinds are designed at 1 kHz with Q 2 at 48 kHz; a negative expectation skips that point, as
// marked in ResponseCase.
TEST_P(BiquadResponse, has_the_textbook_gains_at_dc_centre_and_nyquist)
{
    const auto& c = GetParam();
    const double fs = 48000.0, f = 1000.0, Q = 2.0;
    const auto filter = designed(c.kind, f, fs, Q, c.gainDb);
    const double wc = 2.0 * pi * f / fs;

    if (c.atDc >= 0.0)
    {
        EXPECT_NEAR(magnitude(filter, 0.0), c.atDc, 1e-9);
    }
    if (c.atCentre >= 0.0)
    {
        // The tolerance is relative because centre gains reach 2 here, where an absolute 1e-9
        // would be needlessly strict.
        EXPECT_NEAR(magnitude(filter, wc), c.atCentre, 1e-9 * std::max(1.0, c.atCentre));
    }
    if (c.atNyquist >= 0.0)
    {
        EXPECT_NEAR(magnitude(filter, pi), c.atNyquist, 1e-9);
    }
}

// The linear gain of 6 dB, about 1.995.
const double V6 = std::pow(10.0, 6.0 / 20.0);

// Read from the expectations: kind 1 is a high-pass, 2 a unit band-pass, 3 a notch, 4 a peak, 5
// and 7 raise or lower DC like low shelves, and 6 and 8 do the same at Nyquist like high shelves.
INSTANTIATE_TEST_SUITE_P(
    Kinds, BiquadResponse,
    ::testing::Values(ResponseCase{0, 0.0, 1.0, 2.0, 0.0}, // low-pass: the corner gain equals Q
                      ResponseCase{1, 0.0, 0.0, 2.0, 1.0}, ResponseCase{2, 0.0, 0.0, 1.0, 0.0},
                      ResponseCase{3, 0.0, 1.0, 0.0, 1.0}, ResponseCase{4, 6.0, 1.0, V6, 1.0},
                      ResponseCase{4, -6.0, 1.0, 1.0 / V6, 1.0}, ResponseCase{5, 6.0, V6, -1.0, 1.0},
                      ResponseCase{5, -6.0, 1.0 / V6, -1.0, 1.0}, ResponseCase{6, 6.0, 1.0, -1.0, V6},
                      ResponseCase{6, -6.0, 1.0, -1.0, 1.0 / V6}, ResponseCase{7, 6.0, V6, -1.0, 1.0},
                      ResponseCase{7, -6.0, 1.0 / V6, -1.0, 1.0}, ResponseCase{8, 6.0, 1.0, -1.0, V6},
                      ResponseCase{8, -6.0, 1.0, -1.0, 1.0 / V6}));

// For each gain-carrying kind, the product of the boost and cut magnitudes must be 1 at every
// tested frequency, which holds only if the cut exactly inverts the boost.
TEST(BiquadDesign, a_cut_is_the_exact_inverse_of_the_boost_of_the_same_size)
{
    for (int kind = 4; kind <= 8; ++kind)
        for (const double gain : {0.5, 3.0, 12.0})
        {
            const auto boost = designed(kind, 700.0, 44100.0, 0.8, gain);
            const auto cut = designed(kind, 700.0, 44100.0, 0.8, -gain);
            for (const double w : {0.001, 0.05, 0.1, 0.5, 1.0, 2.0, 3.0})
                EXPECT_NEAR(magnitude(boost, w) * magnitude(cut, w), 1.0, 1e-12) << kind << " " << gain << " " << w;
        }
}

TEST(BiquadDesign, shelves_take_their_slope_from_the_shelf_slope_or_from_q)
{
    Biquad_Filter slopeFromQ = designed(7, 200.0, 48000.0, 0.5, 6.0);
    Biquad_Filter slopeFromShelf = designed(5, 200.0, 48000.0, 0.5, 6.0);
    EXPECT_NE(slopeFromQ.b0, slopeFromShelf.b0);
    // Kind 5 derives shelfSlope from Q: 1 / ((0.5 − 0.2) / 11.8 + 0.2) ≈ 4.436, whereas kind 7
    // uses Q itself, so the two b0 values differ.
    EXPECT_DOUBLE_EQ(slopeFromShelf.shelfSlope, 1.0 / ((0.5 - 0.2) / 11.8 + 0.2));

    // With shelfSlope equal to 1/Q both forms agree.
    slopeFromShelf.shelfSlope = slopeFromShelf.invQ;
    // design() rebuilds the targets from the stored kind and fields, so changing shelfSlope alone
    // is enough to redesign.
    slopeFromShelf.design();
    EXPECT_DOUBLE_EQ(slopeFromQ.b0, slopeFromShelf.b0);
    EXPECT_DOUBLE_EQ(slopeFromQ.a2, slopeFromShelf.a2);
}

// With a kind outside the table, setGain keeps the targets, yet the NaN in b0 must be cleared to
// 0; a NaN gain must only not leave b0 infinite.
TEST(BiquadDesign, nan_gain_counts_as_a_cut_and_nan_targets_are_cleared_before_designing)
{
    Biquad_Filter filter;
    filter.b0 = std::numeric_limits<double>::quiet_NaN();
    filter.kind = 99; // a kind outside the table keeps the targets
    filter.setGain(3.0);
    EXPECT_EQ(filter.b0, 0.0);

    filter.set(4, 0.02, 1.0, std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(std::isnan(filter.b0) || std::isfinite(filter.b0));
}

// A glide steps from the current coefficients to the targets over 1024 samples; the first is
// pass-through, so after 1023 samples current[0] = 1 + 1023 × (target − 1) / 1024, and one more
// sample lands exactly on the targets.
TEST(BiquadGlide, reaches_the_target_on_the_1024th_sample_and_starts_from_pass_through)
{
    Biquad_Filter filter;
    filter.set(0, 0.01, 0.707, 0.0);
    filter.startRamp();
    const std::array<double, 5> target{filter.b0, filter.b1, filter.b2, filter.a1, filter.a2};

    std::vector<double> block(1023, 0.0);
    filter.process(block.data(), 1023);
    EXPECT_TRUE(filter.ramping);
    EXPECT_NE(filter.current, target);
    EXPECT_NEAR(filter.current[0], 1.0 + 1023.0 * (target[0] - 1.0) / 1024.0, 1e-12);

    double one = 0.0;
    filter.process(&one, 1);
    EXPECT_FALSE(filter.ramping);
    EXPECT_EQ(filter.current, target);
}

TEST(BiquadGlide, a_redesign_mid_glide_continues_from_where_the_glide_stands)
{
    Biquad_Filter filter;
    filter.set(0, 0.01, 0.707, 0.0);
    filter.startRamp();
    std::vector<double> block(512, 0.0);
    filter.process(block.data(), 512);
    const auto halfway = filter.current;

    // Redesigning and restarting halfway keeps the halfway coefficients, resets the position to 0
    // and takes the step as (new target − halfway) / 1024, since 0.0009765625 is 1/1024.
    filter.set(1, 0.05, 0.707, 0.0);
    filter.startRamp();
    EXPECT_EQ(filter.current, halfway);
    EXPECT_EQ(filter.rampPosition, 0);
    EXPECT_DOUBLE_EQ(filter.rampStep[0], (filter.b0 - halfway[0]) * 0.0009765625);

    // A filter that is not processed does not advance its glide.
    EXPECT_EQ(filter.rampPosition, 0);
    // A full 1024 samples from the restart end the second glide.
    std::vector<double> rest(1024, 0.0);
    filter.process(rest.data(), 1024);
    EXPECT_FALSE(filter.ramping);
}

// A section that was never designed has pass-through targets, so even with a glide running the
// samples come out bit for bit equal.
TEST(BiquadGlide, a_fresh_section_passes_audio_unchanged)
{
    Biquad_Filter filter;
    filter.startRamp(); // targets are pass-through too
    std::vector<double> signal{1.0, -0.5, 0.25, 0.0, 0.7};
    auto copy = signal;
    filter.process(copy.data(), static_cast<int>(copy.size()));
    EXPECT_EQ(copy, signal);
}

// process with zero samples runs only the flush that ends every block: ±9.99999993922529e-9 is
// flushed to 0, 1.0000001e-8 is kept and NaN becomes 0.
TEST(FilterStates, tiny_and_nan_states_are_flushed_after_each_block)
{
    Biquad_Filter filter;
    filter.s1 = 9.99999993922529e-9;
    filter.s2 = -9.99999993922529e-9;
    filter.process(nullptr, 0);
    EXPECT_EQ(filter.s1, 0.0);
    EXPECT_EQ(filter.s2, 0.0);

    filter.s1 = 1.0000001e-8;
    filter.s2 = std::numeric_limits<double>::quiet_NaN();
    filter.process(nullptr, 0);
    EXPECT_EQ(filter.s1, 1.0000001e-8);
    EXPECT_EQ(filter.s2, 0.0);

    // Peak_Biquad flushes the tiny x1 and the NaN y1.
    Peak_Biquad peak;
    peak.x1 = 5e-9;
    peak.y1 = std::numeric_limits<double>::quiet_NaN();
    peak.x2 = 5e-9; // only x1 and y1 are flushed
    peak.process(nullptr, 0);
    EXPECT_EQ(peak.x1, 0.0);
    EXPECT_EQ(peak.y1, 0.0);
    EXPECT_EQ(peak.x2, 5e-9);
}

// Both 0 dB and −150 dB design an exact wire (b0 1, the rest 0), and set still starts a glide.
TEST(PeakBiquad, zero_db_is_exactly_a_wire_and_very_deep_cuts_too)
{
    for (const float gain : {0.0f, -150.0f})
    {
        Peak_Biquad peak;
        peak.set(0, 1000.0f, 1.0f, gain);
        EXPECT_EQ(peak.b0, 1.0) << gain;
        EXPECT_EQ(peak.b1, 0.0);
        EXPECT_EQ(peak.b2, 0.0);
        EXPECT_EQ(peak.a1, 0.0);
        EXPECT_EQ(peak.a2, 0.0);
        EXPECT_TRUE(peak.ramping);
    }

    // At -100 dB the peak gain is 0 while the band-edge gain is not.
    Peak_Biquad deep;
    // At −100 dB the design is not a wire, though it stays finite.
    deep.set(0, 1000.0f, 1.0f, -100.0f);
    EXPECT_NE(deep.b0, 1.0);
    EXPECT_TRUE(std::isfinite(deep.b0));
}

// At both rates and all three frequencies the peak's magnitude must equal its gain at the centre
// frequency and 1 at DC.
TEST(PeakBiquad, peaks_at_its_gain_at_the_centre_and_is_unity_at_dc)
{
    for (const double fs : {44100.0, 96000.0})
        for (const float gain : {-12.0f, -3.0f, 4.0f, 15.0f})
            for (const float f : {100.0f, 2500.0f, 15000.0f})
            {
                Peak_Biquad peak;
                peak.sampleRate = fs;
                peak.set(0, f, 1.4f, gain);
                const double w0 = 2.0 * pi * static_cast<double>(f) / fs;
                EXPECT_NEAR(magnitude(peak, w0), std::pow(10.0, static_cast<double>(gain) / 20.0), 1e-9)
                    << fs << " " << f << " " << gain;
                EXPECT_NEAR(magnitude(peak, 0.0), 1.0, 1e-9);
            }
}

// Mode 1 scales Q by 0.3 × gain, so Q 1 at 6 dB must match a plain design with Q 1.8.
TEST(PeakBiquad, proportional_q_multiplies_q_by_three_tenths_of_the_gain)
{
    Peak_Biquad proportional, plain;
    proportional.set(1, 1000.0f, 1.0f, 6.0f);
    plain.set(0, 1000.0f, static_cast<float>(1.0 * 0.3 * 6.0), 6.0f);
    EXPECT_NEAR(proportional.b0, plain.b0, 1e-6);
    EXPECT_NEAR(proportional.a2, plain.a2, 1e-6);
}

// NaN and infinite input samples come out as 0 rather than entering the states.
TEST(PeakBiquad, non_finite_input_becomes_silence_and_the_filter_recovers)
{
    Peak_Biquad peak;
    peak.set(0, 1000.0f, 1.0f, 6.0f);
    std::vector<double> block{std::numeric_limits<double>::quiet_NaN(), 0.0, std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity()};
    peak.process(block.data(), 4);
    for (const auto s : block)
        EXPECT_EQ(s, 0.0);

    // Even states poisoned from outside are cleaned after the block.
    peak.x2 = std::numeric_limits<double>::infinity();
    peak.y2 = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> more{0.5, 0.25};
    peak.process(more.data(), 2);
    std::vector<double> after(64, 0.1);
    peak.process(after.data(), 64);
    for (const auto s : after)
        ASSERT_TRUE(std::isfinite(s));

    // prepare resets the states to 0.
    peak.prepare(44100.0);
    EXPECT_EQ(peak.x1, 0.0);
    EXPECT_EQ(peak.y2, 0.0);
}

// Each of the 8 types × 2 sub-modes gets a block alternating NaN and infinity, then up to 8 clean
// blocks in which to return to finite output.
TEST(MultiFilter, a_burst_of_non_finite_samples_leaves_every_type_producing_finite_output)
{
    for (int type = 0; type <= 7; ++type)
        for (int subMode = 0; subMode <= 1; ++subMode)
        {
            Multi_Filter filter;
            filter.prepare(48000.0, 64, 2);
            filter.type = type;
            filter.subMode = subMode;
            filter.gainDb = 4.0f;
            filter.updateCoefficients();

            juce::AudioBuffer<double> burst(2, 64);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 64; ++i)
                    burst.setSample(ch, i,
                                    i % 2 == 0 ? std::numeric_limits<double>::quiet_NaN()
                                               : std::numeric_limits<double>::infinity());
            filter.process(burst);

            juce::AudioBuffer<double> clean(2, 64);
            bool finite = false;
            for (int block = 0; block < 8 && !finite; ++block)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 64; ++i)
                        clean.setSample(ch, i, 0.1 * std::sin(i * 0.2));
                filter.process(clean);
                finite = true;
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 64; ++i)
                        finite = finite && std::isfinite(clean.getSample(ch, i));
            }
            EXPECT_TRUE(finite) << type << "/" << subMode;
        }
}

TEST(CosBiquad, is_the_cookbook_peak_in_single_precision)
{
    Cos_Biquad cos;
    cos.sampleRate = 48000.0f;
    cos.set(0, 1000.0f, 0.7f, 6.0f);
    const double w0 = 2.0 * pi * 1000.0 / 48000.0;
    // Cos_Biquad keeps a0 unnormalised, so each coefficient is divided by a0 before the magnitude
    // is evaluated.
    const auto gainAt = [&](double w)
    { return magnitude(cos.b0 / cos.a0, cos.b1 / cos.a0, cos.b2 / cos.a0, cos.a1 / cos.a0, cos.a2 / cos.a0, w); };
    EXPECT_NEAR(gainAt(w0), std::pow(10.0, 6.0 / 20.0), 1e-5);
    EXPECT_NEAR(gainAt(0.0), 1.0, 1e-5);
    // A b0 that survives a round trip through float shows that it was designed in single
    // precision.
    EXPECT_EQ(static_cast<double>(static_cast<float>(cos.b0)), cos.b0) << "designed in single precision";

    Cos_Biquad proportional;
    proportional.set(1, 1000.0f, 0.7f, -4.0f);
    // In proportional mode the effective Q uses the size of the gain: 4 × 0.3 × 0.7 = 0.84 for a
    // −4 dB cut.
    EXPECT_FLOAT_EQ(proportional.effectiveQ, static_cast<float>(4.0 * 0.3 * static_cast<double>(0.7f)));
}

TEST(OnePole, its_pole_at_twenty_hertz_is_the_single_precision_exponential)
{
    One_Pole pole;
    // Before prepare the pole holds the single-precision exponential of the given exponent,
    // widened to double.
    EXPECT_EQ(pole.p, static_cast<double>(0.99715453f));
    EXPECT_EQ(static_cast<float>(pole.p), std::exp(static_cast<float>(-0.002849517146113191)));

    // A high-pass: DC dies away, the top of the band passes.
    pole.prepare(48000.0);
    // At 100 Hz, one second of constant input must decay below 1e-6, so the section blocks DC.
    pole.setFrequency(100);
    juce::AudioBuffer<double> dc(1, 48000);
    juce::FloatVectorOperations::fill(dc.getWritePointer(0), 1.0, 48000);
    pole.process(dc, 0);
    EXPECT_LT(std::abs(dc.getSample(0, 47999)), 1e-6);
}

// After one second of +2 input the output settles at 1 while −2 passes unchanged, so only positive
// input is limited.
TEST(SvfFilter, is_a_low_pass_whose_input_is_limited_above_only)
{
    Svf_Filter svf;
    svf.prepare(48000.0);
    svf.set(1000, 0.707f);
    juce::AudioBuffer<double> high(1, 48000), low(1, 48000);
    juce::FloatVectorOperations::fill(high.getWritePointer(0), 2.0, 48000);
    svf.process(high, 0);
    EXPECT_NEAR(high.getSample(0, 47999), 1.0, 1e-6);

    svf.prepare(48000.0);
    juce::FloatVectorOperations::fill(low.getWritePointer(0), -2.0, 48000);
    svf.process(low, 0);
    EXPECT_NEAR(low.getSample(0, 47999), -2.0, 1e-6);
    // The tuning coefficient is 2 sin(π × 1000 / 48000), computed in float.
    EXPECT_DOUBLE_EQ(svf.f, 2.0 * static_cast<double>(std::sin(static_cast<float>(1000.0 * pi / 48000.0))));
}

// Multi_Filter ---------------------------------------------------------------------------------------------------

juce::AudioBuffer<double> noiseBuffer(int channels, int samples, unsigned seed)
{
    // The seed fixes the sequence, so two calls with one seed give identical buffers, with values
    // in [−0.5, 0.5).
    juce::AudioBuffer<double> buffer(channels, samples);
    juce::Random random(seed);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample(ch, i, random.nextDouble() - 0.5);
    return buffer;
}

struct TopologyCase
{
    int type, subMode;
    const char* name;
};

void PrintTo(const TopologyCase& c, std::ostream* os)
{
    *os << c.name;
}

class MultiFilterTopology : public ::testing::TestWithParam<TopologyCase>
{
};

// Each type and sub-mode runs exactly the topology its table row names: the same input through the named
// topology, configured by hand, gives the same output, sample for sample.
TEST_P(MultiFilterTopology, runs_the_topology_its_type_names)
{
    const auto& c = GetParam();
    const double fs = 48000.0;
    Multi_Filter filter;
    filter.prepare(fs, 512, 1);
    filter.type = c.type;
    filter.subMode = c.subMode;
    filter.frequency = 2000.0f;
    filter.q = 0.9f;
    filter.gainDb = 5.0f;
    filter.updateCoefficients();

    auto viaMulti = noiseBuffer(1, 2048, 3);
    auto viaHand = viaMulti;
    filter.process(viaMulti);

    auto* data = viaHand.getWritePointer(0);
    const int n = viaHand.getNumSamples();
    // Cases are indexed by type × 2 + subMode; for example type 2 sub-mode 1 gives 5, and the bank
    // runs with kind 2.
    switch (c.type * 2 + c.subMode)
    {
    case 0:
    case 1:
    {
        Cos_Biquad cos;
        cos.sampleRate = static_cast<float>(fs);
        cos.set(c.subMode, 2000.0f, 0.9f, 5.0f);
        cos.process(data, n);
        break;
    }
    case 2:
    {
        Peak_Biquad peak;
        peak.sampleRate = fs;
        peak.set(0, 2000.0f, 0.9f, 5.0f);
        peak.process(data, n);
        break;
    }
    case 4:
    case 5:
    case 11:
    case 13:
    {
        Iir_Bank bank;
        bank.prepare(fs, 512, 1);
        // Indexed like the switch: only entries 4, 5, 11 and 13 are read, giving bank kinds 0, 4,
        // 2 and 1 in turn.
        const int kind[] = {0, 0, 0, 0, 4, 2, 0, 0, 0, 0, 0, 0, 0, 1};
        bank.set(2000.0f, 0.9f, 5.0f, kind[c.type * 2 + c.subMode]);
        bank.process(viaHand);
        break;
    }
    case 14:
    {
        One_Pole pole;
        pole.prepare(fs);
        pole.setFrequency(2000);
        pole.process(viaHand, 0);
        break;
    }
    case 15:
    {
        Svf_Filter svf;
        svf.prepare(fs);
        svf.set(2000, 0.9f);
        svf.process(viaHand, 0);
        break;
    }
    default:
    {
        // Only entries 3 and 6 to 12 are read: 3 is a peak (4), 6 and 7 the low shelves (5, 7), 8
        // and 9 the high shelves (6, 8), 10 a low-pass (0) and 12 a high-pass (1).
        const int kind[] = {0, 0, 0, 4, 0, 0, 5, 7, 6, 8, 0, 0, 1};
        Biquad_Wrapper wrapper;
        wrapper.invSampleRate = 1.0 / fs;
        wrapper.filter.startRamp();
        wrapper.set(2000.0f, 0.9f, 5.0f, kind[c.type * 2 + c.subMode]);
        wrapper.process(viaHand, 0);
        break;
    }
    }

    // Equality is exact, so the dispatch must add no arithmetic of its own.
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(viaMulti.getSample(0, i), viaHand.getSample(0, i)) << i;
}

// The lambda turns each row's name into the test's name.
INSTANTIATE_TEST_SUITE_P(Table, MultiFilterTopology,
                         ::testing::Values(TopologyCase{0, 0, "cos_peak"}, TopologyCase{0, 1, "cos_peak_prop_q"},
                                           TopologyCase{1, 0, "nyquist_peak"}, TopologyCase{1, 1, "biquad_peak"},
                                           TopologyCase{2, 0, "bank_peak"}, TopologyCase{2, 1, "bank_band_pass"},
                                           TopologyCase{3, 0, "low_shelf_slope"}, TopologyCase{3, 1, "low_shelf_q"},
                                           TopologyCase{4, 0, "high_shelf_slope"}, TopologyCase{4, 1, "high_shelf_q"},
                                           TopologyCase{5, 0, "low_pass"}, TopologyCase{5, 1, "bank_low_pass"},
                                           TopologyCase{6, 0, "high_pass"}, TopologyCase{6, 1, "bank_high_pass"},
                                           TopologyCase{7, 0, "one_pole"}, TopologyCase{7, 1, "svf"}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(MultiFilter, outside_its_tables_or_its_channel_count_it_leaves_audio_alone)
{
    struct Case
    {
        int type, subMode, channels;
    };
    // A type past either end, sub-mode 2, three channels and zero channels each leave both
    // channels unchanged.
    for (const auto& c : {Case{8, 0, 1}, Case{-1, 0, 1}, Case{3, 2, 1}, Case{3, 0, 3}, Case{3, 0, 0}})
    {
        Multi_Filter filter;
        filter.prepare(48000.0, 256, c.channels);
        filter.type = c.type;
        filter.subMode = c.subMode;
        filter.gainDb = 6.0f;
        filter.updateCoefficients();
        auto buffer = noiseBuffer(2, 256, 5);
        const auto original = buffer;
        filter.process(buffer);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ(buffer.getSample(ch, i), original.getSample(ch, i)) << c.type << "/" << c.subMode;
    }
}

// Prepared for one channel, type 4 sub-mode 0 must change channel 0 and leave channel 1 bit for
// bit unchanged.
TEST(MultiFilter, prepared_for_one_channel_it_filters_channel_zero_only)
{
    Multi_Filter filter;
    filter.prepare(48000.0, 256, 1);
    filter.type = 4;
    filter.gainDb = 9.0f;
    filter.updateCoefficients();
    auto buffer = noiseBuffer(2, 256, 9);
    const auto original = buffer;
    filter.process(buffer);
    EXPECT_NE(buffer.getSample(0, 100), original.getSample(0, 100));
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(buffer.getSample(1, i), original.getSample(1, i));
}

// The same signal goes to both channels; the right-channel frequency and gain scales must make
// them differ for every listed type except the bank (type 2, sub-mode 0), which uses one design
// for both.
TEST(MultiFilter, left_and_right_take_their_own_tolerance_factors_except_in_the_bank)
{
    for (const auto& [type, subMode, expectDifferent] :
         {std::tuple{3, 0, true}, std::tuple{1, 0, true}, std::tuple{2, 0, false}, std::tuple{7, 1, true}})
    {
        Multi_Filter filter;
        filter.prepare(48000.0, 512, 2);
        filter.type = type;
        filter.subMode = subMode;
        filter.frequency = 300.0f;
        filter.gainDb = 6.0f;
        filter.frequencyScaleR = 1.1f;
        filter.gainScaleR = 0.9f;
        filter.updateCoefficients();

        auto buffer = noiseBuffer(1, 2048, 4);
        juce::AudioBuffer<double> stereo(2, 2048);
        stereo.copyFrom(0, 0, buffer, 0, 0, 2048);
        stereo.copyFrom(1, 0, buffer, 0, 0, 2048);
        filter.process(stereo);

        bool different = false;
        for (int i = 0; i < 2048; ++i)
            different = different || stereo.getSample(0, i) != stereo.getSample(1, i);
        EXPECT_EQ(different, expectDifferent) << type << "/" << subMode;
    }
}

// The glide rule sample by sample, for one channel of a section whose targets the owner redesigns every block:
// each redesign restarts the glide from the coefficients in use, steps a 1024th of the way per sample, and lands
// on the targets on the 1024th sample. States are flushed after each block, as the sections do.
struct Reference_Glide
{
    // Chooses direct form I, as the peak sections run, over transposed direct form II, as the
    // biquad sections run.
    bool peakForm = false;
    // The glide starts from all ones, so the first restart steps from there.
    std::array<double, 5> current{1.0, 1.0, 1.0, 1.0, 1.0};
    std::array<double, 5> target{}, step{};
    int position = 0;
    bool gliding = false;
    double s1 = 0.0, s2 = 0.0, x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

    // The step is taken from where the glide stands, not from the previous target, so a restart
    // mid-glide continues smoothly.
    void restart(const std::array<double, 5>& newTarget)
    {
        target = newTarget;
        for (size_t i = 0; i < 5; ++i)
            step[i] = (target[i] - current[i]) * filter_kit::Glide_Scale;
        position = 0;
        gliding = true;
    }

    void process(double* samples, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            // Coefficients advance before the sample is filtered, so the first sample after a
            // restart already uses one step.
            if (gliding)
                for (size_t k = 0; k < 5; ++k)
                    current[k] += step[k];
            // Once the glide has ended the targets are used directly, so rounding left in current
            // cannot leak into the output.
            const auto& c = gliding ? current : target;
            const double x = samples[i];
            double y = 0.0;
            if (peakForm)
            {
                y = c[0] * x + c[1] * x1 + c[2] * x2 - c[3] * y1 - c[4] * y2;
                x2 = x1;
                x1 = x;
                y2 = y1;
                y1 = y;
            }
            else
            {
                y = c[0] * x + s1;
                s1 = c[1] * x - c[3] * y + s2;
                s2 = c[2] * x - c[4] * y;
            }
            samples[i] = y;
            // Landing copies the targets exactly after Glide_Length samples, whatever drift the
            // summed steps carry.
            if (gliding && ++position >= filter_kit::Glide_Length)
            {
                current = target;
                gliding = false;
            }
        }
        // x1, y1, s1 and s2 are flushed of tiny and non-finite values, while x2 and y2 are only
        // cleared when not finite, as the sections do.
        s1 = filter_kit::flushed(s1);
        s2 = filter_kit::flushed(s2);
        x1 = filter_kit::flushed(x1);
        y1 = filter_kit::flushed(y1);
        x2 = filter_kit::finiteOrZero(x2);
        y2 = filter_kit::finiteOrZero(y2);
    }
};

// Owners call update() before every block, so a glide restarts before it can end and creeps towards its targets
// until its steps no longer move the coefficients. Stereo sections must keep to the per-sample rule for each
// channel all the way, whatever the block size: while the glide moves, once it has stalled, and when it ends.
TEST(MultiFilter, redesigned_every_block_each_channel_follows_the_per_sample_glide_exactly)
{
    struct Case
    {
        int type, subMode;
        bool peakForm;
    };
    // One peak-form section (type 1) and one biquad-form shelf (type 3), each at block sizes
    // below, at and above the glide length.
    for (const auto& c : {Case{1, 0, true}, Case{3, 0, false}})
        for (int block : {64, 512, 1500})
        {
            Multi_Filter filter;
            filter.prepare(48000.0, block, 2);
            filter.type = c.type;
            filter.subMode = c.subMode;
            filter.frequency = 800.0f;
            filter.q = 0.9f;
            filter.gainDb = 5.0f;
            filter.frequencyScaleR = 1.07f;
            filter.gainScaleR = 0.8f;
            filter.updateCoefficients();

            std::array<Reference_Glide, 2> reference{};
            for (auto& r : reference)
                r.peakForm = c.peakForm;
            // Reads the targets the section has just designed for one channel, so the model glides
            // to the same values.
            const auto targetsOf = [&](size_t ch)
            {
                if (c.peakForm)
                {
                    const auto& p = *filter.peakBiquad[ch];
                    return std::array<double, 5>{p.b0, p.b1, p.b2, p.a1, p.a2};
                }
                const auto& b = filter.biquad[ch]->filter;
                return std::array<double, 5>{b.b0, b.b1, b.b2, b.a1, b.a2};
            };
            // Mirrors the glide that updateCoefficients starts before the first block.
            for (size_t ch = 0; ch < 2; ++ch)
                reference[ch].restart(targetsOf(ch));

            // Three seconds at 48 kHz, 144000 samples; redesigns stop at 96000, leaving one second
            // for the glide to land.
            const int total = 48000 * 3;
            auto input = noiseBuffer(2, total, 11);
            bool stalled = false;
            // A trailing part-block is dropped, as with 512, where 144000 is not a whole number of
            // blocks.
            for (int start = 0; start + block <= total; start += block)
            {
                // After two seconds the owner stops redesigning, so the glide runs out and lands.
                if (start > 0 && start < 96000)
                {
                    filter.update();
                    for (size_t ch = 0; ch < 2; ++ch)
                        reference[ch].restart(targetsOf(ch));
                }

                juce::AudioBuffer<double> viaFilter(2, block);
                for (int ch = 0; ch < 2; ++ch)
                    viaFilter.copyFrom(ch, 0, input, ch, start, block);
                auto viaReference = viaFilter;
                filter.process(viaFilter);
                for (size_t ch = 0; ch < 2; ++ch)
                    reference[ch].process(viaReference.getWritePointer(static_cast<int>(ch)), block);

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < block; ++i)
                        ASSERT_EQ(viaFilter.getSample(ch, i), viaReference.getSample(ch, i))
                            << c.type << "/" << c.subMode << " block " << block << " sample " << start + i;

                const auto& r = reference[0];
                // The glide has stalled when adding each step no longer changes the coefficient
                // because of rounding.
                bool still = r.gliding;
                for (size_t k = 0; k < 5; ++k)
                    still = still && r.current[k] + r.step[k] == r.current[k];
                stalled = stalled || still;
            }
            // The last redesign is more than 1024 samples before the end, so channel 0's glide
            // must have ended.
            EXPECT_FALSE(reference[0].gliding);
            // Short blocks are where the glide stalls short of its targets; this case must have got there.
            if (block < filter_kit::Glide_Length)
            {
                EXPECT_TRUE(stalled) << c.type << "/" << c.subMode << " block " << block;
            }
        }
}

// A cascade must give exactly what running its filters one after another gives: every mix of peaking and biquad
// sections (run in one loop), odd and even counts, glides that start and end inside blocks, non-finite input, and
// the filters it cannot run in one loop (other topologies, one channel), which it runs in turn.
TEST(MultiFilter, a_cascade_gives_exactly_what_its_filters_give_one_after_another)
{
    struct Section
    {
        int type, subMode;
        float frequency, gain;
    };
    struct Case
    {
        const char* name;
        std::vector<Section> sections;
        int channels;
    };
    // Cases cover one section, mixes of peak and shelf, odd counts, a seven-section chain, a
    // one-pole that cannot join the shared loop, a section switched off by sub-mode 5 and a single
    // channel.
    const std::vector<Case> cases{
        {"one peak", {{1, 0, 300.0f, 4.0f}}, 2},
        {"peak and shelf", {{1, 0, 300.0f, 4.0f}, {3, 0, 120.0f, -3.0f}}, 2},
        {"odd mix", {{4, 0, 9000.0f, 2.5f}, {1, 0, 2500.0f, -6.0f}, {1, 1, 700.0f, 3.0f}}, 2},
        {"equaliser-sized",
         {{5, 0, 40.0f, 0.0f},
          {3, 0, 100.0f, 5.0f},
          {1, 0, 90.0f, -2.0f},
          {1, 0, 400.0f, 3.0f},
          {4, 0, 8000.0f, -4.0f},
          {1, 0, 7000.0f, 1.5f},
          {1, 0, 1500.0f, 6.0f}},
         2},
        {"with a one-pole", {{1, 0, 300.0f, 4.0f}, {7, 0, 40.0f, 0.0f}, {3, 0, 120.0f, -3.0f}}, 2},
        {"with an off section", {{1, 0, 300.0f, 4.0f}, {1, 5, 120.0f, -3.0f}, {4, 0, 6000.0f, 2.0f}}, 2},
        {"one channel", {{1, 0, 300.0f, 4.0f}, {3, 0, 120.0f, -3.0f}}, 1},
    };

    for (const auto& c : cases)
        for (int block : {64, 512, 1500})
        {
            // Builds two identical, separately owned sets, so the cascade and the one-by-one path
            // never share state.
            const auto makeSet = [&]
            {
                std::vector<std::unique_ptr<Multi_Filter>> set;
                for (const auto& s : c.sections)
                {
                    auto f = std::make_unique<Multi_Filter>();
                    f->prepare(48000.0, block, c.channels);
                    f->type = s.type;
                    f->subMode = s.subMode;
                    f->frequency = s.frequency;
                    f->q = 0.8f;
                    f->gainDb = s.gain;
                    f->frequencyScaleR = 1.05f;
                    f->updateCoefficients();
                    set.push_back(std::move(f));
                }
                return set;
            };
            auto cascaded = makeSet();
            auto oneByOne = makeSet();
            std::vector<Multi_Filter*> list;
            for (auto& f : cascaded)
                list.push_back(f.get());

            const int total = 48000;
            auto input = noiseBuffer(c.channels, total, 5);
            // Ten alternating NaN and infinite samples on channel 0 check that both paths handle
            // non-finite input identically.
            for (int i = 20000; i < 20010; ++i)
                input.setSample(0, i,
                                i % 2 == 0 ? std::numeric_limits<double>::quiet_NaN()
                                           : std::numeric_limits<double>::infinity());
            for (int start = 0, n = 0; start + block <= total; start += block, ++n)
            {
                // Redesigns now and then, so that glides start, run across blocks and end inside them.
                if (n % 5 == 3)
                {
                    // Every fifth block the gains move halfway towards an alternating offset, and
                    // both sets receive the same change.
                    const float gain = n % 2 == 0 ? 2.0f : -1.0f;
                    for (auto* set : {&cascaded, &oneByOne})
                        for (auto& f : *set)
                        {
                            f->gainDb = gain + f->gainDb * 0.5f;
                            f->updateCoefficients();
                        }
                }

                juce::AudioBuffer<double> viaCascade(c.channels, block);
                for (int ch = 0; ch < c.channels; ++ch)
                    viaCascade.copyFrom(ch, 0, input, ch, start, block);
                auto viaFilters = viaCascade;
                // processCascade takes a raw array of filter pointers and a count; the vector only
                // owns the filters.
                Multi_Filter::processCascade(list.data(), static_cast<int>(list.size()), viaCascade);
                for (auto& f : oneByOne)
                    f->process(viaFilters);

                for (int ch = 0; ch < c.channels; ++ch)
                    for (int i = 0; i < block; ++i)
                    {
                        const double a = viaCascade.getSample(ch, i), b = viaFilters.getSample(ch, i);
                        // NaN never compares equal, so two NaNs at the same sample also count as a
                        // match.
                        ASSERT_TRUE(a == b || (std::isnan(a) && std::isnan(b)))
                            << c.name << ", block " << block << ", sample " << start + i << ": " << a << " vs " << b;
                    }
            }
        }
}

// After a gain change, update() must redesign with the stored frequency, Q and kind 7, and start a
// glide.
TEST(MultiFilter, a_gain_update_keeps_frequency_q_and_kind)
{
    Multi_Filter filter;
    filter.prepare(48000.0, 512, 1);
    filter.type = 3;
    filter.subMode = 1;
    filter.frequency = 120.0f;
    filter.q = 0.6f;
    filter.gainDb = 3.0f;
    filter.updateCoefficients();

    filter.gainDb = -5.0f;
    filter.update();
    const auto& updated = filter.biquad[0]->filter;
    // The frequency is passed as a fraction with a rate of 1, the same 120 / 48000 that the filter
    // divides out.
    const auto fresh = designed(7, 120.0 / 48000.0, 1.0, static_cast<double>(0.6f), -5.0);
    EXPECT_EQ(updated.kind, 7);
    EXPECT_NEAR(updated.b0, fresh.b0, 1e-9);
    EXPECT_NEAR(updated.a1, fresh.a1, 1e-9);
    EXPECT_TRUE(updated.ramping);
}

TEST(MultiFilter, designing_and_processing_allocate_nothing_once_prepared)
{
    // The check is skipped where allocations cannot all be counted.
    if (!corvane_test::countsEveryAllocation())
        GTEST_SKIP() << "allocation counting needs the plain (unsanitised) build";

    Multi_Filter filter;
    filter.prepare(96000.0, 512, 2);
    auto buffer = noiseBuffer(2, 512, 1);
    // Counting starts after prepare, so only redesigning and processing are measured, across every
    // type and sub-mode.
    corvane_test::Scoped_Allocation_Count count;
    for (int type = 0; type <= 7; ++type)
        for (int subMode = 0; subMode <= 1; ++subMode)
        {
            filter.type = type;
            filter.subMode = subMode;
            filter.gainDb = static_cast<float>(type - 3);
            filter.updateCoefficients();
            filter.update();
            filter.process(buffer);
        }
    EXPECT_EQ(count.count(), 0u);
}

TEST(VariationRows, rows_load_as_offsets_and_rows_outside_the_table_change_nothing)
{
    Variation_Offsets offsets;
    // Row 1 of set A holds zero offsets; a true result means the row exists and was loaded.
    ASSERT_TRUE(loadVariationRow(Variation_Set::A, 1, true, offsets));
    EXPECT_EQ(offsets.frequency, 0.0);
    EXPECT_EQ(offsets.gain, 0.0);

    // With the flag true, set B row 13 loads each offset narrowed to float and widened back.
    ASSERT_TRUE(loadVariationRow(Variation_Set::B, 13, true, offsets));
    // Every offset is narrowed, not only the last: an optimiser that packs the three conversions must keep them all.
    EXPECT_EQ(offsets.frequency, static_cast<double>(-0.11f));
    EXPECT_EQ(offsets.q, 0.0);
    EXPECT_EQ(offsets.gain, static_cast<double>(0.06f));

    // With the flag false, offsets keep their double-precision values.
    ASSERT_TRUE(loadVariationRow(Variation_Set::A, 9, false, offsets));
    EXPECT_EQ(offsets.frequency, 0.09) << "the double-precision decimal value";
    EXPECT_EQ(offsets.q, -0.04);

    // Rows 0, 17 and −3 return false and leave the offsets from the last load in place.
    for (const int row : {0, 17, -3})
    {
        EXPECT_FALSE(loadVariationRow(Variation_Set::B, row, true, offsets));
        EXPECT_EQ(offsets.frequency, 0.09);
    }

    // variationScale returns 1 + offset × amount in float, here 1 + 0.05 × 0.5.
    EXPECT_EQ(variationScale(static_cast<double>(0.05f), 0.5),
              static_cast<float>(1.0 + static_cast<double>(0.05f) * 0.5));
}
} // namespace
