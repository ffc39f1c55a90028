// What a host hands JUCE's plug-in clients besides the state: parameter values, UTF-16 text in fixed buffers, stream
// reads, and the connection messages between a VST3 component and its controller. The clients are compiled from
// patched copies (cmake/CorvaneVst3Patch.cmake, cmake/CorvaneVst2Patch.cmake) that call these functions, and our own
// parameters use the same value rule. No JUCE or SDK types: the header is included into JUCE's clients.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace corvane
{
// A host's value for a parameter as the parameter may hold it: empty for a NaN (nothing changes), else within 0..1.
// Float for what a parameter holds, double for what a VST3 controller keeps.
template <typename Value> std::optional<Value> acceptedHostValue(Value value)
{
    if (std::isnan(value))
        return std::nullopt;
    return std::clamp(value, Value(0), Value(1));
}

// The sample rates the plug-in prepares for: every rate hosts run at. The delay lines and the compressor's history
// are sized by the rate, so a rate far above the range takes memory without bound (an infinite one never finishes
// sizing them), and a rate that is not positive makes every block non-finite. A rate outside the range, or not a
// number, is refused: the VST3 client answers setupProcessing with kResultFalse, and whichever client passes it on,
// the plug-in stays unprepared and its blocks come out silent.
inline constexpr double minSampleRate = 8000.0;
inline constexpr double maxSampleRate = 768000.0;

inline bool acceptedSampleRate(double rate)
{
    return rate >= minSampleRate && rate <= maxSampleRate;
}

// A host's UTF-16 text in a buffer of `capacity` units, as UTF-8. The text ends at the first zero unit or at the
// buffer's end: hosts fill a whole String128 without a terminator, and nothing past the buffer is ever read. A unit
// that is half of a surrogate pair without its other half becomes U+FFFD, by the one rule of
// shared_constants/Utf8_Text.h.
std::string hostText(const char16_t* units, size_t capacity);

// Reads up to `count` bytes into `destination` through `read(to, count)`, which returns the bytes one read of the
// host's stream reports. Reads go on where the last one ended, as streams (hosts', network storage's) may read short,
// until `count` bytes or a read that reports none. A read's bytes are taken whatever status it reports: some streams
// report a failure with the last bytes of the stream, or with every read. A read is never taken for more than it was
// asked. Returns the bytes read.
template <typename Read> std::int32_t readUpTo(Read&& read, char* destination, std::int32_t count)
{
    std::int32_t total = 0;
    while (total < count)
    {
        const std::int32_t reported = read(destination + total, count - total);
        if (reported <= 0)
            break;
        total += std::min(reported, count - total);
    }
    return total;
}

// A processor that says whether it took the state it was handed, so that the VST3 client can tell the host that a
// state it could not use was not restored. A processor without it is taken to accept every state, as in JUCE.
class State_Restorer
{
  public:
    // True when the state was taken; false when it was refused whole and nothing changed.
    virtual bool restoreState(const void* data, size_t size) = 0;

  protected:
    ~State_Restorer() = default;
};

// VST3 controllers of this module that are waiting for their component. A host may connect the two through proxies of
// its own, so that neither can ask the other for its interfaces; the controller then sends its address in a message.
// A message's number is outside input: it only selects among the controllers listed here, it never becomes a pointer.
// Any thread.
class Vst3_Awaiting_Controllers
{
  public:
    void add(void* controller);
    void remove(void* controller);

    // The waiting controller whose address is `number`, handed to `use` while the list still holds it (so that a
    // controller going away at the same time waits) and then taken off the list. False when none is.
    template <typename Use> bool take(std::int64_t number, Use&& use)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const auto found =
            std::find_if(waiting.begin(), waiting.end(),
                         [number](void* controller)
                         { return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(controller)) == number; });
        if (found == waiting.end())
            return false;
        use(*found);
        waiting.erase(found);
        return true;
    }

  private:
    std::mutex mutex;
    std::vector<void*> waiting;
};

// The list of this module's controllers.
Vst3_Awaiting_Controllers& awaitingVst3Controllers();
} // namespace corvane
