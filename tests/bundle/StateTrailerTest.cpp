// The VST3 wrapper appends its own section to the plug-in's state: 8 zero bytes, a value tree holding the
// bypass, the tree's size as a 64-bit integer and the identifier. These states go straight to the bundle's
// IComponent, as a host hands them over, so the wrapper's reading of that section is what is tested.

#include "../AllocationGuard.h"
#include "PluginHost.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow")
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstcomponent.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace
{
constexpr const char* identifier = "JUCEPrivateData";
const size_t identifierSize = std::strlen (identifier);

/** The largest state the README says the plug-in restores: its own 1 MiB, the 8 zeros, a 4 KiB section tree,
    the tree's size and the identifier. */
constexpr juce::int64 largestState = (1 << 20) + 8 + 4096 + 8 + 15;

/** A state stream that tells its size, as Ardour's does: the wrapper then reads it in one piece. Some hosts'
    streams tell no size, or a wrong one, and IBStream lets any read return fewer bytes than asked. */
class HostStream : public Steinberg::IBStream, public Steinberg::ISizeableStream
{
public:
    enum class Size { told, untold, toldTooLarge };

    HostStream() = default;
    explicit HostStream (const juce::MemoryBlock& bytes, Size s = Size::told, Steinberg::int32 piece = 0)
        : data (bytes), size (s), maxPerRead (piece)
    {
    }

    const juce::MemoryBlock& getData() const { return data; }
    juce::int64 getFurthestRead() const { return furthestRead; }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override
    {
        QUERY_INTERFACE (iid, obj, Steinberg::FUnknown::iid, IBStream)
        QUERY_INTERFACE (iid, obj, IBStream::iid, IBStream)
        if (size != Size::untold)
            QUERY_INTERFACE (iid, obj, ISizeableStream::iid, ISizeableStream)
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }

    // Lives on the test's stack: the plug-in's references never own it.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numRead) override
    {
        const auto asked = maxPerRead > 0 ? std::min (numBytes, maxPerRead) : numBytes;
        const auto n = (size_t) juce::jlimit<juce::int64> (0, (juce::int64) data.getSize() - position, asked);
        data.copyTo (buffer, (int) position, n);
        position += (juce::int64) n;
        furthestRead = std::max (furthestRead, position);
        if (numRead != nullptr)
            *numRead = (Steinberg::int32) n;
        return Steinberg::kResultTrue;
    }

    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numWritten) override
    {
        if (numBytes < 0)
            return Steinberg::kInvalidArgument;
        data.setSize (std::max (data.getSize(), (size_t) position + (size_t) numBytes));
        data.copyFrom (buffer, (int) position, (size_t) numBytes);
        position += numBytes;
        if (numWritten != nullptr)
            *numWritten = numBytes;
        return Steinberg::kResultTrue;
    }

    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override
    {
        const auto base = mode == kIBSeekCur ? position : mode == kIBSeekEnd ? (juce::int64) data.getSize() : 0;
        position = juce::jlimit<juce::int64> (0, (juce::int64) data.getSize(), base + pos);
        if (result != nullptr)
            *result = position;
        return Steinberg::kResultTrue;
    }

    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override
    {
        if (pos != nullptr)
            *pos = position;
        return Steinberg::kResultTrue;
    }

    Steinberg::tresult PLUGIN_API getStreamSize (Steinberg::int64& told) override
    {
        told = (Steinberg::int64) data.getSize() + (size == Size::toldTooLarge ? 4 << 20 : 0);
        return Steinberg::kResultTrue;
    }

    Steinberg::tresult PLUGIN_API setStreamSize (Steinberg::int64 newSize) override
    {
        data.setSize ((size_t) std::max<Steinberg::int64> (0, newSize));
        position = std::min (position, (juce::int64) data.getSize());
        return Steinberg::kResultTrue;
    }

private:
    juce::MemoryBlock data;
    Size size = Size::told;
    /** The most bytes one read returns; 0 for all that are asked. */
    Steinberg::int32 maxPerRead = 0;
    juce::int64 position = 0, furthestRead = 0;
};

std::unique_ptr<juce::AudioPluginInstance> loadBundle()
{
    juce::String error;
    auto plugin = PluginHost::load (juce::File (OMBRIVE_BUNDLE), 48000.0, 512, error);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}

Steinberg::Vst::IComponent& componentOf (juce::AudioPluginInstance& plugin)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;
    plugin.getExtensions (visitor);
    jassert (visitor.component != nullptr);
    return *visitor.component;
}

/** The component's own state, as a host would store it. */
juce::MemoryBlock componentState (juce::AudioPluginInstance& plugin)
{
    // The hosted instance hands its parameter changes to the plug-in when it saves.
    juce::MemoryBlock hosted;
    plugin.getStateInformation (hosted);

    HostStream stream;
    EXPECT_EQ (componentOf (plugin).getState (&stream), Steinberg::kResultOk);
    return stream.getData();
}

/** Hands the bytes to the component as a host would, piece bytes at most per read when piece is not 0. */
Steinberg::tresult setComponentState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& bytes,
                                      HostStream::Size size = HostStream::Size::told, Steinberg::int32 piece = 0)
{
    HostStream stream (bytes, size, piece);
    return componentOf (plugin).setState (&stream);
}

/** Every parameter away from its default and the host's bypass on. */
juce::MemoryBlock stateWithEverythingChanged()
{
    auto plugin = loadBundle();
    if (plugin == nullptr)
        return {};

    for (auto* param : plugin->getParameters())
    {
        const auto isSwitch = param->getNumSteps() == 2;
        const auto isDefaultLow = param->getDefaultValue() < 0.5f;
        param->setValueNotifyingHost (isSwitch ? (isDefaultLow ? 1.0f : 0.0f) : (isDefaultLow ? 0.8f : 0.2f));
    }
    return componentState (*plugin);
}

juce::MemoryBlock withSize (const juce::MemoryBlock& state, juce::uint64 size)
{
    auto damaged = state;
    const auto field = damaged.getSize() - identifierSize - sizeof (juce::uint64);
    const auto littleEndian = juce::ByteOrder::swapIfBigEndian (size);
    damaged.copyFrom (&littleEndian, (int) field, sizeof (littleEndian));
    return damaged;
}

juce::uint64 sizeIn (const juce::MemoryBlock& state)
{
    juce::uint64 size = 0;
    std::memcpy (&size, static_cast<const char*> (state.getData()) + state.getSize() - identifierSize - sizeof (size),
                 sizeof (size));
    return juce::ByteOrder::swapIfBigEndian (size);
}

/** The wrapper's section at the end of a state: the zeros, the tree, its size and the identifier. */
size_t sectionSizeIn (const juce::MemoryBlock& state)
{
    return 2 * sizeof (juce::uint64) + (size_t) sizeIn (state) + identifierSize;
}

/** The plug-in's own bytes of a state the component wrote. */
juce::MemoryBlock pluginBytesOf (const juce::MemoryBlock& state)
{
    return { state.getData(), state.getSize() - sectionSizeIn (state) };
}

/** Other plug-in bytes in front of the section of state. */
juce::MemoryBlock withPluginBytes (const juce::MemoryBlock& pluginBytes, const juce::MemoryBlock& state)
{
    auto joined = pluginBytes;
    joined.append (static_cast<const char*> (state.getData()) + state.getSize() - sectionSizeIn (state),
                   sectionSizeIn (state));
    return joined;
}

juce::MemoryBlock bytesOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

/** The plug-in's bytes of the state followed by a well-formed private tree of numNames names, its size true. */
juce::MemoryBlock withWidePrivateTree (const juce::MemoryBlock& state, int numNames)
{
    const auto privateSize = sizeIn (state);
    const auto pluginSize = state.getSize() - identifierSize - 2 * sizeof (juce::uint64) - (size_t) privateSize;

    juce::MemoryOutputStream tree;
    tree.writeString (identifier);
    tree.writeCompressedInt (numNames);
    for (int i = 0; i < numNames; ++i)
    {
        tree.writeString ("p" + juce::String (i).paddedLeft ('0', 10));
        juce::var (true).writeToStream (tree);
    }
    tree.writeCompressedInt (0);

    juce::MemoryOutputStream out;
    out.write (state.getData(), pluginSize);
    out.writeInt64 (0);
    out << tree.getMemoryBlock();
    out.writeInt64 ((juce::int64) tree.getDataSize());
    out << identifier;
    return out.getMemoryBlock();
}
} // namespace

// A bit flipped in the trailer's size sent the wrapper reading outside the state, or a size that fits under a
// huge private tree kept it busy for seconds: the host crashed or froze. The framework's reader builds a name
// and a value for each property it reads, so a refusal that allocates no more than restoring the intact state
// read none of the 160,000.
TEST (Bundle, DamagedStateTrailersAreRefusedWhole)
{
    const auto saved = stateWithEverythingChanged();
    ASSERT_GT (saved.getSize(), 1000u);
    const auto size = sizeIn (saved);
    ASSERT_GT (size, 0u);
    ASSERT_LT (size, 64u);

    struct Case { juce::String name; juce::MemoryBlock bytes; };
    std::vector<Case> cases;
    for (int bit = 0; bit < 64; ++bit)
        cases.push_back ({ "size bit " + juce::String (bit) + " flipped", withSize (saved, size ^ (1ull << bit)) });
    cases.push_back ({ "size 0", withSize (saved, 0) });
    cases.push_back ({ "largest size", withSize (saved, ~0ull) });
    cases.push_back ({ "size past the end", withSize (saved, saved.getSize() + 1000) });
    cases.push_back ({ "the whole state's size", withSize (saved, saved.getSize()) });
    const auto wide = withWidePrivateTree (saved, 160000);
    ASSERT_GT (wide.getSize(), 2400000u);
    cases.push_back ({ "private tree of 160000 names", wide });

    auto plugin = loadBundle();
    ASSERT_NE (plugin, nullptr);
    const auto before = componentState (*plugin);
    ASSERT_FALSE (before == saved);

    const auto allocationsOf = [&] (const juce::MemoryBlock& bytes, Steinberg::tresult answer, const juce::String& name)
    {
        HostStream stream (bytes);
        AllocationGuard guard;
        EXPECT_EQ (componentOf (*plugin).setState (&stream), answer) << name;
        const auto allocations = guard.count();
        EXPECT_LE (stream.getFurthestRead(), largestState + 1) << name;
        return allocations;
    };

    // The reference, in this process: the intact state restored, then the instance put back.
    const auto restoring = allocationsOf (saved, Steinberg::kResultTrue, "the intact state");
    ASSERT_EQ (setComponentState (*plugin, before), Steinberg::kResultTrue);
    ASSERT_TRUE (componentState (*plugin) == before);

    for (const auto& c : cases)
    {
        EXPECT_LE (allocationsOf (c.bytes, Steinberg::kResultFalse, c.name), restoring) << c.name;
        // Every parameter and the bypass as they were.
        EXPECT_TRUE (componentState (*plugin) == before) << c.name;
    }

    // The state itself still restores whole.
    EXPECT_EQ (setComponentState (*plugin, saved), Steinberg::kResultTrue);
    EXPECT_TRUE (componentState (*plugin) == saved);
}

// Saved by the build before the wrapper's reading of the trailer changed: every parameter changed, bypass on.
TEST (Bundle, StateSavedByThePreviousBuildRestoresByteIdentically)
{
    juce::MemoryBlock saved;
    ASSERT_TRUE (juce::File (OMBRIVE_SOURCE_DIR).getChildFile ("tests/data/state-everything-changed-bypassed.bin")
                     .loadFileAsData (saved));

    auto plugin = loadBundle();
    ASSERT_NE (plugin, nullptr);
    ASSERT_FALSE (componentState (*plugin) == saved);
    EXPECT_EQ (setComponentState (*plugin, saved), Steinberg::kResultTrue);
    EXPECT_TRUE (componentState (*plugin) == saved);
}

// Plug-in bytes that the plug-in refuses, before an intact section with the bypass on: the wrapper took the
// section anyway, so the host heard the dry signal with every other parameter as it was.
TEST (Bundle, StatesThePluginRefusesChangeNotEvenTheBypass)
{
    const auto saved = stateWithEverythingChanged();
    ASSERT_GT (saved.getSize(), 1000u);
    const auto own = pluginBytesOf (saved);
    const auto tree = juce::ValueTree::readFromData (own.getData(), own.getSize());
    ASSERT_TRUE (tree.hasType ("Parameters"));

    juce::Random random (7);
    juce::MemoryBlock garbage (2000);
    for (size_t i = 0; i < garbage.getSize(); ++i)
        garbage[i] = (char) random.nextInt (256);

    auto oversize = own;
    oversize.setSize ((1 << 20) + 1, true);

    auto newer = tree.createCopy();
    newer.setProperty ("version", 2, nullptr);
    auto notANumber = tree.createCopy();
    notANumber.getChild (0).setProperty ("value", std::numeric_limits<double>::quiet_NaN(), nullptr);

    struct Case { juce::String name; juce::MemoryBlock pluginBytes; };
    const Case cases[] = {
        { "garbage", garbage },
        { "truncated", { own.getData(), own.getSize() / 2 } },
        { "none", {} },
        { "over the 1 MiB limit", oversize },
        { "another tree type", bytesOf (juce::ValueTree ("Settings")) },
        { "a newer version", bytesOf (newer) },
        { "a value that is not a number", bytesOf (notANumber) },
    };

    auto plugin = loadBundle();
    ASSERT_NE (plugin, nullptr);
    const auto before = componentState (*plugin);

    for (const auto& c : cases)
    {
        for (const auto size : { HostStream::Size::told, HostStream::Size::untold })
        {
            const auto state = withPluginBytes (c.pluginBytes, saved);
            EXPECT_EQ (setComponentState (*plugin, state, size), Steinberg::kResultFalse) << c.name;
            EXPECT_TRUE (componentState (*plugin) == before) << c.name << ", stream " << (int) size;
        }
    }

    // The same section behind the plug-in's own bytes is taken.
    EXPECT_EQ (setComponentState (*plugin, withPluginBytes (own, saved)), Steinberg::kResultTrue);
    EXPECT_TRUE (componentState (*plugin) == saved);
}

// The wrapper wrote every piece of a told-size stream at the start of its buffer: a host stream that returns
// fewer bytes than asked left the plug-in parsing uninitialised memory, and the state was silently lost.
TEST (Bundle, StreamsReadInPiecesRestoreAsOneRead)
{
    const auto saved = stateWithEverythingChanged();

    auto plugin = loadBundle();
    ASSERT_NE (plugin, nullptr);
    const auto before = componentState (*plugin);

    for (const auto piece : { 1, 1000 })
    {
        for (const auto size : { HostStream::Size::told, HostStream::Size::untold, HostStream::Size::toldTooLarge })
        {
            ASSERT_EQ (setComponentState (*plugin, before), Steinberg::kResultTrue);
            EXPECT_EQ (setComponentState (*plugin, saved, size, piece), Steinberg::kResultTrue) << piece;
            EXPECT_TRUE (componentState (*plugin) == saved) << piece << " bytes a read, stream " << (int) size;
        }
    }
}

// The wrapper reads no more of a stream than the largest state the plug-in restores (its own 1 MiB and a
// section), whatever size the stream tells; a state within it restores from every kind of stream.
TEST (Bundle, StreamsAreReadNoFurtherThanTheLargestState)
{
    const auto saved = stateWithEverythingChanged();
    const auto wide = withWidePrivateTree (saved, 160000);

    auto plugin = loadBundle();
    ASSERT_NE (plugin, nullptr);
    const auto before = componentState (*plugin);

    for (const auto size : { HostStream::Size::told, HostStream::Size::untold, HostStream::Size::toldTooLarge })
    {
        // One byte past the limit tells a longer stream.
        HostStream stream (wide, size);
        EXPECT_EQ (componentOf (*plugin).setState (&stream), Steinberg::kResultFalse) << (int) size;
        EXPECT_LE (stream.getFurthestRead(), largestState + 1) << (int) size;
        EXPECT_TRUE (componentState (*plugin) == before) << (int) size;
    }

    for (const auto size : { HostStream::Size::untold, HostStream::Size::toldTooLarge })
    {
        setComponentState (*plugin, before);
        EXPECT_EQ (setComponentState (*plugin, saved, size), Steinberg::kResultTrue) << (int) size;
        EXPECT_TRUE (componentState (*plugin) == saved) << (int) size;
    }

    // A state at the limit, its plug-in bytes and its section tree padded to theirs, still restores, from
    // every kind of stream and in pieces.
    auto own = pluginBytesOf (saved);
    own.setSize (1 << 20, true);
    const auto target = (size_t) largestState;
    juce::MemoryBlock largest;
    // The padding's length field is as long at the guess as at the answer.
    for (size_t pad = 4000; largest.getSize() != target; pad += target - largest.getSize())
    {
        const juce::String padding = juce::String::repeatedString ("x", (int) pad);
        const auto section = bytesOf (juce::ValueTree (identifier, { { "Bypass", true }, { "pad", padding } }));
        juce::MemoryOutputStream out;
        out << own;
        out.writeInt64 (0);
        out << section;
        out.writeInt64 ((juce::int64) section.getSize());
        out << identifier;
        largest = out.getMemoryBlock();
        ASSERT_LE (largest.getSize(), target);
    }

    for (const auto piece : { 0, 1000 })
    {
        for (const auto size : { HostStream::Size::told, HostStream::Size::untold, HostStream::Size::toldTooLarge })
        {
            setComponentState (*plugin, before);
            EXPECT_EQ (setComponentState (*plugin, largest, size, piece), Steinberg::kResultTrue) << (int) size;
            EXPECT_TRUE (componentState (*plugin) == saved) << piece << " bytes a read, stream " << (int) size;
        }
    }

    // One byte more is a longer stream, not the largest state with a byte left unread.
    auto longer = largest;
    longer.append ("x", 1);
    for (const auto size : { HostStream::Size::told, HostStream::Size::untold, HostStream::Size::toldTooLarge })
    {
        setComponentState (*plugin, before);
        EXPECT_EQ (setComponentState (*plugin, longer, size), Steinberg::kResultFalse) << (int) size;
        EXPECT_TRUE (componentState (*plugin) == before) << (int) size;
    }
}

namespace
{
/** A host stream whose read number lieAt answers kResultOk with a count other than the bytes it gave. */
class MiscountingStream : public HostStream
{
public:
    using CountFor = Steinberg::int32 (*) (Steinberg::int32 asked);

    MiscountingStream (const juce::MemoryBlock& bytes, Size s, Steinberg::int32 piece, int lieAt, CountFor countFor)
        : HostStream (bytes, s, piece), lyingRead (lieAt), count (countFor)
    {
    }

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numRead) override
    {
        const auto result = HostStream::read (buffer, numBytes, numRead);
        if (reads++ == lyingRead && numRead != nullptr)
        {
            *numRead = count (numBytes);
            lied = true;
        }
        return result;
    }

    bool hasLied() const { return lied; }

private:
    int reads = 0;
    const int lyingRead;
    const CountFor count;
    bool lied = false;
};
} // namespace

// A read answering kResultOk with a negative count made the told-size reader ask setSize for exabytes: the
// std::bad_alloc left setState and ended the host. Such a count, or one above what was asked, is a broken
// stream: the state is refused with nothing changed, on every read of it, its size told or not.
TEST (Bundle, StreamsMiscountingTheirReadsAreRefused)
{
    const auto saved = stateWithEverythingChanged();
    ASSERT_GT (saved.getSize(), 1000u);

    struct Count { const char* name; MiscountingStream::CountFor of; };
    const Count counts[] = {
        { "-1", [] (Steinberg::int32) { return -1; } },
        { "the lowest", [] (Steinberg::int32) { return std::numeric_limits<Steinberg::int32>::min(); } },
        { "one above what was asked", [] (Steinberg::int32 asked) { return asked + 1; } },
    };

    auto plugin = loadBundle();
    ASSERT_NE (plugin, nullptr);
    const auto before = componentState (*plugin);
    ASSERT_FALSE (before == saved);

    for (const auto& count : counts)
    {
        for (const Steinberg::int32 piece : { 0, 300 })
        {
            for (const auto size : { HostStream::Size::told, HostStream::Size::untold })
            {
                // The first read, one in the middle and, where the reader asks for more, the one that finds the end.
                const auto pieces = piece > 0 ? (int) ((saved.getSize() + (size_t) piece - 1) / (size_t) piece) : 1;
                std::vector<int> lies { 0 };
                if (pieces > 2)
                    lies.push_back (pieces / 2);
                if (size == HostStream::Size::untold)
                    lies.push_back (pieces);

                for (const auto lieAt : lies)
                {
                    const auto name = juce::String (count.name) + " at read " + juce::String (lieAt) + " of "
                                      + juce::String (piece) + " bytes, stream " + juce::String ((int) size);
                    MiscountingStream stream (saved, size, piece, lieAt, count.of);
                    Steinberg::tresult result = Steinberg::kResultTrue;
                    EXPECT_NO_THROW (result = componentOf (*plugin).setState (&stream)) << name;
                    EXPECT_TRUE (stream.hasLied()) << name;
                    EXPECT_EQ (result, Steinberg::kResultFalse) << name;
                    EXPECT_TRUE (componentState (*plugin) == before) << name;
                }
            }
        }
    }

    // The same stream counting truly is taken.
    EXPECT_EQ (setComponentState (*plugin, saved, HostStream::Size::told, 300), Steinberg::kResultTrue);
    EXPECT_TRUE (componentState (*plugin) == saved);
}
