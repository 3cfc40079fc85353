#pragma once

#include <juce_data_structures/juce_data_structures.h>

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
inline void write (juce::OutputStream& out, const std::vector<Level>& levels, size_t index, int& nextName,
                   const juce::ValueTree& lastChild)
{
    const auto& level = levels[index];
    out.writeString (index == 0 ? "Parameters" : "PARAM");
    out.writeCompressedInt (level.properties);

    for (int i = 0; i < level.properties; ++i)
    {
        out.writeString ("p" + juce::String (nextName++));
        juce::var (1.0).writeToStream (out);
    }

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

/** A chain of numTrees trees, each the only child of the one above. */
inline juce::MemoryBlock chain (int numTrees)
{
    return stream (std::vector<Level> ((size_t) numTrees, Level { 0, 1 }));
}
} // namespace CraftedStates
