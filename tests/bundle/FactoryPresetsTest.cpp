/*
 * Checks that the bundle's Presets folder holds one .obv file for each .txt preset source and no
 * other entry, and that each loads into the hosted plug-in. For every preset it takes the Mix and
 * Feedback values written in its text, compares them with the hosted parameters scaled back to the
 * text's units, then renders a second of clicks and requires every output sample to be finite.
 */
#include "PluginHost.h"

#include <gtest/gtest.h>

#include <cmath>

// The bundle carries every factory preset where the preset browser looks first, and nothing else.
TEST (FactoryPresetsBundleTest, BundleHoldsEveryPresetAndEachLoads)
{
    const juce::File bundle (OMBRIVE_BUNDLE);
    const auto installed = bundle.getChildFile ("Contents/Resources/Presets");
    // The search is not recursive, so sources in subfolders of presets are neither counted nor
    // checked.
    auto texts = juce::File (juce::String (OMBRIVE_SOURCE_DIR) + "/presets").findChildFiles (juce::File::findFiles, false,
                                                                                           "*.txt");
    ASSERT_FALSE (texts.isEmpty());
    // Files and directories both count, so a stray folder or extra file makes the totals differ.
    EXPECT_EQ (installed.getNumberOfChildFiles (juce::File::findFilesAndDirectories), texts.size());

    juce::String error;
    auto plugin = PluginHost::load (bundle, 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
    const auto input = PluginHost::generate ("clicks", 48000.0, 2, 1.0);

    // Every preset sets these two; their hosted values show that the load reached the plug-in.
    const struct
    {
        const char* id;
        const char* name;
        // Scales the normalised hosted value back to the text's units: a Feedback of 60 in the
        // text should read 0.5 × 120.
        float maximum;
    } checked[] = { { "Mix", "MIX", 100.0f }, { "Feedback", "FEEDBACK", 120.0f } };

    for (const auto& text : texts)
    {
        const auto preset = installed.getChildFile (text.getFileNameWithoutExtension() + ".obv");
        ASSERT_TRUE (preset.existsAsFile()) << preset.getFullPathName();
        ASSERT_TRUE (PluginHost::loadPresetFile (*plugin, preset));

        juce::StringArray lines;
        lines.addLines (text.loadFileAsString());
        for (const auto& c : checked)
        {
            for (const auto& line : lines)
            {
                if (line.upToFirstOccurrenceOf ("=", false, false).trim() != c.id)
                    continue;
                EXPECT_NEAR (PluginHost::findParameter (*plugin, c.name)->getValue() * c.maximum,
                             line.fromFirstOccurrenceOf ("=", false, false).getFloatValue(), 0.01f)
                    << text.getFileName() << " " << c.id;
            }
        }

        const auto output = PluginHost::render (*plugin, input, 48000.0, 512);
        for (int ch = 0; ch < output.getNumChannels(); ++ch)
            for (int i = 0; i < output.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (output.getSample (ch, i))) << preset.getFileName();
    }
}
