#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Reads the framework's binary value-tree stream from untrusted bytes (host state, preset files).
    The bytes are checked first, so truncated, hostile or deeply nested data gives an invalid tree
    instead of huge allocations or runaway recursion. */
class StateReader
{
public:
    static juce::ValueTree read (const void* data, size_t numBytes);

    /** True when the bytes form exactly one well-formed tree within the limits. */
    static bool isWellFormed (const void* data, size_t numBytes);

    static constexpr int maxDepth = 16;
};
