// Per-rate figures of the Analog Flavor impulse responses: their latency in samples and their make-up gain.
#pragma once

struct Flavor_Rate_Figures
{
    int latencySamples;
    double makeupDb;
};

// The figures for a sample rate (compared as an integer). A rate missing from the table gives false and leaves the
// caller's previous figures in force; rates above 200 kHz use the 192 kHz row.
inline bool flavorFiguresForRate(double sampleRate, Flavor_Rate_Figures& figures) noexcept
{
    switch (static_cast<int>(sampleRate))
    {
    case 44100:
        figures = {19, static_cast<double>(7.31f)};
        return true;
    case 48000:
        figures = {20, static_cast<double>(6.58f)};
        return true;
    case 64000:
        figures = {27, static_cast<double>(3.95f)};
        return true;
    case 88200:
        figures = {29, static_cast<double>(1.29f)};
        return true;
    case 96000:
        figures = {32, static_cast<double>(0.55f)};
        return true;
    case 176400:
        figures = {60, static_cast<double>(-4.73f)};
        return true;
    case 192000:
        figures = {64, static_cast<double>(-5.47f)};
        return true;
    default:
        if (static_cast<int>(sampleRate) > 200000)
        {
            figures = {64, static_cast<double>(-5.47f)};
            return true;
        }
        return false;
    }
}
