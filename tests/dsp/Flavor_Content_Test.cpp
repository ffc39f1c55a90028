// The generated content as the plug-in embeds it: every file decodes with the rate, length and format the code
// expects, every impulse response has its main peak at the rate's latency and the colour it was designed with, and
// every noise recording loops without a seam.

#include "Flavor_Design.h"
#include "dsp/Flavor_Content.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>

namespace
{
struct Decoded
{
    double rate = 0.0;
    unsigned int bits = 0;
    bool floatingPoint = false;
    juce::AudioBuffer<float> samples;
};

Decoded decode(const Embedded_Item& item)
{
    Decoded result;
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader(
        format.createReaderFor(new juce::MemoryInputStream(item.data, item.size, false), true));
    if (reader == nullptr)
        return result;
    result.rate = reader->sampleRate;
    result.bits = reader->bitsPerSample;
    result.floatingPoint = reader->usesFloatingPointData;
    result.samples.setSize(static_cast<int>(reader->numChannels), static_cast<int>(reader->lengthInSamples));
    reader->read(&result.samples, 0, static_cast<int>(reader->lengthInSamples), 0, true, true);
    return result;
}

double magnitudeDb(const float* h, int length, double hz, double rate)
{
    std::complex<double> sum = 0.0;
    const double w = -2.0 * juce::MathConstants<double>::pi * hz / rate;
    for (int n = 0; n < length; ++n)
        sum += static_cast<double>(h[n]) * std::polar(1.0, w * n);
    return 20.0 * std::log10(std::abs(sum));
}

TEST(FlavorContent, every_impulse_response_decodes_with_its_rate_length_and_main_peak)
{
    for (const auto& set : flavor_design::Rate_Sets)
    {
        const int peak = flavor_design::rateRow(set.rate).latencySamples;
        std::size_t bytes = 0;
        for (int model = 0; model < 3; ++model)
            for (int flavor = 1; flavor <= 6; ++flavor)
            {
                SCOPED_TRACE(testing::Message() << set.rate << " Hz, model " << model << ", flavor " << flavor);
                const auto item = flavorImpulseResponse(set.rate, model, flavor);
                ASSERT_FALSE(item.empty());
                if (bytes == 0)
                    bytes = item.size;
                EXPECT_EQ(item.size, bytes) << "all responses of a rate have one size";

                const auto ir = decode(item);
                EXPECT_EQ(ir.rate, set.rate);
                EXPECT_EQ(ir.bits, 32u);
                EXPECT_TRUE(ir.floatingPoint);
                ASSERT_EQ(ir.samples.getNumChannels(), 1);
                ASSERT_EQ(ir.samples.getNumSamples(), set.length);

                const auto* h = ir.samples.getReadPointer(0);
                int largest = 0;
                for (int n = 1; n < set.length; ++n)
                    if (std::fabs(h[n]) > std::fabs(h[largest]))
                        largest = n;
                EXPECT_EQ(largest, peak);
                EXPECT_LT(std::fabs(h[set.length - 1]), 1.0e-5f) << "the tail fades out";
            }
    }

    EXPECT_TRUE(flavorImpulseResponse(22050, 0, 1).empty());
    EXPECT_TRUE(flavorImpulseResponse(384000, 0, 1).empty());
    EXPECT_TRUE(flavorImpulseResponse(48000, 3, 1).empty());
    EXPECT_TRUE(flavorImpulseResponse(48000, 0, 7).empty());
}

// The designs are smooth curves; the truncated 30 ms responses follow them within 0.35 dB from 40 Hz up to 20 kHz
// (or 0.9 x Nyquist), after the rate's passband level is taken off.
TEST(FlavorContent, each_flavor_matches_its_designed_magnitude_at_every_rate)
{
    constexpr double toleranceDb = 0.35;
    for (const auto& set : flavor_design::Rate_Sets)
    {
        const double levelDb = 20.0 * std::log10(flavor_design::passbandGain(set.rate));
        const double top = std::min(20000.0, 0.45 * set.rate);
        for (int model = 0; model < 3; ++model)
            for (int flavor = 1; flavor <= 6; ++flavor)
            {
                const auto ir = decode(flavorImpulseResponse(set.rate, model, flavor));
                ASSERT_EQ(ir.samples.getNumSamples(), set.length);
                for (double hz = 40.0; hz <= top; hz *= 1.25)
                {
                    const double measured = magnitudeDb(ir.samples.getReadPointer(0), set.length, hz, set.rate);
                    ASSERT_NEAR(measured - levelDb, flavor_design::targetDb(flavor, model, hz), toleranceDb)
                        << set.rate << " Hz, model " << model << ", flavor " << flavor << ", at " << hz << " Hz";
                }
            }
    }
}

TEST(FlavorContent, the_flavors_sound_different_and_none_stays_nearly_flat)
{
    for (int model = 0; model < 3; ++model)
    {
        for (const double hz : {100.0, 1000.0, 10000.0})
            EXPECT_NEAR(flavor_design::targetDb(1, model, hz), 0.0, 0.5) << "None, model " << model << ", " << hz;

        // Open top for M-AIR, a darker top for the consoles, a presence lift for CRN-H.
        EXPECT_GT(flavor_design::targetDb(2, model, 15000.0), 2.0);
        EXPECT_LT(flavor_design::targetDb(4, model, 18000.0), -0.5);
        EXPECT_LT(flavor_design::targetDb(5, model, 18000.0), -1.0);
        EXPECT_GT(flavor_design::targetDb(4, model, 80.0), 0.8);
        EXPECT_GT(flavor_design::targetDb(3, model, 2200.0), 1.0);
    }
    // The EQ models vary each flavor, slightly.
    const double m0 = flavor_design::targetDb(2, 0, 15000.0), m1 = flavor_design::targetDb(2, 1, 15000.0);
    EXPECT_GT(std::fabs(m1 - m0), 0.2);
    EXPECT_LT(std::fabs(m1 - m0), 1.5);
}

TEST(FlavorContent, every_noise_recording_decodes_and_loops_without_a_seam)
{
    for (const int rate : flavor_design::Noise_Rates)
    {
        SCOPED_TRACE(rate);
        const auto item = noiseRecording(rate);
        ASSERT_FALSE(item.empty());
        const auto noise = decode(item);
        EXPECT_EQ(noise.rate, rate);
        EXPECT_EQ(noise.bits, 24u);
        EXPECT_FALSE(noise.floatingPoint);
        ASSERT_EQ(noise.samples.getNumChannels(), 1);

        const int length = noise.samples.getNumSamples();
        EXPECT_EQ(length, flavor_design::noiseLength(rate));
        EXPECT_LT(length, 6 * rate);
        EXPECT_GT(length, static_cast<int>(5.9 * rate));

        // The documented level: hiss at 0.15 RMS plus the hum.
        const double rms = noise.samples.getRMSLevel(0, 0, length);
        EXPECT_NEAR(rms, 0.15, 0.005);
        EXPECT_LT(noise.samples.getMagnitude(0, 0, length), 1.0f);

        // The step across the loop point is no larger than the steps inside the recording.
        const auto* x = noise.samples.getReadPointer(0);
        double largestStep = 0.0, energy = 0.0;
        for (int i = 1; i < length; ++i)
        {
            const double step = static_cast<double>(x[i]) - static_cast<double>(x[i - 1]);
            largestStep = std::max(largestStep, std::fabs(step));
            energy += step * step;
        }
        const double seam = std::fabs(static_cast<double>(x[0]) - static_cast<double>(x[length - 1]));
        EXPECT_LT(seam, 4.0 * std::sqrt(energy / (length - 1))) << "typical step";
        EXPECT_LT(seam, largestStep);

        // The hum: the 50 Hz line stands out of the hiss around it.
        const double hum = magnitudeDb(x, length, 50.0, rate);
        double besideEnergy = 0.0;
        for (int bin = 3; bin < 13; ++bin)
            besideEnergy +=
                std::pow(10.0, magnitudeDb(x, length, 50.0 + bin * static_cast<double>(rate) / length, rate) / 10.0);
        EXPECT_GT(hum - 10.0 * std::log10(besideEnergy / 10.0), 10.0);
    }
}
} // namespace
