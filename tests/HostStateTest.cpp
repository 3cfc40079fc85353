#include "AllocationGuard.h"
#include "CraftedStates.h"
#include "ProcessorFixture.h"
#include "StateReader.h"

using namespace testing_helpers;

namespace
{
juce::MemoryBlock stateOf (OmbriveProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

juce::MemoryBlock treeBytes (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    tree.writeToStream (out);
    return block;
}

juce::ValueTree parametersWith (const char* id, const juce::var& value)
{
    juce::ValueTree tree ("Parameters");
    juce::ValueTree child ("PARAM");
    child.setProperty ("id", id, nullptr);
    child.setProperty ("value", value, nullptr);
    tree.appendChild (child, nullptr);
    return tree;
}

/** Every parameter moved away from its default. */
void changeEverything (OmbriveProcessor& p)
{
    for (auto* param : p.getParameters())
    {
        const bool isBool = dynamic_cast<juce::AudioParameterBool*> (param) != nullptr;
        const float away = param->getDefaultValue() < 0.5f ? 0.9f : 0.1f;
        param->setValueNotifyingHost (isBool ? std::round (away) : away);
    }
}

std::vector<float> values (OmbriveProcessor& p)
{
    std::vector<float> v;
    for (auto* param : p.getParameters())
        v.push_back (param->getValue());
    return v;
}
} // namespace

TEST (HostState, RoundTripRestoresEveryParameter)
{
    OmbriveProcessor source;
    changeEverything (source);
    const auto saved = stateOf (source);

    OmbriveProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (values (restored), values (source));
    OmbriveProcessor fresh;
    EXPECT_NE (values (restored), values (fresh));
}

TEST (HostState, BadStatesChangeNothing)
{
    OmbriveProcessor source;
    changeEverything (source);
    const auto good = stateOf (source);

    juce::Random random (42);
    juce::MemoryBlock randomBytes (4096);
    for (size_t i = 0; i < randomBytes.getSize(); ++i)
        randomBytes[i] = (char) random.nextInt (256);

    auto withVersion = [] (const juce::var& version)
    { return treeBytes (parametersWith ("Feedback", 10.0).setProperty ("version", version, nullptr)); };

    // A child count far beyond the data would make the framework reserve gigabytes.
    const unsigned char hugeChildCount[] = { 'P', 'a', 'r', 'a', 'm', 'e', 't', 'e', 'r', 's', 0, 0, 4, 0xff, 0xff, 0xff, 0x7f };

    // Written by hand: the framework's own writer (and a tree this deep) would recurse once per level.
    juce::MemoryOutputStream deep;
    for (int i = 0; i <= 10000; ++i)
    {
        deep.writeString (i == 0 ? "Parameters" : "PARAM");
        deep.writeCompressedInt (0);                 // no properties
        deep.writeCompressedInt (i < 10000 ? 1 : 0); // one child, down to the last
    }

    struct Case { const char* name; juce::MemoryBlock bytes; };
    const Case cases[] = {
        { "empty", {} },
        { "one byte", juce::MemoryBlock ("P", 1) },
        { "truncated", juce::MemoryBlock (good.getData(), good.getSize() / 2) },
        { "random", randomBytes },
        { "another tree type", treeBytes (juce::ValueTree ("Settings").setProperty ("Feedback", 10, nullptr)) },
        { "newer version", withVersion (OmbriveProcessor::stateVersion + 1) },
        // An int conversion made these INT_MIN, an old version; 1.5 truncated to the current one.
        { "version 1e10", withVersion (1.0e10) },
        { "version NaN", withVersion (std::numeric_limits<double>::quiet_NaN()) },
        { "version +inf", withVersion (std::numeric_limits<double>::infinity()) },
        { "version -inf", withVersion (-std::numeric_limits<double>::infinity()) },
        { "version 1.5", withVersion (OmbriveProcessor::stateVersion + 0.5) },
        { "not a number", treeBytes (parametersWith ("Feedback", std::numeric_limits<double>::quiet_NaN())) },
        { "infinite", treeBytes (parametersWith ("Feedback", std::numeric_limits<double>::infinity())) },
        { "huge child count", juce::MemoryBlock (hugeChildCount, sizeof (hugeChildCount)) },
        { "deeply nested", deep.getMemoryBlock() },
        { "xml text", juce::MemoryBlock ("<Parameters/>", 13) },
    };

    for (const auto& c : cases)
    {
        OmbriveProcessor p;
        p.setStateInformation (good.getData(), (int) good.getSize());
        const auto before = values (p);
        p.setStateInformation (c.bytes.getData(), (int) c.bytes.getSize());
        EXPECT_EQ (values (p), before) << c.name;
    }

    OmbriveProcessor p;
    const auto before = values (p);
    p.setStateInformation (nullptr, 100);
    p.setStateInformation (good.getData(), -1);
    EXPECT_EQ (values (p), before);
}

TEST (HostState, CurrentAndOlderVersionsAreRead)
{
    for (const auto& version : { juce::var (OmbriveProcessor::stateVersion), juce::var ((double) OmbriveProcessor::stateVersion),
                                     juce::var (0), juce::var ((juce::int64) -3), juce::var() })
    {
        auto tree = parametersWith ("Feedback", 10.0);
        if (! version.isVoid())
            tree.setProperty ("version", version, nullptr);
        const auto bytes = treeBytes (tree);

        OmbriveProcessor p;
        p.setStateInformation (bytes.getData(), (int) bytes.getSize());
        EXPECT_FLOAT_EQ (raw (p, "Feedback"), 10.0f) << version.toString();
    }
}

// The framework's reader takes seconds over trees this wide: they must be refused before it reads a byte. It
// builds a name and a value for each property it reads, so the allocations show whether it read any.
TEST (HostState, WideCraftedStatesAreRefusedAtOnce)
{
    const auto mix80 = juce::ValueTree ("PARAM", { { "id", "Mix" }, { "value", 80.0 } });
    struct Case { const char* name; juce::MemoryBlock bytes; };
    const Case cases[] = {
        { "100,000 properties in the root", CraftedStates::stream ({ { 100000, 0 } }, mix80) },
        { "100,000 properties over 4000 children", CraftedStates::stream ({ { 0, 4000 }, { 25, 0 } }, mix80) },
    };

    for (const auto& c : cases)
    {
        EXPECT_GT (c.bytes.getSize(), 600000u) << c.name;

        OmbriveProcessor p;
        const auto before = values (p);
        size_t allocations = 0;
        {
            AllocationGuard guard;
            p.setStateInformation (c.bytes.getData(), (int) c.bytes.getSize());
            allocations = guard.count();
        }

        EXPECT_EQ (values (p), before) << c.name;
        EXPECT_EQ (allocations, 0u) << c.name;
    }
}

TEST (HostState, PartialAndOutOfRangeStates)
{
    OmbriveProcessor p;
    setParameter (p, "Mix", 55.0f);

    // Only the named parameter changes; a value beyond the range is clamped.
    const auto partial = treeBytes (parametersWith ("Feedback", 500.0));
    p.setStateInformation (partial.getData(), (int) partial.getSize());
    EXPECT_FLOAT_EQ (raw (p, "Feedback"), 120.0f);
    EXPECT_FLOAT_EQ (raw (p, "Mix"), 55.0f);

    // A child without a value gives the parameter's default, as the framework does.
    juce::ValueTree noValue ("Parameters");
    noValue.appendChild (juce::ValueTree ("PARAM").setProperty ("id", "Mix", nullptr), nullptr);
    const auto bytes = treeBytes (noValue);
    p.setStateInformation (bytes.getData(), (int) bytes.getSize());
    EXPECT_FLOAT_EQ (raw (p, "Mix"), 30.0f);
}

// The framework kept a numeric string as it came and wrote it back on every save: three of "50.0" and
// 600,000 more characters grew the state to 1.8 MB, which a fresh instance refused whole.
TEST (HostState, NumericStringValuesAreSavedAsTheNumbersTaken)
{
    const auto zeros = juce::String::repeatedString ("0", 600000);
    struct Case { const char* id; juce::String value; float taken; };
    const Case cases[] = {
        { "Feedback", "50.0" + zeros, 50.0f },
        { "Mix", "30.4" + zeros, 30.0f }, // snapped to the step, back to the value it held
        { "Delay", "9000" + juce::String::repeatedString (" x", 300000), 3500.0f }, // clamped
        { "On", "0." + zeros, 0.0f },
    };

    OmbriveProcessor p;
    for (const auto& c : cases)
    {
        const auto bytes = treeBytes (parametersWith (c.id, c.value));
        p.setStateInformation (bytes.getData(), (int) bytes.getSize());
        EXPECT_FLOAT_EQ (raw (p, c.id), c.taken) << c.id;
    }

    const auto saved = stateOf (p);
    EXPECT_LT (saved.getSize(), 4096u);
    const auto tree = StateReader::read (saved.getData(), saved.getSize());
    ASSERT_EQ (tree.getNumChildren(), 30);
    for (const auto& child : tree)
    {
        const auto id = child.getProperty ("id").toString();
        const auto& value = child.getProperty ("value");
        EXPECT_TRUE (value.isDouble()) << id;
        EXPECT_EQ ((double) value, (double) raw (p, id)) << id;
    }

    OmbriveProcessor fresh;
    fresh.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (stateOf (fresh), saved);
}

TEST (HostState, SavedStateIsAParametersTreeWithAllThirty)
{
    OmbriveProcessor p;
    const auto saved = stateOf (p);
    const auto tree = StateReader::read (saved.getData(), saved.getSize());
    ASSERT_TRUE (tree.hasType ("Parameters"));
    EXPECT_EQ (tree.getNumChildren(), 30);
    EXPECT_EQ ((int) tree.getProperty ("version"), OmbriveProcessor::stateVersion);
}

// One byte per value: the framework built a var for each of these 134 M values, 4.5 s and 3.4 GB.
TEST (HostState, AStateLargerThanAPresetIsRefusedUnread)
{
    const auto bytes = CraftedStates::nestedArrays (8, 4096, 4096);
    ASSERT_GT (bytes.getSize(), 134000000u);

    OmbriveProcessor p;
    const auto before = values (p);
    size_t allocations = 0;
    {
        AllocationGuard guard;
        p.setStateInformation (bytes.getData(), (int) bytes.getSize());
        allocations = guard.count();
    }

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (values (p), before);
}

// The framework interns every name in one pool, cleared only every 30 s: thirty instances restoring states
// of 8,188 new names each took 24 s on the message thread, the last alone 1.5 s. Each name it reads is an
// allocation of the pool's, so none at all shows that no state reached it.
TEST (HostState, ThirtyNameHeavyStatesInARowAreRefusedAtOnce)
{
    const auto mix80 = juce::ValueTree ("PARAM", { { "id", "Mix" }, { "value", 80.0 } });
    constexpr int numStates = 30, namesPerState = 8188; // with "Parameters" and mix80, the old budget of 8,192

    // Each state's names sort before the last one's, so the pool moves every name it holds for each new one.
    std::vector<juce::MemoryBlock> states;
    for (int i = numStates; --i >= 0;)
        states.push_back (CraftedStates::freshNames (namesPerState, 1000000 + i * namesPerState, mix80));

    OmbriveProcessor p;
    const auto before = values (p);
    size_t allocations = 0;
    {
        AllocationGuard guard;
        for (const auto& state : states)
            p.setStateInformation (state.getData(), (int) state.getSize());
        allocations = guard.count();
    }

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (values (p), before);
}

namespace
{
/** The previous build's restore, which handed the framework each string as it came and, once the parameters had
    read it, the tree again with the numbers they took. */
void restoreInTwoReplaces (OmbriveProcessor& p, const juce::ValueTree& tree)
{
    auto merged = p.apvts.copyState();
    for (const auto& child : tree)
        merged.getChildWithProperty ("id", child.getProperty ("id")).setProperty ("value", child.getProperty ("value"), nullptr);
    p.apvts.replaceState (merged);

    auto numbers = p.apvts.copyState();
    for (auto child : numbers)
        if (child.getProperty ("value").isString())
            child.setProperty ("value", raw (p, child.getProperty ("id").toString()), nullptr);
    p.apvts.replaceState (numbers);
}
} // namespace

// A string is now handed over as the number the parameter will take, worked out before the framework has the
// tree: each parameter ends where, and each save is what, the previous build's two replaces gave.
TEST (HostState, StringValuesEndAsThePreviousBuildLeftThem)
{
    OmbriveProcessor layout; // the parameters to try; it also keeps the shared noise loops for the others
    for (const auto changed : { false, true })
    {
        for (auto* parameter : layout.getParameters())
        {
            const auto& ranged = *dynamic_cast<juce::RangedAudioParameter*> (parameter);
            const auto& range = ranged.getNormalisableRange();
            const auto id = ranged.paramID;

            OmbriveProcessor current;
            if (changed)
                changeEverything (current);
            const auto held = juce::String (raw (current, id), 9);
            const auto between = range.start + 0.37123f * (range.end - range.start);

            const juce::StringArray texts { juce::String (range.start), juce::String (range.end),
                                            juce::String (between, 7), juce::String (between, 7) + "12345",
                                            held, held + "0001", "  " + held + " units", "1e30", "-1e30", "1e300",
                                            "-0", "abc", "" };
            for (const auto& text : texts)
            {
                const auto name = id + " given \"" + text + "\"" + (changed ? " after changes" : "");
                const auto tree = parametersWith (id.toRawUTF8(), text);
                const auto bytes = treeBytes (tree);

                OmbriveProcessor restored, reference;
                for (auto* p : { &restored, &reference })
                {
                    const auto start = stateOf (current);
                    p->setStateInformation (start.getData(), (int) start.getSize());
                }

                restored.setStateInformation (bytes.getData(), (int) bytes.getSize());
                restoreInTwoReplaces (reference, tree);

                EXPECT_EQ (values (restored), values (reference)) << name;
                EXPECT_TRUE (stateOf (restored) == stateOf (reference)) << name;
            }
        }
    }
}
