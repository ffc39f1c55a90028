/*
 * Turns each EQ band's selector settings (model, step index, gain) into the frequency, Q and gain
 * of Multi_Filter sections through fixed lookup tables, for a high/low pass pair, a low and a high
 * shelving band, and a mid peak band. Each class owns sections built by makeSection; prepare or
 * setRate hands them the rate, the setters pick table rows and write the values (which recomputes
 * coefficients), and setVariation scales each section's frequency, Q and gain per channel from
 * variation rows. process runs a band's sections over a buffer in a Filter_Cascade, while addTo
 * appends them to a caller's cascade instead. Out-of-range settings keep the last values and only
 * rewrite the sections.
 */
#include "dsp/Eq_Bands.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// An infinite limit: boost rows give -none as counterLimit, and std::max of any finite gain with
// -infinity returns that gain, so those rows leave the counter-peak unbounded.
constexpr double none = std::numeric_limits<double>::infinity();

// Rates the low-pass table lists. Others take the nearest listed rate's rows; the filter kit keeps every designed
// frequency below 0.45 x the rate.
constexpr std::array<int, 7> listedRates{44100, 48000, 88200, 96000, 176400, 192000, 384000};

// Picks the listed rate nearest by absolute difference; the strict < keeps the lower rate on a
// tie, so 46050 (midway between 44100 and 48000) gives row 0, 50000 gives row 1, and anything
// above 384000 gives row 6.
size_t rateRow(double rate)
{
    if (rate == 64000.0)
        return 2; // the 88200 rows
    size_t best = 0;
    for (size_t i = 1; i < listedRates.size(); ++i)
        if (std::abs(rate - listedRates[i]) < std::abs(rate - listedRates[best]))
            best = i;
    return best;
}

// The same scale goes into all six variationScale calls; coefficients are recomputed once, after
// every left and right scale is set.
void applyVariation(Multi_Filter& filter, const Variation_Offsets& left, const Variation_Offsets& right, double scale)
{
    filter.frequencyScaleL = variationScale(left.frequency, scale);
    filter.qScaleL = variationScale(left.q, scale);
    filter.gainScaleL = variationScale(left.gain, scale);
    filter.frequencyScaleR = variationScale(right.frequency, scale);
    filter.qScaleR = variationScale(right.q, scale);
    filter.gainScaleR = variationScale(right.gain, scale);
    filter.updateCoefficients();
}

// Set A always loads rowA; with sameRows, b becomes a copy of a and rowB is ignored, otherwise set
// B loads rowB.
void loadRows(int rowA, int rowB, bool sameRows, Variation_Offsets& a, Variation_Offsets& b)
{
    loadVariationRow(Variation_Set::A, rowA, true, a);
    if (sameRows)
        b = a;
    else
        loadVariationRow(Variation_Set::B, rowB, true, b);
}

// Sections get only their type and subMode here; they have no rate until the owner's prepare runs.
std::unique_ptr<Multi_Filter> makeSection(int type, int subMode)
{
    auto filter = std::make_unique<Multi_Filter>();
    filter->type = type;
    filter->subMode = subMode;
    return filter;
}

// Frequency is narrowed to float, and updateCoefficients runs only after all three fields are
// written, so the coefficients come from the complete new set.
void write(Multi_Filter& filter, const Eq_Section_Values& values)
{
    filter.frequency = static_cast<float>(values.frequency);
    filter.q = values.q;
    filter.gainDb = values.gainDb;
    filter.updateCoefficients();
}

// Pass filters ---------------------------------------------------------------------------------------------------

struct High_Pass_Row
{
    // Each step gives a bump section (frequency, Q, gain) plus the high-pass section's frequency
    // and Q; setHighPass gives the latter a gain of 0.
    int bumpFrequency;
    float bumpQ, bumpGain;
    int frequency;
    float q;
};

// [step 1..4][model]
constexpr std::array<std::array<High_Pass_Row, 3>, 4> highPassRows{{
    {{{56, 0.47f, -0.3f, 43, 0.92f}, {104, 0.54f, -0.1f, 41, 0.86f}, {40, 0.74f, 3.3f, 36, 0.59f}}},
    {{{69, 0.67f, -2.9f, 73, 1.25f}, {64, 1.18f, 1.5f, 70, 0.79f}, {65, 0.76f, 4.6f, 74, 0.62f}}},
    {{{182, 0.63f, -0.7f, 148, 1.02f}, {158, 0.6f, 3.6f, 152, 0.57f}, {134, 0.7f, 4.7f, 156, 0.62f}}},
    {{{342, 0.43f, -1.6f, 337, 1.21f}, {309, 0.96f, 1.8f, 343, 0.8f}, {313, 0.72f, 3.7f, 333, 0.66f}}},
}};

// Each row gives the low-pass shelf and the bump beside it; setLowPass then trims the bump's Q and
// gain per model.
struct Low_Pass_Row
{
    int shelfFrequency;
    float shelfQ, shelfGain;
    int bumpFrequency;
    float bumpQ, bumpGain;
};

// [rate row][step 0..4]
constexpr std::array<std::array<Low_Pass_Row, 5>, 7> lowPassRows{{
    {{{14800, 0.63f, -29.5f, 4685, 0.5f, 5.68f},
      {15200, 0.57f, -20.4f, 6540, 0.4f, 4.09f},
      {15150, 0.65f, -20.4f, 8285, 0.45f, 5.75f},
      {16700, 0.67f, -12.5f, 10337, 0.45f, 2.16f},
      {18680, 0.71f, -7.58f, 12782, 0.54f, 1.3f}}},
    {{{16085, 0.61f, -31.7f, 4722, 0.5f, 6.33f},
      {16300, 0.57f, -21.7f, 6609, 0.42f, 4.61f},
      {16747, 0.66f, -23.2f, 8511, 0.45f, 6.21f},
      {18900, 0.7f, -14.8f, 10367, 0.49f, 1.95f},
      {19755, 0.74f, -9.53f, 13273, 0.52f, 1.8f}}},
    {{{32451, 0.77f, -45.3f, 4917, 0.56f, 4.01f},
      {32085, 0.64f, -36.4f, 7004, 0.42f, 4.23f},
      {32100, 0.67f, -38.8f, 8689, 0.48f, 7.69f},
      {33698, 0.6f, -31.3f, 11526, 0.41f, 4.8f},
      {34211, 0.69f, -25.0f, 14393, 0.6f, 4.2f}}},
    {{{37300, 0.77f, -50.5f, 4917, 0.56f, 3.64f},
      {39094, 0.68f, -43.3f, 6830, 0.48f, 3.46f},
      {35283, 0.66f, -41.3f, 8572, 0.48f, 8.06f},
      {36614, 0.72f, -33.0f, 14675, 0.43f, 4.88f},
      {36885, 0.69f, -26.5f, 14738, 0.6f, 4.6f}}},
    {{{71600, 0.77f, -64.3f, 5150, 0.54f, 4.36f},
      {53500, 1.01f, -41.2f, 3550, 0.58f, 0.7f},
      {71955, 0.92f, -59.1f, 9240, 0.64f, 5.67f},
      {80800, 0.88f, -63.4f, 12531, 0.52f, 2.33f},
      {72401, 0.75f, -48.5f, 16170, 0.57f, 7.04f}}},
    {{{72302, 0.76f, -61.9f, 5085, 0.53f, 4.26f},
      {60103, 1.12f, -43.4f, 8397, 0.73f, -0.12f},
      {70695, 0.9f, -54.1f, 9240, 0.64f, 6.37f},
      {80300, 0.74f, -51.4f, 12531, 0.52f, 3.83f},
      {72401, 0.73f, -44.0f, 16170, 0.57f, 7.04f}}},
    {{{72802, 0.82f, -50.9f, 5085, 0.53f, 2.86f},
      {60103, 1.16f, -37.7f, 8397, 0.73f, -0.62f},
      {71195, 0.94f, -44.3f, 9240, 0.68f, 5.67f},
      {87398, 0.89f, -40.4f, 16931, 0.52f, 3.83f},
      {72401, 0.75f, -34.0f, 16170, 0.57f, 6.54f}}},
}};

// Bands ----------------------------------------------------------------------------------------------------------

// One row of a band table: shelf and counter-peak as linear functions of d (the gain position's size) and
// e = 1 - d. The counter-peak gain is limited: at most `counterLimit` on cut rows, at least on boost rows.
struct Band_Row
{
    double shelfFrequency, shelfFrequencyPerE;
    double shelfQ, shelfQPerE;
    double shelfGainPerD;
    double counterFrequency, counterFrequencyPerE;
    double counterQ, counterQPerE;
    double counterGainPerD, counterLimit;
    // Multiplies |b| before d and e are formed; rows listing only eleven values keep 1, while a
    // row with 0.97 at b = 1 gives d = 0.97 and e = 0.03, so its shelf gain peaks at 0.97 x
    // shelfGainPerD.
    double dScale = 1.0;
};

// [model][step 1..4]
constexpr std::array<std::array<Band_Row, 4>, 3> lowCutRows{{
    {{{51, 95, 0.73, 0.12, -18, 470, -40, 0.39, 0.06, 3.5, 1.8},
      {76, 140, 0.76, 0.13, -18, 640, -150, 0.4, 0.16, 3.8, 2},
      {125, 220, 0.79, 0, -17.6, 1084, -650, 0.44, 0, 4, 1.6},
      {230, 210, 0.73, 0.12, -16.7, 1500, -600, 0.34, 0, 2, 1.1}}},
    {{{43, 70, 0.61, 0.11, -20.4, 363, 0, 0.34, 0, 3.5, 1.6},
      {61, 100, 0.67, 0.24, -20.5, 522, 0, 0.36, 0.2, 3, 1.8},
      {99, 145, 0.73, 0.21, -19.7, 804, -130, 0.41, 0, 3.3, 1.7},
      {166, 190, 0.66, 0.24, -18.3, 831, 222, 0.23, 0.14, 2.1, 1.6}}},
    {{{36, 47, 0.57, 0.08, -20, 600, -320, 0.24, 0.05, 4.5, 2.2},
      {77, 120, 0.71, 0.1, -22, 560, -200, 0.29, 0.15, 5, 2.6},
      {103, 135, 0.72, 0.1, -23.3, 800, -250, 0.32, 0.1, 4.3, 2.5},
      {140, 230, 0.62, 0.25, -23, 930, 330, 0.27, 0.15, 3.8, 2.5}}},
}};

constexpr std::array<std::array<Band_Row, 4>, 3> lowBoostRows{{
    {{{70, 80, 0.72, 0.2, 17.6, 200, -50, 0.16, 0.14, -4, -2},
      {127, 125, 0.72, 0.18, 16.3, 510, -320, 0.34, 0, -4, -2.4, 0.97},
      {220, 140, 0.72, 0.05, 15.8, 640, -130, 0.3, 0.15, -3.6, -2.8, 0.94},
      {360, 280, 0.63, 0.12, 15.7, 980, -380, 0.37, 0.05, -4, -2.4, 0.9}}},
    {{{91, 48, 0.71, 0.17, 16, 444, -43, 0.35, 0, -3.1, -none},
      {126, 86, 0.69, 0.25, 16.2, 571, -200, 0.42, 0.02, -3.5, -none},
      {178, 110, 0.65, 0.15, 17.1, 656, -100, 0.36, 0, -4, -none},
      {241, 118, 0.75, 0.07, 16.1, 1655, -530, 0.33, 0.06, -1.7, -none}}},
    {{{93, 60, 0.59, 0.25, 16.6, 388, 0, 0.44, -0.05, -2.3, -none},
      {170, 130, 0.73, 0.2, 16.2, 455, -150, 0.33, 0, -2.7, -none},
      {212, 80, 0.78, 0.1, 16.3, 840, -440, 0.3, 0, -1.8, -none},
      {422, 105, 0.6, 0.2, 16.1, 1100, -420, 0.32, 0.2, -3.8, -none}}},
}};

// [model][step 1..3]
constexpr std::array<std::array<Band_Row, 3>, 3> highCutRows{{
    {{{2960, -2100, 6.44, -0.4, -16, 600, 140, 0.34, 0.1, 5, 1.9},
      {5035, -3550, 6.22, 1, -16.3, 700, 50, 0.35, 0.22, 3, 2.1},
      {8380, -6300, 6.27, 0, -15, 1120, 50, 0.44, 0.1, 3.8, 2.3}}},
    {{{3100, -2350, 4.51, 2.17, -18, 580, -100, 0.36, -0.04, 3.5, 2.8},
      {3524, -2430, 5.4, 1.4, -16.2, 632, -66, 0.4, 0, 2.6, 2.5},
      {6800, -4713, 5.75, 1.5, -14, 820, -314, 0.37, 0, 1.6, 1.2}}},
    {{{4010, -2950, 5.29, 3.25, -18.7, 460, -80, 0.36, 0, 2.4, 2.1},
      {4958, -3500, 5.49, 1.85, -17.1, 640, -32, 0.31, 0, 2.8, 1.8},
      {7850, -4002, 4.9, 1, -16.6, 1683, -420, 0.2, 0.06, 2.8, 1.6}}},
}};

constexpr std::array<std::array<Band_Row, 3>, 3> highBoostRows{{
    {{{2207, -1390, 3.5, 2.4, 16, 600, -35, 0.39, 0.12, -5.2, -4.7},
      {2850, -1900, 4.12, 0.4, 15.7, 730, -100, 0.28, 0.1, -3.7, -3.7},
      {5790, -4310, 5.55, 0.3, 14.4, 608, -90, 0.28, 0, -2.5, -1.6}}},
    {{{1846, -850, 2.8, 4.34, 15.3, 487, -200, 0.39, 0.03, -4.7, -4},
      {2270, -1000, 3.08, 2.7, 16.1, 620, -200, 0.3, 0.1, -5.1, -5},
      {6400, -4236, 4.51, 2, 16.1, 1110, -450, 0.22, 0, -2.3, -1.9}}},
    {{{1900, -800, 4.62, 2.3, 15, 630, -358, 0.25, 0, -4, -none},
      {2775, -1500, 4.26, 2.3, 15.4, 949, -254, 0.24, 0, -3.6, -none},
      {5936, -3500, 5.56, 1.18, 15.7, 2190, -668, 0.16, 0, -1.9, -none}}},
}};

// The shelf and counter-peak that step 0 uses as they stand, with no gain position applied.
struct Band_Fixed
{
    Eq_Section_Values shelf, counterPeak;
};

constexpr std::array<Band_Fixed, 3> lowStepZero{{
    {{280, 0.5f, 0.4f}, {165, 0.18f, 0.5f}},
    {{296, 0.86f, 0.4f}, {200, 0.38f, -0.1f}},
    {{355, 0.55f, 0.5f}, {310, 0.19f, 0.43f}},
}};

constexpr std::array<Band_Fixed, 3> highStepZero{{
    {{5300, 2.2f, 0.9f}, {450, 0.46f, -0.1f}},
    {{4300, 4.2f, 0.4f}, {410, 0.25f, -0.05f}},
    {{1700, 5.2f, 0.7f}, {510, 0.41f, -0.2f}},
}};

// [step 1..4][model]
constexpr std::array<std::array<Eq_Section_Values, 3>, 4> lowStepPeaks{{
    {{{220, 0.26f, 0.79f}, {70, 0.18f, 0.3f}, {230, 0.18f, 0.55f}}},
    {{{270, 0.3f, 0.73f}, {84, 0.18f, 0.3f}, {270, 0.18f, 0.48f}}},
    {{{350, 0.26f, 0.64f}, {94, 0.18f, 0.3f}, {260, 0.17f, 0.55f}}},
    {{{380, 0.25f, 0.5f}, {120, 0.18f, 0.3f}, {300, 0.16f, 0.55f}}},
}};

// Gain trims in dB, [step][model]; step 0 has none.
constexpr std::array<std::array<float, 3>, 5> lowGainTrims{{
    {{0.0f, 0.0f, 0.0f}},
    {{0.55f, 0.5f, 0.7f}},
    {{0.63f, 0.49f, 0.75f}},
    {{0.67f, 0.47f, 0.7f}},
    {{0.71f, 0.45f, 0.7f}},
}};
constexpr std::array<std::array<float, 3>, 4> highGainTrims{{
    {{0.0f, 0.0f, 0.0f}},
    {{0.6f, 0.2f, 0.3f}},
    {{0.6f, 0.0f, 0.3f}},
    {{0.55f, -0.2f, 0.3f}},
}};

// Evaluates a band row at gain position b into the shelf and counter-peak values.
void evaluate(const Band_Row& row, double b, Eq_Section_Values& shelf, Eq_Section_Values& counter)
{
    // Example, first model-0 low-cut row at b = -0.5: d = e = 0.5, shelf 51 + 47.5 = 98 Hz
    // (truncated), Q 0.79, -9 dB; counter-peak 450 Hz, Q 0.42, 1.75 dB, under its 1.8 limit.
    const double d = std::abs(b) * row.dScale;
    const double e = 1.0 - d;
    shelf.frequency = static_cast<int>(row.shelfFrequency + row.shelfFrequencyPerE * e);
    shelf.q = static_cast<float>(row.shelfQ + row.shelfQPerE * e);
    shelf.gainDb = static_cast<float>(row.shelfGainPerD * d);
    counter.frequency = static_cast<int>(row.counterFrequency + row.counterFrequencyPerE * e);
    counter.q = static_cast<float>(row.counterQ + row.counterQPerE * e);

    const auto gain = static_cast<float>(row.counterGainPerD * d);
    // Cut positions cap the counter-peak at counterLimit and boost positions floor it there; at b
    // = -1 that cut row's 3.5 dB becomes 1.8, and the first model-0 low-boost row at d = 0.54375
    // turns -2.175 into -2.
    counter.gainDb = b < 0.0 ? static_cast<float>(std::min(static_cast<double>(gain), row.counterLimit))
                             : static_cast<float>(std::max(static_cast<double>(gain), row.counterLimit));
}
} // namespace

// Eq_Pass_Filters ------------------------------------------------------------------------------------------------

Eq_Pass_Filters::Eq_Pass_Filters()
    : highPassBump(makeSection(1, 0)), highPassSection(makeSection(6, 0)), lowPassShelf(makeSection(4, 1)),
      lowPassBump(makeSection(1, 0))
{
}

// Stores the rate before preparing all four sections; setLowPass reads sampleRate through rateRow,
// so it should run after this.
void Eq_Pass_Filters::prepare(double rate, int maxBlock, int channels)
{
    sampleRate = rate;
    for (auto* filter : {highPassBump.get(), highPassSection.get(), lowPassShelf.get(), lowPassBump.get()})
        filter->prepare(rate, maxBlock, channels);
}

// Only stores and passes on the rate: the low-pass values stay from the row picked at the last
// setLowPass until setLowPass is called again.
void Eq_Pass_Filters::setRate(double rate)
{
    sampleRate = rate;
    for (auto* filter : {highPassBump.get(), highPassSection.get(), lowPassShelf.get(), lowPassBump.get()})
        filter->setRate(rate);
}

void Eq_Pass_Filters::applyValues(Multi_Filter& filter, const Eq_Section_Values& values)
{
    write(filter, values);
}

// Index 0 makes addTo leave the pair out; an index outside 1..4 or a model outside 0..2 keeps the
// previous values and rewrites both sections with them.
void Eq_Pass_Filters::setHighPass(int model, int index)
{
    highPassIndex = index;
    if (index >= 1 && index <= 4 && model >= 0 && model <= 2)
    {
        const auto& row = highPassRows[static_cast<size_t>(index - 1)][static_cast<size_t>(model)];
        highPassBumpValues = {row.bumpFrequency, row.bumpQ, row.bumpGain};
        highPassValues = {row.frequency, row.q, 0.0f};
    }
    applyValues(*highPassBump, highPassBumpValues);
    applyValues(*highPassSection, highPassValues);
}

void Eq_Pass_Filters::setLowPass(int model, int index)
{
    lowPassIndex = index;
    // Indices 0..4 pick a row for the current rate; index 5 only zeroes the bump gain, keeps the
    // old shelf values, and makes addTo leave both sections out; other indices keep the previous
    // values.
    if (index >= 0 && index <= 4)
    {
        // Each call starts from the table row, so the model trims never accumulate.
        const auto& row = lowPassRows[rateRow(sampleRate)][static_cast<size_t>(index)];
        shelfValues = {row.shelfFrequency, row.shelfQ, row.shelfGain};
        lowPassBumpValues = {row.bumpFrequency, row.bumpQ, row.bumpGain};

        const double q = static_cast<double>(row.bumpQ), gain = static_cast<double>(row.bumpGain);
        // The trims start from the table row each time; at 44100 and index 0 a model-1 bump goes
        // from 5.68 dB to 2.68 dB, and a model outside 0..2 keeps the row untouched.
        if (model == 0)
        {
            lowPassBumpValues.q = static_cast<float>(q - 0.02);
            lowPassBumpValues.gainDb = static_cast<float>(gain - 0.5);
        }
        else if (model == 1)
        {
            lowPassBumpValues.gainDb = static_cast<float>(gain - 3.0);
        }
        else if (model == 2)
        {
            lowPassBumpValues.q = static_cast<float>(q - 0.04);
            lowPassBumpValues.gainDb = static_cast<float>(gain - 1.1);
        }
    }
    else if (index == 5)
    {
        lowPassBumpValues.gainDb = 0.0f;
    }
    applyValues(*lowPassShelf, shelfValues);
    applyValues(*lowPassBump, lowPassBumpValues);
}

void Eq_Pass_Filters::setVariation(int rowA, int rowB, double scale, bool sameRows)
{
    loadRows(rowA, rowB, sameRows, variationA, variationB);
    // Each pass section takes one set on both channels: A for highPassBump and lowPassShelf, B for
    // highPassSection and lowPassBump.
    applyVariation(*highPassBump, variationA, variationA, scale);
    applyVariation(*highPassSection, variationB, variationB, scale);
    applyVariation(*lowPassShelf, variationA, variationA, scale);
    applyVariation(*lowPassBump, variationB, variationB, scale);
}

void Eq_Pass_Filters::process(juce::AudioBuffer<double>& buffer)
{
    // A cascade over the buffer holding just this object's active sections; addTo is the same
    // choice for a cascade the caller shares among bands.
    Filter_Cascade cascade(buffer);
    addTo(cascade);
    cascade.run();
}

void Eq_Pass_Filters::addTo(Filter_Cascade& cascade)
{
    // Goes by the stored indices, so a disabled stage is skipped even though its sections still
    // hold their last coefficients.
    if (highPassIndex != 0)
    {
        cascade.add(highPassBump.get());
        cascade.add(highPassSection.get());
    }
    if (lowPassIndex != 5)
    {
        cascade.add(lowPassShelf.get());
        cascade.add(lowPassBump.get());
    }
}

// Eq_Low_Band ----------------------------------------------------------------------------------------------------

Eq_Low_Band::Eq_Low_Band() : stepPeak(makeSection(1, 0)), shelf(makeSection(3, 1)), counterPeak(makeSection(1, 0)) {}

void Eq_Low_Band::prepare(double rate, int maxBlock, int channels)
{
    // Same order rule as the pass filters: the rate is stored before the sections are prepared.
    sampleRate = rate;
    for (auto* filter : {stepPeak.get(), shelf.get(), counterPeak.get()})
        filter->prepare(rate, maxBlock, channels);
}

void Eq_Low_Band::setRate(double rate)
{
    sampleRate = rate;
    for (auto* filter : {stepPeak.get(), shelf.get(), counterPeak.get()})
        filter->setRate(rate);
}

void Eq_Low_Band::set(int model, int newStep, float gain)
{
    // An out-of-range model or step skips the whole update, step and gainTrim included; the
    // sections are then rewritten with their previous values.
    const bool known = model >= 0 && model <= 2 && newStep >= 0 && newStep <= 4;
    if (known)
    {
        step = newStep;
        const auto m = static_cast<size_t>(model);
        gainTrim = lowGainTrims[static_cast<size_t>(newStep)][m];

        if (newStep == 0)
        {
            shelfValues = lowStepZero[m].shelf;
            counterPeakValues = lowStepZero[m].counterPeak;
            // A flat step peak; addTo also leaves stepPeak out while step is 0.
            stepPeakValues = {100, 0.5f, 0.0f};
        }
        else
        {
            // Example, model 0, step 1, gain 8: b0 = 0.55 + 8 - 0.35 = 8.2, plus 0.5 is 8.7, so b
            // = 0.54375; model 2 with gain 8 gives b0 = 8.35, plus min(1, 1.04) = 9.35, so b =
            // 0.584.
            double b0 = static_cast<double>(gainTrim + gain) - 0.35;
            if (model == 2 && b0 > 0.0)
                b0 += std::min(1.0, b0 * 0.125);
            if (model == 0)
                b0 += 0.5;
            const double b = b0 * 0.0625;

            const auto s = static_cast<size_t>(newStep - 1);
            // b < 0 takes the cut row and b = 0 the boost row, where d = 0 gives a 0 dB shelf.
            evaluate(b < 0.0 ? lowCutRows[m][s] : lowBoostRows[m][s], b, shelfValues, counterPeakValues);
            // The step peak comes straight from its table and does not follow the gain.
            stepPeakValues = lowStepPeaks[s][m];
        }
    }

    // Only a positive shelf gain counts here; any cut leaves 0.
    boostDb = std::max(shelfValues.gainDb, 0.0f);
    write(*stepPeak, stepPeakValues);
    write(*shelf, shelfValues);
    write(*counterPeak, counterPeakValues);
}

void Eq_Low_Band::setVariation(int rowA, int rowB, double scale, bool sameRows)
{
    loadRows(rowA, rowB, sameRows, variationA, variationB);
    // The two sets cross between the sections: the shelf takes A on the left and B on the right,
    // the counter-peak the reverse.
    applyVariation(*shelf, variationA, variationB, scale);
    applyVariation(*counterPeak, variationB, variationA, scale);
}

void Eq_Low_Band::process(juce::AudioBuffer<double>& buffer)
{
    Filter_Cascade cascade(buffer);
    addTo(cascade);
    cascade.run();
}

void Eq_Low_Band::addTo(Filter_Cascade& cascade)
{
    // Shelf and counter-peak are always added, in this order, with the step peak last when step is
    // not 0.
    cascade.add(shelf.get());
    cascade.add(counterPeak.get());
    if (step != 0)
        cascade.add(stepPeak.get());
}

// Eq_High_Band ---------------------------------------------------------------------------------------------------

Eq_High_Band::Eq_High_Band() : shelf(makeSection(4, 0)), counterPeak(makeSection(1, 0)) {}

void Eq_High_Band::prepare(double rate, int maxBlock, int channels)
{
    // Stores the rate, then prepares both sections with the same block size and channel count.
    sampleRate = rate;
    shelf->prepare(rate, maxBlock, channels);
    counterPeak->prepare(rate, maxBlock, channels);
}

void Eq_High_Band::setRate(double rate)
{
    sampleRate = rate;
    shelf->setRate(rate);
    counterPeak->setRate(rate);
}

void Eq_High_Band::set(int model, int newStep, float gain)
{
    // Steps run 0..3 here, one for each row of highGainTrims; this band stores no step, and addTo
    // always adds both sections.
    if (model >= 0 && model <= 2 && newStep >= 0 && newStep <= 3)
    {
        const auto m = static_cast<size_t>(model);
        gainTrim = highGainTrims[static_cast<size_t>(newStep)][m];

        if (newStep == 0)
        {
            shelfValues = highStepZero[m].shelf;
            counterPeakValues = highStepZero[m].counterPeak;
        }
        else
        {
            // Example, model 2, step 1, gain 10: b0 = 9.5 + 0.3 = 9.8; k = 3 adds min(1.5, 1.84) =
            // 1.5, then 0.3, giving 11.6 and b = 0.725, a 10.9 dB shelf on that boost row.
            double b0 = 0.95 * static_cast<double>(gain) + static_cast<double>(gainTrim);
            if (model == 2)
            {
                // The added lift shrinks with step: at most 1.5, 1.25 or 1 dB, and only for
                // positive b0; the 0.3 that follows applies to cuts as well.
                const double k = newStep == 1 ? 3.0 : newStep == 2 ? 2.5 : 2.0;
                if (b0 > 0.0)
                    b0 += std::min(k / 2.0, b0 * 0.0625 * k);
                b0 += 0.3;
            }
            const double b = b0 * 0.0625;

            const auto s = static_cast<size_t>(newStep - 1);
            // Same choice as the low band: negative b takes the cut row, zero or positive the
            // boost row.
            evaluate(b < 0.0 ? highCutRows[m][s] : highBoostRows[m][s], b, shelfValues, counterPeakValues);
        }
    }

    boostDb = std::max(shelfValues.gainDb, 0.0f);
    write(*shelf, shelfValues);
    write(*counterPeak, counterPeakValues);
}

void Eq_High_Band::setVariation(int rowA, int rowB, double scale, bool sameRows)
{
    loadRows(rowA, rowB, sameRows, variationA, variationB);
    // As in the low band, the shelf takes A left and B right, the counter-peak the reverse.
    applyVariation(*shelf, variationA, variationB, scale);
    applyVariation(*counterPeak, variationB, variationA, scale);
}

void Eq_High_Band::process(juce::AudioBuffer<double>& buffer)
{
    Filter_Cascade cascade(buffer);
    addTo(cascade);
    cascade.run();
}

void Eq_High_Band::addTo(Filter_Cascade& cascade)
{
    cascade.add(shelf.get());
    cascade.add(counterPeak.get());
}

// Eq_Mid_Band ----------------------------------------------------------------------------------------------------

namespace
{
struct Mid_Row
{
    double frequency, frequencyPerE, q, qPerE, gainPerD;
};

struct Mid_Step
{
    Mid_Row cut, boost;
};

// [model][hiQ][step 1..6]
constexpr std::array<std::array<std::array<Mid_Step, 6>, 2>, 3> midRows{{
    {{{{{{390, -20, 0.29, -0.08, -13}, {386, -80, 0.26, -0.11, 12.5}},
        {{670, -50, 0.3, -0.14, -12.5}, {665, 80, 0.26, -0.13, 13.2}},
        {{1635, -150, 0.28, -0.07, -12.5}, {1732, 300, 0.25, -0.1, 12.2}},
        {{3474, -400, 0.26, -0.1, -12.5}, {3226, 700, 0.2, -0.04, 12}},
        {{5180, -400, 0.38, -0.18, -13}, {4765, 1500, 0.36, -0.14, 12}},
        {{7500, -1000, 0.53, -0.23, -12.5}, {6540, 1500, 0.45, -0.08, 12}}}},
      {{{{387, -10, 0.49, -0.3, -17.5}, {360, 10, 0.38, -0.23, 17}},
        {{693, -50, 0.46, -0.26, -17.2}, {730, -40, 0.37, -0.21, 17.4}},
        {{1650, -150, 0.39, -0.2, -16.7}, {1622, -130, 0.34, -0.19, 16.3}},
        {{3600, -400, 0.34, -0.17, -17}, {3176, 1000, 0.33, -0.23, 16}},
        {{5250, -400, 0.57, -0.32, -17}, {5230, 350, 0.48, -0.37, 16}},
        {{7530, -800, 0.73, -0.42, -16.7}, {7230, 900, 0.62, -0.48, 16}}}}}},
    {{{{{{369, 5, 0.32, -0.06, -11.6}, {337, -10, 0.21, -0.06, 12.5}},
        {{715, -50, 0.3, -0.05, -11.4}, {735, -30, 0.23, -0.05, 13.3}},
        {{1527, -100, 0.28, 0.05, -11}, {1592, -100, 0.24, -0.07, 13}},
        {{3329, 20, 0.24, 0.07, -11.1}, {3629, -600, 0.2, 0.02, 12}},
        {{5225, -550, 0.37, -0.13, -11.7}, {5485, -200, 0.31, -0.07, 12}},
        {{7025, 1300, 0.48, -0.1, -11.6}, {7425, -900, 0.36, -0.04, 12}}}},
      {{{{351, 20, 0.47, -0.2, -16}, {346, 48, 0.32, -0.17, 16.3}},
        {{735, -70, 0.49, -0.3, -15.8}, {735, -55, 0.31, -0.14, 17.2}},
        {{1547, -120, 0.4, -0.09, -15.7}, {1592, -200, 0.33, -0.16, 16.3}},
        {{3329, -50, 0.32, -0.08, -15.5}, {3449, -350, 0.31, -0.11, 16}},
        {{5085, -250, 0.6, -0.32, -15.5}, {5285, -300, 0.46, -0.23, 16}},
        {{7125, 600, 0.67, -0.23, -15.44}, {6755, 450, 0.53, -0.26, 15.5}}}}}},
    {{{{{{380, 30, 0.28, -0.09, -12.3}, {357, 90, 0.28, -0.09, 12.1}},
        {{747, -60, 0.25, -0.09, -11.5}, {747, 100, 0.25, -0.09, 13.1}},
        {{1518, -400, 0.23, -0.08, -11.5}, {1618, 400, 0.23, -0.08, 12}},
        {{3262, -400, 0.25, -0.1, -12}, {3362, 100, 0.2, -0.04, 11}},
        {{5261, -100, 0.41, -0.25, -12}, {5261, 100, 0.32, -0.17, 11}},
        {{7220, 300, 0.54, -0.15, -12.3}, {7220, 0, 0.35, -0.13, 11}}}},
      {{{{372, 30, 0.55, -0.25, -16.5}, {355, -40, 0.44, -0.29, 18}},
        {{747, -60, 0.56, -0.31, -16.5}, {747, 100, 0.44, -0.26, 17}},
        {{1505, -400, 0.41, -0.24, -16}, {1618, 400, 0.41, -0.24, 16}},
        {{3262, -400, 0.37, -0.21, -16.7}, {2862, 100, 0.34, -0.18, 16.5}},
        {{5261, -100, 0.57, -0.41, -15.5}, {5261, 100, 0.52, -0.31, 16.5}},
        {{7220, 300, 0.8, -0.45, -16}, {7220, 0, 0.6, -0.35, 16.5}}}}}},
}};

// Gain trims in dB, [step 0..6][model].
constexpr std::array<std::array<double, 3>, 7> midGainTrims{{
    {{0, 0, 0}},
    {{0.46, 0.47, 0.45}},
    {{0.46, 0.47, 0.53}},
    {{0.6, 0.67, 0.45}},
    {{0.7, 0.77, 0.37}},
    {{0.75, 0.97, 0.3}},
    {{0.8, 1.17, 0.22}},
}};

// The model 1 lift of positive gains, by step 0..6.
constexpr std::array<double, 7> midModel1Lift{0, 1.5, 2, 1, 0, -1, -2};

constexpr std::array<double, 6> midCutCompensation{0.2, 0.1, 0.2, 0.2, 0.2, 0.3};
constexpr std::array<double, 6> midBoostCompensation{-0.1, -0.1, -0.1, -0.1, -0.2, -0.2};

struct Mid_Fixed
{
    int frequency;
    double q, gainDb;
};
constexpr std::array<Mid_Fixed, 3> midStepZero{{{356, 0.21, 0.5}, {500, 0.15, 0.6}, {400, 0.16, 0.5}}};
} // namespace

Eq_Mid_Band::Eq_Mid_Band() : peak(makeSection(1, 0)) {}

void Eq_Mid_Band::prepare(double rate, int maxBlock, int channels)
{
    sampleRate = rate;
    peak->prepare(rate, maxBlock, channels);
}

void Eq_Mid_Band::setRate(double rate)
{
    sampleRate = rate;
    peak->setRate(rate);
}

void Eq_Mid_Band::set(int model, int hiQ, int step, double gain)
{
    // Out-of-range settings keep the previous peak values and gainCompDb but still rewrite the
    // section and boostDb.
    if (model >= 0 && model <= 2 && hiQ >= 0 && hiQ <= 1 && step >= 0 && step <= 6)
    {
        const auto m = static_cast<size_t>(model);
        if (step == 0)
        {
            // Step 0 uses fixed values and leaves gainPosition and both compensation coefficients
            // as they were.
            peakFrequency = midStepZero[m].frequency;
            peakQ = midStepZero[m].q;
            peakGainDb = midStepZero[m].gainDb;
            gainCompDb = 0.0;
        }
        else
        {
            const double t = midGainTrims[static_cast<size_t>(step)][m];
            double b = 0.0;
            if (model == 1)
            {
                // Example, model 1, step 1, gain 6: x = 6.47; lift k = 1.5 adds min(0.75, 0.539) =
                // 0.539, then 0.5, giving 7.509 and b = 0.4171.
                double x = gain + t;
                const double k = midModel1Lift[static_cast<size_t>(step)];
                // Steps 4..6 have k of 0, -1 and -2; a negative k makes min pick the larger drop,
                // so x = 6 with k = -2 loses 1 rather than 0.67.
                if (x > 0.0)
                    x += std::min(k / 2.0, x * 0.05555 * k);
                x += 0.5;
                b = x * 0.05555;
            }
            else
            {
                b = (gain + t) * 0.05555;
            }
            gainPosition = b;

            const double d = std::abs(b), e = 1.0 - d;
            const auto s = static_cast<size_t>(step - 1);
            const auto& steps = midRows[m][static_cast<size_t>(hiQ)][s];
            // Here b = 0 counts as a cut (the shelving bands count it as a boost).
            const auto& row = b > 0.0 ? steps.boost : steps.cut;
            // Frequency truncates toward zero: the model-1 boost row at b = 0.4171 gives 337 -
            // 5.83 = 331 Hz, Q 0.175 and 5.21 dB.
            peakFrequency = static_cast<int>(row.frequency + row.frequencyPerE * e);
            peakQ = row.q + row.qPerE * e;
            peakGainDb = row.gainPerD * d;

            cutCoefficient = midCutCompensation[s];
            // Model 2 raises each boost coefficient by 0.4, so step 1 gives 0.3 and b = 0.5 gives
            // 0.15 dB; a cut at b = -0.5 on step 1 gives 0.5 x 0.2 = 0.1 dB.
            boostCoefficient = midBoostCompensation[s] + (model == 2 ? 0.4 : 0.0);
            gainCompDb = b > 0.0 ? b * boostCoefficient : std::abs(b) * cutCoefficient;
        }
    }

    // Values are narrowed to float only here, and coefficients are recomputed after all three are
    // set.
    peak->frequency = static_cast<float>(peakFrequency);
    peak->q = static_cast<float>(peakQ);
    peak->gainDb = static_cast<float>(peakGainDb);
    peak->updateCoefficients();
    // Only a positive peak gain counts; a cut or step-0 negative gain leaves 0.
    boostDb = peakGainDb > 0.0 ? peakGainDb : 0.0;
}

void Eq_Mid_Band::setVariation(int rowA, int rowB, double scale, bool sameRows)
{
    // This band keeps the rows' decimal values in double precision.
    loadVariationRow(Variation_Set::A, rowA, false, variationA);
    if (sameRows)
        variationB = variationA;
    else
        loadVariationRow(Variation_Set::B, rowB, false, variationB);
    // Unlike the pass filters, the peak takes set A on the left and set B on the right.
    applyVariation(*peak, variationA, variationB, scale);
}

void Eq_Mid_Band::process(juce::AudioBuffer<double>& buffer)
{
    // A single section, so it processes the buffer directly without building a cascade.
    peak->process(buffer);
}

void Eq_Mid_Band::addTo(Filter_Cascade& cascade)
{
    cascade.add(peak.get());
}
