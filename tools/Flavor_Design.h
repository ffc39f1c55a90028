// The sound of the "Analog Flavor" impulse responses: one target magnitude curve per flavor and EQ model, written as
// a few analogue-prototype sections (shelves, peaks, a gentle second-order low-pass) evaluated on the jw axis in Hz.
// Because the curve is defined in Hz and not per sample rate, every rate's response carries the same colour.
//
// Shared by the content generator (which designs the responses from it) and by the tests (which measure the embedded
// responses against it). See tools/README.md for the design method.
#pragma once

#include "dsp/Flavor_Tables.h"

#include <array>
#include <cmath>
#include <complex>

namespace flavor_design
{
enum class Kind
{
    None,
    Low_Shelf,
    High_Shelf,
    Peak,
    Low_Pass
};

struct Section
{
    Kind kind;
    double frequency; // Hz
    double q;
    double gainDb; // unused by Low_Pass
};

struct Flavor
{
    const char* name;
    std::array<Section, 4> sections;
};

inline constexpr int Flavor_Count = 6;
inline constexpr int Model_Count = 3;

// Flavor 1..6 in the order of the "Analog Flavor" choices. Levels are relative to the passband: every curve stays
// within about a decibel of 0 dB through the mids, so a flavor change colours the sound without a jump in loudness.
inline constexpr std::array<Flavor, Flavor_Count> Flavors{{
    // A clean console path: a breath of low-mid weight, a top that only starts to fall far above the audio band.
    {"None", {{{Kind::Peak, 120.0, 0.7, 0.3}, {Kind::Low_Pass, 60000.0, 0.6, 0.0}, {}, {}}}},
    // Open, airy top: a broad high shelf with an air lift near 16 kHz, a touch of presence, the lowest bass tightened.
    {"M-AIR",
     {{{Kind::High_Shelf, 8000.0, 0.6, 2.0},
       {Kind::Peak, 16000.0, 0.8, 1.2},
       {Kind::Peak, 3000.0, 1.0, 0.5},
       {Kind::Low_Shelf, 60.0, 0.7, -0.5}}}},
    // Hard, forward mids: upper-mid bite, lean low mids, a firm low end and a slightly rounded extreme top.
    {"CRN-H",
     {{{Kind::Peak, 2200.0, 0.8, 1.6},
       {Kind::Peak, 350.0, 0.9, -0.8},
       {Kind::Low_Shelf, 100.0, 0.7, 0.6},
       {Kind::Low_Pass, 26000.0, 0.7, 0.0}}}},
    // Console warmth: a broad low shelf, softened upper mids and a gentle high roll-off.
    {"Console1",
     {{{Kind::Low_Shelf, 150.0, 0.6, 1.2},
       {Kind::Peak, 600.0, 0.7, 0.3},
       {Kind::Peak, 4500.0, 0.8, -0.4},
       {Kind::Low_Pass, 32000.0, 0.6, 0.0}}}},
    // A darker, thicker console: more low body, a slight dip in the honk region, an earlier high roll-off.
    {"Console2",
     {{{Kind::Low_Shelf, 110.0, 0.7, 1.6},
       {Kind::Peak, 250.0, 0.8, 0.6},
       {Kind::Peak, 1600.0, 0.9, -0.4},
       {Kind::Low_Pass, 24000.0, 0.65, 0.0}}}},
    // An obvious "vintage" colour: a kick-drum bump, scooped mids, a bright presence peak, a band-limited top.
    {"Fake",
     {{{Kind::Peak, 65.0, 1.1, 1.8},
       {Kind::Peak, 800.0, 0.8, -1.0},
       {Kind::Peak, 4200.0, 1.4, 2.0},
       {Kind::Low_Pass, 19000.0, 0.75, 0.0}}}},
}};

// Each EQ model varies its flavors slightly: section gains scaled, section frequencies moved.
struct Model_Tweak
{
    double gainScale;
    double frequencyScale;
};

inline constexpr std::array<Model_Tweak, Model_Count> Model_Tweaks{{{1.0, 1.0}, {1.2, 0.92}, {0.85, 1.08}}};

// Rates with a response set, the length of their responses and, from the flavor rate table, the position of the main
// peak (the latency the processor reports).
struct Rate_Set
{
    int rate;
    int length;
};

inline constexpr std::array<Rate_Set, 7> Rate_Sets{{
    {44100, 1342},
    {48000, 1461},
    {64000, 1949},
    {88200, 2685},
    {96000, 2923},
    {176400, 5371},
    {192000, 5847},
}};

inline const Flavor_Rate_Row& rateRow(int rate)
{
    for (const auto& row : Flavor_Rate_Table)
        if (row.rate == rate)
            return row;
    return Flavor_Rate_Table[1];
}

// The passband level of every response at a rate: the inverse of the rate's make-up, so that the processor's
// make-up brings "None" back to unity.
inline double passbandGain(int rate)
{
    return std::pow(10.0, -static_cast<double>(rateRow(rate).makeupDb) / 20.0);
}

inline std::complex<double> sectionResponse(const Section& s, const Model_Tweak& tweak, double hz)
{
    const std::complex<double> x(0.0, hz / (s.frequency * tweak.frequencyScale));
    const double a = std::pow(10.0, s.gainDb * tweak.gainScale / 40.0);
    const double sa = std::sqrt(a);
    switch (s.kind)
    {
    case Kind::Low_Shelf:
        return a * (x * x + (sa / s.q) * x + a) / (a * x * x + (sa / s.q) * x + 1.0);
    case Kind::High_Shelf:
        return a * (a * x * x + (sa / s.q) * x + 1.0) / (x * x + (sa / s.q) * x + a);
    case Kind::Peak:
        return (x * x + (a / s.q) * x + 1.0) / (x * x + x / (a * s.q) + 1.0);
    case Kind::Low_Pass:
        return 1.0 / (x * x + x / s.q + 1.0);
    case Kind::None:
        break;
    }
    return 1.0;
}

// Target magnitude of flavor 1..6 and EQ model 0..2 at a frequency, in dB relative to the passband.
inline double targetDb(int flavor, int model, double hz)
{
    const auto& f = Flavors[static_cast<size_t>(flavor - 1)];
    const auto& tweak = Model_Tweaks[static_cast<size_t>(model)];
    std::complex<double> h = 1.0;
    for (const auto& s : f.sections)
        h *= sectionResponse(s, tweak, hz);
    return 20.0 * std::log10(std::abs(h));
}

// File (and embedded resource) names.
inline constexpr const char* Impulse_Name_Format = "flavor_ir_%d_m%d_f%d.wav"; // rate, EQ model, flavor
inline constexpr const char* Noise_Name_Format = "analog_noise_%d.wav";        // rate

inline constexpr std::array<int, 9> Noise_Rates{22050, 32000, 44100, 48000, 64000, 88200, 96000, 176400, 192000};

// The noise recordings: 299 periods of 50 Hz (5.98 s), so the hum loops seamlessly at every rate.
inline constexpr int Noise_Hum_Periods = 299;
inline constexpr double Noise_Hum_Hz = 50.0;
inline constexpr double Noise_Hiss_Rms = 0.15;                                     // -16.5 dBFS
inline constexpr std::array<double, 3> Noise_Hum_Amplitudes{0.006, 0.003, 0.0015}; // 50, 100, 150 Hz

inline int noiseLength(int rate)
{
    return rate / static_cast<int>(Noise_Hum_Hz) * Noise_Hum_Periods;
}
} // namespace flavor_design
