#include "support/Allocation_Counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CORVANE_COUNT_MALLOC 0
#else
#define CORVANE_COUNT_MALLOC 1
#endif

namespace
{
thread_local bool counting = false;
thread_local std::size_t allocations = 0;

// Bytes held by live blocks, summed over every thread: a background thread's allocation belongs to the heap as much
// as the caller's. Constant-initialised, so it is ready before the first allocation of the process.
std::atomic<std::size_t> liveBytes{0};

inline void noteAllocation()
{
    if (counting)
        ++allocations;
}
} // namespace

#if CORVANE_COUNT_MALLOC
extern "C"
{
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
        noteAllocation();
        return noteBlock(__libc_malloc(size));
    }

    void* calloc(std::size_t count, std::size_t size)
    {
        noteAllocation();
        return noteBlock(__libc_calloc(count, size));
    }

    void* realloc(void* p, std::size_t size)
    {
        noteAllocation();
        const std::size_t before = p != nullptr ? malloc_usable_size(p) : 0;
        void* q = __libc_realloc(p, size);
        // realloc(p, 0) frees p; a failed realloc leaves p as it was.
        if (q != nullptr || size == 0)
            liveBytes.fetch_sub(before, std::memory_order_relaxed);
        return noteBlock(q);
    }

    void* aligned_alloc(std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return noteBlock(__libc_memalign(alignment, size));
    }

    void* memalign(std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return noteBlock(__libc_memalign(alignment, size));
    }

    void* valloc(std::size_t size)
    {
        noteAllocation();
        return noteBlock(__libc_valloc(size));
    }

    void* pvalloc(std::size_t size)
    {
        noteAllocation();
        return noteBlock(__libc_pvalloc(size));
    }

    int posix_memalign(void** out, std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        *out = noteBlock(__libc_memalign(alignment, size));
        return *out != nullptr ? 0 : 12; // ENOMEM
    }

    void free(void* p)
    {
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
    noteAllocation();
#endif
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
#if !CORVANE_COUNT_MALLOC
    noteAllocation();
#endif
    const auto align = static_cast<std::size_t>(alignment);
    const auto rounded = (size + align - 1) / align * align;
    if (void* p = std::aligned_alloc(align, rounded == 0 ? align : rounded))
        return p;
    throw std::bad_alloc();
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
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}

namespace corvane_test
{
bool countsEveryAllocation()
{
    return CORVANE_COUNT_MALLOC != 0;
}

std::size_t liveHeapBytes()
{
    return liveBytes.load(std::memory_order_relaxed);
}

Scoped_Allocation_Count::Scoped_Allocation_Count() : start(allocations)
{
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
