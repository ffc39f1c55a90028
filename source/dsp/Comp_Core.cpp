/*
 * Runs one compressor core: side-chain filtering, detection by one of six detector channels chosen
 * by detectorModel, two fixed parallel compressors, and crest-driven automatic attack and release.
 * It also applies mid/side coding, automatic makeup, saturation, output gain and the dry/wet mix.
 * process copies the dry signal and encodes mid/side if asked. In runs of 64 samples it then
 * filters the side chain into stack lanes and hands them to a detection routine chosen once per
 * block. After that it applies makeup, decoding, saturation and the mix. Gains, feedback and last
 * output carry across samples and blocks in members. prepare must run first; setRate clears all of
 * this state.
 */
#include "dsp/Comp_Core.h"

#include "dsp/Lane_Width.h"
#include "dsp/Side_Chain_Filters.h"
#include "dsp/Steady_Gain.h"
#include "dsp/Two_Lanes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

#if CORVANE_WIDE_LANES
#include <immintrin.h>
#endif

namespace
{
constexpr double pi = 3.141592653589793;

// Sets the design fields first, then hands over the gain through setGain.
void design(Biquad_Filter& filter, int kind, double invQ, double shelfSlope, double k, double gainDb)
{
    filter.kind = kind;
    filter.invQ = invQ;
    filter.shelfSlope = shelfSlope;
    filter.k = k;
    filter.setGain(gainDb);
}

// One sample through a section, its states flushed as after any block. It runs eight times per stereo sample, so a
// settled section is computed here, with the arithmetic of Biquad_Filter::process, rather than through a call and a
// loop of one.
inline double filterSample(Biquad_Filter& filter, double x)
{
    // A gliding section takes the full process path, which handles the glide.
    if (filter.ramping)
    {
        filter.process(&x, 1);
        return x;
    }

    // Transposed direct form II: the output uses the old s1, and both states are then updated from
    // it and flushed.
    const double y = filter.b0 * x + filter.s1;
    filter.s1 = filter_kit::flushed(filter.b1 * x - filter.a1 * y + filter.s2);
    filter.s2 = filter_kit::flushed(filter.b2 * x - filter.a2 * y);
    return y;
}

// A pair of sections over interleaved left and right samples, each sample flushed as filterSample() flushes it.
// Settled, both run in the two lanes of one register with the same operations in the same order as filterSample(),
// so the results are bit-identical; while either glides, each takes filterSample() sample by sample.
void filterPairRun(std::array<Biquad_Filter, 2>& pair, double* lanes, int numSamples)
{
    auto& l = pair[0];
    auto& r = pair[1];
#if defined(__SSE2__)
    // The register path runs only while neither section glides, because it reads each section's
    // coefficients once for the whole run.
    if (!l.ramping && !r.ramping)
    {
        using namespace two_lanes;
        const __m128d b0 = make(l.b0, r.b0), b1 = make(l.b1, r.b1), b2 = make(l.b2, r.b2);
        const __m128d a1 = make(l.a1, r.a1), a2 = make(l.a2, r.a2);
        const __m128d threshold = splat(filter_kit::Flush_Threshold);
        const __m128d infinity = splat(std::numeric_limits<double>::infinity());
        const __m128d signBit = splat(-0.0);
        // Kept where finite and beyond the threshold either side; NaN fails both comparisons.
        const auto flushed = [&](__m128d s)
        {
            const __m128d magnitude = _mm_andnot_pd(signBit, s);
            return _mm_and_pd(s, _mm_and_pd(_mm_cmpgt_pd(magnitude, threshold), _mm_cmplt_pd(magnitude, infinity)));
        };
        // The states live in registers for the run and go back to the sections once it ends.
        __m128d s1 = make(l.s1, r.s1), s2 = make(l.s2, r.s2);
        for (int i = 0; i < numSamples; ++i)
        {
            const __m128d x = _mm_loadu_pd(lanes + 2 * i);
            const __m128d y = _mm_add_pd(_mm_mul_pd(b0, x), s1);
            s1 = flushed(_mm_add_pd(_mm_sub_pd(_mm_mul_pd(b1, x), _mm_mul_pd(a1, y)), s2));
            s2 = flushed(_mm_sub_pd(_mm_mul_pd(b2, x), _mm_mul_pd(a2, y)));
            _mm_storeu_pd(lanes + 2 * i, y);
        }
        l.s1 = lane0(s1);
        r.s1 = lane1(s1);
        l.s2 = lane0(s2);
        r.s2 = lane1(s2);
        return;
    }
#endif
    // Interleaved samples: even indices are left, odd ones right.
    for (int i = 0; i < numSamples; ++i)
    {
        lanes[2 * i] = filterSample(l, lanes[2 * i]);
        lanes[2 * i + 1] = filterSample(r, lanes[2 * i + 1]);
    }
}

#if CORVANE_WIDE_LANES
// As Steady_Gain keeps its product: 0 clears to +0, any other gain multiplies.
CORVANE_WIDE_TARGET __m256d keepFor(double gain)
{
    // The mask is all ones for a non-zero gain and all zeros for 0, so even an infinite or NaN
    // sample times a zero gain comes out +0.
    return gain == 0.0 ? _mm256_setzero_pd() : _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
}

// The output gain and both shares of the mix, four samples to a register, with the operations of the two-lane loop
// per value, so the same bits. Returns how many samples it took (a multiple of four).
CORVANE_WIDE_TARGET int mixFourLanes(double* out, const double* in, int n, double output, double wet, double dry)
{
    const __m256d outputFactor = _mm256_set1_pd(output), outputKeep = keepFor(output);
    const __m256d wetFactor = _mm256_set1_pd(wet), wetKeep = keepFor(wet);
    const __m256d dryFactor = _mm256_set1_pd(dry), dryKeep = keepFor(dry);
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        // Each value is masked after each multiply, as the Steady_Gain calls in the two-lane loop
        // treat it: output gain first, then the wet share, plus the dry share of the copied input.
        const __m256d shaped = _mm256_and_pd(_mm256_mul_pd(_mm256_loadu_pd(out + i), outputFactor), outputKeep);
        const __m256d wetShare = _mm256_and_pd(_mm256_mul_pd(shaped, wetFactor), wetKeep);
        const __m256d dryShare = _mm256_and_pd(_mm256_mul_pd(_mm256_loadu_pd(in + i), dryFactor), dryKeep);
        _mm256_storeu_pd(out + i, _mm256_add_pd(wetShare, dryShare));
    }
    return i;
}
#endif

// Rounds a value to float precision and widens it again. Example: 0.1 becomes 0.10000000149011612.
// Detectors on single precision get their settings this way.
double roundedToFloat(double v)
{
    return static_cast<double>(static_cast<float>(v));
}
} // namespace

// Helpers ----------------------------------------------------------------------------------------------------------

double Timing_Smoother::step(double input)
{
    // The first call seeds the state with the input. With the feedback 0 and weight 1 that setRate
    // sets, each step returns its input unchanged.
    if (first)
    {
        state = input;
        first = false;
    }
    state = feedback * state + inputWeight * input;
    return state;
}

namespace
{
// The matrix over two channels: per sample, `first` of (a, b) and `second` of (a, b) into a and b, two samples to a
// register where the build has them. Each value takes the operations of the scalar form in the same order, so the
// two forms give the same bits.
template <typename First, typename Second, typename FirstPair, typename SecondPair>
void matrixRun(double* a, double* b, int start, int n, First&& first, Second&& second, FirstPair&& firstPair,
               SecondPair&& secondPair)
{
    // Starts where a wider pass stopped, takes pairs while two samples remain, then finishes any
    // odd sample with the scalar callables.
    int i = start;
#if defined(__SSE2__)
    for (; i + 2 <= n; i += 2)
    {
        const __m128d x = _mm_loadu_pd(a + i), y = _mm_loadu_pd(b + i);
        _mm_storeu_pd(a + i, firstPair(x, y));
        _mm_storeu_pd(b + i, secondPair(x, y));
    }
#else
    juce::ignoreUnused(firstPair, secondPair);
#endif
    for (; i < n; ++i)
    {
        const double x = a[i], y = b[i];
        a[i] = first(x, y);
        b[i] = second(x, y);
    }
}
} // namespace

#if CORVANE_WIDE_LANES
namespace
{
// The matrix four samples to a register, with the operations of the narrower loops per value, so the same bits.
// Each returns how many samples it took (a multiple of four).
CORVANE_WIDE_TARGET int encodeFourLanes(double* l, double* r, int n, bool scaleMid, double midGain, bool scaleSide,
                                        double sideGain)
{
    // mid = (l + r) / 2 and side = (l − r) / 2, scaled only where the gains are not 1.
    const __m256d half = _mm256_set1_pd(0.5), midGains = _mm256_set1_pd(midGain), sideGains = _mm256_set1_pd(sideGain);
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const __m256d x = _mm256_loadu_pd(l + i), y = _mm256_loadu_pd(r + i);
        __m256d mid = _mm256_mul_pd(_mm256_add_pd(x, y), half);
        __m256d side = _mm256_mul_pd(_mm256_sub_pd(x, y), half);
        if (scaleMid)
            mid = _mm256_mul_pd(mid, midGains);
        if (scaleSide)
            side = _mm256_mul_pd(side, sideGains);
        _mm256_storeu_pd(l + i, mid);
        _mm256_storeu_pd(r + i, side);
    }
    return i;
}

CORVANE_WIDE_TARGET int decodeFourLanes(double* l, double* r, int n, bool scaleMid, double midGain, bool scaleSide,
                                        double sideGain)
{
    const __m256d midGains = _mm256_set1_pd(midGain), sideGains = _mm256_set1_pd(sideGain);
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        __m256d mid = _mm256_loadu_pd(l + i), side = _mm256_loadu_pd(r + i);
        if (scaleMid)
            mid = _mm256_mul_pd(mid, midGains);
        if (scaleSide)
            side = _mm256_mul_pd(side, sideGains);
        _mm256_storeu_pd(l + i, _mm256_add_pd(mid, side));
        _mm256_storeu_pd(r + i, _mm256_sub_pd(mid, side));
    }
    return i;
}
} // namespace
#endif

void Ms_Matrix::encode(juce::AudioBuffer<double>& buffer) const
{
    if (buffer.getNumChannels() < 2)
        return;
    auto* l = buffer.getWritePointer(0);
    auto* r = buffer.getWritePointer(1);
    const int n = buffer.getNumSamples();
    // A gain of exactly 1 is skipped, as a multiplication by it would change nothing but the time taken.
    const double midGain = midInGain, sideGain = sideInGain;
    const bool scaleMid = midGain != 1.0, scaleSide = sideGain != 1.0;
    int start = 0;
#if CORVANE_WIDE_LANES
    // The four-lane pass goes first; matrixRun picks up from the index it returns.
    if (lane_width::wide())
        start = encodeFourLanes(l, r, n, scaleMid, midGain, scaleSide, sideGain);
#endif
    const auto mid = [&](double x, double y)
    {
        const double m = (x + y) * 0.5;
        return scaleMid ? m * midGain : m;
    };
    const auto side = [&](double x, double y)
    {
        const double s = (x - y) * 0.5;
        return scaleSide ? s * sideGain : s;
    };
#if defined(__SSE2__)
    const __m128d half = _mm_set1_pd(0.5), midGains = _mm_set1_pd(midGain), sideGains = _mm_set1_pd(sideGain);
    // Without gains the pair callables skip the per-pair gain tests.
    if (!scaleMid && !scaleSide)
    {
        matrixRun(
            l, r, start, n, mid, side, [&](__m128d x, __m128d y) { return _mm_mul_pd(_mm_add_pd(x, y), half); },
            [&](__m128d x, __m128d y) { return _mm_mul_pd(_mm_sub_pd(x, y), half); });
        return;
    }
    matrixRun(
        l, r, start, n, mid, side,
        [&](__m128d x, __m128d y)
        {
            const __m128d m = _mm_mul_pd(_mm_add_pd(x, y), half);
            return scaleMid ? _mm_mul_pd(m, midGains) : m;
        },
        [&](__m128d x, __m128d y)
        {
            const __m128d s = _mm_mul_pd(_mm_sub_pd(x, y), half);
            return scaleSide ? _mm_mul_pd(s, sideGains) : s;
        });
#else
    // Without SSE, matrixRun never calls the pair callables, so null stands in for them.
    matrixRun(l, r, start, n, mid, side, nullptr, nullptr);
#endif
}

void Ms_Matrix::decode(juce::AudioBuffer<double>& buffer) const
{
    if (buffer.getNumChannels() < 2)
        return;
    auto* l = buffer.getWritePointer(0);
    auto* r = buffer.getWritePointer(1);
    const int n = buffer.getNumSamples();
    const double midGain = midOutGain, sideGain = sideOutGain;
    const bool scaleMid = midGain != 1.0, scaleSide = sideGain != 1.0;
    int start = 0;
#if CORVANE_WIDE_LANES
    if (lane_width::wide())
        start = decodeFourLanes(l, r, n, scaleMid, midGain, scaleSide, sideGain);
#endif
    // Undoes encode's halving: (x + y)/2 + (x − y)/2 = x. Example: l 1 and r 0.5 encode to 0.75
    // and 0.25 and decode back to 1 and 0.5.
    const auto left = [&](double x, double y) { return (scaleMid ? x * midGain : x) + (scaleSide ? y * sideGain : y); };
    const auto right = [&](double x, double y)
    { return (scaleMid ? x * midGain : x) - (scaleSide ? y * sideGain : y); };
#if defined(__SSE2__)
    if (!scaleMid && !scaleSide)
    {
        matrixRun(
            l, r, start, n, left, right, [](__m128d x, __m128d y) { return _mm_add_pd(x, y); },
            [](__m128d x, __m128d y) { return _mm_sub_pd(x, y); });
        return;
    }
    const __m128d midGains = _mm_set1_pd(midGain), sideGains = _mm_set1_pd(sideGain);
    const auto scaled = [&](__m128d x, __m128d y) {
        return std::pair{scaleMid ? _mm_mul_pd(x, midGains) : x, scaleSide ? _mm_mul_pd(y, sideGains) : y};
    };
    matrixRun(
        l, r, start, n, left, right,
        [&](__m128d x, __m128d y)
        {
            const auto [m, s] = scaled(x, y);
            return _mm_add_pd(m, s);
        },
        [&](__m128d x, __m128d y)
        {
            const auto [m, s] = scaled(x, y);
            return _mm_sub_pd(m, s);
        });
#else
    matrixRun(l, r, start, n, left, right, nullptr, nullptr);
#endif
}

// Comp_Core --------------------------------------------------------------------------------------------------------

Comp_Core::Comp_Core(int formatCode)
    : optoChannel(std::make_unique<Opto_Channel>()), envChannelA(std::make_unique<Env_Channel_A>()),
      envChannelB(std::make_unique<Env_Channel_B>()), envChannelC(std::make_unique<Env_Channel_C>()),
      envChannelD(std::make_unique<Env_Channel_D>()), gainComputerPair(std::make_unique<Gain_Computer_Pair>()),
      parallelChannel1(std::make_unique<Env_Channel_B>()), parallelChannel2(std::make_unique<Env_Channel_C>()),
      msMatrix(std::make_unique<Ms_Matrix>()), pluginFormatCode(formatCode),
      msSaturator(std::make_unique<Ms_Saturator>()), crestEnvelope(std::make_unique<Rms_Envelope>()),
      attackSmoother(std::make_unique<Timing_Smoother>()), releaseSmoother(std::make_unique<Timing_Smoother>())
{
}

// detectorModel 0..5 picks the channel; any other value visits none, so every setter routed
// through here does nothing.
template <typename Visitor> void Comp_Core::withActiveChannel(Visitor&& visit)
{
    switch (static_cast<int>(detectorModel))
    {
    case 0:
        visit(*optoChannel);
        break;
    case 1:
        visit(*envChannelA);
        break;
    case 2:
        visit(*envChannelB);
        break;
    case 3:
        visit(*envChannelC);
        break;
    case 4:
        visit(*envChannelD);
        break;
    case 5:
        visit(*gainComputerPair);
        break;
    default:
        break;
    }
}

// Unlike withActiveChannel, an unknown model still runs with a null pointer, so processing goes on
// and the previous gains are held.
template <typename Run> void Comp_Core::withActiveChannelPointer(Run&& run)
{
    switch (static_cast<int>(detectorModel))
    {
    case 0:
        run(optoChannel.get());
        break;
    case 1:
        run(envChannelA.get());
        break;
    case 2:
        run(envChannelB.get());
        break;
    case 3:
        run(envChannelC.get());
        break;
    case 4:
        run(envChannelD.get());
        break;
    case 5:
        run(gainComputerPair.get());
        break;
    default:
        run(static_cast<Opto_Channel*>(nullptr));
        break;
    }
}

void Comp_Core::prepare(double sampleRate, int channels, int maxBlock)
{
    // maxBlock 0 or less keeps the dry buffer as it was.
    numChannels = channels;
    // The cores run inside the oversampled region, whose blocks are up to twice the host block.
    if (maxBlock > 0)
        dryBuffer.setSize(2, 2 * maxBlock, false, false, true);
    msSaturator->prepare(sampleRate, channels);
    // Room for the oversampled rate too, which setRate() may switch to.
    size_t capacity = 0;
    if (historySeconds > 0.0)
        for (capacity = 1; static_cast<double>(capacity) < 2.0 * sampleRate * historySeconds;)
            capacity *= 2;
    sideChainHistory.assign(2 * capacity, 0.0);
    setRate(sampleRate);
}

void Comp_Core::setRate(double sampleRate)
{
    // All per-sample state and the history are cleared, so a new rate starts from silence.
    dryState = keyState = sideState = feedbackState = parallelInput = lastOutput = Pair{};
    sampleInterval = 1.0 / sampleRate;
    std::fill(sideChainHistory.begin(), sideChainHistory.end(), 0.0);
    historyPosition = 0;

    optoChannel->prepare(sampleRate);
    envChannelA->prepare(sampleRate);
    envChannelB->prepare(sampleRate);
    envChannelC->prepare(sampleRate);
    envChannelD->prepare(sampleRate);
    gainComputerPair->prepare(sampleRate);
    parallelChannel1->prepare(sampleRate);
    parallelChannel2->prepare(sampleRate);
    // Runs after sampleInterval is updated, because setupDetectors derives its sample rate from
    // it.
    setupDetectors();

    crestEnvelope->sampleRate = sampleRate;
    // A one-pole coefficient with a 0.2 s time constant. Example: at 48000 Hz it is exp(−1/9600).
    crestEnvelope->coefficient = std::exp(-1.0 / (0.2 * sampleRate));
    crestEnvelope->oneMinusCoefficient = 1.0 - crestEnvelope->coefficient;
    for (auto* smoother : {attackSmoother.get(), releaseSmoother.get()})
    {
        smoother->sampleRate = sampleRate;
        // Weight 1 and feedback 0 make both smoothers pass their input straight through.
        smoother->inputWeight = 1.0;
        smoother->feedback = 0.0;
    }
    msSaturator->setRate(sampleRate);

    // The voicing frequency is normalised by sampleInterval, so the voicing and high-pass filters
    // are redesigned for the new rate.
    updateVoicingFrequency();
    setVoicingFilter(voicingAmount);
    setSidechainHighPass();
}

void Comp_Core::updateVoicingFrequency()
{
    // Frequencies in Hz, stored as a fraction of the sample rate. Example: 868 Hz at 48000 Hz is
    // 0.018083. A voicing outside 0..3 keeps the previous value.
    constexpr std::array<double, 4> voicingHz{2756.0, 868.0, 566.0, 101.0};
    if (voicing >= 0 && voicing <= 3)
        voicingFrequency = sampleInterval * voicingHz[static_cast<size_t>(voicing)];
}

void Comp_Core::setParameters(const float& newThreshold, const float& newRatio, const float& newAttack,
                              const float& newRelease, const float& newKnee, const float& newRmsTime,
                              const float& newFloorDb, const int& newDetectorModel, const float& newParallelAmount1,
                              const float& newParallelAmount2, const bool& newSideChainListen,
                              const int& newHighPassFrequency, const bool& newAutoMakeup, const int& newInputMode,
                              const bool& newMidSide, const bool& newLink, const int& newVoicing,
                              const float& newVoicingSetting, const float& newSaturationDrive, const float& newMix,
                              const bool& newBypass, const bool& newAutoAttack, const bool& newAutoRelease,
                              const bool& newExternalKey)
{
    threshold = static_cast<double>(newThreshold);
    ratio = static_cast<double>(newRatio);
    attack = static_cast<double>(newAttack);
    release = static_cast<double>(newRelease);
    // A negative knee has no meaning; the detectors' curves would turn it into a boost.
    knee = std::max(0.0, static_cast<double>(newKnee));
    rmsTime = static_cast<double>(newRmsTime);
    floorDb = static_cast<double>(newFloorDb);
    detectorModel = static_cast<double>(newDetectorModel);
    // The parallel amounts and the mix arrive in percent. Example: 50 becomes 0.5.
    parallelAmount1 = static_cast<double>(newParallelAmount1) * 0.01;
    parallelAmount2 = static_cast<double>(newParallelAmount2) * 0.01;
    sideChainListen = newSideChainListen;
    highPassFrequency = static_cast<double>(newHighPassFrequency);
    autoMakeup = newAutoMakeup;
    inputMode = newInputMode;
    midSide = newMidSide;
    link = newLink;
    voicing = newVoicing;
    voicingSetting = static_cast<double>(newVoicingSetting);
    // Each call replaces any voicing amount set since with the stored setting.
    voicingAmount = voicingSetting;
    saturationDrive = static_cast<double>(newSaturationDrive);
    mix = static_cast<double>(newMix) * 0.01;
    bypass = newBypass;
    autoAttack = newAutoAttack;
    autoRelease = newAutoRelease;
    externalKey = newExternalKey;

    msSaturator->updateCoefficients(saturationDrive * 0.01, 0.2);
    // A floor of −100 dB or lower gives a gain of 0, so the floor never limits the reduction.
    // Example: −20 dB gives 0.1.
    floorGain = floorDb > -100.0 ? std::pow(10.0, floorDb * 0.05) : 0.0;
    // process ramps from outputGainPrevious whenever this differs from it.
    outputGain = 1.0;

    updateVoicingFrequency();
    setVoicingFilter(voicingAmount);
    setSidechainHighPass();
    // Only the active channel takes the new settings here; the others get them in setupDetectors
    // at the next setRate.
    updateDetectors();

    // A non-zero attack or release modulation is applied again to the active channel after its new
    // settings.
    if (attackMod != 0.0)
        setAttackMod(attackMod);
    if (releaseMod != 0.0)
        setReleaseMod(releaseMod);
}

void Comp_Core::updateDetectors()
{
    const int model = static_cast<int>(detectorModel);
    // Models 0 and 3 take the settings in full double precision; the rest take them rounded to
    // float, as setupDetectors gives them.
    const bool doublePrecision = model == 0 || model == 3;
    const auto v = [doublePrecision](double x) { return doublePrecision ? x : roundedToFloat(x); };
    withActiveChannel([&](auto& channel)
                      { channel.setParameters(v(threshold), v(ratio), v(attack), v(release), v(knee), v(rmsTime)); });

    // Parallel channel 1 keeps its threshold as the natural log of the linear level. Example: −20
    // dB gives ln 0.1 = −2.3026. Channel 2 sits 25 dB below the main threshold.
    parallelChannel1->cells[0].threshold = std::log(std::pow(10.0, roundedToFloat(threshold) * 0.05));
    parallelChannel2->cells[0].threshold = threshold - 25.0;
}

void Comp_Core::setupDetectors()
{
    const auto f = [](double x) { return roundedToFloat(x); };
    optoChannel->setParameters(threshold, ratio, attack, release, knee, rmsTime);
    envChannelA->setParameters(f(threshold), f(ratio), f(attack), f(release), f(knee), f(rmsTime));
    envChannelB->setParameters(f(threshold), f(ratio), f(attack), f(release), f(knee), f(rmsTime));
    envChannelC->setParameters(threshold, ratio, attack, release, knee, rmsTime);
    envChannelD->setParameters(f(threshold), f(ratio), f(attack), f(release), f(knee), f(rmsTime));
    gainComputerPair->setParameters(f(threshold), f(ratio), f(attack), f(release), f(knee), f(rmsTime));

    // Derived from sampleInterval, which setRate sets before it calls this.
    const double sampleRate = 1.0 / sampleInterval;

    auto& p1 = parallelChannel1->cells[0];
    p1.threshold = std::log(std::pow(10.0, roundedToFloat(threshold) * 0.05));
    p1.slope = 0.95;
    p1.ratio = 20.0;
    p1.knee = 0.0;
    p1.kneeWidth = 0.0;
    p1.attackTime = 120.0;
    // One-pole coefficients 1 − exp(−1/(T × rate)) with T 0.12 s for attack and 0.001 s for
    // release, matching the times of 120 and 1 stored beside them.
    p1.attackCoefficient = 1.0 - std::exp(-1.0 / (0.12 * sampleRate));
    p1.releaseTime = 1.0;
    p1.releaseCoefficient = 1.0 - std::exp(-1.0 / (0.001 * sampleRate));
    p1.holdLength = 0.0;
    p1.rms.setTime(0.0, sampleRate);

    auto& p2 = parallelChannel2->cells[0];
    p2.threshold = threshold - 25.0;
    p2.ratio = 10.0;
    p2.ratioInverse = 0.1;
    p2.attackTime = 0.0;
    // A zero attack time makes the coefficient 1, the limit of the formula above.
    p2.attackCoefficient = 1.0;
    p2.releaseTime = 0.05;
    p2.releaseCoefficient = 1.0 - std::exp(-1.0 / (0.05 * sampleRate));
    p2.kneeWidth = 1e-6;
    // The inverse of twice the knee width: 1/(2 × 1e−6) = 500000.
    p2.kneeInverse = 1.0 / (2.0 * 1e-6);
    p2.holdLength = 0.0;
    p2.rms.setTime(0.0, sampleRate);
}

void Comp_Core::setVoicingFilter(const double& setting)
{
    struct Voicing_Row
    {
        int kind;
        double invQ, shelfSlope, gainPerSetting;
    };
    // One row per voicing: section kind, inverse Q, shelf slope, and dB per unit of the setting.
    // Example: a setting of 10 on voicing 1 gives 1.7 dB.
    constexpr std::array<Voicing_Row, 4> rows{{
        {5, 0.13986013986013984, 1.267454350161117, 0.14},
        {6, 0.2785515320334262, 2.0521739130434784, 0.17},
        {4, 5.0, 5.0, 0.17},
        {4, 0.6711409395973155, 3.232876712328767, 0.11},
    }};
    if (voicing < 0 || voicing > 3)
        return;
    const auto& row = rows[static_cast<size_t>(voicing)];
    // The bilinear prewarp tan(π f / rate); voicingFrequency already holds f / rate.
    const double k = std::tan(pi * voicingFrequency);
    for (auto& filter : voicingFilter)
        design(filter, row.kind, row.invQ, row.shelfSlope, k, setting * row.gainPerSetting);
}

void Comp_Core::setSidechainHighPass()
{
    // Gain 0 with kind 1. filterSideChain runs this pair only while the frequency is at least 20
    // Hz.
    const double k = std::tan(pi * highPassFrequency * sampleInterval);
    for (auto& filter : highPass)
        design(filter, 1, 1.0, 3.7341772151898733, k, 0.0);
}

void Comp_Core::settleSideChain() noexcept
{
    // The same tests that filterSideChain uses, so the sections primed here are exactly the ones
    // it will run.
    const bool highPassOn = highPassFrequency >= 20.0;
    const bool voicingOn = voicingAmount > 0.0 || voicingAlwaysOn;
    // The sections in the order filterSideChain() runs them (the shaping sections take the high pass's output).
    std::array<std::array<Biquad_Filter, 2>*, 4> active{};
    size_t count = 0;
    for (const auto& [pair, on] : {std::pair{&highPass, highPassOn}, std::pair{&eqLow, eqLowOn},
                                   std::pair{&eqHigh, eqHighOn}, std::pair{&voicingFilter, voicingOn}})
    {
        for (auto& filter : *pair)
        {
            filter.finishGlide();
            // Every pair finishes its glide and is zeroed, including pairs that are off, so
            // turning one on later starts it from rest.
            filter.s1 = filter.s2 = 0.0;
        }
        if (on)
            active[count++] = pair;
    }

    // From rest on a sustained sound the sections ring: a step as large as the sound, which a bass tone's own
    // filtered level stays far below, and the detector, seeing it, cuts the sound for as long as its release takes.
    // So they start where they would stand had they run all along: held at the oldest remembered input (its steady
    // state, which settles a high pass on a low tone), then run over the input remembered since, which settles them
    // on everything else.
    const size_t capacity = sideChainHistory.size() / 2;
    // The history covers at most its capacity. Fewer remembered samples are used when
    // historySeconds spans less.
    const size_t length = std::min(capacity, static_cast<size_t>(std::ceil(historySeconds / sampleInterval)));
    if (length == 0)
        return;
    // The oldest of the last `length` frames. Example: capacity 8192, position 100 and length 2400
    // give (100 + 8192 − 2400) & 8191 = 5892.
    const size_t first = (historyPosition + capacity - length) & (capacity - 1);
    for (size_t lane = 0; lane < 2; ++lane)
    {
        double held = sideChainHistory[2 * first + lane];
        for (size_t i = 0; i < count; ++i)
        {
            auto& filter = (*active[i])[lane];
            // For a constant input the steady output is the input times the DC gain (b0 + b1 +
            // b2)/(1 + a1 + a2). A zero denominator gives 0 instead of a division by zero.
            const double poles = 1.0 + filter.a1 + filter.a2;
            const double out = poles != 0.0 ? held * (filter.b0 + filter.b1 + filter.b2) / poles : 0.0;
            // These states make the next sample of the same input give exactly `out`, so the
            // section starts in steady state.
            filter.s2 = filter.b2 * held - filter.a2 * out;
            filter.s1 = filter.b1 * held - filter.a1 * out + filter.s2;
            // The next section in the chain is held at this section's steady output.
            held = out;
        }
        // The remembered input is run through in order and the outputs are thrown away; only the
        // states it leaves matter.
        for (size_t n = 0; n < length; ++n)
        {
            double x = sideChainHistory[2 * ((first + n) & (capacity - 1)) + lane];
            for (size_t i = 0; i < count; ++i)
                x = filterSample((*active[i])[lane], x);
        }
    }
}

void Comp_Core::continueDetection(double left, double right) noexcept
{
    const Pair gains{left, right};
    withActiveChannel(
        [&](auto& channel)
        {
            using Channel = std::decay_t<decltype(channel)>;
            if constexpr (std::is_same_v<Channel, Opto_Channel> || std::is_same_v<Channel, Env_Channel_C>)
            {
                // Only the opto channel and Env_Channel_C start from given gains; the other models
                // keep their state.
                for (size_t i = 0; i < 2; ++i)
                    channel.cells[i].startAt(gains[i]);
                // The threshold that follows the gain, where the first sample would otherwise find the one this
                // model last left.
                if (inputMode == 2)
                    channel.setThresholdOffset(
                        std::abs(thresholdFollow) < 0.00005 ? 0.0 : thresholdFollow * std::sqrt(std::min(left, right)));
            }
        });
}

void Comp_Core::setSidechainEq(const int& lowType, const float& lowFrequency, const float& lowQ, const float& lowGainDb,
                               const int& highType, const float& highFrequency, const float& highQ,
                               const float& highGainDb)
{
    // Slope example: Q 0.2 gives 1/0.2 = 5, and Q 12 gives 1/1.2 = 0.833.
    const auto q = [](float value) { return static_cast<double>(value); };
    for (auto& filter : eqLow)
        design(filter, lowType, 1.0 / q(lowQ), 1.0 / ((q(lowQ) - 0.2) / 11.8 + 0.2),
               std::tan(pi * q(lowFrequency) * sampleInterval), q(lowGainDb));
    for (auto& filter : eqHigh)
        design(filter, highType, 1.0 / q(highQ), 1.0 / ((q(highQ) - 0.2) / 11.8 + 0.2),
               std::tan(pi * q(highFrequency) * sampleInterval), q(highGainDb));
    // Once set, both EQ pairs stay on; nothing shown turns them off.
    eqLowOn = true;
    eqHighOn = true;
}

void Comp_Core::setTableLookup(const bool& on)
{
    // Opto, Env_Channel_B, the gain computer pair and parallel channel 1 are left as they are.
    envChannelA->setTableLookup(on);
    envChannelC->setTableLookup(on);
    envChannelD->setTableLookup(on);
    parallelChannel2->setTableLookup(on);
    msSaturator->fastMath = on;
}

void Comp_Core::setAttackMod(const double& ms)
{
    attackMod = ms;
    withActiveChannel([&](auto& channel) { channel.setAttackMod(ms); });
}

void Comp_Core::setReleaseMod(const double& ms)
{
    releaseMod = ms;
    withActiveChannel([&](auto& channel) { channel.setReleaseMod(ms); });
}

void Comp_Core::setThresholdOffset(const double& dB)
{
    // Only the active channel takes the offset and the depth.
    withActiveChannel([&](auto& channel) { channel.setThresholdOffset(dB); });
}

void Comp_Core::setDepth(const double& amount)
{
    withActiveChannel([&](auto& channel) { channel.setDepth(amount); });
}

void Comp_Core::processSample(const int& channels, double& left, double& right, const double& keyLeft,
                              const double& keyRight)
{
    // The single-sample form of the path process takes: filter one frame, then detect it.
    const double inLeft = left, inRight = right;
    double sideLanes[2], keyLanes[2];
    filterSideChain(&inLeft, &inRight, &keyLeft, &keyRight, 1, sideLanes, keyLanes);
    withActiveChannelPointer(
        [&](auto* channel) {
            processDetected(channel, channels, left, right, Pair{sideLanes[0], sideLanes[1]},
                            Pair{keyLanes[0], keyLanes[1]});
        });
}

void Comp_Core::filterSideChain(const double* inLeft, const double* inRight, const double* keyLeft,
                                const double* keyRight, int numSamples, double* sideLanes, double* keyLanes)
{
    // With an external key the side chain listens to the key instead of the input.
    const double* srcL = externalKey ? keyLeft : inLeft;
    const double* srcR = externalKey ? keyRight : inRight;
    // The history is written before filtering, so settleSideChain also replays the newest frames.
    if (!sideChainHistory.empty())
    {
        // Capacity is a power of two, so the mask wraps the frame index.
        const size_t mask = sideChainHistory.size() / 2 - 1;
        for (int i = 0; i < numSamples; ++i)
        {
            sideChainHistory[2 * historyPosition] = srcL[i];
            sideChainHistory[2 * historyPosition + 1] = srcR[i];
            historyPosition = (historyPosition + 1) & mask;
        }
    }
    const bool highPassOn = highPassFrequency >= 20.0;
    const bool voicingOn = voicingAmount > 0.0 || voicingAlwaysOn;
    {
        // The active pairs in the fixed order high pass, low EQ, high EQ, voicing. If runSettled
        // reports it handled the run, nothing more is done.
        std::array<std::array<Biquad_Filter, 2>*, 4> pairs{};
        int count = 0;
        if (highPassOn)
            pairs[static_cast<size_t>(count++)] = &highPass;
        if (eqLowOn)
            pairs[static_cast<size_t>(count++)] = &eqLow;
        if (eqHighOn)
            pairs[static_cast<size_t>(count++)] = &eqHigh;
        if (voicingOn)
            pairs[static_cast<size_t>(count++)] = &voicingFilter;
        // Without shaping both lanes get the high pass's output; with it, inputMode 2 shapes the side lanes.
        double* hpOut = inputMode == 2 ? keyLanes : sideLanes;
        double* shapedOut = inputMode == 2 ? sideLanes : keyLanes;
        if (side_chain::runSettled(pairs.data(), count, highPassOn, srcL, srcR, hpOut, shapedOut, numSamples))
            return;
    }

    // The general path: interleave the source, high-pass it in place, copy it to the key lanes,
    // then shape one of the two sets of lanes.
    for (int i = 0; i < numSamples; ++i)
    {
        sideLanes[2 * i] = externalKey ? keyLeft[i] : inLeft[i];
        sideLanes[2 * i + 1] = externalKey ? keyRight[i] : inRight[i];
    }

    if (highPassOn)
        filterPairRun(highPass, sideLanes, numSamples);
    std::copy(sideLanes, sideLanes + 2 * numSamples, keyLanes);

    double* shaped = inputMode == 2 ? sideLanes : keyLanes;
    if (eqLowOn)
        filterPairRun(eqLow, shaped, numSamples);
    if (eqHighOn)
        filterPairRun(eqHigh, shaped, numSamples);
    if (voicingOn)
        filterPairRun(voicingFilter, shaped, numSamples);
}

template <typename Channel>
void Comp_Core::processDetected(Channel* channel, const int& channels, double& left, double& right,
                                const Pair& filteredSide, const Pair& filteredKey)
{
    // The per-sample states live in locals, copied element by element, and reach the members once at the end: a
    // whole-pair copy of a pair just written element by element stalls on store forwarding.
    const Pair input{left, right};
    Pair dry = input;
    Pair parallel = input;
    Pair side{};
    side[0] = filteredSide[0];
    side[1] = filteredSide[1];
    Pair key{};
    key[0] = filteredKey[0];
    key[1] = filteredKey[1];

    // Mode 0 detects the key. Mode 1 blends the previous feedback (external key) or the previous
    // output with the key. Mode 2 detects the previous sample's feedback signal. Any other mode
    // gives the detector zeros.
    Pair detectorInput{};
    if (inputMode == 0)
        detectorInput = key;
    else if (inputMode == 1)
    {
        const Pair& back = externalKey ? feedbackState : lastOutput;
        for (size_t i = 0; i < 2; ++i)
            detectorInput[i] = feedbackWeight * back[i] + feedforwardWeight * key[i];
    }
    else if (inputMode == 2)
        detectorInput = feedbackState;

    // Starts from the previous gains, so a null channel, or a right gain in mono, holds its last
    // value.
    double resultLeft = gainLeft, resultRight = gainRight;
    if (channel != nullptr)
    {
        if (channels == 2 && link)
        {
            resultLeft = resultRight = channel->cells[0].processTwo(detectorInput[0], detectorInput[1]);
        }
        else if (channels == 2)
        {
            resultLeft = channel->cells[0].processOne(detectorInput[0]);
            resultRight = channel->cells[1].processOne(detectorInput[1]);
        }
        else
        {
            resultLeft = channel->cells[0].processOne(detectorInput[0]);
        }
    }
    // Example: with a floorGain of 0.1, a detector gain of 0.05 becomes 0.1.
    resultLeft = std::max(resultLeft, floorGain);
    resultRight = std::max(resultRight, floorGain);

    gainLeft = resultLeft;
    // Linked, the right gain copies the left, whatever the right cell returned.
    gainRight = link ? resultLeft : resultRight;

    dry[0] *= gainLeft;
    dry[1] *= gainRight;
    // In mode 2 the side signal is compressed too, so the feedback the detector sees next carries
    // the gain. The threshold offset follows the square root of the smaller gain.
    if (inputMode == 2)
    {
        side[0] *= gainLeft;
        side[1] *= gainRight;

        const double offset =
            std::abs(thresholdFollow) < 0.00005 ? 0.0 : thresholdFollow * std::sqrt(std::min(gainLeft, gainRight));
        if (channel != nullptr)
            channel->setThresholdOffset(offset);
    }

    // Example: gains 0.7 and 0.9 give a depth of 0.3.
    if ((attackMod != 0.0 || releaseMod != 0.0) && channel != nullptr)
        channel->setDepth(1.0 - std::min(gainLeft, gainRight));

    if (parallelAmount1 > 0.0)
    {
        // Level example: a larger magnitude of 0.02 gives 50 × 0.02 = 1.0.
        const double level = std::max(std::abs(50.0 * parallel[0]), std::abs(50.0 * parallel[1]));
        parallelGain1 = parallelChannel1->cells[0].processOne(level);
        for (size_t i = 0; i < 2; ++i)
        {
            parallel[i] *= parallelGain1;
            parallelOut1[i] = parallelAmount1 * parallel[i];
        }
    }
    else
    {
        parallelOut1 = Pair{};
    }

    if (parallelAmount2 > 0.0)
    {
        // Parallel 2 hears the signal after parallel 1's gain whenever parallel 1 runs, so the two
        // work in series.
        parallelGain2 = parallelChannel2->cells[0].processTwo(parallel[0], parallel[1]);
        for (size_t i = 0; i < 2; ++i)
        {
            parallel[i] *= parallelGain2;
            parallelOut2[i] = parallelAmount2 * parallel[i];
        }
    }
    else
    {
        parallelOut2 = Pair{};
    }

    Pair out{};
    for (size_t i = 0; i < 2; ++i)
    {
        out[i] = dry[i] + parallelOut1[i] + parallelOut2[i];
        // Becomes mode 2's detector input at the next sample.
        feedbackState[i] = side[i] + parallelOut1[i] + parallelOut2[i];
    }

    if constexpr (std::is_same_v<Channel, Gain_Computer_Pair>)
    {
        for (auto& x : out)
        {
            // Soft clipping: c is half the sample limited to ±1.2, giving 2(c − 0.15c² − 0.15c³).
            // Example: 1.0 gives c 0.5 and 0.8875; anything past ±2.4 gives a fixed value.
            const double c = std::min(1.2, std::max(-1.2, x * 0.5));
            x = 2.0 * (c - 0.15 * c * c - 0.15 * c * c * c);
        }
    }
    lastOutput = out;

    dryState = dry;
    keyState = key;
    sideState = side;
    parallelInput = parallel;

    // Listening sends the filtered, possibly compressed side signal out instead of the result.
    left = sideChainListen ? side[0] : out[0];
    right = sideChainListen ? side[1] : out[1];
}

namespace
{
// The detector's input in a linked stereo run, fixed per block: the filtered key, a blend of the previous output
// (or, with an external key, of the feedback signal) with the key, or the feedback signal with or without the
// threshold following the gain.
enum Linked_Mode
{
    keyInput,
    blendWithOutput,
    blendWithFeedback,
    feedbackFollowing,
    feedbackFixed
};
} // namespace

template <typename Channel>
Comp_Core::Detection_Run<Channel> Comp_Core::detectionRunFor(const Channel* channel, int channels) const
{
    // A missing channel, mono, unlinked stereo or side-chain listening takes the general
    // per-sample path, so detectLinked never has to produce the side signal as output.
    if (channel == nullptr || channels != 2 || !link || sideChainListen)
        return &Comp_Core::detectEachSample<Channel>;

    const bool modulated = attackMod != 0.0 || releaseMod != 0.0;
    const bool parallel = parallelAmount1 > 0.0 || parallelAmount2 > 0.0;
    const bool following = !(std::abs(thresholdFollow) < 0.00005);
    // A following threshold has specialised runs only without the parallel compressors, or with
    // modulation, with or without them. With parallel compressors alone it falls to the per-sample
    // path below.
    if (inputMode == 2 && following)
    {
        if (modulated)
            return parallel ? &Comp_Core::detectLinked<Channel, feedbackFollowing, true, true>
                            : &Comp_Core::detectLinked<Channel, feedbackFollowing, true, false>;
        if (!parallel)
            return &Comp_Core::detectLinked<Channel, feedbackFollowing, false, false>;
    }
    if (modulated || parallel)
        return &Comp_Core::detectEachSample<Channel>;
    switch (inputMode)
    {
    case 0:
        return &Comp_Core::detectLinked<Channel, keyInput, false, false>;
    case 1:
        return externalKey ? &Comp_Core::detectLinked<Channel, blendWithFeedback, false, false>
                           : &Comp_Core::detectLinked<Channel, blendWithOutput, false, false>;
    case 2:
        // A mode 2 threshold that does not follow is reset to 0 every sample, as processDetected
        // sets it.
        return &Comp_Core::detectLinked<Channel, feedbackFixed, false, false>;
    default:
        return &Comp_Core::detectEachSample<Channel>;
    }
}

template <typename Channel>
void Comp_Core::detectEachSample(Channel* channel, int channels, double* left, double* right, const double* sideLanes,
                                 const double* keyLanes, int numSamples)
{
    // Each frame takes the full processDetected path, with every option tested per sample.
    for (int i = 0; i < numSamples; ++i)
        processDetected(channel, channels, left[i], right[i], Pair{sideLanes[2 * i], sideLanes[2 * i + 1]},
                        Pair{keyLanes[2 * i], keyLanes[2 * i + 1]});
}

template <typename Channel, int Mode, bool Modulated, bool Parallel>
void Comp_Core::detectLinked(Channel* channel, int, double* left, double* right, const double* sideLanes,
                             const double* keyLanes, int numSamples)
{
    if (numSamples <= 0)
        return;

    // Linked, the right gain is the left one from the first sample on, so one value carries both.
    const double floor = floorGain;
    const double backWeight = feedbackWeight, forwardWeight = feedforwardWeight;
    const double followDepth = thresholdFollow;
    const double amount1 = parallelAmount1, amount2 = parallelAmount2;
    auto& cell = channel->cells[0];
    auto& parallelCell1 = parallelChannel1->cells[0];
    auto& parallelCell2 = parallelChannel2->cells[0];

    double gain = gainLeft;
    Pair feedback = feedbackState, last = lastOutput;
    double gain1 = parallelGain1, gain2 = parallelGain2;
    Pair out1 = parallelOut1, out2 = parallelOut2;
    Pair dry{}, key{}, side{}, parallel{};

    for (int i = 0; i < numSamples; ++i)
    {
        const double inLeft = left[i], inRight = right[i];
        key[0] = keyLanes[2 * i];
        key[1] = keyLanes[2 * i + 1];
        side[0] = sideLanes[2 * i];
        side[1] = sideLanes[2 * i + 1];

        double detect0 = 0.0, detect1 = 0.0;
        if constexpr (Mode == keyInput)
        {
            detect0 = key[0];
            detect1 = key[1];
        }
        else if constexpr (Mode == blendWithOutput)
        {
            detect0 = backWeight * last[0] + forwardWeight * key[0];
            detect1 = backWeight * last[1] + forwardWeight * key[1];
        }
        else if constexpr (Mode == blendWithFeedback)
        {
            detect0 = backWeight * feedback[0] + forwardWeight * key[0];
            detect1 = backWeight * feedback[1] + forwardWeight * key[1];
        }
        else
        {
            detect0 = feedback[0];
            detect1 = feedback[1];
        }

        // One detector cell sees both channels and its gain, floored, applies to both.
        gain = std::max(cell.processTwo(detect0, detect1), floor);
        dry[0] = inLeft * gain;
        dry[1] = inRight * gain;

        if constexpr (Mode == feedbackFollowing || Mode == feedbackFixed)
        {
            side[0] *= gain;
            side[1] *= gain;
            if constexpr (Mode == feedbackFollowing)
                channel->setThresholdOffset(followDepth * std::sqrt(gain));
            else
                channel->setThresholdOffset(0.0);
        }

        if constexpr (Modulated)
            channel->setDepth(1.0 - gain);

        // The parallel chain starts from the uncompressed input at every sample.
        parallel[0] = inLeft;
        parallel[1] = inRight;
        if constexpr (Parallel)
        {
            if (amount1 > 0.0)
            {
                const double level = std::max(std::abs(50.0 * parallel[0]), std::abs(50.0 * parallel[1]));
                gain1 = parallelCell1.processOne(level);
                for (size_t c = 0; c < 2; ++c)
                {
                    parallel[c] *= gain1;
                    out1[c] = amount1 * parallel[c];
                }
            }
            else
            {
                out1 = Pair{};
            }
            if (amount2 > 0.0)
            {
                gain2 = parallelCell2.processTwo(parallel[0], parallel[1]);
                for (size_t c = 0; c < 2; ++c)
                {
                    parallel[c] *= gain2;
                    out2[c] = amount2 * parallel[c];
                }
            }
            else
            {
                out2 = Pair{};
            }
        }
        else
        {
            // Variants without parallel compression are chosen only when both amounts are 0 or
            // less, so their shares are zero.
            out1 = Pair{};
            out2 = Pair{};
        }

        Pair out{};
        for (size_t c = 0; c < 2; ++c)
        {
            out[c] = dry[c] + out1[c] + out2[c];
            feedback[c] = side[c] + out1[c] + out2[c];
        }
        if constexpr (std::is_same_v<Channel, Gain_Computer_Pair>)
        {
            for (auto& x : out)
            {
                const double c = std::min(1.2, std::max(-1.2, x * 0.5));
                x = 2.0 * (c - 0.15 * c * c - 0.15 * c * c * c);
            }
        }
        last = out;
        left[i] = out[0];
        right[i] = out[1];
    }

    // The members end as processDetected would leave them after the block's last sample.
    gainLeft = gainRight = gain;
    feedbackState = feedback;
    lastOutput = last;
    parallelGain1 = gain1;
    parallelGain2 = gain2;
    parallelOut1 = out1;
    parallelOut2 = out2;
    dryState = dry;
    keyState = key;
    sideState = side;
    parallelInput = parallel;
}

void Comp_Core::analyseCrest(const double* channel, const int& numSamples)
{
    if (numSamples <= 0)
        return;

    auto& env = *crestEnvelope;
    // A zero state would make the ratio 0/0, so both states are seeded from the first sample.
    if (env.peakState == 0.0 || env.meanSquareState == 0.0)
    {
        env.peakState = channel[0];
        env.meanSquareState = channel[0];
    }

    double attackSum = 0.0, releaseSum = 0.0;
    for (int i = 0; i < numSamples; ++i)
    {
        const double e = channel[i] * channel[i];
        env.meanSquareState = env.meanSquareState * env.coefficient + e * env.oneMinusCoefficient;
        // The peak decays like the mean square but never falls below the current squared sample.
        env.peakState = std::max(env.peakState * env.coefficient + e * env.oneMinusCoefficient, e);
        const double ratioValue = env.peakState / env.meanSquareState;
        // A NaN ratio fails the test and becomes 0; a zero crest leaves the values and adds
        // nothing to the sums.
        env.crest = ratioValue > 0.0 ? ratioValue : 0.0;
        if (env.crest > 0.0)
        {
            // Example: crest 4 with attackScale 10 gives an attack value of 5.
            env.attackValue = 2.0 * env.attackScale / env.crest;
            env.releaseValue = 2.0 * env.releaseScale / env.crest - env.attackValue;
            attackSum += env.attackValue;
            releaseSum += env.releaseValue;
        }
    }
    // The averages divide by every sample, including any that added nothing.
    env.attackAverage = attackSum / numSamples;
    env.releaseAverage = releaseSum / numSamples;

    if (autoAttack)
        attack = autoAttackScale * attackSmoother->step(env.attackAverage) + autoAttackOffset;
    if (autoRelease)
        release = autoReleaseScale * releaseSmoother->step(env.releaseAverage) + autoReleaseOffset;
    // Pushes the new attack and release to the active channel only.
    if (autoAttack || autoRelease)
        updateDetectors();
}

void Comp_Core::process(juce::AudioBuffer<double>& buffer, juce::AudioBuffer<double>& key)
{
    if (buffer.getNumChannels() < 1 || key.getNumChannels() < 1)
        return;

    // Mono points right at left, so every stereo step touches the one channel.
    const bool stereo = numChannels == 2 && buffer.getNumChannels() >= 2;
    double* left = buffer.getWritePointer(0);
    double* right = stereo ? buffer.getWritePointer(1) : left;
    const double* keyLeft = key.getWritePointer(0);
    // The key's right channel is used only in stereo with a second key channel; with an external
    // key and format code 1 the left key feeds both sides.
    const double* keyRight = stereo && key.getNumChannels() >= 2 && !(externalKey && pluginFormatCode == 1)
                                 ? key.getWritePointer(1)
                                 : keyLeft;

    // Bypass returns with the buffer untouched.
    if (bypass)
        return;

    const int n = buffer.getNumSamples();
    if (mix < 1.0)
    {
        dryBuffer.setSize(buffer.getNumChannels(), n, false, false, true);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            dryBuffer.copyFrom(ch, 0, buffer, ch, 0, n);
    }

    if (!sideChainListen && stereo && midSide)
    {
        // Linked mid/side coding raises the level by 10^0.125 (2.5 dB, × 1.3335) and lowers it by
        // the same after decoding.
        if (link)
            buffer.applyGain(std::pow(10.0, 0.125));
        msMatrix->encode(buffer);
    }

    if (autoAttack || autoRelease)
    {
        // Each channel's analysis steps the smoothers, so stereo steps them twice per block and
        // the right channel's values are the ones kept.
        analyseCrest(keyLeft, key.getNumSamples());
        if (stereo)
            analyseCrest(keyRight, key.getNumSamples());
    }

    // The side chain's filters run ahead over a short run, on the stack, then detection sample by sample. The run
    // reads each input and key sample before the detection writes it back (the key may be the buffer itself).
    const int channels = stereo ? 2 : 1;
    // Samples past the key's length are not passed through detection.
    const int count = std::min(key.getNumSamples(), n);
    // Runs of 64 frames keep the interleaved lanes on the stack: 128 doubles for each set.
    constexpr int run = 64;
    alignas(16) double sideLanes[2 * run];
    alignas(16) double keyLanes[2 * run];
    withActiveChannelPointer(
        [&](auto* channel)
        {
            // Chosen once per block, from the settings as they stand now.
            const auto detect = detectionRunFor(channel, channels);
            for (int start = 0; start < count; start += run)
            {
                const int m = std::min(run, count - start);
                filterSideChain(left + start, right + start, keyLeft + start, keyRight + start, m, sideLanes, keyLanes);
                (this->*detect)(channel, channels, left + start, right + start, sideLanes, keyLanes, m);
            }
        });

    // Listening skips makeup, decoding, saturation and the mix, so the side signal goes out as it
    // is.
    if (sideChainListen)
        return;

    if (autoMakeup)
    {
        const struct
        {
            double L, H;
        } byModel[] = {{25, 0.8}, {40, 0.2}, {16, 0.8}, {16, 0.8}, {15, 0.8}, {19, 0.8}};
        const auto a = static_cast<double>(static_cast<float>((attack - 0.1) / 249.9));
        const int model = static_cast<int>(detectorModel);
        // Models outside 0..5 use 1 for both L and H.
        const double L = model >= 0 && model <= 5 ? byModel[model].L : 1.0;
        const double H = model >= 0 && model <= 5 ? 1.0 - byModel[model].H * a : 1.0;
        // Example: model 0, attack 0.1, threshold −30, ratio 20, floor −60 give a = 0, H = 1, t =
        // 0.5, r = 1, f = 0, so 0.5 × 25 = 12.5 dB, a factor of 4.217. A threshold of 0 dB or
        // above makes no makeup.
        const auto t = static_cast<double>(static_cast<float>((threshold + 60.0) / 60.0));
        // A ratio below 1 makes up as 1 does (no reduction to make up); its negative base would give NaN.
        const auto r = std::max(0.0, static_cast<double>(static_cast<float>((ratio - 1.0) / 19.0)));
        const auto f = static_cast<double>(static_cast<float>((floorDb + 60.0) / 59.0));
        const double gainDb = (1.0 - std::min(1.0, t)) * L * std::pow(r, 0.35) * H * (1.0 - f) - 2.0 * parallelAmount1 -
                              2.0 * parallelAmount2;
        buffer.applyGain(gainDb > -100.0 ? std::pow(10.0, gainDb * 0.05) : 0.0);
    }

    if (stereo)
    {
        if (midSide)
        {
            msMatrix->decode(buffer);
            if (link)
                buffer.applyGain(std::pow(10.0, -0.125));
        }
        // The saturator runs only on stereo and only with a positive drive.
        if (saturationDrive > 0.0)
            msSaturator->process(buffer);
    }

    // The fused pass needs an unchanged output gain, a dry share, both buffers holding data and
    // matching shapes; otherwise the separate passes below run.
    if (outputGain == outputGainPrevious && mix < 1.0 && !buffer.hasBeenCleared() && !dryBuffer.hasBeenCleared() &&
        dryBuffer.getNumChannels() == buffer.getNumChannels() && dryBuffer.getNumSamples() == n)
    {
        // The output gain, both shares of the mix and their sum in one pass, as the separate passes below leave them.
        const Steady_Gain output(outputGain), wet(mix), dry(1.0 - mix);
#if CORVANE_WIDE_LANES
        const bool wide = lane_width::wide();
#endif
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            auto* out = buffer.getWritePointer(ch);
            const auto* in = dryBuffer.getReadPointer(ch);
            int i = 0;
#if CORVANE_WIDE_LANES
            if (wide)
                i = mixFourLanes(out, in, n, outputGain, mix, 1.0 - mix);
#endif
#if defined(__SSE2__)
            for (; i + 2 <= n; i += 2)
                _mm_storeu_pd(out + i, _mm_add_pd(wet(output(_mm_loadu_pd(out + i))), dry(_mm_loadu_pd(in + i))));
#endif
            for (; i < n; ++i)
                out[i] = wet(output(out[i])) + dry(in[i]);
        }
        return;
    }

    if (outputGain == outputGainPrevious)
    {
        buffer.applyGain(outputGain);
    }
    else
    {
        // A linear ramp that starts at the previous gain and stops one step short of the new one.
        // Example: from 1 to 0.5 over 4 samples the factors are 1, 0.875, 0.75 and 0.625, and the
        // next block starts at 0.5.
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            auto* data = buffer.getWritePointer(ch);
            for (int i = 0; i < n; ++i)
                data[i] *= outputGainPrevious + i * (outputGain - outputGainPrevious) / n;
        }
        outputGainPrevious = outputGain;
    }

    // The separate form of the mix: both shares scaled in place, then the dry share added to the
    // wet.
    if (mix < 1.0)
    {
        buffer.applyGain(mix);
        dryBuffer.applyGain(1.0 - mix);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.addFrom(ch, 0, dryBuffer, ch, 0, n);
    }
}
