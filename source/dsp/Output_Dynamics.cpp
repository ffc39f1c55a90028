/*
 * Wraps a Comp_Core and maps the flavor and the preamp model onto its parameters. configure()
 * takes the threshold offset and detector model from the flavor's row, then the ratio, timing,
 * voicing and mix from the preamp's row, and sends everything in one setParameters() call.
 * prepare() and setRate() both call configure() after changing the core's rate or size.
 */
#include "dsp/Output_Dynamics.h"

#include <array>
#include <cmath>

namespace
{
// Marks a flavor and preamp pair that keeps the current detector model.
constexpr int unchanged = -1;

struct Flavor_Row
{
    double thresholdOffset;
    std::array<int, 4> detectorModel; // by preamp model 0, 1, 2, 3 (3: preamp disabled)
};

// Flavors 1 ("None") to 6 ("Fake").
constexpr std::array<Flavor_Row, 6> flavorRows{{
    {0.0, {4, 3, 2, unchanged}},
    {-16.0, {3, 4, 3, unchanged}},
    {5.0, {2, 2, 2, 2}},
    {-20.0, {4, 3, 4, unchanged}},
    {9.0, {5, 5, 5, 5}},
    {-29.0, {1, 1, 1, 1}},
}};

struct Preamp_Row
{
    float ratio;
    bool attackReleaseOffsets; // the disabled preamp ignores the EQ model's timing offsets
    int voicing;
    double voicingSettingScale;
    float mixPercent;
};

constexpr std::array<Preamp_Row, 4> preampRows{{
    {1.03f, true, 2, 30.0, 15.0f},
    {1.02f, true, 3, 40.0, 12.5f},
    {1.03f, true, 1, 20.0, 8.0f},
    {1.02f, false, 1, 20.0, 5.0f},
}};

// The side-chain high-pass corner in whole Hz, truncated. A non-finite sum would make the conversion undefined; it
// turns the filter off (0 Hz) instead.
int highPassCorner(double hz)
{
    if (!std::isfinite(hz))
        return 0;
    return static_cast<int>(juce::jlimit(-1.0e6, 1.0e6, hz));
}
} // namespace

Output_Dynamics::Output_Dynamics(int formatCode) : core(std::make_unique<Comp_Core>(formatCode))
{
    core->setTableLookup(true);
}

void Output_Dynamics::prepare(double rate, int maxBlock, int channels)
{
    core->prepare(rate, channels, maxBlock);
    configure();
}

void Output_Dynamics::setRate(double rate)
{
    core->setRate(rate);
    configure();
}

void Output_Dynamics::configure()
{
    // A flavor outside 1 to 6 leaves thresholdOffset and detectorModel as they were.
    if (flavor >= 1 && flavor <= static_cast<int>(flavorRows.size()))
    {
        const auto& row = flavorRows[static_cast<size_t>(flavor - 1)];
        thresholdOffset = row.thresholdOffset;
        if (preampModel >= 0 && preampModel <= 3)
        {
            const int model = row.detectorModel[static_cast<size_t>(preampModel)];
            if (model != unchanged)
                detectorModel = model;
        }
    }

    // A preamp model outside 0 to 3 sends no parameters at all.
    if (preampModel < 0 || preampModel > 3)
        return;

    const auto& row = preampRows[static_cast<size_t>(preampModel)];
    // For example, flavor 2 gives -16 - 60 = -76 dB.
    const float threshold = static_cast<float>(thresholdOffset - 60.0);
    // Preamp model 3 ignores the offsets and always uses 2.1 and 200. With an attack offset of
    // 0.4, the other models get 2.5.
    const float attack = static_cast<float>(row.attackReleaseOffsets ? attackOffset + 2.1 : 2.1);
    const float release = static_cast<float>(row.attackReleaseOffsets ? releaseOffset + 200.0 : 200.0);
    // For example, a voicing scale of 0.5 on preamp model 0 gives 0.5 x 30 = 15.
    const float voicingSetting = static_cast<float>(voicingScale * row.voicingSettingScale);
    const float zero = 0.0f;
    const float floorDb = -60.0f;

    // The high-pass corner is truncated, so 80.7 Hz goes to the core as 80.
    core->setParameters(threshold, row.ratio, attack, release, zero, zero, floorDb, detectorModel, zero, zero, false,
                        highPassCorner(highPassBase + highPassOffset), false, inputMode, false, true, row.voicing,
                        voicingSetting, zero, row.mixPercent, false, false, false, false);
}

void Output_Dynamics::process(juce::AudioBuffer<double>& buffer) noexcept
{
    core->process(buffer, buffer);
}

Gain_Pair Output_Dynamics::gains() const noexcept
{
    return core->gains();
}
