// Counts heap allocations and frees made by the calling thread while a Scoped_Allocation_Count is alive, and the bytes
// the whole process holds on the heap. The test, benchmark and host-harness binaries interpose malloc and the global
// operator new to do the counting (JUCE's buffers allocate with malloc); the host harness exports them, so the
// plug-in it loads is counted too.
#pragma once

#include <cstddef>

namespace corvane_test
{
// False in sanitizer builds, whose runtimes own malloc: only operator new is counted there.
bool countsEveryAllocation();

// Bytes in live heap blocks of every thread (the allocator's usable sizes), when countsEveryAllocation() holds;
// 0 otherwise. Differences of two readings give what was allocated in between, on any thread.
std::size_t liveHeapBytes();

class Scoped_Allocation_Count
{
  public:
    Scoped_Allocation_Count();
    ~Scoped_Allocation_Count();

    // Allocations, and the bytes they asked for.
    std::size_t count() const;
    std::size_t bytes() const;
    // Blocks handed back (free or operator delete of a non-null pointer).
    std::size_t frees() const;

  private:
    std::size_t start;
    std::size_t startBytes;
    std::size_t startFrees;
};
} // namespace corvane_test
