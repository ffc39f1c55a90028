#include "dsp/Comp_Section.h"

#include "dsp/Buffer_View.h"
#include "dsp/Lane_Width.h"
#include "dsp/Steady_Gain.h"

#include <algorithm>
#include <array>
#include <cmath>

#if CORVANE_WIDE_LANES
#include <immintrin.h>
#endif

namespace
{
// The 24 settings of a compressor core, in the order Comp_Core::setParameters takes them.
struct Core_Settings
{
    float threshold, ratio, attack, release, knee, rmsTime, floorDb;
    int detectorModel;
    float parallelAmount1, parallelAmount2;
    bool sideChainListen;
    int highPass;
    bool autoMakeup;
    int inputMode;
    bool midSide, link;
    int voicing;
    float voicingSetting, saturation, mix;
    bool bypass, autoAttack, autoRelease, externalKey;

    void applyTo(Comp_Core& core) const
    {
        core.setParameters(threshold, ratio, attack, release, knee, rmsTime, floorDb, detectorModel, parallelAmount1,
                           parallelAmount2, sideChainListen, highPass, autoMakeup, inputMode, midSide, link, voicing,
                           voicingSetting, saturation, mix, bypass, autoAttack, autoRelease, externalKey);
    }
};

// Second core: a fixed voicing that only tracks the condition through its threshold.
Core_Settings secondCoreSettings(float threshold, float ratio)
{
    return {threshold, ratio, 0.7f,  817.0f, 0.0f, 0.0f,  -60.0f, 4,      0.0f,  0.0f,  false, 110,
            false,     1,     false, true,   4,    19.2f, 0.0f,   100.0f, false, false, false, false};
}

struct Ratio_Row
{
    double ratio, thresholdOffset, wetScale;
};

// Per model: "1.5:1", "2:1", "3:1", "4:1", "6:1". The wet share below 1 keeps a trace of the dry signal even at
// full mix.
constexpr std::array<std::array<Ratio_Row, 5>, 2> ratioRows{{
    {{{1.7, -3.0, 0.992}, {2.3, -1.4, 0.9935}, {3.3, 0.0, 0.995}, {4.8, 0.1, 0.9965}, {7.5, 0.2, 0.998}}},
    {{{1.8, -4.0, 0.961}, {2.5, -1.5, 0.963}, {3.4, 0.0, 0.965}, {4.6, 0.1, 0.967}, {7.4, 0.2, 0.969}}},
}};

struct Recovery_Row
{
    double releaseMs, releaseModScale, thresholdOffset;
    bool automatic;
};

// Per model: "100ms", "400ms", "800ms", "1500ms", "AUTO".
constexpr std::array<std::array<Recovery_Row, 5>, 2> recoveryRows{{
    {{{75.0, 25.0, 1.2, false},
      {330.0, 100.0, 0.0, false},
      {640.0, 200.0, -0.6, false},
      {1075.0, 375.0, -2.0, false},
      {117.0, 30.0, -1.3, true}}},
    {{{102.0, 25.0, 1.6, false},
      {400.0, 100.0, 0.0, false},
      {700.0, 200.0, -1.3, false},
      {1500.0, 375.0, -2.5, false},
      {82.0, 30.0, -2.5, true}}},
}};

size_t modelRow(int model)
{
    return model == 1 ? 1u : 0u;
}

float asFloat(double value)
{
    return static_cast<float>(value);
}
} // namespace

Comp_Section::Comp_Section(int pluginFormatCode)
    : mainCore(std::make_unique<Comp_Core>(pluginFormatCode)),
      secondCore(std::make_unique<Comp_Core>(pluginFormatCode)), lowEmphasis(std::make_unique<Multi_Filter>()),
      highEmphasis(std::make_unique<Multi_Filter>()), msMatrix(std::make_unique<Ms_Matrix>())
{
    mainCore->setTableLookup(true);
    mainCore->voicingAlwaysOn = true;
    // A change of compressor model redesigns its side chain while sound plays.
    mainCore->historySeconds = 0.01;
    mainCore->thresholdFollow = 18.0;
    mainCore->feedbackWeight = 1.0;
    mainCore->feedforwardWeight = 0.0;
    mainCore->optoChannel->setMix(0.5, 62.0);
    Core_Settings{-20.0f, 4.0f, 1.0f,  400.0f, 25.0f, 0.0f,   -60.0f, 0,      0.0f,  0.0f,  false,        20,
                  false,  2,    false, false,  3,     100.0f, 0.0f,   100.0f, false, false, autoRecovery, false}
        .applyTo(*mainCore);

    secondCore->setTableLookup(true);
    secondCoreSettings(-30.0f, 4.3f).applyTo(*secondCore);
}

// Members go in reverse order of declaration, as the section's buffers and stages were built.
Comp_Section::~Comp_Section() = default;

void Comp_Section::prepare(double rate, int maxBlock, int channels)
{
    sampleRate = rate;
    numChannels = channels;
    lowEmphasis->prepare(rate, maxBlock, channels);
    highEmphasis->prepare(rate, maxBlock, channels);
    mainCore->prepare(rate, channels, maxBlock);
    secondCore->prepare(rate, channels, maxBlock);
    enabledGains = {};

    // The section runs inside the oversampled region, whose blocks are up to twice the host block; its work copies
    // are sized for that here, so process() never allocates.
    const int capacity = 2 * std::max(1, maxBlock);
    dryBuffer.setSize(2, capacity, false, true, true);
    harmonicBuffer.setSize(2, capacity, false, true, true);
}

void Comp_Section::setRate(double rate)
{
    sampleRate = rate;
    lowEmphasis->setRate(rate);
    highEmphasis->setRate(rate);
    mainCore->setRate(rate);
    secondCore->setRate(rate);
    enabledGains = {};
}

void Comp_Section::update()
{
    const bool model32 = model == 1;
    const size_t row = modelRow(model);
    const double c = condition;
    const double d = depth;

    if (ratioIndex >= 0.0f && ratioIndex <= 4.0f)
    {
        const auto& r = ratioRows[row][static_cast<size_t>(ratioIndex)];
        ratioValue = r.ratio;
        ratioOffset = r.thresholdOffset;
        wetScale = r.wetScale;
    }

    if (recoveryIndex >= 0 && recoveryIndex <= 4)
    {
        const auto& r = recoveryRows[row][static_cast<size_t>(recoveryIndex)];
        releaseMs = r.releaseMs;
        releaseModScale = r.releaseModScale;
        recoveryOffset = r.thresholdOffset;
        autoRecovery = r.automatic;
    }

    if (model32)
    {
        sidechainBase = c * 6.0 + 32.0;
        rmsTime = (c * 0.1 + 0.15) * 0.01;
    }
    else
    {
        rmsTime = c * 20.0 + 10.0;
        sidechainBase = c * 20.0 + 65.0;
        conditionOffset = 0.0;
    }

    lowEmphasis->type = 1;
    lowEmphasis->subMode = 0;
    lowEmphasis->frequency = model32 ? 99.0f : 69.0f;
    lowEmphasis->q = model32 ? 0.29f : 0.3f;
    lowEmphasis->gainDb = lowEmphasisGain;
    lowEmphasis->updateCoefficients();

    highEmphasis->subMode = 0;
    if (slam)
    {
        highEmphasis->type = 1;
        highEmphasis->frequency = model32 ? 741.0f : 631.0f;
        highEmphasis->q = model32 ? 0.29f : 0.31f;
    }
    else
    {
        highEmphasis->type = 4;
        highEmphasis->frequency = model32 ? 6300.0f : 5300.0f;
        highEmphasis->q = model32 ? 2.1f : 1.1f;
    }
    highEmphasis->gainDb = highEmphasisGain;
    highEmphasis->updateCoefficients();

    if (slam)
    {
        const double b = c * 10.0 + (model32 ? 55.0 : 75.0);
        slamBase = b * 2.5;
        slamOffset = b / 300.0 * 2.0;
    }
    else
    {
        slamBase = 0.0;
        slamOffset = 0.0;
    }
    if (model32)
        conditionOffset = c * (slam ? 1.6 : 1.5);

    const double offsets = ratioOffset + recoveryOffset + preampOffset + midBoostOffset + preampOff;
    Core_Settings s{};
    s.floorDb = -60.0f;
    s.parallelAmount1 = 0.0f;
    s.sideChainListen = false;
    s.autoMakeup = false;
    s.inputMode = 2;
    s.midSide = false;
    s.link = true;
    s.saturation = 0.0f;
    s.mix = 100.0f;
    s.bypass = false;
    s.autoAttack = false;
    s.autoRelease = autoRecovery;
    s.externalKey = false;
    s.parallelAmount2 = slam ? 100.0f : 0.0f;
    s.release = asFloat(slam ? releaseMs * 0.5 : releaseMs);
    s.voicingSetting = asFloat(d * sidechainBase + (slam ? 85.0 : 35.0));

    if (model32)
    {
        s.threshold = asFloat(slam ? thresholdDb - 14.3 + offsets + slamOffset + conditionOffset
                                   : thresholdDb - 14.0 + offsets + conditionOffset);
        s.ratio = asFloat(slam ? ratioValue * 1.5 : ratioValue);
        s.attack = slam ? 1.1f : 1.0f;
        s.knee = 0.0f;
        s.rmsTime = asFloat(slam ? (rmsTime + 0.5) * 1.3 : rmsTime + 0.5);
        s.detectorModel = 3;
        s.highPass = slam ? static_cast<int>(slamBase) : 0;
        s.voicing = 0;
    }
    else
    {
        s.threshold = asFloat(slam ? thresholdDb - 20.8 + offsets + slamOffset : thresholdDb - 21.0 + offsets);
        s.ratio = asFloat(slam ? ratioValue * 1.6 : ratioValue);
        s.attack = slam ? 10.7f : 9.5f;
        s.knee = 25.0f;
        s.rmsTime = asFloat(slam ? rmsTime * 0.2 : rmsTime);
        s.detectorModel = 0;
        s.highPass = slam ? static_cast<int>(slamBase + 30.0) : 30;
        s.voicing = 3;
    }
    s.applyTo(*mainCore);

    mainCore->thresholdFollow = model32 ? 20.0 : 25.0;
    mainCore->feedbackWeight = 1.0;
    mainCore->feedforwardWeight = 0.0;
    mainCore->setAttackMod(model32 ? -0.45 : -6.0);
    mainCore->setReleaseMod(model32 ? (c * 0.8 - 0.65) * releaseModScale : (c * 0.8 + 0.8) * releaseModScale);

    wetGain = mix * wetScale;
}

void Comp_Section::continueWithNewModel() noexcept
{
    mainCore->settleSideChain();
    // The models keep different traces of the dry signal, so under heavy reduction one gain sounds several decibels
    // apart through the two; the output, wet * g + 1 - wet for the share the last block ended on, is what carries on.
    const double previousWet = wetPrevious;
    const auto carried = [&](double gain)
    { return wetGain > 0.0 ? std::clamp((previousWet * gain + wetGain - previousWet) / wetGain, 0.0, 1.0) : gain; };
    // With COMP IN off the old detector keeps its reduction for when it comes back on, while the core's gains fade for
    // the meters: the new detector takes over the former, or it would meet the whole sound at once and overshoot.
    const Gain_Pair from = enabled ? mainCore->gains() : enabledGains;
    const Gain_Pair to{carried(from.left), carried(from.right)};
    mainCore->continueDetection(to.left, to.right);
    if (enabled)
    {
        mainCore->gainLeft = to.left;
        mainCore->gainRight = to.right;
    }
    enabledGains = to;
    // The wet share changes at once with the gain that makes up for it, rather than over the next block.
    wetPrevious = wetGain;
}

void Comp_Section::trackEq(const int& lowFreqIndex, const double& lowGain, const int& midFreqIndex,
                           const double& midGain, const int& hiFreqIndex, const double& hiGain,
                           const bool& eqBeforeComp)
{
    double a = 5.4, b = -9.24;
    if (model == 1)
    {
        a = slam ? 5.0 : 6.0;
        b = slam ? -5.35 : -7.35;
    }
    else if (slam)
    {
        a = 4.5;
        b = -4.5;
    }
    lowShelfBase = b;
    highShelfBase = a;

    switch (midFreqIndex)
    {
    case 0:
        midWeight = 0.0;
        break;
    case 1:
    case 4:
        midWeight = 0.8;
        break;
    case 2:
    case 3:
        midWeight = 0.75;
        break;
    case 5:
        midWeight = 0.82;
        break;
    case 6:
        midWeight = 0.85;
        break;
    default:
        break;
    }

    lowShelfGain = lowGain * 0.4 + b;
    if (lowShelfGain < b || lowFreqIndex == 0 || !eqBeforeComp)
        lowShelfGain = b;
    highShelfGain = midWeight * midGain + (hiGain * 0.5 + a);
    if (highShelfGain < a || hiFreqIndex == 0 || !eqBeforeComp)
        highShelfGain = a;

    mainCore->setSidechainEq(7, 211.0f, 1.05f, asFloat(lowShelfGain), 8, 1600.0f, 1.13f, asFloat(highShelfGain));
}

void Comp_Section::setPreampModel(const int& preampModel)
{
    struct Preamp_Row
    {
        double midIn, sideIn, midOut, sideOut, thresholdOffset;
        bool harmonics;
    };
    constexpr std::array<Preamp_Row, 3> rows{{
        {1.25, 1.0, 0.8, 1.0, 0.0, true},
        {0.8, 1.0, 1.25, 1.0, -3.4, true},
        {1.0, 1.0, 1.0, 1.0, -2.1, false},
    }};

    if (preampModel >= 0 && preampModel <= 3)
    {
        const auto& r = rows[static_cast<size_t>(std::min(preampModel, 2))];
        msMatrix->midInGain = r.midIn;
        msMatrix->sideInGain = r.sideIn;
        msMatrix->midOutGain = r.midOut;
        msMatrix->sideOutGain = r.sideOut;
        preampOffset = r.thresholdOffset;
        harmonicsOn = r.harmonics;
        midSide = true;
    }
    if (numChannels == 1)
    {
        midSide = false;
        preampOffset = 4.2;
    }
    update();
}

void Comp_Section::updateSecondCore()
{
    secondCoreSettings(asFloat(condition * 20.0 - 12.0), 2.3f).applyTo(*secondCore);
}

void Comp_Section::injectHarmonics(juce::AudioBuffer<double>& buffer, double amount, double low, double high)
{
    copyIntoWorkBuffer(harmonicBuffer, buffer);
    const int channels = std::min(numChannels, buffer.getNumChannels());
    const int n = buffer.getNumSamples();
    for (int ch = 0; ch < channels; ++ch)
    {
        auto* h = harmonicBuffer.getWritePointer(ch);
        for (int i = 0; i < n; ++i)
            h[i] = std::clamp(h[i], low, high) * amount;
        buffer.addFrom(ch, 0, harmonicBuffer, ch, 0, n);
    }
}

#if CORVANE_WIDE_LANES
namespace
{
// finishInOnePass() four samples to a register, with the operations of its two-lane loop per value, so the same bits.
// Returns how many samples it took (a multiple of four); the narrower loops finish the rest.
// As Steady_Gain keeps its product: 0 clears to +0, any other gain multiplies.
CORVANE_WIDE_TARGET __m256d keepFor(double gain)
{
    return gain == 0.0 ? _mm256_setzero_pd() : _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
}

template <bool Harmonics>
CORVANE_WIDE_TARGET int finishFourLanes(double* out, const double* in, int n, double amount, double low, double high,
                                        double makeup, double wet, double dry)
{
    const __m256d makeupFactor = _mm256_set1_pd(makeup), makeupKeep = keepFor(makeup);
    const __m256d wetFactor = _mm256_set1_pd(wet), wetKeep = keepFor(wet);
    const __m256d dryFactor = _mm256_set1_pd(dry), dryKeep = keepFor(dry);
    const __m256d lowV = _mm256_set1_pd(low), highV = _mm256_set1_pd(high), amountV = _mm256_set1_pd(amount);
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        __m256d v = _mm256_loadu_pd(out + i);
        if constexpr (Harmonics)
        {
            const __m256d below = _mm256_cmp_pd(v, lowV, _CMP_LT_OS), above = _mm256_cmp_pd(highV, v, _CMP_LT_OS);
            __m256d c = _mm256_or_pd(_mm256_and_pd(above, highV), _mm256_andnot_pd(above, v));
            c = _mm256_or_pd(_mm256_and_pd(below, lowV), _mm256_andnot_pd(below, c));
            v = _mm256_add_pd(v, _mm256_mul_pd(c, amountV));
        }
        const __m256d shaped = _mm256_and_pd(_mm256_mul_pd(v, makeupFactor), makeupKeep);
        const __m256d wetShare = _mm256_and_pd(_mm256_mul_pd(shaped, wetFactor), wetKeep);
        const __m256d dryShare = _mm256_and_pd(_mm256_mul_pd(_mm256_loadu_pd(in + i), dryFactor), dryKeep);
        _mm256_storeu_pd(out + i, _mm256_add_pd(wetShare, dryShare));
    }
    return i;
}
} // namespace
#endif

void Comp_Section::finishInOnePass(juce::AudioBuffer<double>& buffer, bool harmonics, double amount, double low,
                                   double high)
{
    // The harmonics, the steady make-up gain and both shares of the mix, each sample through them in the order of the
    // separate passes; the clamp keeps std::clamp's answers, a NaN included.
    const int n = buffer.getNumSamples();
    const Steady_Gain makeup(makeupGain), wet(wetGain), dry(1.0 - wetGain);
    const auto clamped = [&](double v) { return std::clamp(v, low, high); };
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
            i = harmonics ? finishFourLanes<true>(out, in, n, amount, low, high, makeupGain, wetGain, 1.0 - wetGain)
                          : finishFourLanes<false>(out, in, n, amount, low, high, makeupGain, wetGain, 1.0 - wetGain);
#endif
#if defined(__SSE2__)
        const __m128d lowV = _mm_set1_pd(low), highV = _mm_set1_pd(high), amountV = _mm_set1_pd(amount);
        for (; i + 2 <= n; i += 2)
        {
            __m128d v = _mm_loadu_pd(out + i);
            if (harmonics)
            {
                const __m128d below = _mm_cmplt_pd(v, lowV), above = _mm_cmplt_pd(highV, v);
                __m128d c = _mm_or_pd(_mm_and_pd(above, highV), _mm_andnot_pd(above, v));
                c = _mm_or_pd(_mm_and_pd(below, lowV), _mm_andnot_pd(below, c));
                v = _mm_add_pd(v, _mm_mul_pd(c, amountV));
            }
            _mm_storeu_pd(out + i, _mm_add_pd(wet(makeup(v)), dry(_mm_loadu_pd(in + i))));
        }
#endif
        for (; i < n; ++i)
        {
            double v = out[i];
            if (harmonics)
                v = v + clamped(v) * amount;
            out[i] = wet(makeup(v)) + dry(in[i]);
        }
    }
}

void Comp_Section::process(juce::AudioBuffer<double>& buffer)
{
    // The depth, the voicing and SLAM's blend follow the section's own reduction once per pass. Over a long host block
    // that loop runs too seldom to let go after a loud passage (the reduction it measures keeps itself up, and in
    // blocks of 4096 samples it never let go), so blocks are taken in passes of about 5 ms: the compressor then
    // recovers alike whatever block size the host plays in. Switched off, the section has no such loop and keeps to
    // the host's blocks, over which its reading fades.
    const int n = buffer.getNumSamples();
    const int longest = 256 * std::max(1, static_cast<int>(std::lround(sampleRate / 48000.0)));
    if (!enabled || n <= longest)
    {
        processPass(buffer);
        return;
    }
    juce::AudioBuffer<double> pass;
    for (int start = 0; start < n; start += longest)
    {
        referTo(pass, buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, std::min(longest, n - start));
        processPass(pass);
    }
}

void Comp_Section::processPass(juce::AudioBuffer<double>& buffer)
{
    // A tiny per-pass jitter of the measured depth, standing in for the drift of analogue parts.
    const int r = jitterRandom.nextInt(100);
    const double jitter = noiseEnabled ? 1.0 - r * 0.00002 : 0.0;

    copyIntoWorkBuffer(dryBuffer, buffer);

    if (enabled)
        processEnabled(buffer, jitter);
    else
        processDisabled(buffer, jitter);
}

void Comp_Section::processEnabled(juce::AudioBuffer<double>& buffer, double jitter)
{
    const bool model32 = model == 1;
    const int n = buffer.getNumSamples();

    minGain = static_cast<float>(std::min(mainCore->gainLeft, mainCore->gainRight));
    depth = std::clamp((1.0 - static_cast<double>(minGain)) * jitter, 0.0, 1.0);

    if (slam)
    {
        slamAmount = depth * 45.0 * condition + 55.0;
        mainCore->parallelAmount2 = static_cast<double>(static_cast<float>(slamAmount)) * 0.01;
    }

    // The voicing follows the depth every block; update()'s slam lift only lasts until here.
    mainCore->setVoicingFilter(sidechainBase * depth + 35.0);

    const double emphasis = depth * (condition + 0.2);
    lowEmphasisGain = std::min(static_cast<float>(2.0 * emphasis), model32 ? 1.4f : 1.5f);
    if (slam)
        highEmphasisGain = model32 ? std::min(static_cast<float>(1.5 * emphasis), 0.8f)
                                   : std::min(static_cast<float>(1.2 * emphasis), 0.7f);
    else
        highEmphasisGain = model32 ? std::max(static_cast<float>(-0.8 * emphasis), -0.4f)
                                   : std::max(static_cast<float>(-1.1 * emphasis), -0.5f);
    lowEmphasis->gainDb = lowEmphasisGain;
    lowEmphasis->update();
    highEmphasis->gainDb = highEmphasisGain;
    highEmphasis->update();
    std::array<Multi_Filter*, 2> emphasisFilters{lowEmphasis.get(), highEmphasis.get()};
    Multi_Filter::processCascade(emphasisFilters.data(), 2, buffer);

    const bool encode = numChannels >= 2 && midSide && buffer.getNumChannels() >= 2;
    if (encode)
        msMatrix->encode(buffer);
    mainCore->process(buffer, buffer);
    enabledGains = mainCore->gains();
    if (encode)
        msMatrix->decode(buffer);

    const double d3 = depth * depth * depth;
    const double harmonicAmount = slam ? d3 * condition * 0.0437 : d3 * condition * 0.0456;
    const double harmonicLow = slam ? -0.1 : -0.01, harmonicHigh = slam ? 0.01 : 0.1;

    const int channels = buffer.getNumChannels();
    if (makeupGain == makeupPrevious && wetGain == wetPrevious && channels <= numChannels && !buffer.hasBeenCleared() &&
        !dryBuffer.hasBeenCleared() && dryBuffer.getNumChannels() == channels && dryBuffer.getNumSamples() == n)
    {
        finishInOnePass(buffer, harmonicsOn, harmonicAmount, harmonicLow, harmonicHigh);
        return;
    }

    if (harmonicsOn)
        injectHarmonics(buffer, harmonicAmount, harmonicLow, harmonicHigh);

    if (makeupGain == makeupPrevious)
    {
        buffer.applyGain(makeupGain);
    }
    else
    {
        for (int ch = 0; ch < channels; ++ch)
            buffer.applyGainRamp(ch, 0, n, makeupPrevious, makeupGain);
        makeupPrevious = makeupGain;
    }

    if (wetGain == wetPrevious)
    {
        buffer.applyGain(wetGain);
        dryBuffer.applyGain(1.0 - wetGain);
    }
    else
    {
        for (int ch = 0; ch < channels; ++ch)
        {
            buffer.applyGainRamp(ch, 0, n, wetPrevious, wetGain);
            dryBuffer.applyGainRamp(ch, 0, n, 1.0 - wetPrevious, 1.0 - wetGain);
        }
        wetPrevious = wetGain;
    }

    for (int ch = 0; ch < std::min(numChannels, channels); ++ch)
        buffer.addFrom(ch, 0, dryBuffer, ch, 0, n);
}

void Comp_Section::processDisabled(juce::AudioBuffer<double>& buffer, double jitter)
{
    // The meters and the colour stage see the main core's last reduction fade out over a few blocks.
    for (double* gain : {&mainCore->gainLeft, &mainCore->gainRight})
        if (*gain != 1.0)
            *gain = std::min(*gain + 0.01, 1.0);

    secondCore->process(dryBuffer, dryBuffer);

    const float m = static_cast<float>(std::min(secondCore->gainLeft, secondCore->gainRight));
    const float x = static_cast<float>(static_cast<double>(1.0f - m) * jitter);
    const float x3 = x * x * x;
    if (harmonicsOn)
        injectHarmonics(buffer, static_cast<double>(x3) * 0.1 * condition * 0.5, -0.01, 0.1);
}

void Comp_Section::resetRamps() noexcept
{
    makeupPrevious = makeupGain;
    wetPrevious = wetGain;
    mainCore->outputGainPrevious = mainCore->outputGain;
}

Gain_Pair Comp_Section::mainGains() const noexcept
{
    return mainCore->gains();
}

Gain_Pair Comp_Section::secondGains() const noexcept
{
    return secondCore->gains();
}
