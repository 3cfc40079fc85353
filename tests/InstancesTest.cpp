#include "AllocationDelay.h"
#include "OmbriveProcessor.h"
#include "ProcessorDriver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// Suites named Threading* are the ones the thread-sanitizer run selects.

namespace
{
/** Prepares a stereo processor with every section on and the given noise type, the shared loops in use. */
void prepareWithNoise (OmbriveProcessor& processor, int noiseType)
{
    ProcessorDriver::activateEverySection (processor);
    ProcessorDriver::setValue (processor, "Noise", 100.0f);
    ProcessorDriver::setValue (processor, "NoiseType", (float) noiseType);
    ProcessorDriver::setLayout (processor, 2, 2);
    processor.prepareToPlay (48000.0, 256);
}

/** Processes blocks of sine input; returns false as soon as an output sample is not finite. */
bool processBlocks (OmbriveProcessor& processor, juce::AudioBuffer<float>& buffer, int count, int& phase)
{
    juce::MidiBuffer midi;

    for (int block = 0; block < count; ++block)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, 0.5f * std::sin (0.05f * (float) (phase + i)));

        phase += buffer.getNumSamples();
        processor.processBlock (buffer, midi);

        if (! std::isfinite (ProcessorDriver::peakOrInfinity (buffer)))
            return false;
    }

    return true;
}
} // namespace

TEST (ThreadingInstances, ConstructedAndDestroyedConcurrentlyWhileOthersProcess)
{
    constexpr int numProcessing = 3, numLifecycle = 4, lifecyclesEach = 6;

    std::atomic<bool> stop { false };
    std::atomic<int> nonFiniteBlocks { 0 }, processedBlocks { 0 }, lifecycles { 0 };

    // Processors that live through the whole run, on their own audio threads, reading the shared noise.
    std::vector<std::unique_ptr<OmbriveProcessor>> longLived;
    for (int i = 0; i < numProcessing; ++i)
    {
        longLived.push_back (std::make_unique<OmbriveProcessor>());
        prepareWithNoise (*longLived.back(), 1 + i % 3);
    }

    std::vector<std::thread> threads;

    for (int i = 0; i < numProcessing; ++i)
    {
        threads.emplace_back ([&, i]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            int phase = 0;
            while (! stop.load())
            {
                if (! processBlocks (*longLived[(size_t) i], buffer, 4, phase))
                    ++nonFiniteBlocks;
                processedBlocks += 4;
            }
        });
    }

    // Meanwhile instances come and go on other threads, as hosts create them while a session plays.
    std::vector<std::thread> lifecycleThreads;
    for (int t = 0; t < numLifecycle; ++t)
    {
        lifecycleThreads.emplace_back ([&, t]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            for (int n = 0; n < lifecyclesEach; ++n)
            {
                int phase = 0;
                auto processor = std::make_unique<OmbriveProcessor>();
                prepareWithNoise (*processor, (t + n) % 4);
                if (! processBlocks (*processor, buffer, 3, phase))
                    ++nonFiniteBlocks;

                juce::MemoryBlock state;
                processor->getStateInformation (state);
                processor.reset();
                ++lifecycles;
            }
        });
    }

    for (auto& thread : lifecycleThreads)
        thread.join();

    stop = true;
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (lifecycles.load(), numLifecycle * lifecyclesEach);
    EXPECT_GT (processedBlocks.load(), 0);
    EXPECT_EQ (nonFiniteBlocks.load(), 0);
}

TEST (ThreadingInstances, NewInstanceAfterTheLastOneWentStillProcesses)
{
    // When the last instance goes, whatever they shared goes with it; a later one must build it again.
    for (int round = 0; round < 3; ++round)
    {
        std::thread creator ([round]
        {
            OmbriveProcessor processor;
            prepareWithNoise (processor, 1 + round);
            juce::AudioBuffer<float> buffer (2, 256);
            int phase = 0;
            EXPECT_TRUE (processBlocks (processor, buffer, 20, phase));
            EXPECT_GT (buffer.getMagnitude (0, 256), 0.0f);
        });
        creator.join();
    }
}

TEST (ThreadingInstances, BuiltOffTheMessageThreadWhileItsTimersRun)
{
    // Hosts build instances on a thread of their own while the plug-in's message thread runs its timers. Built
    // slowly, as a preempted thread on a busy machine builds them, every instance must still come out whole:
    // its state is that of one built on the message thread, where no timer can run in the middle.
    OmbriveProcessor reference; // also keeps the noise loops shared, so the slowed builds do not decode them
    juce::MemoryBlock expected;
    reference.getStateInformation (expected);

    // A few hundred allocations at 2 ms each: each build spans several rounds of the framework's timers.
    constexpr int numInstances = 3;
    std::vector<std::unique_ptr<OmbriveProcessor>> built;
    std::atomic<bool> done { false };

    std::thread host ([&]
    {
        const AllocationDelay slowly (std::chrono::milliseconds (2));
        for (int i = 0; i < numInstances; ++i)
            built.push_back (std::make_unique<OmbriveProcessor>());
        done = true;
    });

    while (! done.load())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    host.join();

    for (auto& processor : built)
    {
        juce::MemoryBlock state;
        processor->getStateInformation (state);
        EXPECT_EQ (state.getSize(), expected.getSize());
        EXPECT_TRUE (state == expected);
    }
}
