#pragma once

#include <cstdint>

/** The 48-bit linear congruential generator shared by the delay, wow and widener.
    Each unit owns its state; a draw is bits 16..47 of the new state. */
struct Lcg48
{
    static constexpr std::uint64_t multiplier = 25214903917ull;
    static constexpr std::uint64_t increment = 11ull;
    static constexpr std::uint64_t mask = (1ull << 48) - 1ull;

    static std::uint32_t next (std::uint64_t& state) noexcept
    {
        state = (state * multiplier + increment) & mask;
        return static_cast<std::uint32_t> (state >> 16);
    }

    /** A draw scaled by 2^-32 into [0, 1). */
    static double nextFraction (std::uint64_t& state) noexcept
    {
        return static_cast<double> (next (state)) * (1.0 / 4294967296.0);
    }
};
