/*
 * Looks up a stored corner frequency, Q and gain for a flavor number and EQ column, and variation
 * rows and a scale for a flavor number, then writes them into a Multi_Filter. setFlavor() and
 * prepare() both end in design(), which copies the stored frequency, Q and gain into the filter
 * and recomputes its coefficients. setVariation() instead sets left and right scale factors from
 * the kept offsets and recomputes. The offsets persist between calls, so a row that fails to load
 * leaves the last good ones in force.
 */
#include "dsp/Flavor_Filter.h"

namespace
{
struct Shelf_Row
{
    int frequency;
    float q, gainDb;
};

// Rows: flavor 1..6; columns: EQ disabled or model 0, model 1, model 2.
constexpr std::array<std::array<Shelf_Row, 3>, 6> shelfRows{{
    {{{40, 0.56f, 0.7f}, {40, 0.46f, 2.3f}, {40, 0.56f, 1.2f}}},
    {{{18, 0.55f, 2.9f}, {21, 0.59f, 7.2f}, {18, 0.55f, 3.6f}}},
    {{{22, 0.91f, 7.0f}, {18, 0.82f, 9.4f}, {22, 0.88f, 6.0f}}},
    {{{28, 0.33f, 2.2f}, {14, 0.19f, 4.1f}, {22, 0.2f, 1.9f}}},
    {{{49, 0.94f, 1.0f}, {49, 0.51f, 1.4f}, {49, 0.93f, 1.1f}}},
    {{{38, 0.93f, 2.5f}, {20, 0.59f, 4.0f}, {38, 0.93f, 2.4f}}},
}};

// One pair of variation rows and one Condition scale per flavor 1..6, indexed by flavor - 1.
constexpr std::array<Flavor_Variation, 6> variations{{
    {8, 3, 0.3},
    {8, 3, 0.4},
    {5, 4, 0.25},
    {5, 4, 0.4},
    {8, 3, 0.3},
    {8, 3, 0.05},
}};
} // namespace

Flavor_Variation flavorVariationFor(int flavorNumber) noexcept
{
    // Before the first flavor is chosen every factor is 1.
    if (flavorNumber == 0)
        return {1, 1, 0.0};
    if (flavorNumber < 1 || flavorNumber > 6)
        return {8, 3, 0.1};
    return variations[static_cast<size_t>(flavorNumber - 1)];
}

Flavor_Filter::Flavor_Filter() : filter(std::make_unique<Multi_Filter>())
{
    // Flavor 0 is outside the table, so construction keeps the default 1000 Hz, Q 1 and 0 dB and
    // designs with them.
    setFlavor(0, 0, true);
}

void Flavor_Filter::prepare(double rate, int maxBlock, int channels)
{
    sampleRate = rate;
    filter->prepare(rate, maxBlock, channels);
    // Preparing keeps the coefficients of the previous rate.
    design();
}

void Flavor_Filter::setFlavor(const int& flavorNumber, const int& eqModel, const bool& eqEnabled)
{
    // Example: flavor 3 with EQ on and model 1 reads {18, 0.82, 9.4}; with EQ off the model is
    // ignored and column 0 gives {22, 0.91, 7.0}.
    const int column = eqEnabled ? eqModel : 0;
    if (flavorNumber >= 1 && flavorNumber <= 6 && column >= 0 && column <= 2)
    {
        const auto& row = shelfRows[static_cast<size_t>(flavorNumber - 1)][static_cast<size_t>(column)];
        frequency = row.frequency;
        q = row.q;
        gain = row.gainDb;
    }
    // Runs even when the values were rejected, so the filter is rewritten with the previous
    // settings.
    design();
}

void Flavor_Filter::setVariation(const int& rowA, const int& rowB, const double& amount, const bool& sameRows)
{
    // Both sides start from their current offsets, so a side whose row does not load keeps them.
    Variation_Offsets a{offsetsA[0], offsetsA[1], offsetsA[2]};
    Variation_Offsets b{offsetsB[0], offsetsB[1], offsetsB[2]};
    if (loadVariationRow(Variation_Set::A, rowA, true, a))
        offsetsA = {static_cast<float>(a.frequency), static_cast<float>(a.q), static_cast<float>(a.gain)};
    if (sameRows)
        offsetsB = offsetsA;
    else if (loadVariationRow(Variation_Set::B, rowB, true, b))
        offsetsB = {static_cast<float>(b.frequency), static_cast<float>(b.q), static_cast<float>(b.gain)};

    // Every scale factor is recomputed from the kept offsets and this amount, including those of a
    // side whose row did not load.
    filter->frequencyScaleL = variationScale(static_cast<double>(offsetsA[0]), amount);
    filter->qScaleL = variationScale(static_cast<double>(offsetsA[1]), amount);
    filter->gainScaleL = variationScale(static_cast<double>(offsetsA[2]), amount);
    filter->frequencyScaleR = variationScale(static_cast<double>(offsetsB[0]), amount);
    filter->qScaleR = variationScale(static_cast<double>(offsetsB[1]), amount);
    filter->gainScaleR = variationScale(static_cast<double>(offsetsB[2]), amount);
    filter->updateCoefficients();
}

void Flavor_Filter::design()
{
    filter->type = 3;
    filter->subMode = 1;
    filter->frequency = static_cast<float>(frequency);
    filter->q = q;
    filter->gainDb = gain;
    filter->updateCoefficients();
}
