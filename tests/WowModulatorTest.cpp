/*
 * Exercises a modulated delay through prepare, process with a depth amount, and its ringSize,
 * rings, smoothedDepth and writeIndex members. prepare sizes two rings by sample rate. process
 * writes input into them and reads back at a delay that swings with depth; it passes blocks
 * through unchanged when unprepared or at zero depth, and depth is smoothed on the way down before
 * the idle path takes over. The tests pin down ring sizing, the delay range measured with a ramp,
 * how long depth takes to decay, mono handling, no allocation, and independence from block length
 * at rest.
 */
#include "AllocationGuard.h"
#include "ProcessorFixture.h"
#include "WowModulator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 512;

using testing_helpers::fillNoise;

// Exact comparison; an ASSERT_EQ failure returns from this helper only, not from the calling test.
void expectEqualBuffers (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected)
{
    for (int ch = 0; ch < expected.getNumChannels(); ++ch)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            ASSERT_EQ (actual.getSample (ch, i), expected.getSample (ch, i)) << "channel " << ch << " sample " << i;
}
} // namespace

TEST (WowModulatorTest, PrepareSizesTheRingsForTheRate)
{
    // 4096 at 44.1 and 48 kHz, and 8192 at 96 kHz.
    const std::pair<double, int> cases[] = { { 44100.0, 4096 }, { 48000.0, 4096 }, { 96000.0, 8192 } };

    for (const auto& [sampleRate, size] : cases)
    {
        WowModulator wow;
        wow.prepare (sampleRate);
        EXPECT_EQ (wow.ringSize, size);
        EXPECT_EQ ((int) wow.rings[0].size(), size);
        EXPECT_EQ ((int) wow.rings[1].size(), size);
    }
}

TEST (WowModulatorTest, UnpreparedOrZeroWowPassesUnchanged)
{
    for (bool prepared : { false, true })
    {
        SCOPED_TRACE (prepared);
        WowModulator wow;
        if (prepared)
            wow.prepare (rate);

        juce::Random random (7);
        juce::AudioBuffer<float> buffer (2, blockSize), copy (2, blockSize);
        for (int b = 0; b < 200; ++b)
        {
            fillNoise (buffer, random);
            copy.makeCopyOf (buffer);
            // The unprepared case runs at full depth, to show that without prepare even 100 leaves
            // the block untouched.
            wow.process (buffer, prepared ? 0.0f : 100.0f);
            expectEqualBuffers (buffer, copy);
        }
    }
}

TEST (WowModulatorTest, FullDepthReadsBetweenNowAnd432SamplesBackOnBothChannelsAlike)
{
    WowModulator wow;
    wow.prepare (rate);

    // A ramp comes back from a Catmull-Rom read as exactly its own value at the read position,
    // so input minus output is the delay of each sample.
    const int total = (int) (4.0 * rate);
    juce::AudioBuffer<float> buffer (2, blockSize);
    double minDelay = 1.0e9, maxDelay = -1.0e9;

    // 4 s is 176400 samples; the loop rounds up to 345 whole blocks (176640 samples).
    for (int start = 0; start < total; start += blockSize)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            // The ramp holds each sample's absolute index; floats are exact for integers this
            // small, so the ramp itself adds no rounding.
            buffer.setSample (0, i, (float) (start + i));
            buffer.setSample (1, i, (float) (start + i));
        }

        wow.process (buffer, 100.0f);

        for (int i = 0; i < blockSize; ++i)
        {
            ASSERT_EQ (buffer.getSample (0, i), buffer.getSample (1, i));
            // The first 1000 samples, more than the 432-sample maximum delay, are skipped so reads
            // reaching before the ramp began don't count.
            if (start + i < 1000)
                continue;
            const double delay = (double) (start + i) - buffer.getSample (0, i);
            minDelay = std::min (minDelay, delay);
            maxDelay = std::max (maxDelay, delay);
        }
    }

    const double fullDepthMax = (2 * 0.00335 + 2 * 0.0015 + 2 * 5.3e-5) * rate; // 432.4 samples
    // A delay below zero would mean reading ahead of the input; 0.05 samples allows for
    // interpolation rounding.
    EXPECT_GE (minDelay, -0.05);
    EXPECT_LE (maxDelay, fullDepthMax + 0.05);
    // 0.0067 x 44100 is about 295 samples.
    EXPECT_GT (maxDelay, 0.0067 * rate); // the slow swing alone reaches 295 samples
}

TEST (WowModulatorTest, TurningWowOffReachesPassThroughWhenTheDepthFallsUnder1e6)
{
    WowModulator wow;
    wow.prepare (rate);
    juce::Random random (3);
    juce::AudioBuffer<float> buffer (2, 64), copy (2, 64);

    // One second of 64-sample blocks (689) at full depth brings smoothedDepth up before wow is
    // turned off.
    for (int b = 0; b < (int) rate / 64; ++b)
    {
        fillNoise (buffer, random);
        wow.process (buffer, 100.0f);
    }

    int samplesUntilIdle = 0;
    // Time is counted in whole 64-sample blocks; the 0.01 s tolerance below (441 samples) covers
    // that granularity.
    while (wow.smoothedDepth > 1e-6)
    {
        fillNoise (buffer, random);
        copy.makeCopyOf (buffer);
        wow.process (buffer, 0.0f);
        samplesUntilIdle += 64;
        // Stops the loop after 10 s of audio in case the depth never falls below 1e-6.
        ASSERT_LT (samplesUntilIdle, (int) (10.0 * rate));
    }

    // 0.5 s x ln (1e6) from full depth: about 6.9 s.
    EXPECT_NEAR ((double) samplesUntilIdle / rate, 0.5 * std::log (1.0e6), 0.01);

    // Once idle, each further block must come back bit-identical.
    for (int b = 0; b < 100; ++b)
    {
        fillNoise (buffer, random);
        copy.makeCopyOf (buffer);
        wow.process (buffer, 0.0f);
        expectEqualBuffers (buffer, copy);
    }
}

// Under one sample of delay the read once took the ring's oldest sample as its fourth point,
// so an impulse came back 4095 samples later.
TEST (WowModulatorTest, ShallowWowLeavesNoEchoOfTheOldestRingSample)
{
    WowModulator wow;
    wow.prepare (rate);
    juce::AudioBuffer<float> buffer (1, 10000);
    buffer.clear();
    buffer.setSample (0, 100, 1.0f);

    wow.process (buffer, 0.2f); // at most 0.9 samples of delay

    float late = 0.0f;
    // Starting 100 samples after the impulse: an echo from a 4096-sample ring would fall at sample
    // 4196, inside this 10000-sample buffer.
    for (int i = 200; i < buffer.getNumSamples(); ++i)
        late = std::max (late, std::abs (buffer.getSample (0, i)));
    EXPECT_EQ (late, 0.0f);
}

TEST (WowModulatorTest, MonoBlocksUseTheFirstRingOnly)
{
    WowModulator wow;
    wow.prepare (rate);
    juce::Random random (5);
    juce::AudioBuffer<float> buffer (1, blockSize);
    fillNoise (buffer, random);
    wow.process (buffer, 50.0f);

    // A one-channel block writes into rings[0] only; rings[1] keeps its all-zero contents from
    // prepare.
    EXPECT_NE (juce::FloatVectorOperations::findMaximum (wow.rings[0].data(), (int) wow.rings[0].size()), 0.0f);
    for (float s : wow.rings[1])
        ASSERT_EQ (s, 0.0f);
}

TEST (WowModulatorTest, ProcessDoesNotAllocate)
{
    WowModulator wow;
    wow.prepare (48000.0);
    juce::Random random (11);
    juce::AudioBuffer<float> buffer (2, blockSize);
    fillNoise (buffer, random);

    AllocationGuard guard;
    for (int b = 0; b < 50; ++b)
        wow.process (buffer, b < 25 ? 100.0f : 0.0f);
    EXPECT_EQ (guard.count(), 0u);
}

// At rest the rings are filled in runs; a block longer than the ring once ran past its end.
TEST (WowModulatorTest, AtRestTheRingsKeepTheInputForALaterReadWhateverTheBlockLength)
{
    WowModulator shortBlocks, longBlock;
    shortBlocks.prepare (rate);
    longBlock.prepare (rate);
    // 2 x 4096 + 904 = 9096 samples, so the single long block wraps the ring twice; in 64-sample
    // pieces that is 142 full blocks and a last one of 8.
    const int restLength = 2 * shortBlocks.ringSize + 904;

    juce::Random random (11);
    juce::AudioBuffer<float> rest (2, restLength), copy;
    fillNoise (rest, random);
    copy.makeCopyOf (rest);

    for (int start = 0; start < restLength; start += 64)
    {
        // A view onto copy at offset start, so copy is processed in place piece by piece.
        juce::AudioBuffer<float> view (copy.getArrayOfWritePointers(), 2, start, std::min (64, restLength - start));
        shortBlocks.process (view, 0.0f);
    }
    longBlock.process (rest, 0.0f);
    // At zero depth both instances pass the same noise through, so the two outputs must be
    // identical.
    expectEqualBuffers (rest, copy);

    juce::AudioBuffer<float> first (2, blockSize), second;
    fillNoise (first, random);
    second.makeCopyOf (first);
    // Full depth now reads back into what the rest phase stored; identical output and writeIndex
    // show that block length at rest changed neither the ring contents nor the write position.
    shortBlocks.process (first, 100.0f);
    longBlock.process (second, 100.0f);
    expectEqualBuffers (second, first);
    EXPECT_EQ (shortBlocks.writeIndex, longBlock.writeIndex);
}
