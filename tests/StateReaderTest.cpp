#include "CraftedStates.h"
#include "StateReader.h"

#include <gtest/gtest.h>

using CraftedStates::Level;

namespace
{
juce::MemoryBlock withArray (int numElements)
{
    juce::Array<juce::var> elements;
    elements.resize (numElements);
    juce::MemoryOutputStream out;
    juce::ValueTree ("Parameters").setProperty ("list", elements, nullptr).writeToStream (out);
    return out.getMemoryBlock();
}

/** A small valid tree followed by zeros, numBytes in all. */
juce::MemoryBlock padded (size_t numBytes)
{
    juce::MemoryBlock block (numBytes, true);
    juce::MemoryOutputStream out (block.getData(), block.getSize());
    juce::ValueTree ("Parameters", { { "version", 1 } }).writeToStream (out);
    return block;
}
} // namespace

// Each cap sits above what a valid state needs: the last stream inside it is read, one more is refused.
TEST (StateReader, RefusesStreamsBeyondTheCaps)
{
    struct Case { const char* name; juce::MemoryBlock bytes; bool wellFormed; };
    const Case cases[] = {
        { "64 properties", CraftedStates::stream ({ { 64, 0 } }), true },
        { "65 properties", CraftedStates::stream ({ { 65, 0 } }), false },
        { "64 properties in a child", CraftedStates::stream ({ { 0, 1 }, { 64, 0 } }), true },
        { "65 properties in a child", CraftedStates::stream ({ { 0, 1 }, { 65, 0 } }), false },
        { "4096 children", CraftedStates::stream ({ { 0, 4096 }, { 0, 0 } }), true },
        { "4097 children", CraftedStates::stream ({ { 0, 4097 }, { 0, 0 } }), false },
        { "9 levels", CraftedStates::chain (9), true },
        { "10 levels", CraftedStates::chain (10), false },
        // "Parameters", 63, "PARAM", 63: tree types count as names too, each distinct name once.
        { "128 names", CraftedStates::stream ({ { 63, 1 }, { 63, 0 } }), true },
        { "129 names", CraftedStates::stream ({ { 64, 1 }, { 63, 0 } }), false },
        { "state padded to the cap", padded (StateReader::maxBytes), true },
        { "one byte more", padded (StateReader::maxBytes + 1), false },
        { "array of 4096", withArray (4096), true },
        { "array of 4097", withArray (4097), false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (StateReader::isWellFormed (c.bytes.getData(), c.bytes.getSize()), c.wellFormed) << c.name;
        EXPECT_EQ (StateReader::read (c.bytes.getData(), c.bytes.getSize()).isValid(), c.wellFormed) << c.name;
    }
}
