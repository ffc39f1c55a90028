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

// The block sizes the plug-in prepares for. A host's announced maximum is only a hint: hosts announce 0 or 1 and then
// send hundreds of samples, render offline in longer blocks than they announced, or announce sizes no buffer can take.
// The clients prepare for the announced size brought within these bounds and hand longer blocks to the processor in
// pieces of the prepared size, so the size only decides how long a piece is. The upper bound covers the longest
// buffers hosts offer (8,192 samples) twice over; the lower keeps a host that announced next to nothing from costing a
// call per sample.
inline constexpr int minPreparedBlock = 512;
inline constexpr int maxPreparedBlock = 16384;

// What the clients prepare for when a host announces `announced` samples (any value, negative too).
constexpr int preparedBlockSize(std::int64_t announced)
{
    return static_cast<int>(std::clamp<std::int64_t>(announced, minPreparedBlock, maxPreparedBlock));
}

// Content scale factors a host may set for the editor: the range real screens use. Beyond it the editor's window and
// its backing image grow past what the window system's and the image's size arithmetic can take.
inline constexpr double minHostScale = 1.0;
inline constexpr double maxHostScale = 4.0;

// Whether a host's content scale factor is taken (a NaN is not).
template <typename Value> bool acceptedHostScale(Value scale)
{
    return scale >= Value(minHostScale) && scale <= Value(maxHostScale);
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
    // A controller calls this before it is freed, so that nothing listed is ever freed memory.
    void remove(void* controller);

    // Hands the waiting controller whose address is `number` to `retain(controller)`, which takes a reference to it
    // if it still has one (a controller whose count has reached zero is being destroyed and waits to remove itself)
    // and says whether it did. Only then is it taken off the list and true returned; the caller owns that reference.
    // `retain` runs under the list's lock, where no controller listed can be freed: it must only take a reference,
    // never release one (a controller's destructor takes the same lock). False when no controller was taken.
    template <typename Retain> bool take(std::int64_t number, Retain&& retain)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const auto found =
            std::find_if(waiting.begin(), waiting.end(),
                         [number](void* controller)
                         { return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(controller)) == number; });
        if (found == waiting.end() || !retain(*found))
            return false;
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
