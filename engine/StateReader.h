#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Reads the framework's binary value-tree stream from untrusted bytes (host state, preset files).
    The bytes are checked first, so truncated, hostile, oversized, deeply nested or very wide data gives an
    invalid tree instead of huge allocations, runaway recursion or a stall: the framework's reader takes time
    that grows with the square of the property names in one tree and interns every name it reads. */
class StateReader
{
public:
    static juce::ValueTree read (const void* data, size_t numBytes);

    /** True when the bytes start with one well-formed tree within the limits. */
    static bool isWellFormed (const void* data, size_t numBytes);

    /** The length of the well-formed tree the bytes start with, or 0 when they start with none. */
    static size_t wellFormedSize (const void* data, size_t numBytes);

    // A valid state is one tree of about 30 children with a few properties each, about 1.2 KB; these leave
    // room for later versions and refuse anything far wider, deeper or larger.
    static constexpr int maxDepth = 8;
    static constexpr int maxProperties = 64;
    static constexpr int maxChildren = 4096;
    /** Distinct tree types and property names in the whole stream; a valid state holds five. The framework
        interns each in a process-wide pool that it empties only every 30 s, so every instance's names add up.
        Twice maxProperties, so that a child at the property cap still reads. */
    static constexpr int maxNames = 2 * maxProperties;
    /** Largest state or preset file read; factory presets are a few kilobytes. */
    static constexpr size_t maxBytes = 1 << 20;
};
