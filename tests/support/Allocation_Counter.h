// Counts heap allocations made by the calling thread while a Scoped_Allocation_Count is alive. The test binary
// interposes malloc and the global operator new to do the counting (JUCE's buffers allocate with malloc).
#pragma once

#include <cstddef>

namespace corvane_test
{
// False in sanitizer builds, whose runtimes own malloc: only operator new is counted there.
bool countsEveryAllocation();

class Scoped_Allocation_Count
{
public:
    Scoped_Allocation_Count();
    ~Scoped_Allocation_Count();

    std::size_t count() const;

private:
    std::size_t start;
};
} // namespace corvane_test
