// The filter kit: every stage that filters audio does so through Multi_Filter (one configurable filter for one or two
// channels) or, in the compressor's side chain, through Biquad_Filter directly.
//
// Owners write type, sub-mode, frequency, Q, gain and the per-channel tolerance factors, then call
// updateCoefficients() (or update() when only the gain moved). Redesigns glide to the new coefficients over 1024
// samples. Threads: setters and process run on the audio thread (or with processing stopped); prepare() is the only
// call that allocates.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace filter_kit
{
// States at or below the single-precision value of 1e-8 are flushed to zero after each block.
inline constexpr double Flush_Threshold = 9.99999993922529e-9;
inline constexpr int Glide_Length = 1024;
inline constexpr double Glide_Scale = 0.0009765625; // 1 / 1024

// Tiny states and states that are not finite become zero: one bad sample must not leave a filter stuck.
inline double flushed(double state) noexcept
{
    return std::isfinite(state) && (state > Flush_Threshold || state < -Flush_Threshold) ? state : 0.0;
}

inline double finiteOrZero(double state) noexcept
{
    return std::isfinite(state) ? state : 0.0;
}
} // namespace filter_kit

// One second-order section, transposed direct form II, with a linear coefficient glide. Design kinds:
// 0 low-pass, 1 high-pass, 2 band-pass (0 dB peak), 3 notch, 4 peaking, 5/7 low shelf, 6/8 high shelf (5 and 6 take
// their slope from shelfSlope, 7 and 8 from 1/Q).
struct Biquad_Filter
{
    void set(int designKind, double normalisedFrequency, double Q, double gain);
    void setGain(double gain);
    void design();
    void startRamp();
    // Ends a glide at once: the section runs on its targets from the next sample, its states kept.
    void finishGlide() noexcept;
    void process(double* samples, int numSamples);
    // Two sections over a left and a right channel in one loop, settled or gliding, both channels in the two lanes of
    // one register. Each channel's arithmetic, glide included, is exactly that of process(), but the two recursions
    // overlap instead of waiting on each other. Returns false, processing nothing, where the build has no two-lane
    // registers (the caller then runs each channel's process()).
    static bool processPair(Biquad_Filter& left, Biquad_Filter& right, double* l, double* r, int numSamples);

    int kind = 0;
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0; // targets, a0 normalised to 1
    double k = 0.5;
    double invQ = 0.707;
    double gainDb = 0.0;
    double shelfSlope = 0.5;
    int rampLength = filter_kit::Glide_Length;
    int rampPosition = 0;
    std::array<double, 5> rampStep{};
    bool ramping = false;
    double s1 = 0.0, s2 = 0.0;
    // Coefficients in use while gliding; all ones pass the signal unchanged, so the first glide starts from a
    // pass-through section.
    std::array<double, 5> current{1.0, 1.0, 1.0, 1.0, 1.0};
    // The last design's kind, inputs (k, gain, 1/Q, shelf slope) and result.
    int designedKind = -1;
    std::array<double, 4> designedFor{};
    std::array<double, 5> designed{};

  private:
    void designFresh();
};

struct Biquad_Wrapper
{
    void set(float frequency, float Q, float gain, int designKind);
    void process(juce::AudioBuffer<double>& buffer, int channel);

    double invSampleRate = 0.1;
    Biquad_Filter filter;
};

// A peaking section whose gain at the Nyquist frequency is prescribed (so its shape does not cramp near Nyquist).
struct Peak_Biquad
{
    void prepare(double rate);
    void set(int subMode, float frequency, float Q, float gain);
    void process(double* samples, int numSamples);
    // As Biquad_Filter::processPair, with the arithmetic of this section's process().
    static bool processPair(Peak_Biquad& left, Peak_Biquad& right, double* l, double* r, int numSamples);

    double sampleRate = 48000.0;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    int rampLength = filter_kit::Glide_Length;
    int rampPosition = 0;
    std::array<double, 5> rampStep{};
    bool ramping = false;
    std::array<double, 5> current{1.0, 1.0, 1.0, 1.0, 1.0};
    // The last design's inputs (frequency, Q, gain, rate) and result.
    int designedSubMode = -1;
    std::array<double, 4> designedFor{};
    std::array<double, 5> designed{};
};

// A single-precision peaking section (the audio-EQ-cookbook form); no glide, no flushing.
struct Cos_Biquad
{
    void set(int subMode, float frequency, float Q, float gain);
    void process(double* samples, int numSamples);

    float sampleRate = 48000.0f;
    float effectiveQ = 1.0f;
    double a0 = 1.0, a1 = 0.0, a2 = 0.0, b0 = 1.0, b1 = 0.0, b2 = 0.0;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
};

// A first-order high-pass.
struct One_Pole
{
    One_Pole();
    void prepare(double rate);
    void setFrequency(int hz);
    void process(juce::AudioBuffer<double>& buffer, int channel);

    double sampleRate = 44100.0;
    double invSampleRate = 1.0 / 44100.0;
    double cutoff = 20.0;
    double previousOutput = 0.0, previousInput = 0.0;
    double p = 0.0, a0 = 0.0, a1 = 0.0;

  private:
    void recompute();
};

// A state-variable low-pass.
struct Svf_Filter
{
    Svf_Filter();
    void prepare(double rate);
    void set(int hz, float Q);
    void process(juce::AudioBuffer<double>& buffer, int channel);

    double sampleRate = 48000.0;
    double cutoff = 1000.0;
    double q = 1.0;
    double f = 0.0;
    double damping = 1.0;
    double band = 0.0, low = 0.0;

  private:
    void recompute();
};

// JUCE's IIR filters sharing one coefficient set across channels. Kinds: 0 low-pass, 1 high-pass, 2 band-pass,
// 4 peaking.
struct Iir_Bank
{
    Iir_Bank();
    void prepare(double rate, int maxBlock, int channels);
    // A new rate within what prepare() sized; never allocates or locks (audio thread, at a block boundary).
    void setRate(double rate);
    void set(float frequency, float Q, float gain, int designKind);
    void process(juce::AudioBuffer<double>& buffer);

    juce::dsp::IIR::Coefficients<double>::Ptr coefficients;
    std::vector<juce::dsp::IIR::Filter<double>> filters;
    double sampleRate = 44100.0;
    int blockSize = 0;
    int numChannels = 0;
};

// One configurable filter for one or two channels. Types (sub-mode 0 / 1):
// 0 peaking (Cos_Biquad) / the same with Q proportional to the gain; 1 peaking with prescribed Nyquist gain
// (Peak_Biquad) / peaking (kind 4); 2 peaking / band-pass (Iir_Bank); 3 low shelf (kind 5 / 7); 4 high shelf
// (kind 6 / 8); 5 low-pass (kind 0 / Iir_Bank); 6 high-pass (kind 1 / Iir_Bank); 7 first-order high-pass (One_Pole) /
// state-variable low-pass (Svf_Filter).
struct Multi_Filter
{
    Multi_Filter();

    void prepare(double sampleRate, int maxBlock, int channels);
    // A new rate within what prepare() sized (the oversampling switch): redesigns and clears state; never allocates
    // or locks. Audio thread at a block boundary, or processing stopped.
    void setRate(double rate);
    void updateCoefficients();
    void update();
    void process(juce::AudioBuffer<double>& buffer);

    // Runs count filters one after another over the block, with exactly the result of process() on each in turn
    // (null entries are skipped). Where every filter is a stereo peaking or biquad section and the build has two-lane
    // registers, the sections run two per loop over the samples: each section's feedback then overlaps its partner's
    // instead of every section waiting on its own, one after another.
    static void processCascade(Multi_Filter* const* filters, int count, juce::AudioBuffer<double>& buffer);
    static constexpr int Max_Cascade = 12;

    // Rate given to prepare (0 before): no section is designed at or above 0.45 x this rate, whatever the table and
    // tolerance factors ask, so a section never turns unstable near Nyquist.
    double preparedRate = 0.0;
    int numChannels = 1;
    int type = 0;
    int subMode = 0;
    float frequency = 1000.0f;
    float q = 1.0f;
    float gainDb = 0.0f;
    float frequencyScaleL = 1.0f, qScaleL = 1.0f, gainScaleL = 1.0f;
    float frequencyScaleR = 1.0f, qScaleR = 1.0f, gainScaleR = 1.0f;

    // Left and right instances of each topology.
    std::array<std::unique_ptr<Cos_Biquad>, 2> cosBiquad;
    std::array<std::unique_ptr<Peak_Biquad>, 2> peakBiquad;
    std::array<std::unique_ptr<Biquad_Wrapper>, 2> biquad;
    std::array<std::unique_ptr<One_Pole>, 2> onePole;
    std::array<std::unique_ptr<Svf_Filter>, 2> svf;
    std::unique_ptr<Iir_Bank> bank;

  private:
    enum class Topology
    {
        None,
        Cos,
        Peak,
        Wrapper,
        Bank,
        OnePole,
        Svf
    };
    Topology topology() const;
    int wrapperKind() const;
    static void processFused(Multi_Filter* const* filters, int count, juce::AudioBuffer<double>& buffer);
};

// Filters gathered from one or more stages to run on one buffer as a cascade, in the order they were added
// (Multi_Filter::processCascade). A full cascade runs at once and starts again, so nothing is ever left out.
struct Filter_Cascade
{
    explicit Filter_Cascade(juce::AudioBuffer<double>& target) noexcept : buffer(target) {}

    void add(Multi_Filter* filter)
    {
        if (count == Multi_Filter::Max_Cascade)
            run();
        filters[static_cast<size_t>(count++)] = filter;
    }

    void run()
    {
        Multi_Filter::processCascade(filters.data(), count, buffer);
        count = 0;
    }

  private:
    juce::AudioBuffer<double>& buffer;
    std::array<Multi_Filter*, Multi_Filter::Max_Cascade> filters{};
    int count = 0;
};

// Component-tolerance variation: two fixed sets (A and B) of 16 rows of frequency, Q and gain offsets. Owners load
// a row into their stored offsets and turn offsets into scale factors 1 + offset x scale.
struct Variation_Offsets
{
    double frequency = 0.0, q = 0.0, gain = 0.0;
};

enum class Variation_Set
{
    A,
    B
};

// Loads row 1..16 of a set; a row outside 1..16 leaves offsets as they were and gives false. The stages keep the
// offsets in single precision, except the mid band, which keeps the decimal values in double precision.
bool loadVariationRow(Variation_Set set, int row, bool singlePrecision, Variation_Offsets& offsets);

inline float variationScale(double offset, double scale)
{
    return static_cast<float>(1.0 + offset * scale);
}
