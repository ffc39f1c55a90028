/*
 * Runs parallel saturation with a drive that follows the compressor's reduction. setModel picks a
 * band, a saturation model and a mix floor from a row table, and designFilters gives the emphasis
 * and de-emphasis filters the same frequency and Q with gains of opposite sign. Each block,
 * process emphasises the buffer (preamp models 0 and 1 only) and copies it into wetBuffer. It
 * saturates the copy with a drive taken from the depths followCompressor stored, mixes it back by
 * parallelMix, then de-emphasises the sum. prepare must run before process, and followCompressor
 * before each block.
 */
#include "dsp/Color_Stage.h"

#include "dsp/Buffer_View.h"
#include "dsp/Steady_Gain.h"
#include "dsp/Wide_Math.h"

#include <algorithm>

namespace
{
// Limits x to lo..hi; a NaN (a gain factor gone bad upstream) takes the floor instead of poisoning the saturator.
double limited(double x, double lo, double hi) noexcept
{
    // Example: limited(0.3, 0.0001, 0.16) gives 0.16, and limited(0.00001, 0.0001, 0.16) gives
    // 0.0001.
    return x >= lo ? std::min(x, hi) : lo;
}

// One voicing per EQ model; setModel indexes the table by eqModel 0..2.
struct Color_Model_Row
{
    int emphasisFrequency;
    double emphasisQ;
    int saturationModel;
    double mixFloorModel;
    double emphasisGain;
};

// The emphasisGain of each row is the starting dB from which process grows the gain block by
// block.
constexpr std::array<Color_Model_Row, 3> colorModelRows{{
    {1100, 1.0, -10, 0.04, 1.0},
    {660, 1.0, -9, 0.05, 1.0},
    {4400, 1.0, -6, 0.03, 1.0},
}};

// The emphasis gain grows by this factor per block until it reaches this ceiling: 1.0, 1.3, 1.69 dB.
constexpr double emphasisGrowth = 1.3;
constexpr double emphasisCeiling = 1.5;

#if CORVANE_WIDE_LANES
// The parallel mix of one channel, four samples at a time, as the two-lane loop works them; returns the number done.
CORVANE_WIDE_TARGET int parallelMixWide(double* out, const double* wet, int n, double dryAmount,
                                        double wetAmount) noexcept
{
    // The caller resumes its two-lane and scalar loops at the returned index, so a tail of up to
    // three samples is left to them.
    const wide_math::Wide_Gain dryGain(dryAmount), wetGain(wetAmount);
    int i = 0;
    for (; i + 4 <= n; i += 4)
        _mm256_storeu_pd(out + i, _mm256_add_pd(dryGain(_mm256_loadu_pd(out + i)), wetGain(_mm256_loadu_pd(wet + i))));
    return i;
}
#endif
} // namespace

Color_Stage::Color_Stage()
    : saturator(std::make_unique<Saturation_Unit>()), emphasis(std::make_unique<Multi_Filter>()),
      deEmphasis(std::make_unique<Multi_Filter>())
{
    // The stage starts with row 0's band, saturation model and mix floor.
    setModel(0);
}

void Color_Stage::prepare(double rate, int maxBlock, int channels)
{
    numChannels = channels;
    saturator->prepare(rate, maxBlock, channels);
    emphasis->prepare(rate, maxBlock, channels);
    deEmphasis->prepare(rate, maxBlock, channels);
    // At least two channels and twice the host block, with reallocation avoided, so
    // copyIntoWorkBuffer fits every later block without allocating. Example: maxBlock 512 gives
    // room for 1024 samples.
    wetBuffer.setSize(juce::jmax(2, channels), 2 * juce::jmax(1, maxBlock), false, false, true);
    // The filters were designed for the previous rate; the current band at this one.
    designFilters();
}

void Color_Stage::setRate(double rate)
{
    saturator->setRate(rate);
    emphasis->setRate(rate);
    deEmphasis->setRate(rate);
    designFilters();
}

void Color_Stage::setModel(int newEqModel)
{
    eqModel = newEqModel;
    // Reset before the branches, so a model outside 0..3 keeps its band and saturation model, but
    // its gain restarts at 1 dB and grows again.
    emphasisGain = 1.0;

    if (newEqModel >= 0 && newEqModel < static_cast<int>(colorModelRows.size()))
    {
        const auto& row = colorModelRows[static_cast<size_t>(newEqModel)];
        emphasisFrequency = row.emphasisFrequency;
        emphasisQ = row.emphasisQ;
        saturationModel = row.saturationModel;
        mixFloorModel = row.mixFloorModel;
        emphasisGain = row.emphasisGain;
    }
    else if (newEqModel == 3)
    {
        // EQ disabled: the pair is flat and stays so.
        saturationModel = -6;
        mixFloorModel = 0.02;
        emphasisGain = 0.0;
    }

    // Rebuilds both filters at the restarted gain; process then grows it toward the ceiling.
    designFilters();
}

void Color_Stage::designFilters()
{
    // Both filters take the same type, frequency and Q. Only the sign of the gain differs, so each
    // redesign keeps the pair mirrored in dB.
    const auto apply = [this](Multi_Filter& filter, double gain)
    {
        filter.type = 1;
        filter.subMode = 0;
        filter.frequency = static_cast<float>(emphasisFrequency);
        filter.q = static_cast<float>(emphasisQ);
        filter.gainDb = static_cast<float>(gain);
        filter.updateCoefficients();
    };
    apply(*emphasis, emphasisGain);
    apply(*deEmphasis, -emphasisGain);
}

void Color_Stage::process(juce::AudioBuffer<double>& buffer)
{
    // Model 3 holds the gain at 0, so it never grows. Otherwise the gain goes 1.0, 1.3, 1.69 over
    // two blocks and then stops, because 1.69 is past the ceiling.
    if (emphasisGain != 0.0 && emphasisGain < emphasisCeiling)
    {
        emphasisGain *= emphasisGrowth;
        emphasis->gainDb = static_cast<float>(emphasisGain);
        emphasis->update();
        deEmphasis->gainDb = static_cast<float>(-emphasisGain);
        deEmphasis->update();
    }

    // The same test gates the de-emphasis at the end, so within a block either both filters run or
    // neither does.
    if (emphasisRuns())
        emphasis->process(buffer);

    const int n = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    // The saturator works on this copy, so the buffer keeps the emphasised dry signal for the mix.
    copyIntoWorkBuffer(wetBuffer, buffer);

    // Takes the smaller depth of the chosen core, that is the channel with less reduction. Any
    // other driveSource keeps the previous block's drive. Example: with driveSource 1 and main
    // depths 0.5 and 0.4, drive is 0.4 × 0.18 = 0.072.
    if (driveSource == 1)
        drive = std::min(grInputs[0], grInputs[1]) * 0.18;
    else if (driveSource == 0)
        drive = std::min(grInputs[2], grInputs[3]) * 0.04;
    drive = limited(drive, 0.0001, 0.16);

    const double driven = drive + driveOffset;
    // Example with all offsets at zero: a drive of 0.072 gives 0.072² = 0.005184.
    shapedDrive = limited(driven * driven * (1.0 + driveScaleOffset), 0.0001, 2.0);
    // The drive plus offsets is capped at 0.5, then floored at the two mix floors, and mixOffset
    // is added after both. Example: drive 0.072, offsets 0, floors 0.1 and 0.04 give max(0.072,
    // 0.14) = 0.14.
    wetMix = std::max(std::min(drive + mixDriveOffset + mixConditionOffset, 0.5), mixFloorCondition + mixFloorModel) +
             mixOffset;

    saturator->setModel(saturationModel, shapedDrive, 1.0, wetMix, 0.0, false);
    saturator->process(wetBuffer, false);

    // The fused pass needs both buffers holding data and matching shapes. A cleared buffer or a
    // mismatch takes the separate passes, which handle the cleared flags.
    if (!buffer.hasBeenCleared() && !wetBuffer.hasBeenCleared() && channels <= numChannels &&
        wetBuffer.getNumChannels() == channels && wetBuffer.getNumSamples() == n)
    {
        // The two gains and the sum in one pass, as the separate passes below would leave them.
        const Steady_Gain dryGain(1.0 - parallelMix), wetGain(parallelMix);
        // The lane width is checked once per block rather than once per channel.
        [[maybe_unused]] const bool wide = lane_width::wide();
        for (int ch = 0; ch < channels; ++ch)
        {
            auto* out = buffer.getWritePointer(ch);
            const auto* wet = wetBuffer.getReadPointer(ch);
            int i = 0;
#if CORVANE_WIDE_LANES
            if (wide)
                i = parallelMixWide(out, wet, n, 1.0 - parallelMix, parallelMix);
#endif
#if defined(__SSE2__)
            for (; i + 2 <= n; i += 2)
                _mm_storeu_pd(out + i, _mm_add_pd(dryGain(_mm_loadu_pd(out + i)), wetGain(_mm_loadu_pd(wet + i))));
#endif
            for (; i < n; ++i)
                out[i] = dryGain(out[i]) + wetGain(wet[i]);
        }
    }
    else
    {
        buffer.applyGain(1.0 - parallelMix);
        wetBuffer.applyGain(parallelMix);
        // A zero dry gain may leave the buffer flagged as cleared, in which case the wet share is
        // copied in rather than added.
        const bool dryCleared = buffer.hasBeenCleared();
        // Channels beyond the prepared count keep only their dry share.
        for (int ch = 0; ch < juce::jmin(numChannels, channels); ++ch)
        {
            if (dryCleared)
                buffer.copyFrom(ch, 0, wetBuffer, ch, 0, n);
            else
                buffer.addFrom(ch, 0, wetBuffer, ch, 0, n);
        }
    }

    // Runs after the mix, so the dry and the wet shares both pass through the de-emphasis.
    if (emphasisRuns())
        deEmphasis->process(buffer);
}

void Color_Stage::followCompressor(Gain_Pair main, Gain_Pair second, double compMix, double slamFactor) noexcept
{
    // Depth is 1 minus the gain factor. Example: a main left gain of 0.8 with compMix 1 and
    // slamFactor 1 gives a depth of 0.2.
    grInputs = {(1.0 - main.left) * compMix * slamFactor, (1.0 - main.right) * compMix * slamFactor, 1.0 - second.left,
                1.0 - second.right};
}
