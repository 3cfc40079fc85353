#include "PluginHost.h"

#include <gtest/gtest.h>

#include <cmath>

// The bundle carries every factory preset where the preset browser looks first, and nothing else.
TEST (FactoryPresetsBundleTest, BundleHoldsEveryPresetAndEachLoads)
{
    const juce::File bundle (OMBRIVE_BUNDLE);
    const auto installed = bundle.getChildFile ("Contents/Resources/Presets");
    auto texts = juce::File (juce::String (OMBRIVE_SOURCE_DIR) + "/presets").findChildFiles (juce::File::findFiles, false,
                                                                                           "*.txt");
    ASSERT_FALSE (texts.isEmpty());
    EXPECT_EQ (installed.getNumberOfChildFiles (juce::File::findFilesAndDirectories), texts.size());

    juce::String error;
    auto plugin = PluginHost::load (bundle, 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
    const auto input = PluginHost::generate ("clicks", 48000.0, 2, 1.0);

    for (const auto& text : texts)
    {
        const auto preset = installed.getChildFile (text.getFileNameWithoutExtension() + ".obv");
        ASSERT_TRUE (preset.existsAsFile()) << preset.getFullPathName();
        ASSERT_TRUE (PluginHost::loadPresetFile (*plugin, preset));

        const auto output = PluginHost::render (*plugin, input, 48000.0, 512);
        for (int ch = 0; ch < output.getNumChannels(); ++ch)
            for (int i = 0; i < output.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (output.getSample (ch, i))) << preset.getFileName();
    }
}
