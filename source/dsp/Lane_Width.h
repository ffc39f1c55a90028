// Which register width the per-sample stages run in. Every stage keeps its two-lane SSE2 path, which any x86-64
// runs; where the processor has AVX, a stage may run four lanes at once (two channels times two samples, or two
// channels times two sections) with the same operations in the same order, so both paths give the same bits. The
// choice is made once per process from the CPU and never changes on the audio thread; tests can hold the narrow
// path to compare the two.
#pragma once

#include <atomic>

namespace lane_width
{
// True when the CPU and the operating system support AVX and the narrow path is not held. A relaxed load: the audio
// thread may call it once per block.
bool wide() noexcept;

// For tests and the fingerprint tool: true keeps every stage on the two-lane path.
void holdNarrow(bool narrow) noexcept;
} // namespace lane_width

// Marks a function compiled for AVX. Only ever called after lane_width::wide() said yes. No FMA: contraction would
// change the results against the SSE2 path.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define CORVANE_WIDE_LANES 1
#define CORVANE_WIDE_TARGET __attribute__((target("avx")))
#else
#define CORVANE_WIDE_LANES 0
#define CORVANE_WIDE_TARGET
#endif
