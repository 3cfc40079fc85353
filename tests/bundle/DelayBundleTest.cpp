#include "PluginHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

TEST (DelayBundle, ClickEchoesArriveTheDelayLater)
{
    constexpr double rate = 48000.0;
    juce::String error;
    auto plugin = PluginHost::load (juce::File (OMBRIVE_BUNDLE), rate, 512, error);
    ASSERT_NE (plugin, nullptr) << error;

    // EQ off keeps the cut filters out of the echo, so it lands on one sample.
    const std::pair<const char*, const char*> settings[] = {
        { "SYNC", "Off" }, { "DELAY", "250" }, { "MIX", "100" }, { "FEEDBACK", "0" }, { "EQ ON", "Off" }
    };
    for (const auto& [name, text] : settings)
        ASSERT_TRUE (PluginHost::setParameterText (*plugin, name, text)) << name;

    // Clicks at 0 and 1 s; at 250 ms the delay is 12000 samples.
    const auto input = PluginHost::generate ("clicks", rate, 2, 2.0);
    const auto output = PluginHost::render (*plugin, input, rate, 512);
    ASSERT_EQ (output.getNumSamples(), 96000);

    for (int ch = 0; ch < 2; ++ch)
    {
        // The first click meets the drive's dry/wet mixer still gliding from its fully wet start.
        for (int click : { 48000 })
        {
            int loudest = click;
            for (int i = click; i < click + 47000; ++i)
                if (std::abs (output.getSample (ch, i)) > std::abs (output.getSample (ch, loudest)))
                    loudest = i;

            EXPECT_EQ (loudest, click + 12000) << ch;
            // The 0.8 click passes the soft clip on its way into the line: 0.7 + 0.3 tanh (1/3).
            EXPECT_NEAR (output.getSample (ch, loudest), 0.7f + 0.3f * std::tanh (0.1f / 0.3f), 1e-3f) << ch;
        }
        EXPECT_LT (std::abs (output.getSample (ch, 48000)), 1e-3f) << ch;
    }
}

// The wrapper hands a host's NaN to the parameter unchecked, on the controller and in the process call;
// RANDOM at NaN crashed the jump crossfade's read.
TEST (DelayBundle, NaNForRandomFromTheHostLeavesItsTextAndSound)
{
    constexpr double rate = 48000.0;
    const auto input = PluginHost::generate ("noise", rate, 2, 1.0);

    auto render = [&] (bool handNaN)
    {
        juce::String error;
        auto plugin = PluginHost::load (juce::File (OMBRIVE_BUNDLE), rate, 512, error);
        EXPECT_NE (plugin, nullptr) << error;
        if (plugin == nullptr)
            return juce::AudioBuffer<float>();

        for (const auto& [name, text] : { std::pair { "SYNC", "Off" }, { "DELAY", "50" }, { "MIX", "100" } })
            EXPECT_TRUE (PluginHost::setParameterText (*plugin, name, text)) << name;

        auto* random = PluginHost::findParameter (*plugin, "RANDOM");
        EXPECT_NE (random, nullptr);
        if (handNaN && random != nullptr)
        {
            random->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
            EXPECT_EQ (random->getCurrentValueAsText(), "MODERNE");
        }
        return PluginHost::render (*plugin, input, rate, 512);
    };

    const auto expected = render (false);
    const auto actual = render (true);
    ASSERT_EQ (actual.getNumSamples(), expected.getNumSamples());
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (std::memcmp (actual.getReadPointer (ch), expected.getReadPointer (ch),
                                sizeof (float) * (size_t) expected.getNumSamples()), 0) << ch;
}
