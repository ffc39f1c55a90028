// The hand-over from other threads to the audio thread.
//
// A request stores its value and raises its bit; the audio thread takes all raised bits at the start of its next
// block and applies them in a fixed order. Any thread may post; the last value posted for a kind wins. Nothing here
// waits or allocates.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

class Chain_Requests
{
  public:
    // The order of the enumerators is the order in which the audio thread applies them.
    enum Kind : std::uint32_t
    {
        Preamp_Model,
        Comp_Model,
        Comp_Ratio_Step,
        Comp_Recovery_Step,
        Eq_Model,
        Analog_Flavor,
        Oversampling,
        Analog_Noise,
        High_Band,
        Mid_Band,
        Low_Band,
        Count
    };

    void post(Kind kind, int value) noexcept
    {
        values[kind].store(value, std::memory_order_relaxed);
        pending.fetch_or(1u << kind, std::memory_order_release);
    }

    // Audio thread (or processing stopped): the raised bits, cleared.
    std::uint32_t take() noexcept { return pending.exchange(0, std::memory_order_acquire); }

    int value(Kind kind) const noexcept { return values[kind].load(std::memory_order_relaxed); }

    static bool has(std::uint32_t taken, Kind kind) noexcept { return (taken & (1u << kind)) != 0; }

  private:
    std::array<std::atomic<int>, Count> values{};
    std::atomic<std::uint32_t> pending{0};
};
