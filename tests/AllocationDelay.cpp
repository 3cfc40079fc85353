/*
 * Keeps a per-thread delay that each AllocationDelay sets for its lifetime and then restores;
 * onAllocation sleeps for it when positive.
 */
#include "AllocationDelay.h"

#include <thread>

namespace
{
thread_local std::chrono::microseconds delay { 0 };
} // namespace

AllocationDelay::AllocationDelay (std::chrono::microseconds perAllocation) : previous (delay)
{
    delay = perAllocation;
}

AllocationDelay::~AllocationDelay()
{
    delay = previous;
}

void AllocationDelay::onAllocation()
{
    if (delay.count() > 0)
        std::this_thread::sleep_for (delay);
}
