/*
 * Loads the built plug-in bundle through PluginHost and checks it as a host would: its
 * description, parameters and bus layouts, state round trips and the rejection of malformed state.
 * It also checks parameter text that parses to NaN or infinity, and the states of instances built
 * under slowed allocation. Other tests run the separate host tool as a child process and scan its
 * output for the framework's assertion marker. State tests follow one order: load, move every
 * parameter off its default with changeEverything, then snapshot with stateOf and compare text
 * values.
 */
#include "../AllocationDelay.h"
#include "../FrameworkAssertionCheck.h"
#include "PluginHost.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>

namespace
{
// Loads at 48 kHz in 512-sample blocks. A failed load records a non-fatal failure carrying the
// host's error and returns null, so each caller asserts on the result itself before using it.
std::unique_ptr<juce::AudioPluginInstance> loadBundle()
{
    juce::String error;
    auto plugin = PluginHost::load (juce::File (OMBRIVE_BUNDLE), 48000.0, 512, error);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}

// Each parameter's current value as display text, in the order getParameters lists them; the tests
// compare these vectors element by element.
std::vector<juce::String> values (juce::AudioPluginInstance& p)
{
    std::vector<juce::String> v;
    for (auto* param : p.getParameters())
        v.push_back (param->getCurrentValueAsText());
    return v;
}

juce::MemoryBlock stateOf (juce::AudioPluginInstance& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

/** Every plug-in parameter away from its default, bools flipped; the host's bypass stays. */
void changeEverything (juce::AudioPluginInstance& p)
{
    for (auto* param : p.getParameters())
    {
        // Names are read truncated to 32 characters; the host-added Bypass is skipped, so only the
        // plug-in's own parameters move.
        if (param->getName (32) == "Bypass")
            continue;
        const auto steps = param->getNumSteps();
        // Other parameters go to 0.8 or 0.2 normalised, across 0.5 from the default: a default of
        // 0.3 gives 0.8, one of 0.7 gives 0.2. Two-step parameters go to the opposite end instead.
        float v = param->getDefaultValue() < 0.5f ? 0.8f : 0.2f;
        if (steps == 2)
            v = param->getDefaultValue() < 0.5f ? 1.0f : 0.0f;
        param->setValueNotifyingHost (v);
    }
}

/** The host tool runs in a process of its own, out of the test main's sight: its output is checked here. */
void expectNoFrameworkAssertion (const juce::String& output)
{
    EXPECT_FALSE (output.contains (FrameworkAssertionCheck::marker)) << output;
}

/** A loaded bundle with changeEverything applied and its own state set back, which brings the plug-in's own
    (snapped) values into the host's cache. */
std::unique_ptr<juce::AudioPluginInstance> loadWithEverythingChanged()
{
    auto plugin = loadBundle();
    if (plugin != nullptr)
    {
        changeEverything (*plugin);
        // Saving and loading at once swaps the host's cached 0.8 and 0.2 values for those the
        // plug-in stored, so values() here matches a restored instance.
        const auto saved = stateOf (*plugin);
        plugin->setStateInformation (saved.getData(), (int) saved.getSize());
    }
    return plugin;
}
} // namespace

TEST (Bundle, IdentityParametersAndLayouts)
{
    auto plugin = loadBundle();
    ASSERT_NE (plugin, nullptr);

    const auto desc = plugin->getPluginDescription();
    EXPECT_EQ (desc.name, "Ombrive Demo");
    EXPECT_EQ (desc.manufacturerName, "Larvo");
    EXPECT_EQ (desc.version, "1.0.0");
    EXPECT_EQ (desc.category, "Fx|Delay");
    EXPECT_FALSE (desc.isInstrument);
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_EQ (plugin->getTailLengthSeconds(), 10.0);
    EXPECT_EQ (plugin->getLatencySamples(), 0);

    const auto& params = plugin->getParameters();
    // Thirty plug-in parameters plus the host's Bypass, which comes last at index 30; the names at
    // indices 0 and 29 pin the first and last plug-in parameters.
    ASSERT_EQ (params.size(), 31);
    EXPECT_EQ (params[0]->getName (32), "ON");
    EXPECT_EQ (params[29]->getName (32), "PEAK 3 Q");
    EXPECT_EQ (params[30]->getName (32), "Bypass");
    for (auto* p : params)
        EXPECT_EQ (p->isAutomatable(), p->getName (32) != "FREEZE") << p->getName (32);

    // Default texts of DELAY, RANDOM and MIX, the parameters at indices 7, 13 and 14 in the order
    // the NaN test below lists.
    EXPECT_EQ (params[7]->getText (params[7]->getDefaultValue(), 64), "688.3");
    EXPECT_EQ (params[13]->getText (params[13]->getDefaultValue(), 64), "MODERNE");
    EXPECT_EQ (params[14]->getText (params[14]->getDefaultValue(), 64), "30");

    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    struct Case { juce::AudioChannelSet in, out; bool accepted; };
    // One input and one output bus each: mono to mono or stereo and stereo to stereo are accepted;
    // stereo to mono or to 5.1 is refused.
    const Case cases[] = { { mono, mono, true }, { mono, stereo, true }, { stereo, stereo, true },
                           { stereo, mono, false }, { stereo, juce::AudioChannelSet::create5point1(), false } };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (Bundle, StateRoundTripWithEveryParameterChanged)
{
    auto source = loadWithEverythingChanged();
    ASSERT_NE (source, nullptr);
    const auto saved = stateOf (*source);

    auto restored = loadBundle();
    // Text values of a fresh instance, taken before the state is applied, to prove that each
    // restored value really moved.
    const auto defaults = values (*restored);
    restored->setStateInformation (saved.getData(), (int) saved.getSize());
    const auto after = values (*restored);
    const auto expected = values (*source);

    ASSERT_EQ (after.size(), expected.size());
    // The loop stops short of the last entry, the host's Bypass, which changeEverything leaves at
    // its default and which so could never pass the not-equal-to-default check.
    for (size_t i = 0; i + 1 < after.size(); ++i)
    {
        EXPECT_EQ (after[i], expected[i]) << source->getParameters()[(int) i]->getName (32);
        EXPECT_NE (after[i], defaults[i]) << source->getParameters()[(int) i]->getName (32);
    }
}

TEST (Bundle, BadStatesChangeNothing)
{
    auto plugin = loadBundle();
    ASSERT_NE (plugin, nullptr);
    changeEverything (*plugin);
    const auto good = stateOf (*plugin);
    const auto before = values (*plugin);

    juce::Random random (99);
    juce::MemoryBlock noise (2000);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) random.nextInt (256);

    juce::MemoryBlock otherType;
    {
        juce::MemoryOutputStream out (otherType, false);
        // A readable, empty ValueTree of type Settings, written the way ValueTree streams itself;
        // loading it must leave every value as it was.
        juce::ValueTree ("Settings").writeToStream (out);
    }

    // A single byte, the first third of a real state, random bytes and the foreign tree; after
    // each, the changed values must all survive, so a bad state neither resets nor partly applies.
    const juce::MemoryBlock cases[] = { juce::MemoryBlock ("x", 1), juce::MemoryBlock (good.getData(), good.getSize() / 3),
                                        noise, otherType };
    for (const auto& bytes : cases)
    {
        plugin->setStateInformation (bytes.getData(), (int) bytes.getSize());
        EXPECT_EQ (values (*plugin), before);
    }
}

TEST (Bundle, LoadsTheVectorMathLibraryItCarries)
{
    // A host machine need not have SLEEF installed: the plug-in looks beside itself first. The loader's own
    // trace says which file it ran.
    const auto library = juce::File (OMBRIVE_BUNDLE).getChildFile ("Contents/x86_64-linux/libsleef.so.3");
    ASSERT_TRUE (library.existsAsFile());

    // LD_DEBUG=libs makes the dynamic loader trace onto stderr; 2>&1 before > /dev/null sends that
    // trace into the pipe and discards the tool's stdout.
    const juce::String command = juce::String ("LD_DEBUG=libs '") + OMBRIVE_HOST_TOOL + "' info --bundle '"
                                 + OMBRIVE_BUNDLE + "' 2>&1 > /dev/null";
    auto* pipe = popen (command.toRawUTF8(), "r");
    ASSERT_NE (pipe, nullptr);
    juce::String trace;
    char line[4096];
    while (fgets (line, sizeof (line), pipe) != nullptr)
        trace << line;
    // pclose returns the shell's wait status, which is 0 only for a normal exit with code 0.
    EXPECT_EQ (pclose (pipe), 0);
    expectNoFrameworkAssertion (trace);

    juce::StringArray loaded;
    // Each calling init line names a library whose initialiser ran. Exactly one libsleef entry,
    // the bundle's own file, must appear, so a system copy loaded instead or as well fails.
    for (const auto& entry : juce::StringArray::fromLines (trace))
        if (entry.contains ("calling init: ") && entry.contains ("libsleef"))
            loaded.add (entry.fromFirstOccurrenceOf ("calling init: ", false, false).trim());

    EXPECT_EQ (loaded, juce::StringArray { library.getFullPathName() });
}

TEST (Bundle, HostToolPrintsIdentity)
{
    juce::ChildProcess tool;
    ASSERT_TRUE (tool.start (juce::StringArray { OMBRIVE_HOST_TOOL, "info", "--bundle", OMBRIVE_BUNDLE }));
    const auto text = tool.readAllProcessOutput();
    // The output can close before the process has exited, whose exit code reads 0 until then.
    ASSERT_TRUE (tool.waitForProcessToFinish (60000));
    EXPECT_EQ (tool.getExitCode(), 0u);
    EXPECT_TRUE (text.contains ("name: Ombrive Demo"));
    EXPECT_TRUE (text.contains ("parameters: 31"));
    EXPECT_TRUE (text.contains ("parameter: FREEZE | Off | not automatable"));
    EXPECT_TRUE (text.contains ("tail: 10"));
    expectNoFrameworkAssertion (text);
}

TEST (Bundle, HostToolRendersAndBenchmarks)
{
    const auto out = juce::File::createTempFile (".wav");
    juce::ChildProcess render;
    ASSERT_TRUE (render.start (juce::StringArray { OMBRIVE_HOST_TOOL, "render", "--bundle", OMBRIVE_BUNDLE, "--signal",
                                                   "sine", "--seconds", "1", "--set", "OUTPUT=-6", "--out",
                                                   out.getFullPathName() }));
    expectNoFrameworkAssertion (render.readAllProcessOutput());
    ASSERT_TRUE (render.waitForProcessToFinish (60000));
    EXPECT_EQ (render.getExitCode(), 0u);

    juce::AudioBuffer<float> audio;
    double rate = 0;
    ASSERT_TRUE (PluginHost::readAudio (out, audio, rate));
    EXPECT_EQ (rate, 48000.0);
    EXPECT_EQ (audio.getNumSamples(), 48000);
    // The second half of the rendered second must carry signal above 0.05, and the whole second
    // must peak below 1.0 with OUTPUT set to -6.
    EXPECT_GT (audio.getMagnitude (24000, 24000), 0.05f);
    EXPECT_LT (audio.getMagnitude (0, 48000), 1.0f);
    out.deleteFile();

    juce::ChildProcess bench;
    ASSERT_TRUE (bench.start (juce::StringArray { OMBRIVE_HOST_TOOL, "bench", "--bundle", OMBRIVE_BUNDLE, "--seconds", "2" }));
    const auto text = bench.readAllProcessOutput();
    ASSERT_TRUE (bench.waitForProcessToFinish (60000));
    EXPECT_EQ (bench.getExitCode(), 0u);
    EXPECT_TRUE (text.contains ("real-time factor")) << text;
    expectNoFrameworkAssertion (text);
}

// The float parsers read "nan" as NaN, which the wrapper's getParamValueByString handed the host with success.
TEST (Bundle, TextsThatParseToNaNGiveTheCurrentValue)
{
    auto plugin = loadWithEverythingChanged();
    ASSERT_NE (plugin, nullptr);

    // "inf" and "-1e999" as the parsers read them: a range end for a float (the band frequencies' ten octaves
    // end past 20000), and for a bool the framework's integer reading (0 and -1). A bool's parser reads no NaN:
    // an unknown word is the integer 0.
    constexpr float bandEnd = 0.996578395f;
    // inf and minusHuge hold the normalised value each row expects from the texts inf and -1e999:
    // 1 and 0 for floats, bandEnd instead of 1 for the PEAK frequencies, and 0 and 1 for bools.
    struct Row { const char* name; bool isFloat; float inf, minusHuge; };
    const Row rows[] = {
        { "ON", false, 0, 1 },           { "WOW", true, 1, 0 },           { "WIDE", true, 1, 0 },
        { "NOISE", true, 1, 0 },         { "NOISE TYPE", true, 1, 0 },    { "DRIVE", true, 1, 0 },
        { "DRIVE TYPE", true, 1, 0 },    { "DELAY", true, 1, 0 },         { "FEEDBACK", true, 1, 0 },
        { "FREEZE", false, 0, 1 },       { "SYNC", false, 0, 1 },         { "PONG", true, 1, 0 },
        { "OUTPUT", true, 1, 0 },        { "RANDOM", true, 1, 0 },        { "MIX", true, 1, 0 },
        { "EQ ON", false, 0, 1 },        { "LOW CUT", true, 1, 0 },       { "HIGH CUT", true, 1, 0 },
        { "PEAK 1 ON", false, 0, 1 },    { "PEAK 1 FREQ", true, bandEnd, 0 }, { "PEAK 1 GAIN", true, 1, 0 },
        { "PEAK 1 Q", true, 1, 0 },      { "PEAK 2 ON", false, 0, 1 },    { "PEAK 2 FREQ", true, bandEnd, 0 },
        { "PEAK 2 GAIN", true, 1, 0 },   { "PEAK 2 Q", true, 1, 0 },      { "PEAK 3 ON", false, 0, 1 },
        { "PEAK 3 FREQ", true, bandEnd, 0 }, { "PEAK 3 GAIN", true, 1, 0 }, { "PEAK 3 Q", true, 1, 0 },
        { "Bypass", false, 0, 1 },
    };

    const auto& params = plugin->getParameters();
    // The rows must match the parameters one for one; the name check in the loop stops the test at
    // the first row out of step.
    ASSERT_EQ (params.size(), (int) std::size (rows));
    for (size_t i = 0; i < std::size (rows); ++i)
    {
        const auto& row = rows[i];
        auto* param = params[(int) i];
        ASSERT_EQ (param->getName (32), row.name);

        for (const char* text : { "nan", "NaN", "-nan" })
        {
            // Through the hosted parameter: the plug-in's getParamValueByString.
            const auto value = param->getValueForText (text);
            // Float parameters answer NaN text with their current normalised value, so no NaN
            // reaches the host; bools answer 0. Every value was moved off its default first, so a
            // default cannot pass by coincidence.
            EXPECT_EQ (value, row.isFloat ? param->getValue() : 0.0f) << row.name << " " << text;
            if (row.isFloat)
            {
                // The returned value must also display as the parameter does now, so NaN text
                // round-trips to the current text.
                EXPECT_EQ (param->getText (value, 64), param->getCurrentValueAsText()) << row.name << " " << text;
            }
        }
        EXPECT_EQ (param->getValueForText ("inf"), row.inf) << row.name;
        EXPECT_EQ (param->getValueForText ("-1e999"), row.minusHuge) << row.name;
    }
}

TEST (Bundle, InstancesBuiltSlowlySaveWholeStates)
{
    // The bundle runs its timers on a message thread of its own until a host run loop is attached, so every
    // instance a host builds races them. Built slowly, as a preempted thread on a busy machine builds it, each
    // must still save the state of one built at full speed.
    auto reference = loadBundle();
    ASSERT_NE (reference, nullptr);
    const auto expected = stateOf (*reference);

    for (int i = 0; i < 3; ++i)
    {
        std::unique_ptr<juce::AudioPluginInstance> plugin;
        {
            // Only the load runs inside this scope; the state below is read with allocation back
            // at normal speed.
            const AllocationDelay slowly (std::chrono::milliseconds (2));
            plugin = loadBundle();
        }
        ASSERT_NE (plugin, nullptr);
        const auto state = stateOf (*plugin);
        EXPECT_EQ (state.getSize(), expected.getSize());
        EXPECT_TRUE (state == expected);
    }
}

// A preset named on the host tool's command line without a folder is looked up where the editor's menu finds the
// bundle's presets; a path, or a name that is a file of the current folder, is taken as given.
TEST (Bundle, HostToolFindsABarePresetNameAmongTheBundlesPresets)
{
    const juce::File bundle (OMBRIVE_BUNDLE);
    const auto presets = bundle.getChildFile ("Contents/Resources/Presets");
    const auto here = juce::File::createTempFile ("OmbriveHostPresetNames");
    ASSERT_TRUE (here.createDirectory());
    // A file in the current folder under a name that the bare-name case below expects to find
    // here, not among the bundle's presets.
    ASSERT_TRUE (here.getChildFile ("02Ping Pong.obv").replaceWithText ("mine"));
    // A bundle-like folder with no Contents/Resources/Presets inside, for the case where the
    // bundle has no presets at all.
    const auto noPresets = here.getChildFile ("Empty.vst3");
    ASSERT_TRUE (noPresets.createDirectory());

    struct Case
    {
        juce::File bundle;
        juce::String name;
        juce::File expected;
    };
    // Bare names come from the bundle's presets unless a file of that name is here. A ./ path
    // resolves here even with no such file, and an absolute path is kept. An unknown bare name, or
    // a bundle without presets, finds nothing.
    const Case cases[] = {
        { bundle, "01Tape Echo.obv", presets.getChildFile ("01Tape Echo.obv") },
        { bundle, "02Ping Pong.obv", here.getChildFile ("02Ping Pong.obv") },
        { bundle, "./01Tape Echo.obv", here.getChildFile ("01Tape Echo.obv") },
        { bundle, presets.getChildFile ("03Dub Space.obv").getFullPathName(), presets.getChildFile ("03Dub Space.obv") },
        { bundle, "Tape Echo.obv", {} },
        { noPresets, "01Tape Echo.obv", {} },
    };

    for (const auto& c : cases)
    {
        juce::String error;
        const auto found = PluginHost::findPresetFile (c.bundle, here, c.name, error);
        EXPECT_EQ (found.getFullPathName(), c.expected.getFullPathName()) << c.name;
        // A miss gives an empty File and an error naming the current folder and the bundle's
        // presets folder, even where that folder does not exist.
        if (c.expected == juce::File())
        {
            EXPECT_TRUE (error.contains (here.getFullPathName())) << error;
            EXPECT_TRUE (error.contains (c.bundle == bundle ? presets.getFullPathName()
                                                            : noPresets.getChildFile ("Contents/Resources/Presets")
                                                                  .getFullPathName()))
                << error;
        }
        else
        {
            EXPECT_TRUE (error.isEmpty()) << error;
        }
    }

    // The tool itself: the preset loads, and a name found nowhere stops it with where it looked.
    const auto out = here.getChildFile ("out.wav");
    juce::ChildProcess found;
    ASSERT_TRUE (found.start (juce::StringArray { OMBRIVE_HOST_TOOL, "render", "--bundle", OMBRIVE_BUNDLE, "--preset",
                                                  "01Tape Echo.obv", "--signal", "clicks", "--seconds", "0.5", "--out",
                                                  out.getFullPathName() }));
    const auto foundText = found.readAllProcessOutput();
    ASSERT_TRUE (found.waitForProcessToFinish (60000));
    EXPECT_EQ (found.getExitCode(), 0u) << foundText;
    EXPECT_TRUE (out.existsAsFile());
    expectNoFrameworkAssertion (foundText);

    juce::ChildProcess missing;
    ASSERT_TRUE (missing.start (juce::StringArray { OMBRIVE_HOST_TOOL, "render", "--bundle", OMBRIVE_BUNDLE, "--preset",
                                                    "99Nowhere.obv", "--out", out.getFullPathName() }));
    const auto missingText = missing.readAllProcessOutput();
    ASSERT_TRUE (missing.waitForProcessToFinish (60000));
    // A preset found nowhere ends the tool with exit code 1 and a message naming the bundle's
    // presets folder.
    EXPECT_EQ (missing.getExitCode(), 1u);
    // A debug build prints the framework's banner first.
    EXPECT_TRUE (missingText.contains ("cannot read preset 99Nowhere.obv: no such file in ")) << missingText;
    EXPECT_TRUE (missingText.contains (presets.getFullPathName())) << missingText;

    here.deleteRecursively();
}
