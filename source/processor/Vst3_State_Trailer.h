// The VST3 component state as JUCE's VST3 client frames it: our own state, then (for a plug-in without a bypass
// parameter of its own) the client's private tree holding the host's bypass switch:
//
//   [our state] [int64 0] [private tree, N bytes] [int64 N, little-endian] ["JUCEPrivateData"]
//
// JUCE reads that tail with ValueTree::readFromData, which recurses, allocates whatever counts and sizes the bytes
// claim and trusts the frame's arithmetic. A project file is outside input, so the client (patched at configure time,
// see cmake/CorvaneVst3Patch.cmake) asks these functions instead. No JUCE types: the header is included into JUCE's
// own VST3 client. Any thread; no state.
#pragma once

#include <cstddef>
#include <optional>

namespace corvane
{
// The most the VST3 client takes from a host's state stream: our state reader's 1 MB cap and room for the frame.
// A longer stream is refused whole before it is buffered.
inline constexpr size_t maxVst3StateBytes = (1 << 20) + (64 << 10);

struct Vst3_State_Split
{
    // Our own state: the blob's first `stateBytes` bytes (0: nothing to hand to setStateInformation).
    size_t stateBytes = 0;
    // The private tree: `trailerBytes` bytes at `trailerOffset` (0: no tree to read).
    size_t trailerOffset = 0;
    size_t trailerBytes = 0;
};

// Where the parts of a component state lie. A blob without the closing identifier is all ours, as in JUCE. When the
// frame does not add up (a tree size past the bytes present, a separator that is not zero), the tail is ignored and
// our reader gets the bytes in front of the size field: our format carries its own length, so a damaged tail never
// costs the project its sound.
Vst3_State_Split splitVst3State(const void* data, size_t size);

// The bypass switch of a private tree, or nothing when the bytes are not exactly what the client writes: a tree typed
// "JUCEPrivateData" with no children and one property, "Bypass", holding a bool, int or int64. Anything else, of any
// size, is refused after at most a few dozen bytes, and the switch is left as it is.
std::optional<bool> readVst3PrivateData(const void* data, size_t size);
} // namespace corvane
