#include "Lane_Width.h"

namespace lane_width
{
namespace
{
bool cpuHasAvx() noexcept
{
#if CORVANE_WIDE_LANES
    // GCC's and Clang's check includes the operating system's consent (XGETBV) to save the wide registers.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
#else
    return false;
#endif
}

const bool avxPresent = cpuHasAvx();
std::atomic<bool> heldNarrow{false};
} // namespace

bool wide() noexcept
{
    return avxPresent && !heldNarrow.load(std::memory_order_relaxed);
}

void holdNarrow(bool narrow) noexcept
{
    heldNarrow.store(narrow, std::memory_order_relaxed);
}
} // namespace lane_width
