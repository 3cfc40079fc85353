/*
 * Drives a NoiseMixer directly through prepare and process, and reads and writes its internal
 * fields (currentType, targetType, typeGain, envelope, readPosition) to set up states and check
 * them. The fixture prepares at 44.1 kHz and holds the shared NoiseLibrary, so expected samples
 * come from the same loops the mixer reads. The tests cover the coefficients derived from the
 * sample rate, how the level scales with the amount, silent input, the crossfade between types,
 * per-channel loop reading, degenerate loops and processing without allocation.
 */
#include "AllocationGuard.h"
#include "NoiseMixer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Every channel holds one constant, so with an input of 1 the added noise reads as the sample
// minus 1.
juce::AudioBuffer<float> steady (int channels, int samples, float value = 1.0f)
{
    juce::AudioBuffer<float> block (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill (block.getWritePointer (ch), value, samples);
    return block;
}

// Gives the largest absolute distance of any sample in any channel from the reference, or 0 for an
// empty block.
float largestDeviation (const juce::AudioBuffer<float>& block, float from)
{
    float largest = 0.0f;
    for (int ch = 0; ch < block.getNumChannels(); ++ch)
        for (int i = 0; i < block.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (block.getSample (ch, i) - from));
    return largest;
}

/** The loop sample at a fractional position, read the plain way. */
float readLoop (const juce::AudioBuffer<float>& loop, int ch, double p)
{
    const int length = loop.getNumSamples();
    // Wraps the position into the loop and interpolates linearly. For example, with length 4 and p
    // 5.25 the position becomes 1.25, so i0 is 1 and the result lies a quarter of the way from
    // sample 1 to sample 2. Through the modulo, the last sample blends toward sample 0.
    p = std::fmod (p, (double) length);
    const int i0 = (int) p;
    const float a = loop.getSample (ch, i0);
    const float b = loop.getSample (ch, (i0 + 1) % length);
    return a + (b - a) * (float) (p - i0);
}
} // namespace

class NoiseMixerTest : public ::testing::Test
{
protected:
    // Each test starts from a freshly prepared mixer. Tests that change the rate or need a clean
    // start call prepare again.
    void SetUp() override { mixer.prepare (44100.0); }

    /** Plays a type with no fade pending. */
    void settleOn (int type) { mixer.currentType = mixer.targetType = type; }

    // SharedResourcePointer shares one instance while any pointer to it lives. The tests rely on
    // this being the library the mixer reads, both for expected loop samples and for swapping a
    // loop.
    juce::SharedResourcePointer<NoiseLibrary> library;
    NoiseMixer mixer;
};

TEST_F (NoiseMixerTest, PrepareSetsCoefficientsForTheSampleRate)
{
    // At 44.1 kHz, 220.5 samples is 5 ms and 6615 samples is 150 ms. Each coefficient is one minus
    // the per-sample decay of a one-pole filter with that time constant.
    EXPECT_FLOAT_EQ (mixer.attackCoef, 1.0f - (float) std::exp (-1.0 / 220.5));
    EXPECT_FLOAT_EQ (mixer.releaseCoef, 1.0f - (float) std::exp (-1.0 / 6615.0));
    // A full type fade takes 441 samples, which is 10 ms, and the playback rate is exactly 1 at
    // this rate.
    EXPECT_FLOAT_EQ (mixer.typeFadeStep, 1.0f / 441.0f);
    EXPECT_EQ (mixer.playbackRate, 1.0);

    mixer.prepare (48000.0);
    // 0.91875 is 44100 / 48000, so at 48 kHz the loops advance less than a sample per output
    // sample and are read between samples. The fade stretches to 480 samples.
    EXPECT_DOUBLE_EQ (mixer.playbackRate, 0.91875);
    EXPECT_FLOAT_EQ (mixer.typeFadeStep, 1.0f / 480.0f);

    mixer.prepare (50.0);
    // At 50 Hz a 10 ms fade would be half a sample, so the step is clamped to 1.
    EXPECT_EQ (mixer.typeFadeStep, 1.0f) << "at least one sample per fade";
}

TEST_F (NoiseMixerTest, FullNoiseOnFullScaleInputPeaksNearTheWhiteNoiseSpan)
{
    auto block = steady (2, 44100);
    mixer.process (block, 100.0f, 0);

    // 0.0894 x 0.1732: the envelope reaches 1 within a few attack times.
    const float peak = largestDeviation (block, 1.0f);
    EXPECT_LE (peak, 0.0894f * 0.17321f);
    EXPECT_GT (peak, 0.0152f);

    // Half the amount is a quarter of the level.
    mixer.prepare (44100.0);
    auto quieter = steady (2, 44100);
    mixer.process (quieter, 50.0f, 0);
    // The noise level follows the square of the amount: (50 / 100)^2 = 0.25.
    EXPECT_NEAR (largestDeviation (quieter, 1.0f), peak * 0.25f, 0.0005f);
}

TEST_F (NoiseMixerTest, SilenceStaysSilentForEveryType)
{
    // The four NoiseType values. Whatever the type, silent input must come out with nothing added.
    for (int type = 0; type <= 3; ++type)
    {
        mixer.prepare (44100.0);
        auto block = steady (2, 4096, 0.0f);
        mixer.process (block, 100.0f, type);
        EXPECT_EQ (largestDeviation (block, 0.0f), 0.0f) << "type " << type;
    }
}

TEST_F (NoiseMixerTest, NoiseOffPassesTheBlockAndDropsAPendingFade)
{
    settleOn (1);
    auto block = steady (2, 100);
    // After 100 samples of the 441-sample fade-out toward type 2, the mixer is still on type 1.
    mixer.process (block, 100.0f, 2);
    ASSERT_EQ (mixer.currentType, 1);
    ASSERT_LT (mixer.typeGain, 1.0f);

    auto passed = steady (2, 512, 0.5f);
    // An amount of 0 returns the block untouched and completes the pending switch at once, with
    // full type gain and a zeroed envelope.
    mixer.process (passed, 0.0f, 2);

    EXPECT_EQ (largestDeviation (passed, 0.5f), 0.0f);
    EXPECT_EQ (mixer.currentType, 2);
    EXPECT_EQ (mixer.typeGain, 1.0f);
    EXPECT_EQ (mixer.envelope, 0.0f);
}

TEST_F (NoiseMixerTest, TypeChangeFadesOutSwitchesAndFadesIn)
{
    settleOn (1);
    // This position lies past the end of the type-2 loop, so the switch has to wrap it.
    mixer.readPosition = 400000.0;

    int switchedAt = -1;
    int settledAt = -1;
    double positionAtSwitch = 0.0;

    // One-sample blocks let the loop record the exact call that switches and the exact call that
    // finishes fading in. The cap of 2000 ends a fade that never settles.
    for (int i = 0; i < 2000 && settledAt < 0; ++i)
    {
        const double before = mixer.readPosition;
        auto sample = steady (2, 1);
        mixer.process (sample, 100.0f, 2);

        if (switchedAt < 0 && mixer.currentType == 2)
        {
            switchedAt = i;
            // The position before the switching call is the value the mixer must carry into the
            // new loop.
            positionAtSwitch = before;
            EXPECT_EQ (mixer.typeGain, 0.0f);
            EXPECT_EQ (sample.getSample (0, 0), 1.0f) << "switches at silence";
        }
        else if (switchedAt >= 0 && mixer.typeGain == 1.0f)
        {
            settledAt = i;
        }
    }

    // 441 steps of 1/441 at 44.1 kHz each way; float rounding may cost one step.
    EXPECT_NEAR (switchedAt, 440, 1);
    EXPECT_NEAR (settledAt - switchedAt, 441, 1);

    // The read position carries over, wrapped into the shorter loop.
    const double length2 = library->slots[2].getNumSamples();
    ASSERT_GT (positionAtSwitch, length2);
    // At rate 1, every one-sample call from the switch through settling advances the position by
    // one, so it ends settledAt - switchedAt + 1 past the wrapped start.
    EXPECT_NEAR (mixer.readPosition, std::fmod (positionAtSwitch, length2) + (settledAt - switchedAt + 1), 1.0e-6);
}

TEST_F (NoiseMixerTest, TypeChangedBackFadesInFromTheGainReached)
{
    settleOn (1);
    auto part = steady (2, 100);
    // Takes 100 steps of the fade-out toward type 3.
    mixer.process (part, 100.0f, 3);
    const float reached = mixer.typeGain;
    EXPECT_NEAR (reached, 1.0f - 100.0f / 441.0f, 1.0e-4f);

    auto back = steady (2, 1);
    // Turning back to the type still playing reverses the fade from where it stopped, rather than
    // fading out first, so the gain is one step above the value reached.
    mixer.process (back, 100.0f, 1);
    EXPECT_EQ (mixer.currentType, 1);
    EXPECT_FLOAT_EQ (mixer.typeGain, reached + mixer.typeFadeStep);
}

TEST_F (NoiseMixerTest, LoopsPlayPerChannelWithMonoLoopsHalfALoopApartOnTheRight)
{
    struct Case
    {
        double sampleRate;
        int type;
        int blockChannels;
    };

    const Case cases[] = {
        { 44100.0, 1, 2 }, // stereo loop: each channel its own
        { 44100.0, 3, 2 }, // mono loop: right channel half a loop on
        { 44100.0, 2, 2 },
        { 44100.0, 1, 1 }, // mono block: only the stereo loop's channel 0
        { 48000.0, 3, 2 }, // slower, interpolated
        { 48000.0, 1, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, type " << c.type << ", " << c.blockChannels << " ch");
        mixer.prepare (c.sampleRate);
        settleOn (c.type);
        // With a full envelope and no attack ramp, each output sample is exactly 1 plus the loop
        // value times the full-amount gain.
        mixer.envelope = 1.0f;
        mixer.readPosition = 1000.0;

        auto block = steady (c.blockChannels, 256);
        mixer.process (block, 100.0f, c.type);

        const auto& loop = library->slots[c.type];
        const bool monoLoop = loop.getNumChannels() == 1;
        const double half = loop.getNumSamples() * 0.5;

        for (int ch = 0; ch < c.blockChannels; ++ch)
            for (int i = 0; i < 256; ++i)
            {
                // The read position for sample i advances by the rate from 1000, plus half a loop
                // on the right channel of a mono loop. For example, at 44.1 kHz sample 10 reads
                // position 1010.
                const double p = 1000.0 + i * mixer.playbackRate + (monoLoop && ch == 1 ? half : 0.0);
                const float expected = readLoop (loop, monoLoop ? 0 : ch, p) * 0.0894f;
                ASSERT_NEAR (block.getSample (ch, i) - 1.0f, expected, 1.0e-6f) << "ch " << ch << " sample " << i;
            }

        // Over the block the position advances by 256 rate steps.
        EXPECT_NEAR (mixer.readPosition, 1000.0 + 256 * mixer.playbackRate, 1.0e-9);
    }
}

TEST_F (NoiseMixerTest, EmptyOrOneSampleLoopAddsNothing)
{
    for (int length : { 0, 1 })
    {
        SCOPED_TRACE (length);
        // Length 0 gives a loop with no channels; length 1 gives a single silent mono sample.
        juce::AudioBuffer<float> replacement (length > 0 ? 1 : 0, length);
        replacement.clear();
        // Swaps in the degenerate loop. It is swapped back before the expectations, so a failure
        // leaves the shared library intact for later tests.
        std::swap (library->slots[2], replacement);

        mixer.prepare (44100.0);
        settleOn (2);
        auto block = steady (2, 1024);
        mixer.process (block, 100.0f, 2);
        const double position = mixer.readPosition;

        std::swap (library->slots[2], replacement);

        EXPECT_EQ (largestDeviation (block, 1.0f), 0.0f);
        // The read position never moves through a loop that cannot be read.
        EXPECT_EQ (position, 0.0);
    }
}

TEST_F (NoiseMixerTest, ProcessDoesNotAllocate)
{
    auto block = steady (2, 512);
    // This first call runs outside the guard, so one-time setup is not counted.
    mixer.process (block, 100.0f, 0);

    AllocationGuard guard;
    // Switches types both ways and repeatedly, then ends with amount 0 while a switch is pending,
    // all inside the guard.
    for (int type : { 0, 1, 2, 3, 0, 3, 1 })
        for (int i = 0; i < 4; ++i)
            mixer.process (block, 60.0f, type);
    mixer.process (block, 0.0f, 2);
    EXPECT_EQ (guard.count(), 0u);
}
