// The settings of the signal chain that the benchmark times and the real-time-safety tests run, in one table so the
// two can never drift apart. A case is a list of plain parameter values on top of the defaults: it names what a user
// sets, not how the chain is built, so the table stays right as stages land.
#pragma once

#include "processor/Kavo_Plugin_Template_Stages.h"
#include "processor/Parameters.h"

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane_test
{
struct Chain_Setting
{
    const char* id;
    float plain;
};

struct Chain_Case
{
    const char* name; // letters, digits and underscores: it names a benchmark and a test
    std::vector<Chain_Setting> settings;
};

// The host shapes every case runs at: sample rates and prepared block sizes.
inline constexpr std::array<int, 3> Bench_Rates{44100, 48000, 96000};
inline constexpr std::array<int, 3> Bench_Block_Sizes{64, 512, 2048};

inline std::vector<Chain_Case> makeChainCases()
{
    using namespace ParamId;

    // The EQ and compressor cases move their controls off the values where a stage may pass the signal through
    // untouched, so each model does its full work.
    const std::vector<Chain_Setting> eqBandsInUse{
        {Hi_Gain, 4.0f}, {Mid_Gain, -3.0f}, {Low_Gain, 3.0f}, {High_Pass, 1.0f}, {Low_Pass, 3.0f}};
    const std::vector<Chain_Setting> compressing{{Threshold, -15.0f}, {Ratio, 3.0f}};
    const auto with = [](std::vector<Chain_Setting> settings, const std::vector<Chain_Setting>& more)
    {
        settings.insert(settings.end(), more.begin(), more.end());
        return settings;
    };

    return {
        {"Default", {}},
        {"Preamp_84", {{Preamp_Select, 0.0f}}},
        {"Preamp_31", {{Preamp_Select, 1.0f}}},
        {"Preamp_Mod", {{Preamp_Select, 2.0f}}},
        {"Comp_25", with({{Comp_Select, 0.0f}}, compressing)},
        {"Comp_32", with({{Comp_Select, 1.0f}}, compressing)},
        {"Eq_84", with({{Eq_Select, 0.0f}}, eqBandsInUse)},
        {"Eq_31", with({{Eq_Select, 1.0f}}, eqBandsInUse)},
        {"Eq_Mod", with({{Eq_Select, 2.0f}}, eqBandsInUse)},
        {"Flavor_M_AIR", {{Analog_Flavor, 1.0f}}},
        {"Flavor_CRN_H", {{Analog_Flavor, 2.0f}}},
        {"Flavor_Console1", {{Analog_Flavor, 3.0f}}},
        {"Flavor_Console2", {{Analog_Flavor, 4.0f}}},
        {"Flavor_Fake", {{Analog_Flavor, 5.0f}}},
        {"Nuance_Slam_On", {{Nuance_Slam, 1.0f}}},
        {"Oversampling_In", {{OverSampling, 1.0f}}},
        {"Analog_Noise_On", {{Analog_Noise, 2.0f}}},
        // Every stage in the signal path at once, each in a costly setting: a driven preamp on the mic input, a
        // parallel compressor working hard with automatic recovery, every EQ band and both pass filters, a flavor,
        // the ageing at its maximum, oversampling and the noise floor.
        {"Worst_Case", with({{Preamp_Select, 0.0f},
                             {Preamp, 40.0f},
                             {Line_Mic, 1.0f},
                             {Comp_Select, 1.0f},
                             {Threshold, -20.0f},
                             {Ratio, 4.0f},
                             {Recovery, 4.0f},
                             {Comp_Mix, 50.0f},
                             {Nuance_Slam, 1.0f},
                             {Eq_Select, 2.0f},
                             {Analog_Flavor, 4.0f},
                             {Condition, 100.0f},
                             {OverSampling, 1.0f},
                             {Analog_Noise, 2.0f}},
                            eqBandsInUse)},
    };
}

inline const std::vector<Chain_Case>& chainCases()
{
    static const std::vector<Chain_Case> cases = makeChainCases();
    return cases;
}

inline const Chain_Case& chainCase(const std::string& name)
{
    for (const auto& c : chainCases())
        if (name == c.name)
            return c;
    throw std::runtime_error("no chain case " + name);
}

// Sets the case's parameters as a host's automation would (any thread but the audio thread's callback).
inline void applyCase(Kavo_Plugin_Template& processor, const Chain_Case& chainCase)
{
    for (const auto& s : chainCase.settings)
    {
        auto* p = processor.valueTreeState.getParameter(s.id);
        if (p == nullptr)
            throw std::runtime_error(std::string("no parameter ") + s.id);
        p->setValueNotifyingHost(p->convertTo0to1(s.plain));
    }
}
} // namespace corvane_test
