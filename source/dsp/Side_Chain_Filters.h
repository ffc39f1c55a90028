// The compressor's side-chain sections (high pass, two shaping sections and the voicing section), run as one cascade
// over a short run of samples. Left and right share each register; every section does exactly what it does on its
// own (Biquad_Filter's transposed direct form II, both states flushed after every sample), so running them together
// changes no bit of the result.
#pragma once

#include "dsp/Filter_Kit.h"

#include <array>

namespace side_chain
{
// Runs count section pairs over a stereo run, in the order given; the first is the high pass when hasHighPass. The
// run's input is srcL/srcR; hpOut receives, interleaved left/right, the high pass's output (the input itself without
// one), shapedOut the last section's output (the high pass's output when it is the only one). Returns false,
// touching nothing, when any section glides or the build has no two-lane registers: the caller then runs the pairs
// one after another.
bool runSettled(std::array<Biquad_Filter, 2>* const* pairs, int count, bool hasHighPass, const double* srcL,
                const double* srcR, double* hpOut, double* shapedOut, int numSamples);
} // namespace side_chain
