#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>

/** Second-order coefficients that parameter listeners rewrite in place on any thread while the
    editor reads them. Writers never wait for each other or for readers: a writer that finds
    another one busy leaves its change to it. Readers always get one complete set. */
class CoefficientPublisher
{
public:
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    /** Publishes the second-order set held by initial. */
    explicit CoefficientPublisher (const Coefficients& initial);

    /** Assigns compute() (b0, b1, b2, a0, a1, a2) into target in place and publishes it.
        compute may be run more than once, and by another writer's thread, so it reads the
        current parameter values itself. Allocation-free and lock-free. */
    template <typename Compute>
    void update (Coefficients& target, Compute&& compute)
    {
        pending.store (true, std::memory_order_release);

        while (pending.load (std::memory_order_acquire))
        {
            if (writing.exchange (true, std::memory_order_acq_rel))
                return; // the writer inside sees pending and recomputes for us

            while (pending.exchange (false, std::memory_order_acq_rel))
                publish (target, compute());

            writing.store (false, std::memory_order_release);
        }
    }

    /** Runs readShared, which may read target's storage (preparing filters built on it), while no writer
        rewrites it. Waits for a writer inside, so it is for preparation, never for a listener; a change
        left to it meanwhile is published by the next update, which the caller runs right after. */
    template <typename ReadShared>
    void excludeWriters (ReadShared&& readShared)
    {
        while (writing.exchange (true, std::memory_order_acq_rel))
            std::this_thread::yield();

        readShared();
        writing.store (false, std::memory_order_release);
    }

    /** Copies the last complete set into dest; reuses dest's storage, so it allocates nothing
        once dest holds a second-order set. */
    void read (Coefficients& dest) const;

private:
    void publish (Coefficients& target, const std::array<float, 6>& values);

    std::atomic<std::uint32_t> sequence { 0 };
    std::atomic<bool> writing { false };
    std::atomic<bool> pending { false };
    std::array<std::atomic<float>, 5> published;
};
