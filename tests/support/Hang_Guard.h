// How long a test waits for something that is bound to come (a worker's result, a posted message, a timer's tick, a
// thread's end, a loopback server's connection) before it calls the wait a hang. A wait that passes returns as soon
// as its condition holds, so the guard costs nothing on a green run; it is not a judgement of speed, and is long
// enough for a sanitizer build on a machine loaded several times over. Speed is measured in the benchmark.
//
// Waits that assert that something does NOT happen within a time keep their own short spans.
//
// Every ctest TIMEOUT of a program that waits under this guard is several guards long (CORVANE_TEST_TIMEOUT in
// tests/CMakeLists.txt, used by the folders' own lists), so a hang is reported by the wait that saw it rather than by
// ctest killing the process.
#pragma once

#include <chrono>

namespace corvane_test
{
inline constexpr std::chrono::seconds hangGuard{120};
// The same in milliseconds, for JUCE's waits.
inline constexpr int hangGuardMilliseconds = static_cast<int>(std::chrono::milliseconds(hangGuard).count());
} // namespace corvane_test
