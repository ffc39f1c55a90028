/*
 * Interposes the pthread mutex, rwlock and spinlock acquisitions, the semaphore waits and the C
 * random functions. Each call is counted on the calling thread while a Scoped_Lock_Count is alive,
 * then forwarded to the next definition, found with dlsym(RTLD_NEXT). The counter is thread-local,
 * so a scope sees only its own thread's calls. In sanitized builds none of these definitions
 * exist, countsLocks returns false, and counts stay zero.
 */
#include "support/Lock_Counter.h"
#include "support/Sanitized.h"

#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>

#include <atomic>
#include <ctime>

#define CORVANE_COUNT_LOCKS (!CORVANE_TEST_SANITIZED)

namespace
{
thread_local bool counting = false;
thread_local std::size_t locks = 0;

// Counting happens before forwarding, so a trylock that fails still counts as one.
inline void noteLock()
{
    if (counting)
        ++locks;
}

#if CORVANE_COUNT_LOCKS
// The C library's own function behind the one defined here. Looked up on first use without a guarded static, so a
// lock taken while the lookup runs cannot re-enter an initialisation in progress.
template <typename Function> Function next(std::atomic<void*>& cache, const char* name)
{
    void* f = cache.load(std::memory_order_acquire);
    if (f == nullptr)
    {
        // RTLD_NEXT finds the definition in the objects loaded after this one, skipping the one
        // defined here. If two threads race here, each stores the pointer dlsym returned.
        f = dlsym(RTLD_NEXT, name);
        cache.store(f, std::memory_order_release);
    }
    return reinterpret_cast<Function>(f);
}
#endif
} // namespace

#if CORVANE_COUNT_LOCKS
// The pthread functions are declared noexcept by the C library's headers; the semaphore waits are cancellation
// points and are not.
#define CORVANE_FORWARD_AS(result, name, parameters, arguments, specifier)                                             \
    result name parameters specifier                                                                                   \
    {                                                                                                                  \
        noteLock();                                                                                                    \
        static std::atomic<void*> cache{nullptr};                                                                      \
        return next<result(*) parameters>(cache, #name) arguments;                                                     \
    }
// The pthread forms carry noexcept to match their declarations in the C library's headers.
#define CORVANE_FORWARD(result, name, parameters, arguments)                                                           \
    CORVANE_FORWARD_AS(result, name, parameters, arguments, noexcept)
#define CORVANE_FORWARD_WAIT(result, name, parameters, arguments)                                                      \
    CORVANE_FORWARD_AS(result, name, parameters, arguments, )

extern "C"
{
    // Each expansion has its own static cache, so every function is looked up once per process and
    // apart from the others.
    CORVANE_FORWARD(int, pthread_mutex_lock, (pthread_mutex_t * m), (m))
    CORVANE_FORWARD(int, pthread_mutex_trylock, (pthread_mutex_t * m), (m))
    CORVANE_FORWARD(int, pthread_mutex_timedlock, (pthread_mutex_t * m, const struct timespec* t), (m, t))
    CORVANE_FORWARD(int, pthread_mutex_clocklock, (pthread_mutex_t * m, clockid_t c, const struct timespec* t),
                    (m, c, t))
    CORVANE_FORWARD(int, pthread_rwlock_rdlock, (pthread_rwlock_t * l), (l))
    CORVANE_FORWARD(int, pthread_rwlock_wrlock, (pthread_rwlock_t * l), (l))
    CORVANE_FORWARD(int, pthread_rwlock_tryrdlock, (pthread_rwlock_t * l), (l))
    CORVANE_FORWARD(int, pthread_rwlock_trywrlock, (pthread_rwlock_t * l), (l))
    CORVANE_FORWARD(int, pthread_rwlock_timedrdlock, (pthread_rwlock_t * l, const struct timespec* t), (l, t))
    CORVANE_FORWARD(int, pthread_rwlock_timedwrlock, (pthread_rwlock_t * l, const struct timespec* t), (l, t))
    CORVANE_FORWARD(int, pthread_spin_lock, (pthread_spinlock_t * l), (l))
    CORVANE_FORWARD(int, pthread_spin_trylock, (pthread_spinlock_t * l), (l))
    CORVANE_FORWARD(int, sem_trywait, (sem_t * s), (s))
    CORVANE_FORWARD_WAIT(int, sem_wait, (sem_t * s), (s))
    CORVANE_FORWARD_WAIT(int, sem_timedwait, (sem_t * s, const struct timespec* t), (s, t))
    // The C library's random-number state is guarded by its own internal lock, taken without any pthread function.
    CORVANE_FORWARD(int, rand, (void), ())
    CORVANE_FORWARD(void, srand, (unsigned int seed), (seed))
    CORVANE_FORWARD(long, random, (void), ())
    CORVANE_FORWARD(void, srandom, (unsigned int seed), (seed))
}
#undef CORVANE_FORWARD_WAIT
#undef CORVANE_FORWARD
#undef CORVANE_FORWARD_AS
#endif

namespace corvane_test
{
// True only when the interposers above are compiled in.
bool countsLocks()
{
    return CORVANE_COUNT_LOCKS != 0;
}

Scoped_Lock_Count::Scoped_Lock_Count() : start(locks)
{
    // Counting starts after the snapshot; count reports calls made on this thread since then.
    counting = true;
}

Scoped_Lock_Count::~Scoped_Lock_Count()
{
    counting = false;
}

std::size_t Scoped_Lock_Count::count() const
{
    return locks - start;
}
} // namespace corvane_test
