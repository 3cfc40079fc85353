#include "StateTrailer.h"

#include <cstring>

StateTrailer::Parts StateTrailer::split (const void* data, size_t numBytes, const char* identifier)
{
    constexpr auto fieldSize = sizeof (juce::uint64);
    const auto* bytes = static_cast<const juce::uint8*> (data);
    const auto identifierSize = std::strlen (identifier);

    // As the wrapper has always decided: without the identifier at the very end, all of it is the plug-in's.
    if (bytes == nullptr || numBytes < identifierSize + fieldSize
        || std::memcmp (bytes + numBytes - identifierSize, identifier, identifierSize) != 0)
        return { Kind::none, numBytes, nullptr, 0 };

    const Parts damaged;
    const auto sizeField = numBytes - identifierSize - fieldSize;
    juce::uint64 privateSize = 0;
    std::memcpy (&privateSize, bytes + sizeField, fieldSize);
    privateSize = juce::ByteOrder::swapIfBigEndian (privateSize);

    // Capped first, so the sum cannot wrap: the zeros and the tree lie inside what precedes the size.
    if (privateSize > maxPrivateSize || fieldSize + privateSize > sizeField)
        return damaged;

    const auto treeStart = sizeField - (size_t) privateSize;
    const auto pluginSize = treeStart - fieldSize;
    for (auto i = pluginSize; i < treeStart; ++i)
        if (bytes[i] != 0)
            return damaged;

    if (privateSize == 0)
        return { Kind::intact, pluginSize, nullptr, 0 };

    // The tree's type is the identifier, and the tree ends exactly where the size says.
    const auto* tree = bytes + treeStart;
    if (privateSize <= identifierSize || std::memcmp (tree, identifier, identifierSize + 1) != 0
        || StateReader::wellFormedSize (tree, (size_t) privateSize) != privateSize)
        return damaged;

    return { Kind::intact, pluginSize, tree, (size_t) privateSize };
}
