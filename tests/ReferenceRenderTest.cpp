#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

// Fixed renders through the whole chain, compared with ones stored from a known-good build, so that an
// optimisation which changes the sound beyond float rounding is caught. Regenerate (only after an intended
// change of sound) with
//   OmbriveTests --gtest_also_run_disabled_tests --gtest_filter=ReferenceRender.DISABLED_Write
namespace
{
using namespace testing_helpers;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
// Every sample is summarised: a decimated copy plus the RMS of each short block catches a fault between kept samples.
constexpr int decimation = 4;
constexpr int rmsLength = 32;

juce::File dataFile (const char* name)
{
    return juce::File (OMBRIVE_SOURCE_DIR).getChildFile ("tests/data").getChildFile (name);
}

void setParameters (OmbriveProcessor& p, std::initializer_list<std::pair<const char*, float>> settings)
{
    for (const auto& [id, value] : settings)
        setParameter (p, id, value);
}

/** Seeded noise bursts (the first burstLength samples of every burstPeriod) over two sines, one per channel. */
juce::AudioBuffer<float> makeInput (int numSamples, int burstPeriod, int burstLength, juce::int64 seed)
{
    juce::AudioBuffer<float> audio (2, numSamples);
    juce::Random random (seed);
    for (int i = 0; i < numSamples; ++i)
    {
        const float burst = i % burstPeriod < burstLength ? 0.5f * (2.0f * random.nextFloat() - 1.0f) : 0.0f;
        const float t = (float) i / (float) sampleRate;
        audio.setSample (0, i, burst + 0.3f * std::sin (2.0f * juce::MathConstants<float>::pi * 220.0f * t));
        audio.setSample (1, i, 0.7f * burst + 0.3f * std::sin (2.0f * juce::MathConstants<float>::pi * 331.0f * t));
    }
    return audio;
}

/** Runs the audio through in blocks, calling automate (block index) before each, and summarises the output. */
std::vector<float> renderSummary (OmbriveProcessor& p, juce::AudioBuffer<float>& audio,
                                  const std::function<void (int)>& automate)
{
    const int numSamples = audio.getNumSamples();

    for (int start = 0; start < numSamples; start += blockSize)
    {
        automate (start / blockSize);
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, start, std::min (blockSize, numSamples - start));
        process (p, view);
    }

    std::vector<float> summary;
    summary.reserve ((size_t) (2 * (numSamples / decimation + numSamples / rmsLength)));

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto* samples = audio.getReadPointer (ch);

        for (int i = 0; i < numSamples; i += decimation)
            summary.push_back (samples[i]);

        for (int i = 0; i + rmsLength <= numSamples; i += rmsLength)
        {
            double sum = 0.0;
            for (int j = i; j < i + rmsLength; ++j)
                sum += (double) samples[j] * (double) samples[j];
            summary.push_back ((float) std::sqrt (sum / rmsLength));
        }
    }

    return summary;
}

/** Every section active, the bands boosted and cut or flat; halfway through, the drive wave, band 1, the low cut
    and the wow move, so crossfades and smoothing ramps are in the render too. */
std::vector<float> renderEverySection (bool bandsActive)
{
    OmbriveProcessor p;
    prepareStereo (p, sampleRate, blockSize);
    setParameters (p, { { "On", 1.0f },       { "Noise", 30.0f },    { "NoiseType", 1.0f }, { "Drive", 60.0f },
                        { "DriveType", 2.0f }, { "Wow", 50.0f },     { "Wide", 50.0f },     { "Sync", 0.0f },
                        { "Delay", 350.0f },  { "Feedback", 70.0f }, { "Pong", 50.0f },     { "Random", 50.0f },
                        { "Mix", 50.0f },     { "EqOn", 1.0f },      { "Peak1Gain", 6.0f }, { "Peak2Gain", -4.0f },
                        { "Peak3Gain", 3.0f } });
    if (! bandsActive)
        setParameters (p, { { "Peak1Gain", 0.0f }, { "Peak2Gain", 0.0f }, { "Peak3Gain", 0.0f } });

    constexpr int numSamples = 2 * 48000;
    auto audio = makeInput (numSamples, numSamples, numSamples / 4, 20240601);

    return renderSummary (p, audio, [&p, bandsActive] (int block)
                          {
                              if (block == 47)
                                  setParameters (p, { { "DriveType", 4.0f }, { "Peak1Gain", bandsActive ? -3.0f : 0.0f },
                                                      { "LowCut", 400.0f }, { "Wow", 80.0f } });
                          });
}

/** The character section swept through its ranges at full feedback, the bands flat: DRIVE, WOW, WIDE and NOISE
    each on a ramp of their own, DRIVE TYPE through all five waves (each change a crossfade) and NOISE TYPE through all four noises,
    over input that alternates loud bursts with sines alone. */
std::vector<float> renderCharacterSweep()
{
    OmbriveProcessor p;
    prepareStereo (p, sampleRate, blockSize);
    setParameters (p, { { "Sync", 0.0f }, { "Delay", 180.0f }, { "Feedback", 100.0f }, { "Mix", 60.0f },
                        { "Random", 30.0f } });

    constexpr int numBlocks = 300;
    auto audio = makeInput (numBlocks * blockSize, 18000, 9000, 77);

    return renderSummary (p, audio, [&p] (int block)
                          {
                              const float up = (float) block / (float) (numBlocks - 1);
                              const float triangle = 1.0f - std::abs (2.0f * up - 1.0f);
                              setParameters (p, { { "Drive", 100.0f * up },
                                                  { "DriveType", (float) ((block / 23) % 5) },
                                                  { "Wow", 100.0f * triangle },
                                                  { "Wide", 100.0f * (1.0f - up) },
                                                  { "Noise", 100.0f * triangle },
                                                  { "NoiseType", (float) ((block / 37) % 4) } });
                          });
}

struct StoredRender
{
    const char* file;
    std::vector<float> (*render)();
    float tolerance;
};

// Float peak filters re-round: through a band at 170 Hz an input one float step off comes out up to about 1e-5
// off (the filter's own rounding, recirculated by poles near the unit circle). A render through active bands
// therefore holds a curve that differs in its last bit to 1e-5, one through flat bands to 1e-6.
const StoredRender storedRenders[] {
    { "reference-render.bin", [] { return renderEverySection (true); }, 1.0e-5f },
    { "every-section-flat-bands-render.bin", [] { return renderEverySection (false); }, 1.0e-6f },
    { "character-sweep-render.bin", renderCharacterSweep, 1.0e-6f },
};
} // namespace

TEST (ReferenceRender, MatchesTheStoredRendersWithinFloatRounding)
{
    for (const auto& stored : storedRenders)
    {
        SCOPED_TRACE (stored.file);
        juce::MemoryBlock data;
        ASSERT_TRUE (dataFile (stored.file).loadFileAsData (data));

        const auto summary = stored.render();
        ASSERT_EQ (data.getSize(), summary.size() * sizeof (float));

        const auto* reference = static_cast<const float*> (data.getData());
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
        EXPECT_LE (worst, stored.tolerance) << "at value " << worstIndex << " of " << summary.size();
    }
}

TEST (ReferenceRender, DISABLED_Write)
{
    for (const auto& stored : storedRenders)
    {
        const auto summary = stored.render();
        auto file = dataFile (stored.file);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithData (summary.data(), summary.size() * sizeof (float)));
    }
}
