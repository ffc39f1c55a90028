// Counts the lock and wait calls (pthread mutexes, read-write locks, spin locks, semaphores) made by the calling
// thread while a Scoped_Lock_Count is alive, and the C library functions that take its internal locks without a
// pthread call (rand, srand, random, srandom). The test binary interposes those functions; an uncontended lock makes
// no system call, so this catches what a system-call check cannot. Atomics-only locks are not seen.
#pragma once

#include <cstddef>

namespace corvane_test
{
// False in sanitizer builds, whose runtimes own the pthread functions.
bool countsLocks();

class Scoped_Lock_Count
{
  public:
    Scoped_Lock_Count();
    ~Scoped_Lock_Count();

    std::size_t count() const;

  private:
    std::size_t start;
};
} // namespace corvane_test
