/*
 * Publishes second-order coefficients through a sequence counter. publish rewrites the target in
 * place, then stores its five normalised values into atomics between an odd and an even sequence
 * value. read copies them back and retries until one even sequence value brackets the whole copy.
 */
#include "CoefficientPublisher.h"

#include <thread>

CoefficientPublisher::CoefficientPublisher (const Coefficients& initial)
{
    const auto* raw = initial.getRawCoefficients();
    // A set of five raw values counts as second-order; any other size starts every published value
    // at zero.
    const bool complete = initial.coefficients.size() == (int) published.size();

    for (size_t i = 0; i < published.size(); ++i)
        published[i].store (complete ? raw[i] : 0.0f, std::memory_order_relaxed);
}

void CoefficientPublisher::publish (Coefficients& target, const std::array<float, 6>& values)
{
    target = values;
    const auto* normalised = target.getRawCoefficients();

    // Odd while the set is being rewritten; readers retry until they see the same even value twice.
    const auto start = sequence.load (std::memory_order_relaxed);
    sequence.store (start + 1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);

    for (size_t i = 0; i < published.size(); ++i)
        published[i].store (normalised[i], std::memory_order_relaxed);

    sequence.store (start + 2, std::memory_order_release);
}

void CoefficientPublisher::read (Coefficients& dest) const
{
    std::array<float, 5> values {};

    for (;;)
    {
        const auto before = sequence.load (std::memory_order_acquire);

        if ((before & 1u) == 0)
        {
            for (size_t i = 0; i < values.size(); ++i)
                values[i] = published[i].load (std::memory_order_relaxed);

            std::atomic_thread_fence (std::memory_order_acquire);

            if (sequence.load (std::memory_order_relaxed) == before)
                break;
        }

        std::this_thread::yield();
    }

    // The published values are already normalised, so an a0 of 1 leaves them unchanged when dest
    // normalises on assignment.
    dest = std::array<float, 6> { values[0], values[1], values[2], 1.0f, values[3], values[4] };
}
