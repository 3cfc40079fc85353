/*
 * Checks the factory presets at three levels: each text in the source presets folder must have a
 * compiled file that loads to exactly the values the text names, each compiled preset must turn a
 * click and a noise burst into finite, bounded and audible output, and the preset tool must exit
 * with a nonzero code on malformed text. textPresets gives the sorted list of texts that both load
 * tests walk. textValues parses a text on its own, so the load check does not depend on the tool's
 * parser. compile writes one text into a temporary folder and runs the tool on it as a child
 * process.
 */
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace testing_helpers;

namespace
{
// Texts are read from the source tree and their compiled .obv files from the build tree, under the
// same file name.
const juce::File sourceFolder { juce::String (OMBRIVE_SOURCE_DIR) + "/presets" };
const juce::File compiledFolder { juce::String (OMBRIVE_BINARY_DIR) + "/presets" };

juce::Array<juce::File> textPresets()
{
    auto files = sourceFolder.findChildFiles (juce::File::findFiles, false, "*.txt");
    // Sorting gives a fixed order, so each run checks and reports the presets in the same
    // sequence.
    files.sort();
    return files;
}

/** The values a preset's text names, read independently of the tool. */
std::map<juce::String, float> textValues (const juce::File& file)
{
    // Drops everything from a "#" onwards and trims, skips blank lines, and splits on the first
    // "=". "on" becomes 1 and "off" becomes 0; anything else goes through getFloatValue. For
    // example, "Feedback = 40   # a comment" gives Feedback 40. A name that appears twice keeps
    // its last value.
    std::map<juce::String, float> values;
    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());

    for (const auto& full : lines)
    {
        const auto line = full.upToFirstOccurrenceOf ("#", false, false).trim();
        if (line.isEmpty())
            continue;
        const auto text = line.fromFirstOccurrenceOf ("=", false, false).trim();
        values[line.upToFirstOccurrenceOf ("=", false, false).trim()] = text == "on" ? 1.0f
                                                                        : text == "off" ? 0.0f
                                                                                        : text.getFloatValue();
    }
    return values;
}

/** Runs the preset tool on one text and returns its exit code. */
int compile (const juce::String& text, const juce::String& name = "01Check")
{
    // The unique temporary name is made into a directory, so the source and the tool's "out"
    // folder both live in one place that is removed afterwards.
    const auto folder = juce::File::createTempFile ("presettool");
    folder.createDirectory();
    const auto source = folder.getChildFile (name + ".txt");
    source.replaceWithText (text);

    juce::ChildProcess tool;
    // The arguments are the tool, then the output folder, then the single source text.
    const juce::StringArray command { OMBRIVE_PRESET_TOOL, folder.getChildFile ("out").getFullPathName(),
                                      source.getFullPathName() };
    // The code stays -1 when the tool cannot be started. The first compile in
    // ToolRejectsWhatWouldNotLoadAsWritten expects 0, so a tool that never runs is caught there
    // and not counted as a rejection.
    int code = -1;
    if (tool.start (command, juce::ChildProcess::wantStdErr))
    {
        tool.readAllProcessOutput();
        tool.waitForProcessToFinish (60000);
        code = (int) tool.getExitCode();
    }
    // The folder is deleted whatever the exit code, together with any compiled output.
    folder.deleteRecursively();
    return code;
}
} // namespace

// Each text is compiled to a complete state: it loads exactly as written, everything else at its default.
TEST (FactoryPresetsTest, EveryPresetIsCompiledAndLoadsAsWritten)
{
    const auto texts = textPresets();
    ASSERT_FALSE (texts.isEmpty());
    // Only the counts are compared here; the loop below then requires a compiled file with each
    // text's name.
    EXPECT_EQ (compiledFolder.findChildFiles (juce::File::findFiles, false, "*.obv").size(), texts.size());

    OmbriveProcessor defaults;
    const auto defaultValues = parameterValues (defaults);
    juce::StringArray prefixes;

    for (const auto& text : texts)
    {
        const auto name = text.getFileNameWithoutExtension();
        // Names must begin with a two-digit order prefix, be unique across presets and have at
        // least one character after the prefix.
        EXPECT_TRUE (name.substring (0, 2).containsOnly ("0123456789")) << name;
        EXPECT_FALSE (prefixes.contains (name.substring (0, 2))) << name << ": order prefixes are unique";
        EXPECT_GT (name.length(), 2) << name;
        prefixes.add (name.substring (0, 2));

        OmbriveProcessor p;
        // These two parameters are moved away from their defaults first. A preset that does not
        // name them must put them back to their defaults, which shows that a load replaces the
        // whole state.
        setParameter (p, "Feedback", 111.0f);
        setParameter (p, "Peak3Gain", -20.0f);

        testing::internal::CaptureStdout();
        p.loadPreset (compiledFolder.getChildFile (name + ".obv"));
        // Loading must print nothing to standard output.
        EXPECT_EQ (testing::internal::GetCapturedStdout(), "") << name;

        // Expected values start at the defaults; each value a text names replaces its default
        // after snapping to the parameter's legal range and steps.
        auto expected = defaultValues;
        for (const auto& [id, value] : textValues (text))
        {
            // Every name in the text must be a real parameter ID, or the lookup on the next line
            // would have nothing to compare.
            ASSERT_EQ (expected.count (id), 1u) << name << ": " << id;
            expected[id] = p.apvts.getParameter (id)->getNormalisableRange().snapToLegalValue (value);
        }

        for (const auto& [id, value] : parameterValues (p))
            EXPECT_NEAR (value, expected[id], 1.0e-4f * std::max (1.0f, std::abs (expected[id]))) << name << ": " << id;
    }
}

// Presets recall every part of the plug-in, loudly or not: the output stays finite and bounded.
TEST (FactoryPresetsTest, EveryPresetRendersFiniteAndBounded)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    // 4 s at 48 kHz is 192000 samples, exactly 375 blocks of 512, so the copy loop below never
    // reads past the input.
    const int length = (int) (4.0 * rate);

    // A click and a short noise burst at half scale, then silence for the echoes.
    juce::AudioBuffer<float> input (2, length);
    input.clear();
    // A fixed seed makes the burst identical on every run and for every preset.
    juce::Random random (5);
    for (int ch = 0; ch < 2; ++ch)
    {
        // The click is at sample 4800 on both channels; the burst fills samples 24000 to 26399 (50
        // ms) with values in [-0.5, 0.5).
        input.setSample (ch, (int) (0.1 * rate), 0.5f);
        for (int i = (int) (0.5 * rate); i < (int) (0.55 * rate); ++i)
            input.setSample (ch, i, random.nextFloat() - 0.5f);
    }

    for (const auto& text : textPresets())
    {
        const auto name = text.getFileNameWithoutExtension();
        OmbriveProcessor p;
        // The processor is prepared before the preset is loaded, in the order a host uses.
        p.prepareToPlay (rate, blockSize);
        p.loadPreset (compiledFolder.getChildFile (name + ".obv"));

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        float peak = 0.0f;
        bool finite = true;

        for (int start = 0; start < length; start += blockSize)
        {
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, input, ch, start, blockSize);
            p.processBlock (buffer, midi);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                {
                    // finite latches false at the first NaN or infinity; peak keeps the largest
                    // magnitude seen on either channel.
                    finite = finite && std::isfinite (buffer.getSample (ch, i));
                    peak = std::max (peak, std::abs (buffer.getSample (ch, i)));
                }
        }

        EXPECT_TRUE (finite) << name;
        // 4.0 is eight times the 0.5 input peak, 20 log10 (8), about 18 dB.
        EXPECT_LT (peak, 4.0f) << name << ": more than 18 dB above the input";
        EXPECT_GT (peak, 0.01f) << name << ": silent";
    }
}

// A typo in a preset fails the build instead of shipping a wrong sound.
TEST (FactoryPresetsTest, ToolRejectsWhatWouldNotLoadAsWritten)
{
    // A valid text with a full-line comment, a trailing comment, extra spaces and both switch
    // words must compile. ASSERT stops the test here, because if no text can succeed, the
    // rejections below prove nothing.
    ASSERT_EQ (compile ("# fine\nFeedback = 40   # a comment\nSync = off\nEqOn = on\n"), 0);

    // Each case but the last has a valid file name and one fault in its text; the last has valid
    // text but a file name made of the prefix alone.
    const struct { const char* name; const char* text; const char* file; } cases[] = {
        { "unknown ID", "Feedbak = 40\n", "01Check" },
        { "not a number", "Feedback = forty\n", "01Check" },
        { "trailing junk", "Feedback = 40x\n", "01Check" },
        { "out of range", "Feedback = 121\n", "01Check" },
        { "between steps", "NoiseType = 1.5\n", "01Check" },
        { "not a switch", "Sync = yes\n", "01Check" },
        { "set twice", "Mix = 20\nMix = 30\n", "01Check" },
        { "no equals sign", "Mix 20\n", "01Check" },
        { "not finite", "Output = nan\n", "01Check" },
        { "no name after the prefix", "Mix = 20\n", "01" },
    };

    for (const auto& c : cases)
        EXPECT_NE (compile (c.text, c.file), 0) << c.name;
}
