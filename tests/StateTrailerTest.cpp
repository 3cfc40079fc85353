/*
 * Tests StateTrailer::split, which looks at the end of a saved state for a section laid out as
 * withSection builds it: the plug-in's bytes, an 8-byte zero word, a serialised ValueTree, an
 * 8-byte size, and the identifier last. split reports none when the identifier is absent or has no
 * room for a size before it. It reports intact, with the plug-in's size and a pointer to the tree,
 * when the layout holds, and damaged otherwise. The helpers set the size word, the zero word and
 * the tree independently, so each case breaks exactly one of them.
 */
#include "StateTrailer.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Used both as the trailing marker and as the type of the section's tree.
constexpr auto identifier = StateTrailer::vst3Identifier;
using Kind = StateTrailer::Kind;

juce::MemoryBlock bytesOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

// A small valid tree that plays the plug-in's own state ahead of the section.
juce::MemoryBlock pluginBytes()
{
    return bytesOf (juce::ValueTree ("Parameters", { { "version", 1 } }));
}

// A tree whose type is the identifier, as split expects inside the section; it serialises to 29
// bytes.
juce::MemoryBlock wrapperTree()
{
    return bytesOf (juce::ValueTree (identifier, { { "Bypass", true } }));
}

/** The plug-in's bytes, then a section laid out as the VST3 wrapper writes it, with the size given. */
juce::MemoryBlock withSection (const juce::MemoryBlock& tree, juce::uint64 size, juce::int64 zeros = 0)
{
    juce::MemoryOutputStream out;
    out << pluginBytes();
    // Nonzero only when a test breaks the word that must precede the tree.
    out.writeInt64 (zeros);
    out << tree;
    // The cast keeps all 64 bits, so a size such as ~0ull is written unchanged.
    out.writeInt64 ((juce::int64) size);
    // Written without a terminating zero, so the state ends on the identifier's last character.
    out << identifier;
    return out.getMemoryBlock();
}

juce::MemoryBlock withSection (const juce::MemoryBlock& tree)
{
    return withSection (tree, tree.getSize());
}

/** The smallest section tree of at least numBytes, padded with a string property. */
juce::MemoryBlock treeOfSize (size_t numBytes)
{
    // Each extra pad character grows the tree, so the first length reaching numBytes gives the
    // smallest such tree.
    for (int length = 0;; ++length)
    {
        const auto pad = juce::String::repeatedString ("x", length);
        const auto tree = bytesOf (juce::ValueTree (identifier, { { "Bypass", true }, { "pad", pad } }));
        if (tree.getSize() >= numBytes)
            return tree;
    }
}

StateTrailer::Parts split (const juce::MemoryBlock& state)
{
    return StateTrailer::split (state.getData(), state.getSize(), identifier);
}
} // namespace

TEST (StateTrailer, FindsTheSectionTheWrapperWrites)
{
    EXPECT_EQ (wrapperTree().getSize(), 29u);
    const auto state = withSection (wrapperTree());
    const auto parts = split (state);

    ASSERT_EQ (parts.kind, Kind::intact);
    EXPECT_EQ (parts.pluginSize, pluginBytes().getSize());
    // The tree starts past the plug-in's bytes and the 8-byte zero word.
    EXPECT_EQ (parts.privateData, static_cast<const char*> (state.getData()) + pluginBytes().getSize() + 8);
    ASSERT_EQ (parts.privateSize, wrapperTree().getSize());
    EXPECT_TRUE ((bool) juce::ValueTree::readFromData (parts.privateData, parts.privateSize).getProperty ("Bypass"));
}

TEST (StateTrailer, AStateWithoutTheIdentifierIsAllThePluginsOwn)
{
    // The second ends with the identifier but has no room for a size before it.
    const juce::MemoryBlock shortState (identifier, std::strlen (identifier));
    for (const auto& state : { pluginBytes(), shortState })
    {
        const auto parts = split (state);
        EXPECT_EQ (parts.kind, Kind::none);
        EXPECT_EQ (parts.pluginSize, state.getSize());
        EXPECT_EQ (parts.privateData, nullptr);
    }
}

TEST (StateTrailer, AnEmptySectionHoldsNoTree)
{
    // As a plug-in with a bypass parameter of its own gets it.
    const auto parts = split (withSection ({}, 0));
    ASSERT_EQ (parts.kind, Kind::intact);
    EXPECT_EQ (parts.pluginSize, pluginBytes().getSize());
    EXPECT_EQ (parts.privateData, nullptr);
    EXPECT_EQ (parts.privateSize, 0u);
}

TEST (StateTrailer, DamagedSectionsAreRefused)
{
    const auto tree = wrapperTree();
    const auto size = tree.getSize();
    // Total length of a valid state, used to build sizes that point outside the section.
    const auto whole = withSection (tree).getSize();
    auto withExtraByte = tree;
    // The size then covers one byte the tree does not use.
    withExtraByte.append ("\0", 1);
    // Same property, but a type other than the identifier.
    const auto otherType = bytesOf (juce::ValueTree ("JUCEPrivateDatb", { { "Bypass", true } }));

    struct Case { juce::String name; juce::MemoryBlock state; };
    // With size + 8 the tree would seem to start at the zero word; whole - 16 - strlen spans the
    // tree plus the plug-in's bytes.
    std::vector<Case> cases {
        { "size 0 before a tree", withSection (tree, 0) },
        { "largest size", withSection (tree, ~0ull) },
        { "the whole state's size", withSection (tree, whole) },
        { "size past the end", withSection (tree, whole + 100) },
        { "size reaching into the zeros", withSection (tree, size + 8) },
        { "size taking in the plug-in's bytes", withSection (tree, whole - 2 * 8 - std::strlen (identifier)) },
        { "one byte over the cap", withSection (treeOfSize (StateTrailer::maxPrivateSize + 1)) },
        { "tree ends before the size", withSection (withExtraByte) },
        { "tree of another type", withSection (otherType) },
        { "no zeros before the tree", withSection (tree, size, 1) },
    };

    // Only the identifier and a size: no room for the zeros.
    {
        // Eight bytes of size and the identifier, with nothing before them.
        juce::MemoryOutputStream out;
        out.writeInt64 (0);
        out << identifier;
        cases.push_back ({ "identifier and size only", out.getMemoryBlock() });
    }

    // Flipping any one bit of the correct size must be refused, from off-by-one up to sizes beyond
    // any buffer.
    for (int bit = 0; bit < 64; ++bit)
        cases.push_back ({ "size bit " + juce::String (bit), withSection (tree, size ^ (1ull << bit)) });

    for (const auto& c : cases)
    {
        const auto parts = split (c.state);
        EXPECT_EQ (parts.kind, Kind::damaged) << c.name;
        EXPECT_EQ (parts.privateData, nullptr) << c.name;
    }
}

TEST (StateTrailer, ATreeAtTheCapIsRead)
{
    // The assertion below confirms treeOfSize hit the cap exactly rather than overshooting it.
    const auto tree = treeOfSize (StateTrailer::maxPrivateSize);
    ASSERT_EQ (tree.getSize(), StateTrailer::maxPrivateSize);
    const auto parts = split (withSection (tree));
    EXPECT_EQ (parts.kind, Kind::intact);
    EXPECT_EQ (parts.privateSize, StateTrailer::maxPrivateSize);
}
