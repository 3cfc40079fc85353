#pragma once

#include "StateReader.h"

#include <cstddef>
#include <string>

/** Finds the VST3 wrapper's own section at the end of a host state. The wrapper appends it to the plug-in's
    bytes as 8 zero bytes, a value tree (the host's bypass), the tree's size as a 64-bit little-endian integer
    and an identifier. The bytes come from the host, so the section is taken only when its tree lies inside
    the state, after the zeros, and reads whole as one tree of the identifier's type; else it is damaged. */
class StateTrailer
{
public:
    enum class Kind
    {
        none,   // the state does not end with the identifier: all of it is the plug-in's
        intact,
        damaged // nothing of the state can be trusted
    };

    struct Parts
    {
        Kind kind = Kind::damaged;
        /** The plug-in's own bytes, from the start of the state. */
        size_t pluginSize = 0;
        /** The section's tree; nullptr when the section holds none (a plug-in with a bypass of its own). */
        const void* privateData = nullptr;
        size_t privateSize = 0;
    };

    static Parts split (const void* data, size_t numBytes, const char* identifier);

    /** The wrapper writes a tree of 29 bytes, one property; this leaves room for a later framework's few more
        and keeps a damaged size from reaching the framework's reader, which trusts every count in a tree. */
    static constexpr size_t maxPrivateSize = 4096;

    /** The identifier the framework's VST3 wrapper ends its section with. */
    static constexpr const char* vst3Identifier = "JUCEPrivateData";

    /** The largest state worth reading: the plug-in's own bytes at their limit and a section at its cap. */
    static constexpr size_t maxStateSize = StateReader::maxBytes + 2 * sizeof (juce::uint64) + maxPrivateSize
                                           + std::char_traits<char>::length (vst3Identifier);
};
