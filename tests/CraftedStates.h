#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>
#include <vector>

/** Value-tree streams written byte by byte, as a hostile file would be: the framework's own writer needs the
    tree built first, which is as slow as reading it. Every property name in a stream is distinct. */
namespace CraftedStates
{
/** One level of the tree: how many properties each tree on it holds and how many children it has. */
struct Level
{
    int properties;
    int children;
};

namespace detail
{
inline juce::String name (int& nextName)
{
    return "p" + juce::String (nextName++);
}

inline void writeProperties (juce::OutputStream& out, int count, int& nextName)
{
    out.writeCompressedInt (count);

    for (int i = 0; i < count; ++i)
    {
        out.writeString (name (nextName));
        juce::var (1.0).writeToStream (out);
    }
}

inline void write (juce::OutputStream& out, const std::vector<Level>& levels, size_t index, int& nextName,
                   const juce::ValueTree& lastChild)
{
    const auto& level = levels[index];
    out.writeString (index == 0 ? "Parameters" : "PARAM");
    writeProperties (out, level.properties, nextName);

    const int children = index + 1 < levels.size() ? level.children : 0;
    out.writeCompressedInt (children + (lastChild.isValid() ? 1 : 0));

    for (int i = 0; i < children; ++i)
        write (out, levels, index + 1, nextName, {});

    if (lastChild.isValid())
        lastChild.writeToStream (out);
}
} // namespace detail

/** A "Parameters" tree shaped by levels (the last level's children are not written); lastChild, when valid,
    is appended to the root's children. */
inline juce::MemoryBlock stream (const std::vector<Level>& levels, const juce::ValueTree& lastChild = {})
{
    juce::MemoryOutputStream out;
    int nextName = 0;
    detail::write (out, levels, 0, nextName, lastChild);
    return out.getMemoryBlock();
}

/** A "Parameters" tree of numNames distinct names from p<firstName> on, so that streams with different
    firstNames share none: children typed by one of them with up to 63 more as properties, then lastChild. */
inline juce::MemoryBlock freshNames (int numNames, int firstName, const juce::ValueTree& lastChild)
{
    constexpr int namesPerChild = 64;
    const int numChildren = (numNames + namesPerChild - 1) / namesPerChild;

    juce::MemoryOutputStream out;
    out.writeString ("Parameters");
    out.writeCompressedInt (0);
    out.writeCompressedInt (numChildren + 1);

    for (int i = 0; i < numChildren; ++i)
    {
        out.writeString (detail::name (firstName));
        detail::writeProperties (out, std::min (namesPerChild, numNames - i * namesPerChild) - 1, firstName);
        out.writeCompressedInt (0);
    }

    lastChild.writeToStream (out);
    return out.getMemoryBlock();
}

/** A "Parameters" tree whose numProperties properties each hold an array of outer arrays of inner empty
    values: one byte of stream per value, a var of its own once read. */
inline juce::MemoryBlock nestedArrays (int numProperties, int outer, int inner)
{
    const auto arrayOf = [] (int count, const void* element, size_t elementSize)
    {
        juce::MemoryOutputStream elements ((size_t) count * elementSize + 8);
        elements.writeCompressedInt (count);
        for (int i = 0; i < count; ++i)
            elements.write (element, elementSize);

        juce::MemoryOutputStream out;
        out.writeCompressedInt (1 + (int) elements.getDataSize());
        out.writeByte (7); // the framework's array marker
        out << elements;
        return out.getMemoryBlock();
    };

    const char empty = 0; // a void var is its size, zero
    const auto innerArray = arrayOf (inner, &empty, 1);
    const auto outerArray = arrayOf (outer, innerArray.getData(), innerArray.getSize());

    // Reserved at once: the block is too large to grow by doubling.
    juce::MemoryBlock block ((size_t) numProperties * (outerArray.getSize() + 16) + 32);
    {
        juce::MemoryOutputStream out (block, false);
        int nextName = 0;
        out.writeString ("Parameters");
        out.writeCompressedInt (numProperties);
        for (int i = 0; i < numProperties; ++i)
        {
            out.writeString (detail::name (nextName));
            out << outerArray;
        }
        out.writeCompressedInt (0);
    }
    return block;
}

/** A chain of numTrees trees, each the only child of the one above. */
inline juce::MemoryBlock chain (int numTrees)
{
    return stream (std::vector<Level> ((size_t) numTrees, Level { 0, 1 }));
}
} // namespace CraftedStates
