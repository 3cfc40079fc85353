// The VST3 wrapper appends its own section to the plug-in's state: 8 zero bytes, a value tree holding the
// bypass, the tree's size as a 64-bit integer and the identifier. These states go straight to the bundle's
// IComponent, as a host hands them over, so the wrapper's reading of that section is what is tested.

#include "PluginHost.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow")
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstcomponent.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

namespace
{
constexpr const char* identifier = "JUCEPrivateData";
const size_t identifierSize = std::strlen (identifier);

/** A state stream that tells its size, as Ardour's does: the wrapper then reads it in one piece. Some hosts'
    streams tell no size, or a wrong one. */
class HostStream : public Steinberg::IBStream, public Steinberg::ISizeableStream
{
public:
    enum class Size { told, untold, toldTooLarge };

    HostStream() = default;
    explicit HostStream (const juce::MemoryBlock& bytes, Size s = Size::told) : data (bytes), size (s) {}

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
        const auto n = (size_t) juce::jlimit<juce::int64> (0, (juce::int64) data.getSize() - position, numBytes);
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

/** Hands the bytes to the component and returns the milliseconds it took. */
double setComponentState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& bytes,
                          HostStream::Size size = HostStream::Size::told)
{
    HostStream stream (bytes, size);
    const auto start = std::chrono::steady_clock::now();
    componentOf (plugin).setState (&stream);
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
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
// huge private tree kept it busy for seconds: the host crashed or froze.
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

    for (const auto& c : cases)
    {
        const auto ms = setComponentState (*plugin, c.bytes);
        EXPECT_LT (ms, 10.0) << c.name;
        // Every parameter and the bypass as they were.
        EXPECT_TRUE (componentState (*plugin) == before) << c.name;
    }

    // The state itself still restores whole.
    setComponentState (*plugin, saved);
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
    setComponentState (*plugin, saved);
    EXPECT_TRUE (componentState (*plugin) == saved);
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
        HostStream stream (wide, size);
        componentOf (*plugin).setState (&stream);
        EXPECT_LE (stream.getFurthestRead(), (1 << 20) + 8192) << (int) size;
        EXPECT_TRUE (componentState (*plugin) == before) << (int) size;
    }

    for (const auto size : { HostStream::Size::untold, HostStream::Size::toldTooLarge })
    {
        setComponentState (*plugin, before);
        setComponentState (*plugin, saved, size);
        EXPECT_TRUE (componentState (*plugin) == saved) << (int) size;
    }
}
