// The mix of two pictures of the same area by a weight: what the background shows of the aged overlay at the opacity
// Condition sets (see Background_Layers.cpp). It runs over the whole overlay at every new Condition value, 30 times a
// second while Condition moves, so it takes as many bytes at a time as the processor can.
#pragma once

#include <juce_core/juce_core.h>

namespace corvane
{
// result[i] = from[i] * (255 - weight) / 255 + to[i] * weight / 255, rounded to the nearest step, for `bytes` bytes;
// weight in 0..255. `result` may be `from` or `to`.
void mixBytes(const juce::uint8* from, const juce::uint8* to, juce::uint8* result, int bytes,
              juce::uint32 weight) noexcept;

// The ways mixBytes can take, the widest the processor has first; a path's row ends by the narrower steps. Tests
// take each one whichever the processor picks.
enum class Mix_Path
{
    bytes,
    sse2,
    avx2
};
// False where the processor (or the build's target) lacks the path.
bool mixPathAvailable(Mix_Path path) noexcept;
void mixBytesBy(Mix_Path path, const juce::uint8* from, const juce::uint8* to, juce::uint8* result, int bytes,
                juce::uint32 weight) noexcept;
} // namespace corvane
