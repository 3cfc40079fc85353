#pragma once

#include <cstddef>

/** Counts heap allocations made on this thread while alive; the test binary's
    global operator new reports to it. */
class AllocationGuard
{
public:
    AllocationGuard();
    ~AllocationGuard();

    std::size_t count() const;

    AllocationGuard (const AllocationGuard&) = delete;
    AllocationGuard& operator= (const AllocationGuard&) = delete;

private:
    std::size_t startCount;
    bool previouslyActive;
};
