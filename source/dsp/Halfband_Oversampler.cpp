/*
 * Doubles the rate of up to numChannels double-precision channels with a polyphase half-band IIR
 * and brings it back down, in the manner of the library's one-stage polyphase IIR oversampler,
 * then delays the result so the total latency is a whole number of samples. Each path is a cascade
 * of first-order allpasses. Going up, every input sample runs through both paths to give an even
 * (direct) and an odd (delayed) output. Going down, even samples feed the direct path, odd ones
 * the delayed path, and each output averages the two. initProcessing() must run first;
 * processSamplesUp() fills the internal buffer that processSamplesDown() reads back, and filter
 * states persist across blocks until reset().
 */
#include "dsp/Halfband_Oversampler.h"

#include "dsp/Lane_Width.h"
#include "dsp/Two_Lanes.h"

#include <algorithm>
#include <cmath>
#include <utility>

#if CORVANE_WIDE_LANES
#include <immintrin.h>
#endif

namespace
{
// Transition widths and stop-band levels of the library's first (and here only) stage, not maximum quality; the
// values pass through single precision on their way into the design, as they do there.
constexpr float Transition_Up = 0.12f * 0.5f;
constexpr float Transition_Down = 0.15f * 0.5f;
constexpr float Stopband_Up = -70.0f;
constexpr float Stopband_Down = -60.0f;

// Designs the half-band lowpass for one direction and flattens its two polyphase paths into one
// list of coefficients, all direct-path stages first and the delayed path's after; Allpass_Paths
// splits the list at its midpoint and depends on that order.
std::vector<double> allpassCoefficients(float transition, float stopband)
{
    auto structure = juce::dsp::FilterDesign<double>::designIIRLowpassHalfBandPolyphaseAllpassMethod(
        static_cast<double>(transition), static_cast<double>(stopband));
    std::vector<double> alphas;
    const auto add = [&alphas](const juce::dsp::IIR::Coefficients<double>* section)
    {
        // Each section gives its first raw coefficient as that stage's alpha; a null or empty
        // section adds nothing.
        if (section != nullptr && !section->coefficients.isEmpty())
            alphas.push_back(*section->getRawCoefficients());
    };
    for (int i = 0; i < structure.directPath.size(); ++i)
        add(structure.directPath.getObjectPointer(i));
    // The delayed path's first entry is the pure delay, not an allpass.
    for (int i = 1; i < structure.delayedPath.size(); ++i)
        add(structure.delayedPath.getObjectPointer(i));
    return alphas;
}

// One first-order allpass of the cascade, as the library writes it.
inline double allpass(double alpha, double input, double& state) noexcept
{
    // Transfer function (alpha + z^-1) / (1 + alpha z^-1): the state holds x[n-1] - alpha*y[n-1],
    // so y[n] = alpha*x[n] + x[n-1] - alpha*y[n-1].
    const double output = alpha * input + state;
    state = input - alpha * output;
    return output;
}

inline void snapToZero(std::vector<double>& states) noexcept
{
    // Once per block, so that decaying recirculating states do not linger as denormals.
    for (auto& s : states)
        juce::dsp::util::snapToZero(s);
}

#if defined(__SSE2__)
// The same allpass for a left and a right channel; state points at the stage's left and right states, side by side.
inline __m128d allpassPair(__m128d alpha, __m128d input, double* state) noexcept
{
    // Lane 0 is left and lane 1 right; both channels' states of a stage sit side by side because
    // each channel's state lies at position plus its channel index.
    const __m128d output = _mm_add_pd(_mm_mul_pd(alpha, input), _mm_loadu_pd(state));
    _mm_storeu_pd(state, _mm_sub_pd(input, _mm_mul_pd(alpha, output)));
    return output;
}

using Paths = Halfband_Oversampler::Allpass_Paths;

// Two-channel SSE2 form of the scalar up-sampling loop: input pair i yields output 2i from the
// direct path and 2i+1 from the delayed path, so outL and outR must hold 2*numSamples samples.
void upNarrow(Paths& p, const double* inL, const double* inR, double* outL, double* outR, size_t numSamples) noexcept
{
    double* state = p.state.data();
    const size_t numStages = p.alpha.size();
    for (size_t i = 0; i < numSamples; ++i)
    {
        const __m128d x = two_lanes::make(inL[i], inR[i]);
        __m128d direct = x;
        for (size_t n = 0; n < p.directStages; ++n)
            direct = allpassPair(two_lanes::splat(p.alpha[n]), direct, state + p.position[n]);
        outL[2 * i] = two_lanes::lane0(direct);
        outR[2 * i] = two_lanes::lane1(direct);
        __m128d delayed = x;
        for (size_t n = p.directStages; n < numStages; ++n)
            delayed = allpassPair(two_lanes::splat(p.alpha[n]), delayed, state + p.position[n]);
        outL[2 * i + 1] = two_lanes::lane0(delayed);
        outR[2 * i + 1] = two_lanes::lane1(delayed);
    }
}

// Two-channel form of the scalar down-sampling loop: output i = 0.5 * (direct result of pair i +
// delayed result of pair i-1), and delayDown carries the last delayed pair into the next block.
void downNarrow(Paths& p, const double* inL, const double* inR, double* outL, double* outR, double* delayDown,
                size_t numSamples) noexcept
{
    double* state = p.state.data();
    const size_t numStages = p.alpha.size();
    __m128d held = _mm_loadu_pd(delayDown);
    for (size_t i = 0; i < numSamples; ++i)
    {
        __m128d direct = two_lanes::make(inL[2 * i], inR[2 * i]);
        for (size_t n = 0; n < p.directStages; ++n)
            direct = allpassPair(two_lanes::splat(p.alpha[n]), direct, state + p.position[n]);
        __m128d delayed = two_lanes::make(inL[2 * i + 1], inR[2 * i + 1]);
        for (size_t n = p.directStages; n < numStages; ++n)
            delayed = allpassPair(two_lanes::splat(p.alpha[n]), delayed, state + p.position[n]);
        const __m128d y = _mm_mul_pd(_mm_add_pd(held, direct), two_lanes::splat(0.5));
        outL[i] = two_lanes::lane0(y);
        outR[i] = two_lanes::lane1(y);
        held = delayed;
    }
    _mm_storeu_pd(delayDown, held);
}
#endif

#if CORVANE_WIDE_LANES && defined(__SSE2__)
// Four lanes: the direct path's stage j on both channels beside the delayed path's stage j, each lane with the
// narrow path's operations, so the bits are the same. x holds the direct path's input in its lower half and the
// delayed path's in its upper half; a direct stage without a partner runs last, on the lower half.
CORVANE_WIDE_TARGET inline __m256d pathsWide(Paths& p, __m256d x, __m128d& direct) noexcept
{
    double* state = p.state.data();
    const double* alpha = p.pairAlpha.data();
    // For two channels the constructor places direct stage j's left and right states and then
    // delayed stage j's at state + 4j, matching the four alphas pairAlpha holds per j.
    for (size_t j = 0; j < p.delayedStages; ++j)
    {
        const __m256d a = _mm256_loadu_pd(alpha + 4 * j);
        const __m256d output = _mm256_add_pd(_mm256_mul_pd(a, x), _mm256_loadu_pd(state + 4 * j));
        _mm256_storeu_pd(state + 4 * j, _mm256_sub_pd(x, _mm256_mul_pd(a, output)));
        x = output;
    }
    // The direct result is taken from the lower half before the extra stage, which touches only
    // it; the upper half returned is the delayed result.
    direct = _mm256_castpd256_pd128(x);
    // True when the alpha count is odd: the one direct stage without a partner keeps its two
    // states at 4*delayedStages.
    if (p.directStages > p.delayedStages)
    {
        const __m128d a = _mm_set1_pd(p.alpha[p.delayedStages]);
        double* s = state + 4 * p.delayedStages;
        const __m128d output = _mm_add_pd(_mm_mul_pd(a, direct), _mm_loadu_pd(s));
        _mm_storeu_pd(s, _mm_sub_pd(direct, _mm_mul_pd(a, output)));
        direct = output;
    }
    return x;
}

CORVANE_WIDE_TARGET void upWide(Paths& p, const double* inL, const double* inR, double* outL, double* outR,
                                size_t numSamples) noexcept
{
    for (size_t i = 0; i < numSamples; ++i)
    {
        // Both halves start from the same input pair, because going up each input sample feeds
        // both paths.
        const __m128d x = _mm_set_pd(inR[i], inL[i]);
        __m128d direct;
        const __m256d y = pathsWide(p, _mm256_insertf128_pd(_mm256_castpd128_pd256(x), x, 1), direct);
        const __m128d delayed = _mm256_extractf128_pd(y, 1);
        // Each channel's direct sample, then its delayed one.
        _mm_storeu_pd(outL + 2 * i, _mm_unpacklo_pd(direct, delayed));
        _mm_storeu_pd(outR + 2 * i, _mm_unpackhi_pd(direct, delayed));
    }
}

CORVANE_WIDE_TARGET void downWide(Paths& p, const double* inL, const double* inR, double* outL, double* outR,
                                  double* delayDown, size_t numSamples) noexcept
{
    __m128d held = _mm_loadu_pd(delayDown);
    for (size_t i = 0; i < numSamples; ++i)
    {
        const __m128d left = _mm_loadu_pd(inL + 2 * i);
        const __m128d right = _mm_loadu_pd(inR + 2 * i);
        // The direct path takes the even samples (lower half), the delayed path the odd ones (upper half).
        const __m256d x =
            _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_unpacklo_pd(left, right)), _mm_unpackhi_pd(left, right), 1);
        __m128d direct;
        const __m256d y = pathsWide(p, x, direct);
        // held is the previous pair's delayed result; the upper half of y becomes held for the
        // next pair.
        const __m128d out = _mm_mul_pd(_mm_add_pd(held, direct), _mm_set1_pd(0.5));
        outL[i] = _mm_cvtsd_f64(out);
        outR[i] = _mm_cvtsd_f64(_mm_unpackhi_pd(out, out));
        held = _mm256_extractf128_pd(y, 1);
    }
    _mm_storeu_pd(delayDown, held);
}
#endif
} // namespace

// With n alphas the first n - n/2 are direct stages and the rest delayed. Offsets are chosen so
// each channel's state of a stage is position + channel. Example with 5 alphas and 2 channels:
// direct positions 0, 4, 8, delayed 2, 6, a state of 10 values and 8 pairAlpha values for the 2
// stage pairs.
Halfband_Oversampler::Allpass_Paths::Allpass_Paths(std::vector<double> alphas, size_t channels)
    : alpha(std::move(alphas)), directStages(alpha.size() - alpha.size() / 2), delayedStages(alpha.size() / 2),
      position(alpha.size()), state(alpha.size() * channels)
{
    for (size_t j = 0; j < directStages; ++j)
        position[j] = (j < delayedStages ? 2 * j : 2 * delayedStages) * channels;
    for (size_t j = 0; j < delayedStages; ++j)
    {
        position[directStages + j] = (2 * j + 1) * channels;
        for (const double a : {alpha[j], alpha[j], alpha[directStages + j], alpha[directStages + j]})
            pairAlpha.push_back(a);
    }
}

Halfband_Oversampler::Halfband_Oversampler(size_t channels)
    : numChannels(channels), up(allpassCoefficients(Transition_Up, Stopband_Up), channels),
      down(allpassCoefficients(Transition_Down, Stopband_Down), channels), delayDown(channels)
{
    // The latency as the library reports it: its filters' group delay, then the fractional delay that makes it whole.
    juce::dsp::Oversampling<double> reference(channels, 1, juce::dsp::Oversampling<double>::filterHalfBandPolyphaseIIR,
                                              false, false);
    const double uncompensated = reference.getLatencyInSamples();
    // The complement to the next whole sample, moved into 0.618..1.618 when fractional. Example: a
    // reported 3.7 gives 0.3, below 0.618, so 1.3 and a latency of 5; 3.2 gives 0.8 and a latency
    // of 4; a whole 3.0 gives 1.0, which becomes 0 and adds no delay.
    fractionalDelay = 1.0 - (uncompensated - std::floor(uncompensated));
    if (fractionalDelay == 1.0)
        fractionalDelay = 0.0;
    else if (fractionalDelay < 0.618)
        fractionalDelay += 1.0;
    latency = uncompensated + fractionalDelay;

    // As the delay line splits the delay (Thiran interpolation keeps the fraction at 0.618 or more).
    const double limited = juce::jlimit(0.0, 8.0, fractionalDelay);
    delayWhole = static_cast<int>(std::floor(limited));
    delayFraction = limited - static_cast<double>(delayWhole);
    // Example: 1.3 splits into whole 1 and fraction 0.3, then becomes whole 0 and fraction 1.3;
    // processSamplesDown()'s inline path runs only when whole is 0.
    if (delayFraction < 0.618 && delayWhole >= 1)
    {
        delayFraction++;
        delayWhole--;
    }
    // First-order Thiran allpass coefficient for delayFraction samples; for 1.3 it is -0.3/2.3,
    // about -0.130.
    delayAlpha = (1 - delayFraction) / (1 + delayFraction);
}

void Halfband_Oversampler::initProcessing(size_t maxSamplesBeforeOversampling)
{
    // Twice the largest base-rate block, since processSamplesUp() writes numSamples*2 samples
    // here; input blocks must not exceed maxSamplesBeforeOversampling.
    buffer.setSize(static_cast<int>(numChannels), static_cast<int>(maxSamplesBeforeOversampling * 2), false, false,
                   true);
    delay.prepare(
        {0.0, static_cast<juce::uint32>(maxSamplesBeforeOversampling), static_cast<juce::uint32>(numChannels)});
    delay.setDelay(fractionalDelay);
    // Set before reset() so that reset() also clears the buffer and every filter state.
    ready = true;
    reset();
}

void Halfband_Oversampler::reset() noexcept
{
    // Until initProcessing() has run, only the delay line and the inline allpass history are
    // cleared.
    if (ready)
    {
        buffer.clear();
        std::fill(up.state.begin(), up.state.end(), 0.0);
        std::fill(down.state.begin(), down.state.end(), 0.0);
        std::fill(delayDown.begin(), delayDown.end(), 0.0);
    }
    delay.reset();
    allpassInput[0] = allpassInput[1] = allpassOutput[0] = allpassOutput[1] = 0.0;
}

juce::dsp::AudioBlock<double>
Halfband_Oversampler::processSamplesUp(const juce::dsp::AudioBlock<const double>& input) noexcept
{
    // Before initProcessing() an empty block is returned and nothing is filtered.
    if (!ready)
        return {};

    const size_t numSamples = input.getNumSamples();
    // Channels beyond the oversampler's own count are ignored. Two channels take the four-lane
    // path when lane_width::wide() is true, else the SSE2 pair path; any other count, or a build
    // without SSE2, runs the scalar loop per channel.
    const size_t channels = std::min(input.getNumChannels(), numChannels);

#if CORVANE_WIDE_LANES && defined(__SSE2__)
    if (channels == 2 && lane_width::wide())
        upWide(up, input.getChannelPointer(0), input.getChannelPointer(1), buffer.getWritePointer(0),
               buffer.getWritePointer(1), numSamples);
    else
#endif
#if defined(__SSE2__)
        if (channels == 2)
        upNarrow(up, input.getChannelPointer(0), input.getChannelPointer(1), buffer.getWritePointer(0),
                 buffer.getWritePointer(1), numSamples);
    else
#endif
        for (size_t channel = 0; channel < channels; ++channel)
        {
            const double* in = input.getChannelPointer(channel);
            double* out = buffer.getWritePointer(static_cast<int>(channel));
            // Offsetting by the channel index makes s[position[n]] this channel's state of stage n
            // in the shared layout.
            double* s = up.state.data() + channel;
            for (size_t i = 0; i < numSamples; ++i)
            {
                double direct = in[i];
                for (size_t n = 0; n < up.directStages; ++n)
                    direct = allpass(up.alpha[n], direct, s[up.position[n]]);
                out[2 * i] = direct;
                double delayed = in[i];
                for (size_t n = up.directStages; n < up.alpha.size(); ++n)
                    delayed = allpass(up.alpha[n], delayed, s[up.position[n]]);
                out[2 * i + 1] = delayed;
            }
        }

    snapToZero(up.state);
    // A view of the internal buffer: processSamplesDown() reads this buffer, not a block handed to
    // it, so any oversampled processing must be done in place here.
    return juce::dsp::AudioBlock<double>(buffer).getSubBlock(0, numSamples * 2);
}

void Halfband_Oversampler::processSamplesDown(juce::dsp::AudioBlock<double>& output) noexcept
{
    if (!ready)
        return;

    // A base-rate count, so 2*numSamples samples are read from the buffer.
    const size_t numSamples = output.getNumSamples();
    const size_t channels = std::min(output.getNumChannels(), numChannels);

#if CORVANE_WIDE_LANES && defined(__SSE2__)
    if (channels == 2 && lane_width::wide())
        downWide(down, buffer.getReadPointer(0), buffer.getReadPointer(1), output.getChannelPointer(0),
                 output.getChannelPointer(1), delayDown.data(), numSamples);
    else
#endif
#if defined(__SSE2__)
        if (channels == 2)
        downNarrow(down, buffer.getReadPointer(0), buffer.getReadPointer(1), output.getChannelPointer(0),
                   output.getChannelPointer(1), delayDown.data(), numSamples);
    else
#endif
        for (size_t channel = 0; channel < channels; ++channel)
        {
            const double* in = buffer.getReadPointer(static_cast<int>(channel));
            double* out = output.getChannelPointer(channel);
            double* s = down.state.data() + channel;
            // The previous pair's delayed result for this channel, carried across blocks.
            double held = delayDown[channel];
            for (size_t i = 0; i < numSamples; ++i)
            {
                double direct = in[2 * i];
                for (size_t n = 0; n < down.directStages; ++n)
                    direct = allpass(down.alpha[n], direct, s[down.position[n]]);
                double delayed = in[2 * i + 1];
                for (size_t n = down.directStages; n < down.alpha.size(); ++n)
                    delayed = allpass(down.alpha[n], delayed, s[down.position[n]]);
                out[i] = (held + direct) * 0.5;
                held = delayed;
            }
            delayDown[channel] = held;
        }

    snapToZero(down.state);

    // With no fractional delay the latency is already whole; the negated test also skips the delay
    // for a NaN value.
    if (!(fractionalDelay > 0.0))
        return;
#if defined(__SSE2__)
    // Two channels with a purely fractional delay run the Thiran allpass inline, keeping its
    // history in allpassInput and allpassOutput, apart from the delay line's own state used in
    // every other case.
    if (channels == 2 && output.getNumChannels() == 2 && delayWhole == 0 && delayFraction != 0.0)
    {
        double* outL = output.getChannelPointer(0);
        double* outR = output.getChannelPointer(1);
        const __m128d fraction = two_lanes::splat(delayAlpha);
        __m128d previousInput = _mm_loadu_pd(allpassInput);
        __m128d previousOutput = _mm_loadu_pd(allpassOutput);
        for (size_t i = 0; i < numSamples; ++i)
        {
            const __m128d x = two_lanes::make(outL[i], outR[i]);
            // y[n] = x[n-1] + delayAlpha * (x[n] - y[n-1]), the same first-order allpass form as
            // the cascade's stages.
            previousOutput = _mm_add_pd(previousInput, _mm_mul_pd(fraction, _mm_sub_pd(x, previousOutput)));
            previousInput = x;
            outL[i] = two_lanes::lane0(previousOutput);
            outR[i] = two_lanes::lane1(previousOutput);
        }
        _mm_storeu_pd(allpassInput, previousInput);
        _mm_storeu_pd(allpassOutput, previousOutput);
        return;
    }
#endif
    auto context = juce::dsp::ProcessContextReplacing<double>(output);
    // Any other case delays the output through the delay line by the fractionalDelay set in
    // initProcessing().
    delay.process(context);
}
