// The fuzz targets' operator new: blocks of a megabyte or more (a delay line is several) that a processor
// frees are kept for the next one. A new processor per input otherwise maps, faults in and clears fresh pages
// for every ring: three quarters of the operations fuzzer's time. The address sanitizer still guards them:
// the part of a kept block beyond the request and every block not in use stay poisoned, so an overrun or a use
// after free is still reported.

#include <sanitizer/asan_interface.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
constexpr std::size_t largeBlock = std::size_t { 1 } << 20;

struct Slot
{
    char* block = nullptr;
    std::size_t capacity = 0;
    bool inUse = false;
};

Slot slots[16];
std::atomic_flag busy = ATOMIC_FLAG_INIT;

struct Lock
{
    Lock() { while (busy.test_and_set (std::memory_order_acquire)) {} }
    ~Lock() { busy.clear (std::memory_order_release); }
};

void* fromHeap (std::size_t size)
{
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocate (std::size_t size)
{
    if (size < largeBlock)
        return fromHeap (size);

    const Lock lock;
    Slot* best = nullptr;
    for (auto& slot : slots)
        if (slot.block != nullptr && ! slot.inUse && slot.capacity >= size && (best == nullptr || slot.capacity < best->capacity))
            best = &slot;

    if (best == nullptr)
    {
        // Room for the new block: an empty slot, else the smallest one not in use, so the kept blocks grow.
        for (auto& slot : slots)
            if (! slot.inUse && (best == nullptr || slot.block == nullptr || (best->block != nullptr && slot.capacity < best->capacity)))
                best = &slot;

        auto* block = static_cast<char*> (fromHeap (size));
        if (best == nullptr)
            return block;

        if (best->block != nullptr)
        {
            ASAN_UNPOISON_MEMORY_REGION (best->block, best->capacity);
            std::free (best->block);
        }
        *best = { block, size, false };
    }

    best->inUse = true;
    ASAN_UNPOISON_MEMORY_REGION (best->block, size);
    ASAN_POISON_MEMORY_REGION (best->block + size, best->capacity - size);
    return best->block;
}

void release (void* p) noexcept
{
    if (p == nullptr)
        return;

    {
        const Lock lock;
        for (auto& slot : slots)
        {
            if (slot.block == p)
            {
                slot.inUse = false;
                ASAN_POISON_MEMORY_REGION (slot.block, slot.capacity);
                return;
            }
        }
    }

    std::free (p);
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
