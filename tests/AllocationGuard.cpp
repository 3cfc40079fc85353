/*
 * Replaces the test binary's global operator new and delete. On a thread with a live
 * AllocationGuard, each allocation is counted, and any AllocationDelay slows it; memory then comes
 * from malloc or aligned_alloc and goes back with free. Guards read a difference from a running
 * per-thread total, so a nested guard sees only its own span.
 */
#include "AllocationGuard.h"

#include "AllocationDelay.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local bool guardActive = false;
// Never reset: count() subtracts the total seen when the guard was built.
thread_local std::size_t guardedAllocations = 0;

[[maybe_unused]] void* allocate (std::size_t size)
{
    if (guardActive)
        ++guardedAllocations;
    AllocationDelay::onAllocation();

    // A zero-byte request still gets a distinct, non-null block.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

[[maybe_unused]] void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (guardActive)
        ++guardedAllocations;
    AllocationDelay::onAllocation();

    const auto align = static_cast<std::size_t> (alignment);
    // aligned_alloc needs a size that is a multiple of the alignment: 10 bytes at 64 become 64,
    // and 70 become 128.
    const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;

    if (void* p = std::aligned_alloc (align, rounded))
        return p;

    throw std::bad_alloc();
}
} // namespace

AllocationGuard::AllocationGuard() : startCount (guardedAllocations), previouslyActive (guardActive)
{
    guardActive = true;
}

AllocationGuard::~AllocationGuard()
{
    // Restores the outer guard's flag rather than clearing it, so an inner guard that ends leaves
    // an outer one still counting.
    guardActive = previouslyActive;
}

std::size_t AllocationGuard::count() const
{
    return guardedAllocations - startCount;
}

// The thread sanitizer's runtime brings its own operators; its runs check races, not allocations.
#if ! OMBRIVE_KEEP_RUNTIME_NEW
void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms turn the bad_alloc of a failed allocation into nullptr.
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
#endif
