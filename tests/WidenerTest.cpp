/*
 * Exercises the stereo widener only through prepare and process with a WIDE amount, plus its
 * ringSize after prepare. Each test builds its own Widener but keeps it across many blocks, so
 * smoothing and delay history carry from block to block within a test. The tests require four
 * things: mono, unprepared and zero-WIDE blocks must come back bit-identical; L+R must stay the
 * same per sample while side is added; a centred impulse must return as side 5 to 13 ms later; and
 * process must not allocate.
 */
#include "AllocationGuard.h"
#include "ProcessorFixture.h"
#include "Widener.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr int blockSize = 512;

using testing_helpers::fillNoise;
} // namespace

TEST (WidenerTest, MonoUnpreparedAndZeroWideBlocksPassUnchanged)
{
    struct Case
    {
        bool prepared;
        int channels;
        float wide;
    };

    // Unprepared stereo at full WIDE, prepared mono at full WIDE, and prepared stereo at zero WIDE
    // must each pass through exactly.
    const Case cases[] = { { false, 2, 100.0f }, { true, 1, 100.0f }, { true, 2, 0.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "prepared " << c.prepared << ", " << c.channels << " channels, wide " << c.wide);
        Widener widener;
        if (c.prepared)
            widener.prepare (44100.0);

        juce::Random random (2);
        juce::AudioBuffer<float> buffer (c.channels, blockSize), copy;
        // ASSERT_EQ demands bit equality, not closeness, on each of 100 fresh noise blocks.
        for (int b = 0; b < 100; ++b)
        {
            fillNoise (buffer, random);
            copy.makeCopyOf (buffer);
            widener.process (buffer, c.wide);

            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    ASSERT_EQ (buffer.getSample (ch, i), copy.getSample (ch, i));
        }
    }
}

TEST (WidenerTest, KeepsTheSumOfTheChannels)
{
    Widener widener;
    widener.prepare (48000.0);
    juce::Random random (4);
    juce::AudioBuffer<float> buffer (2, blockSize), copy;
    float largestSide = 0.0f;

    for (int b = 0; b < 200; ++b)
    {
        fillNoise (buffer, random);
        // This makes L equal R over the first 256 samples, so the input has no side there and any
        // side that appears comes from the widener.
        buffer.copyFrom (1, 0, buffer, 0, 0, blockSize / 2); // half the block a centred source
        copy.makeCopyOf (buffer);
        // WIDE drops from 100 to 35 halfway through, so a change of amount mid-stream is checked
        // as well.
        widener.process (buffer, b < 100 ? 100.0f : 35.0f);

        for (int i = 0; i < blockSize; ++i)
        {
            const float sum = buffer.getSample (0, i) + buffer.getSample (1, i);
            // The 1e-5 tolerance allows only float rounding: the widener may change L-R but not
            // L+R.
            ASSERT_NEAR (sum, copy.getSample (0, i) + copy.getSample (1, i), 1e-5f);
            const float addedSide = (buffer.getSample (0, i) - buffer.getSample (1, i))
                                    - (copy.getSample (0, i) - copy.getSample (1, i));
            largestSide = std::max (largestSide, std::abs (addedSide));
        }
    }

    // A widener that passed everything unchanged would also keep the sum, so some added side must
    // exceed 0.1.
    EXPECT_GT (largestSide, 0.1f);
}

TEST (WidenerTest, CentredImpulseComesBackAsSideFiveTo13MsLater)
{
    for (double sampleRate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (sampleRate);
        Widener widener;
        widener.prepare (sampleRate);
        EXPECT_EQ (widener.ringSize, 4096);

        // Let the 50 ms smoother reach full WIDE on silence.
        juce::AudioBuffer<float> buffer (2, blockSize);
        // 100 blocks of 512 samples is 51200 samples, over a second at either rate.
        for (int b = 0; b < 100; ++b)
        {
            buffer.clear();
            widener.process (buffer, 100.0f);
        }

        juce::AudioBuffer<float> response (2, 2048);
        response.clear();
        // Equal unit impulses on both channels form a centred source with zero side.
        response.setSample (0, 0, 1.0f);
        response.setSample (1, 0, 1.0f);
        widener.process (response, 100.0f);

        int peakIndex = 0;
        float peak = 0.0f;
        for (int i = 0; i < response.getNumSamples(); ++i)
        {
            const float side = response.getSample (0, i) - response.getSample (1, i);
            if (std::abs (side) > peak)
            {
                peak = std::abs (side);
                peakIndex = i;
            }
        }

        // At 48 kHz the peak must land between sample 240 and sample ceil (624) + 1 = 625; at 44.1
        // kHz between 220 and 575.
        EXPECT_GE (peakIndex, (int) (0.005 * sampleRate));
        EXPECT_LE (peakIndex, (int) std::ceil (0.013 * sampleRate) + 1);
        // 2 x 0.8 x the impulse above 150 Hz, less what the interpolation spreads.
        EXPECT_GT (peak, 0.8f);
        EXPECT_LT (peak, 1.6f);
    }
}

TEST (WidenerTest, ProcessDoesNotAllocate)
{
    Widener widener;
    widener.prepare (48000.0);
    juce::Random random (9);
    juce::AudioBuffer<float> buffer (2, blockSize);
    fillNoise (buffer, random);

    // Only the process calls run while the guard exists, because prepare and the buffer setup
    // happen before it.
    AllocationGuard guard;
    for (int b = 0; b < 50; ++b)
        widener.process (buffer, b < 25 ? 100.0f : 0.0f);
    EXPECT_EQ (guard.count(), 0u);
}
