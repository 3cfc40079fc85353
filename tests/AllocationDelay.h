#pragma once

#include <chrono>

/** Makes every heap allocation on this thread sleep while alive, as a preempted thread on a busy machine would
    run: code that allocates as it goes (building a processor) then takes long enough for other threads' work
    to land in the middle of it. The test binary's global operator new reports to it. */
class AllocationDelay
{
public:
    explicit AllocationDelay (std::chrono::microseconds perAllocation);
    ~AllocationDelay();

    /** Called by the test binary's operator new. */
    static void onAllocation();

    AllocationDelay (const AllocationDelay&) = delete;
    AllocationDelay& operator= (const AllocationDelay&) = delete;

private:
    std::chrono::microseconds previous;
};
