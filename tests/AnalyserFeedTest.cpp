/*
 * Checks how the processor feeds its analyser: a ring of one second, one mono entry per sample.
 * Blocks that fit are written whole, across the storage's end; blocks that do not fit are dropped.
 * Feeding follows the on switch and the editor's enable, allocates nothing and survives
 * re-enabling from another thread. readyRing looks at the ready samples without consuming them;
 * push calls the feed directly with a chosen channel count.
 */
#include "AllocationGuard.h"
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace testing_helpers;

namespace
{
/** The ring's ready samples, oldest first, as the analyser would drain them. */
std::vector<float> readyRing (OmbriveProcessor& p)
{
    std::vector<float> samples;
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    // The ready region can wrap, so the fifo hands out two spans. Without finishedRead the samples
    // stay ready for later checks.
    p.analyserFifo.prepareToRead (p.analyserFifo.getNumReady(), start1, size1, start2, size2);
    const auto* ring = p.analyserBuffer.getReadPointer (0);
    samples.insert (samples.end(), ring + start1, ring + start1 + size1);
    samples.insert (samples.end(), ring + start2, ring + start2 + size2);
    return samples;
}

/** A stereo block whose channels hold constant values. */
juce::AudioBuffer<float> constantBlock (int numSamples, float left, float right)
{
    juce::AudioBuffer<float> block (2, numSamples);
    juce::FloatVectorOperations::fill (block.getWritePointer (0), left, numSamples);
    juce::FloatVectorOperations::fill (block.getWritePointer (1), right, numSamples);
    return block;
}

void push (OmbriveProcessor& p, const juce::AudioBuffer<float>& block, int channels = 2)
{
    p.pushAnalyserSamples (block, channels, p.analyserFifo, p.analyserBuffer);
}
} // namespace

TEST (AnalyserFeedTest, EnablingSizesTheRingToOneSecondLessOneSample)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        OmbriveProcessor p;
        p.prepareToPlay (rate, 512);
        p.setAnalyserEnabled (true);

        EXPECT_TRUE (p.analyserEnabled.load());
        // The ring holds one second of samples, while the free space is one less:
        // juce::AbstractFifo keeps a slot empty to tell full from empty.
        EXPECT_EQ (p.analyserFifo.getTotalSize(), (int) rate);
        EXPECT_EQ (p.analyserFifo.getFreeSpace(), (int) rate - 1);
        EXPECT_EQ (p.analyserBuffer.getNumChannels(), 1);
        EXPECT_EQ (p.analyserBuffer.getNumSamples(), (int) rate);
    }
}

TEST (AnalyserFeedTest, EnabledBeforeThePrepareTheRingStillTakesTheAudio)
{
    // An editor opened before the host's first prepare.
    OmbriveProcessor p;
    p.setAnalyserEnabled (true);
    // Before any prepare the ring is already sized as for 48000 Hz, so the first blocks have room.
    EXPECT_EQ (p.analyserFifo.getTotalSize(), 48000);

    p.prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    juce::MidiBuffer midi;
    p.processBlock (block, midi);
    EXPECT_EQ (p.analyserFifo.getNumReady(), 512);
}

// A ring of 1024 (prepared at 1024 Hz) makes the free space easy to place.
TEST (AnalyserFeedTest, WholeBlocksAreWrittenAcrossTheEndOrDropped)
{
    OmbriveProcessor p;
    p.prepareToPlay (1024.0, 512);
    p.setAnalyserEnabled (true);

    push (p, constantBlock (600, 0.0f, 0.0f));
    // Reading all 600 leaves the write position at 600, so the next 512 samples fit only by
    // wrapping.
    p.analyserFifo.finishedRead (600);

    juce::AudioBuffer<float> ramp (1, 512);
    for (int i = 0; i < 512; ++i)
        ramp.setSample (0, i, (float) i);
    p.analyserHasNewData = false;
    push (p, ramp, 1);

    EXPECT_TRUE (p.analyserHasNewData.load());
    const auto wrapped = readyRing (p);
    ASSERT_EQ (wrapped.size(), 512u);
    for (size_t i = 0; i < wrapped.size(); ++i)
        ASSERT_EQ (wrapped[i], (float) i) << "sample " << i;
    // 1024 - 600 = 424 samples reach the storage's end, and the remaining 88 start at index 0 with
    // ramp value 424.
    EXPECT_EQ (p.analyserBuffer.getSample (0, 0), 424.0f) << "the block wraps to the storage's start";

    // 1023 usable slots minus the 512 just written.
    ASSERT_EQ (p.analyserFifo.getFreeSpace(), 511);
    p.analyserHasNewData = false;
    push (p, ramp, 1);
    EXPECT_EQ (p.analyserFifo.getNumReady(), 512) << "a block one sample too long is dropped whole";
    EXPECT_FALSE (p.analyserHasNewData.load());

    // Freeing one slot makes room for exactly 512, leaving 1023 ready and the fifo full.
    p.analyserFifo.finishedRead (1);
    push (p, ramp, 1);
    EXPECT_EQ (p.analyserFifo.getNumReady(), 1023);
    EXPECT_TRUE (p.analyserHasNewData.load());
}

TEST (AnalyserFeedTest, EntriesAreTheSumOfTheSummedChannels)
{
    // The expected values: 0.5 + 0.25 = 0.75 from both channels, and left alone with one channel.
    // A channel count of 0 is expected to give the same as one.
    const struct { int channels; float expected; } cases[] = { { 2, 0.75f }, { 1, 0.5f }, { 0, 0.5f } };

    for (const auto& c : cases)
    {
        OmbriveProcessor p;
        p.prepareToPlay (48000.0, 512);
        p.setAnalyserEnabled (true);
        push (p, constantBlock (64, 0.5f, 0.25f), c.channels);

        for (float sample : readyRing (p))
            ASSERT_EQ (sample, c.expected) << c.channels << " channels";
    }
}

TEST (AnalyserFeedTest, EnablingAgainEmptiesAndClearsTheRing)
{
    OmbriveProcessor p;
    p.prepareToPlay (48000.0, 512);
    p.setAnalyserEnabled (true);
    push (p, constantBlock (512, 1.0f, 1.0f));

    p.setAnalyserEnabled (true);
    // A second enable empties the fifo and zeroes the storage, even when it is already enabled.
    EXPECT_EQ (p.analyserFifo.getNumReady(), 0);
    EXPECT_EQ (p.analyserBuffer.getMagnitude (0, 0, p.analyserBuffer.getNumSamples()), 0.0f);
}

// The processor's two push points: the wet signal while on, the passing signal while off, and
// both during the 20 ms fade-out; nothing at all while no editor listens.
TEST (AnalyserFeedTest, BlocksReachTheRingFromTheirPushPoints)
{
    // With 256-sample blocks, 512 means both push points fed the same block. The first block runs
    // before the enable, so it never counts.
    const struct { const char* name; bool enabled; float onBefore, onAfter; int expected; } cases[] = {
        { "on", true, 1.0f, 1.0f, 256 },
        { "off from the start", true, 0.0f, 0.0f, 256 },
        { "fading out", true, 1.0f, 0.0f, 512 },
        { "feed disabled", false, 1.0f, 0.0f, 0 },
    };

    for (const auto& c : cases)
    {
        OmbriveProcessor p;
        setParameter (p, "On", c.onBefore);
        p.prepareToPlay (48000.0, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        buffer.clear();
        p.processBlock (buffer, midi);

        if (c.enabled)
            p.setAnalyserEnabled (true);
        setParameter (p, "On", c.onAfter);
        p.processBlock (buffer, midi);

        EXPECT_EQ (p.analyserFifo.getNumReady(), c.expected) << c.name;
        EXPECT_EQ (p.analyserHasNewData.load(), c.expected > 0) << c.name;
    }
}

TEST (AnalyserFeedTest, PushingAllocatesNothing)
{
    OmbriveProcessor p;
    p.prepareToPlay (48000.0, 512);
    p.setAnalyserEnabled (true);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    // 200 blocks of 512 are 102400 samples against a ring of 48000, so most pushes take the
    // dropping path.
    for (int i = 0; i < 200; ++i) // fills the ring and goes on dropping
    {
        buffer.clear();
        AllocationGuard guard;
        p.processBlock (buffer, midi);
        EXPECT_EQ (guard.count(), 0u);
    }
}

// An editor enabling the feed while the audio thread is pushing must not reset or clear the ring
// under that push (the thread sanitizer build sees any overlap).
TEST (AnalyserFeedTest, EnablingWhilePushesRunIsSafe)
{
    OmbriveProcessor p;
    p.prepareToPlay (48000.0, 256);
    p.setAnalyserEnabled (true);
    std::atomic<bool> stop { false };

    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> buffer (2, 256);
                           juce::MidiBuffer midi;
                           while (! stop.load())
                           {
                               buffer.clear();
                               buffer.setSample (0, 0, 1.0f);
                               p.processBlock (buffer, midi);
                           }
                       });

    for (int i = 0; i < 2000; ++i)
    {
        p.setAnalyserEnabled (false);
        // Each toggle resets the ring while the audio thread may be mid-push. The thread sanitizer
        // build flags any overlap; here only the samples' finiteness is checked.
        p.setAnalyserEnabled (true);
        for (float sample : readyRing (p))
            ASSERT_TRUE (std::isfinite (sample));
        p.analyserFifo.finishedRead (p.analyserFifo.getNumReady());
    }

    stop = true;
    // The audio thread stops and joins before the final read of the fifo's counts.
    audio.join();
    EXPECT_LT (p.analyserFifo.getNumReady(), p.analyserFifo.getTotalSize());
}
