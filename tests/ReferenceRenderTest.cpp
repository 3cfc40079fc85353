#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// A fixed render through the whole chain with every section active, compared with one stored from a
// known-good build, so that an optimisation which changes the sound beyond float rounding is caught.
// Regenerate (only after an intended change of sound) with
//   OmbriveTests --gtest_also_run_disabled_tests --gtest_filter=ReferenceRender.DISABLED_Write
namespace
{
using namespace testing_helpers;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numSamples = 2 * 48000;
// Every sample is summarised: a decimated copy plus the RMS of each short block catches a fault between kept samples.
constexpr int decimation = 4;
constexpr int rmsLength = 32;
constexpr int valuesPerChannel = numSamples / decimation + numSamples / rmsLength;

juce::File referenceFile()
{
    return juce::File (OMBRIVE_SOURCE_DIR).getChildFile ("tests/data/reference-render.bin");
}

void setEverySection (OmbriveProcessor& p)
{
    const std::pair<const char*, float> settings[] {
        { "On", 1.0f },       { "Noise", 30.0f },    { "NoiseType", 1.0f }, { "Drive", 60.0f },
        { "DriveType", 2.0f }, { "Wow", 50.0f },     { "Wide", 50.0f },     { "Sync", 0.0f },
        { "Delay", 350.0f },  { "Feedback", 70.0f }, { "Pong", 50.0f },     { "Random", 50.0f },
        { "Mix", 50.0f },     { "EqOn", 1.0f },      { "Peak1Gain", 6.0f }, { "Peak2Gain", -4.0f },
        { "Peak3Gain", 3.0f },
    };

    for (const auto& [id, value] : settings)
        setParameter (p, id, value);
}

/** Half a second of seeded noise over two sines; halfway through, the drive wave, a band, the low cut and the
    wow move, so crossfades and smoothing ramps are in the render too. */
std::vector<float> render()
{
    OmbriveProcessor p;
    prepareStereo (p, sampleRate, blockSize);
    setEverySection (p);

    juce::AudioBuffer<float> audio (2, numSamples);
    juce::Random random (20240601);
    for (int i = 0; i < numSamples; ++i)
    {
        const float burst = i < numSamples / 4 ? 0.5f * (2.0f * random.nextFloat() - 1.0f) : 0.0f;
        const float t = (float) i / (float) sampleRate;
        audio.setSample (0, i, burst + 0.3f * std::sin (2.0f * juce::MathConstants<float>::pi * 220.0f * t));
        audio.setSample (1, i, 0.7f * burst + 0.3f * std::sin (2.0f * juce::MathConstants<float>::pi * 331.0f * t));
    }

    for (int start = 0; start < numSamples; start += blockSize)
    {
        if (start == 47 * blockSize)
        {
            setParameter (p, "DriveType", 4.0f);
            setParameter (p, "Peak1Gain", -3.0f);
            setParameter (p, "LowCut", 400.0f);
            setParameter (p, "Wow", 80.0f);
        }

        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, start, std::min (blockSize, numSamples - start));
        process (p, view);
    }

    std::vector<float> summary;
    summary.reserve (2 * valuesPerChannel);

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto* samples = audio.getReadPointer (ch);

        for (int i = 0; i < numSamples; i += decimation)
            summary.push_back (samples[i]);

        for (int i = 0; i < numSamples; i += rmsLength)
        {
            double sum = 0.0;
            for (int j = i; j < i + rmsLength; ++j)
                sum += (double) samples[j] * (double) samples[j];
            summary.push_back ((float) std::sqrt (sum / rmsLength));
        }
    }

    return summary;
}
} // namespace

TEST (ReferenceRender, MatchesTheStoredRenderWithinFloatRounding)
{
    juce::MemoryBlock stored;
    ASSERT_TRUE (referenceFile().loadFileAsData (stored)) << referenceFile().getFullPathName();

    const auto summary = render();
    ASSERT_EQ (stored.getSize(), summary.size() * sizeof (float));

    const auto* reference = static_cast<const float*> (stored.getData());
    float worst = 0.0f;
    size_t worstIndex = 0;
    float loudest = 0.0f;

    for (size_t i = 0; i < summary.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (summary[i])) << i;
        loudest = std::max (loudest, std::abs (reference[i]));
        const float error = std::abs (summary[i] - reference[i]);
        if (error > worst)
        {
            worst = error;
            worstIndex = i;
        }
    }

    // A silent or near-silent reference would pass anything.
    EXPECT_GT (loudest, 0.1f);
    EXPECT_LE (worst, 1.0e-5f) << "at value " << worstIndex << " of " << summary.size();
}

TEST (ReferenceRender, DISABLED_Write)
{
    const auto summary = render();
    auto file = referenceFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithData (summary.data(), summary.size() * sizeof (float)));
}
