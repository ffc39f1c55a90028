// Per-rate figures of the Analog Flavor impulse responses: their latency in samples and their make-up gain.
#pragma once

#include <array>

struct Flavor_Rate_Figures
{
    int latencySamples;
    double makeupDb;
};

struct Flavor_Rate_Row
{
    int rate;
    int latencySamples;
    float makeupDb; // single precision, as the voicing was tuned
};

inline constexpr std::array<Flavor_Rate_Row, 7> Flavor_Rate_Table{{
    {44100, 19, 7.31f},
    {48000, 20, 6.58f},
    {64000, 27, 3.95f},
    {88200, 29, 1.29f},
    {96000, 32, 0.55f},
    {176400, 60, -4.73f},
    {192000, 64, -5.47f},
}};

// The figures for a sample rate, compared as an integer; rates above 200 kHz use the 192 kHz row. A rate missing from
// the table gives false and leaves the caller's previous figures in force.
inline bool flavorFiguresForRate(double sampleRate, Flavor_Rate_Figures& figures) noexcept
{
    const int rate = static_cast<int>(sampleRate);
    for (const auto& row : Flavor_Rate_Table)
    {
        if (row.rate == rate || (rate > 200000 && row.rate == 192000))
        {
            figures = {row.latencySamples, static_cast<double>(row.makeupDb)};
            return true;
        }
    }
    return false;
}
