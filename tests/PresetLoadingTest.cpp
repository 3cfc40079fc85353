#include "AllocationGuard.h"
#include "CraftedStates.h"
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

using namespace testing_helpers;

namespace
{
juce::ValueTree presetTree (std::initializer_list<std::pair<const char*, juce::var>> values,
                            const juce::Identifier& type = "Parameters")
{
    juce::ValueTree tree (type);
    for (const auto& [id, value] : values)
    {
        juce::ValueTree child ("PARAM");
        child.setProperty ("id", id, nullptr);
        if (! value.isVoid())
            child.setProperty ("value", value, nullptr);
        tree.appendChild (child, nullptr);
    }
    return tree;
}

juce::MemoryBlock streamOf (const juce::ValueTree& tree)
{
    juce::MemoryBlock data;
    juce::MemoryOutputStream stream (data, false);
    tree.writeToStream (stream);
    stream.flush();
    return data;
}

/** A scratch folder for one test's files, removed afterwards. */
struct PresetFolder
{
    PresetFolder() { folder.createDirectory(); }
    ~PresetFolder() { folder.deleteRecursively(); }

    juce::File write (const juce::String& name, const juce::MemoryBlock& data) const
    {
        auto file = folder.getChildFile (name);
        if (data.isEmpty())
            file.create();
        else
            file.replaceWithData (data.getData(), data.getSize());
        return file;
    }

    juce::File write (const juce::String& name, const juce::ValueTree& tree) const { return write (name, streamOf (tree)); }

    juce::File folder = juce::File::createTempFile ("presets");
};

/** Loads the file and returns what the load printed; allocations, when given, gets the load's own count. */
std::string load (OmbriveProcessor& p, const juce::File& file, size_t* allocations = nullptr)
{
    testing::internal::CaptureStdout();
    {
        AllocationGuard guard;
        p.loadPreset (file);
        if (allocations != nullptr)
            *allocations = guard.count();
    }
    return testing::internal::GetCapturedStdout();
}

void setNonDefaults (OmbriveProcessor& p)
{
    setParameter (p, "Feedback", 70.0f);
    setParameter (p, "Wow", 12.5f);
    setParameter (p, "Peak1Gain", 3.0f);
    setParameter (p, "Sync", 0.0f);
}
} // namespace

TEST (PresetLoadingTest, DelayAndSyncFromAFileReachTheParameters)
{
    PresetFolder presets;
    OmbriveProcessor p;

    EXPECT_EQ (load (p, presets.write ("01Slow.obv", presetTree ({ { "Delay", 500.0 }, { "Sync", 0.0 } }))), "");
    EXPECT_FLOAT_EQ (raw (p, "Delay"), 500.0f);
    EXPECT_FLOAT_EQ (raw (p, "Sync"), 0.0f);
}

// Parameters a file leaves out keep their values, also across a later host save and restore.
TEST (PresetLoadingTest, AFileNamingOnlyMixChangesOnlyMix)
{
    PresetFolder presets;
    OmbriveProcessor p;
    setNonDefaults (p);
    auto expected = parameterValues (p);
    expected["Mix"] = 80.0f;

    EXPECT_EQ (load (p, presets.write ("01Mix.obv", presetTree ({ { "Mix", 80.0 } }))), "");
    EXPECT_EQ (parameterValues (p), expected);

    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    OmbriveProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (parameterValues (restored), expected);
}

TEST (PresetLoadingTest, AChildWithoutValueGivesTheDefault)
{
    PresetFolder presets;
    OmbriveProcessor p;
    setNonDefaults (p);

    load (p, presets.write ("01Bare.obv", presetTree ({ { "Feedback", juce::var() } })));
    EXPECT_FLOAT_EQ (raw (p, "Feedback"), 35.0f);
    EXPECT_FLOAT_EQ (raw (p, "Wow"), 12.5f);
}

TEST (PresetLoadingTest, ABandGainRecomputesItsDisplayCoefficientsDuringTheCall)
{
    PresetFolder presets;
    OmbriveProcessor p;
    p.prepareToPlay (48000.0, 512);

    load (p, presets.write ("01Peak.obv", presetTree ({ { "Peak1Gain", 6.0 } })));

    juce::dsp::IIR::Coefficients<float> drawn;
    p.bands[0].readDisplayCoefficients (drawn);
    const juce::dsp::IIR::Coefficients<float> expected (juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (
        48000.0, raw (p, "Peak1Freq"), raw (p, "Peak1Q"), std::pow (10.0f, 0.3f)));
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR (drawn.getRawCoefficients()[i], expected.getRawCoefficients()[i], 1.0e-6f);
}

// A numeric string, however long, is kept as the number it gave, so the saves after the load stay small.
TEST (PresetLoadingTest, ANumericStringValueIsSavedAsItsNumber)
{
    PresetFolder presets;
    const auto value = "50.0" + juce::String::repeatedString ("0", 600000);
    OmbriveProcessor p;

    EXPECT_EQ (load (p, presets.write ("01Long.obv", presetTree ({ { "Feedback", value } }))), "");
    EXPECT_FLOAT_EQ (raw (p, "Feedback"), 50.0f);

    juce::MemoryBlock saved, resaved;
    p.getStateInformation (saved);
    EXPECT_LT (saved.getSize(), 4096u);
    OmbriveProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    restored.getStateInformation (resaved);
    EXPECT_EQ (resaved, saved);
}

// Nothing a file can hold damages the state: each case prints the error line once and changes nothing.
TEST (PresetLoadingTest, BrokenFilesLeaveTheStateUnchanged)
{
    PresetFolder presets;
    const auto valid = streamOf (presetTree ({ { "Mix", 80.0 }, { "Feedback", 10.0 }, { "Delay", 900.0 } }));

    juce::MemoryBlock random (4096);
    juce::Random generator (11);
    generator.fillBitsRandomly (random.getData(), random.getSize());

    // A well-formed tree larger than any preset: its value would read as 0 if it were loaded.
    const auto huge = streamOf (presetTree ({ { "Feedback", juce::String::repeatedString ("x", 3 << 20) } }));

    const struct { const char* name; juce::File file; } cases[] = {
        { "missing", presets.folder.getChildFile ("01Missing.obv") },
        { "a folder", presets.folder },
        { "empty", presets.write ("01Empty.obv", juce::MemoryBlock()) },
        { "truncated", presets.write ("01Truncated.obv", juce::MemoryBlock (valid.getData(), valid.getSize() / 2)) },
        { "random bytes", presets.write ("01Random.obv", random) },
        { "another tree type", presets.write ("01Other.obv", presetTree ({ { "Mix", 80.0 } }, "Other")) },
        { "not a number", presets.write ("01Nan.obv", presetTree ({ { "Feedback", std::nan ("") } })) },
        { "huge", presets.write ("01Huge.obv", huge) },
    };

    for (const auto& c : cases)
    {
        OmbriveProcessor p;
        setNonDefaults (p);
        const auto before = parameterValues (p);

        EXPECT_EQ (load (p, c.file), "LOAD PRESET ERROR\n") << c.name;
        EXPECT_EQ (parameterValues (p), before) << c.name;
    }
}

// A preset travels between users: one this wide stalled the message thread for seconds in the framework's reader,
// which builds a name and a value for each of its 37,000 properties. Refused before that reader sees it, it
// allocates no more than a one-byte file does, measured beside it.
TEST (PresetLoadingTest, AWideCraftedFileIsRefusedAtOnce)
{
    PresetFolder presets;
    const auto bytes = CraftedStates::stream ({ { 37000, 0 } }, presetTree ({ { "Mix", 80.0 } }).getChild (0));
    ASSERT_GT (bytes.getSize(), 620000u);
    const auto file = presets.write ("01Wide.obv", bytes);
    const auto oneByte = presets.write ("01Byte.obv", juce::MemoryBlock ("P", 1));

    OmbriveProcessor p;
    setNonDefaults (p);
    const auto before = parameterValues (p);
    size_t reference = 0, allocations = 0;
    EXPECT_EQ (load (p, oneByte, &reference), "LOAD PRESET ERROR\n");
    EXPECT_EQ (load (p, file, &allocations), "LOAD PRESET ERROR\n");
    EXPECT_LE (allocations, reference);
    EXPECT_EQ (parameterValues (p), before);
}

// A named pipe in the presets folder blocked the load's open until something wrote to it.
TEST (PresetLoadingTest, ANamedPipeIsRefusedWithoutBlocking)
{
    PresetFolder presets;
    const auto pipe = presets.folder.getChildFile ("x.obv");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    OmbriveProcessor p;
    setNonDefaults (p);
    const auto before = parameterValues (p);

    auto printed = std::async (std::launch::async, [&] { return load (p, pipe); });
    if (printed.wait_for (std::chrono::seconds (60)) != std::future_status::ready) // only a hang waits this long
    {
        ADD_FAILURE() << "loading a named pipe blocks";
        ::close (::open (pipe.getFullPathName().toRawUTF8(), O_WRONLY)); // a writer lets the blocked open return
    }

    EXPECT_EQ (printed.get(), "LOAD PRESET ERROR\n");
    EXPECT_EQ (parameterValues (p), before);
}
