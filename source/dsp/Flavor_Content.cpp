/*
 * Serves embedded recordings by sample rate: flavor impulse responses by rate, EQ model (0–2) and
 * flavor (1–6), and analog noise by rate. A table of every item is built once, on first lookup;
 * resources the binary data lacks become empty items, as do lookups outside the lists.
 */
#include "dsp/Flavor_Content.h"

#include "Corvane_BinaryData.h"

#include <array>
#include <cstdio>

namespace
{
constexpr std::array<int, 7> impulseRates{44100, 48000, 64000, 88200, 96000, 176400, 192000};
constexpr std::array<int, 9> noiseRates{22050, 32000, 44100, 48000, 64000, 88200, 96000, 176400, 192000};

// Absent data or a size of zero or less gives an empty item, never a pointer with a bad length.
Embedded_Item named(const char* resourceName)
{
    int size = 0;
    const char* data = CorvaneData::getNamedResource(resourceName, size);
    if (data == nullptr || size <= 0)
        return {};
    return {data, static_cast<std::size_t>(size)};
}

struct Content_Table
{
    std::array<std::array<std::array<Embedded_Item, 6>, 3>, impulseRates.size()> impulses{};
    std::array<Embedded_Item, noiseRates.size()> noises{};

    Content_Table()
    {
        // The binary data's names are the file names with '.' turned into '_'.
        char name[64];
        for (size_t r = 0; r < impulseRates.size(); ++r)
            for (int model = 0; model < 3; ++model)
                for (int flavor = 1; flavor <= 6; ++flavor)
                {
                    // For example, rate 48000, model 1, flavor 3 gives flavor_ir_48000_m1_f3_wav.
                    std::snprintf(name, sizeof name, "flavor_ir_%d_m%d_f%d_wav", impulseRates[r], model, flavor);
                    impulses[r][static_cast<size_t>(model)][static_cast<size_t>(flavor - 1)] = named(name);
                }
        for (size_t r = 0; r < noiseRates.size(); ++r)
        {
            std::snprintf(name, sizeof name, "analog_noise_%d_wav", noiseRates[r]);
            noises[r] = named(name);
        }
    }
};

const Content_Table& table()
{
    // The language initialises this once, even if first calls race.
    static const Content_Table content;
    return content;
}
} // namespace

Embedded_Item flavorImpulseResponse(int rate, int eqModel, int flavor) noexcept
{
    // Flavor counts from 1, so flavor 3 sits at index 2.
    if (eqModel < 0 || eqModel > 2 || flavor < 1 || flavor > 6)
        return {};
    for (size_t r = 0; r < impulseRates.size(); ++r)
        if (impulseRates[r] == rate)
            return table().impulses[r][static_cast<size_t>(eqModel)][static_cast<size_t>(flavor - 1)];
    return {};
}

Embedded_Item noiseRecording(int rate) noexcept
{
    // Noise also covers 22050 and 32000, which impulses lack.
    for (size_t r = 0; r < noiseRates.size(); ++r)
        if (noiseRates[r] == rate)
            return table().noises[r];
    return {};
}
