/*
 * Replaces the C allocation functions and the global operator new and delete so that tests can
 * measure heap use. In builds that are not sanitized, malloc and its relatives forward to the C
 * library's __libc_ entry points. While counting is on, each call adds to the calling thread's
 * counters, and every call updates a process-wide total of live usable bytes. Operator new and
 * delete reach those same counters through std::malloc and std::free. In sanitized builds only the
 * operator new and delete paths count. Scoped_Allocation_Count snapshots the thread's counters
 * when constructed and reports differences from them until its destructor turns counting off.
 */
#include "support/Allocation_Counter.h"
#include "support/Sanitized.h"

#include <atomic>
#include <cstdlib>
#include <new>

#define CORVANE_COUNT_MALLOC (!CORVANE_TEST_SANITIZED)

namespace
{
// Per-thread, so a scope sees only its own thread's allocations; these totals are only ever
// incremented.
thread_local bool counting = false;
thread_local std::size_t allocations = 0;
thread_local std::size_t allocatedBytes = 0;
thread_local std::size_t releases = 0;

// Bytes held by live blocks, summed over every thread: a background thread's allocation belongs to the heap as much
// as the caller's. Constant-initialised, so it is ready before the first allocation of the process.
std::atomic<std::size_t> liveBytes{0};

inline void noteAllocation(std::size_t size = 0)
{
    if (counting)
    {
        ++allocations;
        allocatedBytes += size;
    }
}

inline void noteRelease(const void* p)
{
    // A null pointer is not counted, matching free(nullptr) and delete of null, which hand back no
    // block.
    if (counting && p != nullptr)
        ++releases;
}
} // namespace

#if CORVANE_COUNT_MALLOC
extern "C"
{
    // The C library's own entry points, called directly so that the definitions below reach the
    // real allocator without calling back into themselves.
    void* __libc_malloc(std::size_t);
    void* __libc_calloc(std::size_t, std::size_t);
    void* __libc_realloc(void*, std::size_t);
    void* __libc_memalign(std::size_t, std::size_t);
    void* __libc_valloc(std::size_t);
    void* __libc_pvalloc(std::size_t);
    void __libc_free(void*);
    std::size_t malloc_usable_size(void*);
}

namespace
{
// The allocator's usable size, not the requested one: it is what the block really takes from the heap.
inline void* noteBlock(void* p)
{
    if (p != nullptr)
        liveBytes.fetch_add(malloc_usable_size(p), std::memory_order_relaxed);
    return p;
}
} // namespace

extern "C"
{
    void* malloc(std::size_t size)
    {
        noteAllocation(size);
        return noteBlock(__libc_malloc(size));
    }

    void* calloc(std::size_t count, std::size_t size)
    {
        // The product of the two arguments is recorded as the requested bytes: calloc(10, 8) adds
        // 80.
        noteAllocation(count * size);
        return noteBlock(__libc_calloc(count, size));
    }

    void* realloc(void* p, std::size_t size)
    {
        noteAllocation(size);
        // Read before the call because a successful realloc may free p. A block of usable size 24
        // grown into one of usable size 104 moves liveBytes by minus 24, then plus 104.
        const std::size_t before = p != nullptr ? malloc_usable_size(p) : 0;
        void* q = __libc_realloc(p, size);
        // realloc(p, 0) frees p; a failed realloc leaves p as it was.
        if (q != nullptr || size == 0)
            liveBytes.fetch_sub(before, std::memory_order_relaxed);
        return noteBlock(q);
    }

    void* aligned_alloc(std::size_t alignment, std::size_t size)
    {
        noteAllocation(size);
        // Shares __libc_memalign with memalign, so the two are counted the same way.
        return noteBlock(__libc_memalign(alignment, size));
    }

    void* memalign(std::size_t alignment, std::size_t size)
    {
        noteAllocation(size);
        return noteBlock(__libc_memalign(alignment, size));
    }

    void* valloc(std::size_t size)
    {
        noteAllocation(size);
        return noteBlock(__libc_valloc(size));
    }

    void* pvalloc(std::size_t size)
    {
        noteAllocation(size);
        return noteBlock(__libc_pvalloc(size));
    }

    int posix_memalign(void** out, std::size_t alignment, std::size_t size)
    {
        noteAllocation(size);
        *out = noteBlock(__libc_memalign(alignment, size));
        return *out != nullptr ? 0 : 12; // ENOMEM
    }

    void free(void* p)
    {
        // The usable size is read before __libc_free hands the block back, because it cannot be
        // read afterwards.
        noteRelease(p);
        if (p != nullptr)
            liveBytes.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
        __libc_free(p);
    }
}
#endif

namespace
{
void* allocate(std::size_t size)
{
#if !CORVANE_COUNT_MALLOC
    noteAllocation(size);
#endif
    // A zero-byte request becomes one byte, so each operator new returns a distinct non-null
    // block; failure throws as operator new must.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
#if !CORVANE_COUNT_MALLOC
    noteAllocation(size);
#endif
    const auto align = static_cast<std::size_t>(alignment);
    // Rounds the size up to a multiple of the alignment for aligned_alloc: 100 bytes at alignment
    // 64 gives 128, and a zero size becomes one alignment. Where malloc is interposed, the count
    // records this rounded size rather than the requested one.
    const auto rounded = (size + align - 1) / align * align;
    if (void* p = std::aligned_alloc(align, rounded == 0 ? align : rounded))
        return p;
    throw std::bad_alloc();
}
// operator delete hands back through free, which counts the release itself where it is interposed.
void release(void* p)
{
#if !CORVANE_COUNT_MALLOC
    noteRelease(p);
#endif
    std::free(p);
}
} // namespace

void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms turn a bad_alloc from allocate into a null result.
    try
    {
        return allocate(size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate(size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocateAligned(size, alignment);
}
// Every delete form ignores size and alignment and calls release, since free takes blocks from
// both malloc and aligned_alloc.
void operator delete(void* p) noexcept
{
    release(p);
}
void operator delete[](void* p) noexcept
{
    release(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    release(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    release(p);
}

namespace corvane_test
{
bool countsEveryAllocation()
{
    return CORVANE_COUNT_MALLOC != 0;
}

std::size_t liveHeapBytes()
{
    // Without interposition nothing adds to liveBytes, so this reads 0.
    return liveBytes.load(std::memory_order_relaxed);
}

Scoped_Allocation_Count::Scoped_Allocation_Count()
    : start(allocations), startBytes(allocatedBytes), startFrees(releases)
{
    // Counting starts after the snapshots are taken, and results are differences from them, so
    // earlier allocations on this thread do not show.
    counting = true;
}

Scoped_Allocation_Count::~Scoped_Allocation_Count()
{
    counting = false;
}

std::size_t Scoped_Allocation_Count::count() const
{
    return allocations - start;
}
} // namespace corvane_test

namespace corvane_test
{
std::size_t Scoped_Allocation_Count::bytes() const
{
    return allocatedBytes - startBytes;
}

std::size_t Scoped_Allocation_Count::frees() const
{
    return releases - startFrees;
}
} // namespace corvane_test
