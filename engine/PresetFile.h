#pragma once

#include <juce_core/juce_core.h>

/** Access to preset files that never blocks on what only looks like one: a named pipe, a device or a folder
    called "*.obv" is neither listed nor read. Message thread; does file I/O. */
class PresetFile
{
public:
    /** True when the path names a regular file, following symbolic links. */
    static bool isRegular (const juce::File& file);

    /** Reads at most maxBytes of a regular file into dest; false, with dest untouched, for anything else or when
        it cannot be opened. */
    static bool read (const juce::File& file, size_t maxBytes, juce::MemoryBlock& dest);
};
