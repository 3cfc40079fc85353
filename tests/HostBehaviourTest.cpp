#include "AllocationGuard.h"
#include "OmbriveProcessor.h"
#include "ProcessorDriver.h"
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace
{
using ProcessorDriver::chainBound;
using ProcessorDriver::flatBandsBound;

constexpr int storageSamples = 3 * 8192;

/** A processor driven the way hosts drive it; every block is checked for finite, bounded output
    and for allocations on the audio path. */
class HostBehaviour : public ::testing::Test
{
protected:
    void prepare (double rate, int maxBlock, int inputs = 2, int outputs = 2)
    {
        ASSERT_TRUE (ProcessorDriver::setLayout (processor, inputs, outputs));
        processor.prepareToPlay (rate, maxBlock);
        channels = std::max (inputs, outputs);
    }

    /** Random input within -1..1, one block of n samples; returns the output's peak (infinity when not finite). */
    float process (int n, bool automate = false)
    {
        jassert (n <= storageSamples);
        for (int ch = 0; ch < storage.getNumChannels(); ++ch)
            for (int i = 0; i < n; ++i)
                storage.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

        auto block = ProcessorDriver::view (storage, channels, n);
        {
            AllocationGuard guard;
            if (automate)
                ProcessorDriver::sweepParameters (processor, blockIndex);
            processor.processBlock (block, midi);
            EXPECT_EQ (guard.count(), 0u) << "block " << blockIndex << " of " << n << " samples";
        }

        ++blockIndex;
        return ProcessorDriver::peakOrInfinity (block);
    }

    /** Blocks of the given sizes; fails on the first block whose output leaves the bound. */
    void processAll (const std::vector<int>& sizes, float bound, bool automate = false)
    {
        for (const auto n : sizes)
        {
            const auto peak = process (n, automate);
            ASSERT_LE (peak, bound) << "block " << blockIndex << " of " << n << " samples";
        }
    }

    OmbriveProcessor processor;
    juce::AudioBuffer<float> storage { 2, storageSamples };
    juce::MidiBuffer midi;
    juce::Random random { 6 };
    int channels = 2;
    std::int64_t blockIndex = 0;
};

std::vector<int> shuffledSizes (juce::Random& random, int count, int largest)
{
    std::vector<int> sizes { 0, 1, 2, 3, 31, 32, 33, 511, 512, 513 };
    sizes.erase (std::remove_if (sizes.begin(), sizes.end(), [largest] (int n) { return n > largest; }), sizes.end());
    sizes.push_back (largest - 1);
    sizes.push_back (largest);

    while ((int) sizes.size() < count)
        sizes.push_back (random.nextInt (largest + 1));

    std::shuffle (sizes.begin(), sizes.end(), std::mt19937 (7));
    return sizes;
}
} // namespace

TEST_F (HostBehaviour, BlocksBeforeAnyPrepareAndAfterReleasePassOrProcessSafely)
{
    // Before prepareToPlay nothing may touch the buffer, however long the block.
    for (const int n : { 0, 1, 512, 8192 })
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                storage.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

        juce::AudioBuffer<float> copy;
        copy.makeCopyOf (storage);
        auto block = ProcessorDriver::view (storage, 2, n);
        AllocationGuard guard;
        processor.processBlock (block, midi);
        EXPECT_EQ (guard.count(), 0u);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (storage.getSample (ch, i), copy.getSample (ch, i)) << n << " samples, channel " << ch;
    }

    // Some hosts go on processing after releaseResources; the prepared buffers must still serve.
    prepare (48000.0, 512);
    processAll ({ 512, 100, 0, 2000 }, chainBound);
    processor.releaseResources();
    processAll ({ 512, 1, 4096, 0, 512 }, chainBound);
    processor.releaseResources();
    prepare (44100.0, 256);
    processAll ({ 256, 1000 }, chainBound);
}

TEST_F (HostBehaviour, RandomBlockSizesUpTo8192IncludingLongerThanPrepared)
{
    for (const int maxBlock : { 1, 64, 480, 8192 })
    {
        SCOPED_TRACE (maxBlock);
        prepare (48000.0, maxBlock);
        // A one-sample maximum cuts every block into single samples: fewer blocks keep the run short.
        processAll (shuffledSizes (random, maxBlock == 1 ? 14 : 48, 8192), chainBound);
    }
}

TEST_F (HostBehaviour, RepeatedPrepareAtEveryRateAndAcceptedLayout)
{
    const double rates[] { 8000.0, 11025.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0,
                           96000.0, 176400.0, 192000.0, 352800.0, 384000.0 };

    for (int round = 0; round < 2; ++round)
    {
        for (const auto rate : rates)
        {
            for (const auto& layout : ProcessorDriver::acceptedLayouts)
            {
                SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (layout[0]) + " -> " + juce::String (layout[1]));
                const int maxBlock = 1 + random.nextInt (4096);
                prepare (rate, maxBlock, layout[0], layout[1]);
                processAll ({ maxBlock, random.nextInt (maxBlock + 1), 2 * maxBlock + 3, 0 }, chainBound);
            }
        }
    }

    // A host may hand over fewer channels than the layout it asked for.
    prepare (48000.0, 512, 2, 2);
    channels = 1;
    processAll ({ 512, 700, 0 }, chainBound);
}

TEST_F (HostBehaviour, EveryParameterSweptEveryBlockWithStateRestoredBetweenBlocks)
{
    prepare (48000.0, 512);

    juce::MemoryBlock earlier;
    processor.getStateInformation (earlier);

    for (int round = 0; round < 40; ++round)
    {
        processAll (shuffledSizes (random, 16, 1024), chainBound, true);

        // The host saves and restores its session state between blocks; an older state now and then.
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        processor.setStateInformation (state.getData(), (int) state.getSize());

        if (round % 5 == 4)
        {
            processor.setStateInformation (earlier.getData(), (int) earlier.getSize());
            earlier = state;
        }
    }
}

TEST_F (HostBehaviour, ExtremeSettingsStayWithinTheChainBound)
{
    struct Setting
    {
        const char* name;
        std::vector<std::pair<const char*, float>> values;
        float bound;
    };

    const std::vector<std::pair<const char*, float>> loudest {
        { "Noise", 100.0f }, { "Drive", 100.0f }, { "Wow", 100.0f }, { "Wide", 100.0f }, { "Sync", 0.0f },
        { "Delay", 20.0f }, { "Feedback", 120.0f }, { "Random", 100.0f }, { "Mix", 50.0f }, { "Output", 12.0f }
    };

    auto with = [&loudest] (std::vector<std::pair<const char*, float>> extra)
    {
        auto values = loudest;
        values.insert (values.end(), extra.begin(), extra.end());
        return values;
    };

    const Setting settings[] {
        { "feedback 120 %, Pong off", with ({ { "Pong", 0.0f } }), flatBandsBound },
        { "feedback 120 %, Pong 10 %", with ({ { "Pong", 10.0f }, { "DriveType", 1.0f } }), flatBandsBound },
        { "feedback 120 %, Pong 100 %, fuzz", with ({ { "Pong", 100.0f }, { "DriveType", 4.0f } }), flatBandsBound },
        { "frozen loop", with ({ { "Freeze", 1.0f }, { "NoiseType", 2.0f } }), flatBandsBound },
        { "long delay, all wet", with ({ { "Delay", 3500.0f }, { "Mix", 100.0f }, { "NoiseType", 3.0f } }), flatBandsBound },
        { "three bands +24 dB at one frequency",
          with ({ { "Peak1Gain", 24.0f }, { "Peak2Gain", 24.0f }, { "Peak3Gain", 24.0f }, { "Peak1Freq", 800.0f },
                  { "Peak3Freq", 800.0f }, { "Peak1Q", 20.0f }, { "Peak2Q", 20.0f }, { "Peak3Q", 20.0f } }),
          chainBound },
    };

    for (const auto& setting : settings)
    {
        SCOPED_TRACE (setting.name);
        OmbriveProcessor fresh;
        for (const auto& [id, value] : setting.values)
            ProcessorDriver::setValue (fresh, id, value);

        ASSERT_TRUE (ProcessorDriver::setLayout (fresh, 2, 2));
        fresh.prepareToPlay (48000.0, 512);

        // Two seconds of full-scale noise, then a second of a full-scale square wave.
        for (int block = 0; block < 282; ++block)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    storage.setSample (ch, i, block < 188 ? random.nextFloat() * 2.0f - 1.0f
                                                          : ((block * 512 + i) / 40) % 2 == 0 ? 1.0f : -1.0f);

            auto view = ProcessorDriver::view (storage, 2, 512);
            fresh.processBlock (view, midi);
            ASSERT_LE (ProcessorDriver::peakOrInfinity (view), setting.bound) << "block " << block;
        }
    }
}

// The wrapper hands a host's normalised value on unchecked and the ranges let NaN through: RANDOM at NaN
// crashed the jump crossfade's read, PONG and WIDE left NaN output to the end, WOW went off, others gave NaN
// while it lasted, and an infinity moved a value to an end of its range.
TEST (HostNonFiniteValues, LeaveEveryParameterItsValueTextAndSound)
{
    constexpr int blockSize = 512;
    const float nonFinite[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity() };

    auto render = [&] (bool everySection, int parameterIndex, bool handNonFinite)
    {
        OmbriveProcessor processor;
        if (everySection)
            ProcessorDriver::activateEverySection (processor);
        ProcessorDriver::setValue (processor, "Sync", 0.0f);
        ProcessorDriver::setValue (processor, "Delay", 50.0f);
        ProcessorDriver::setValue (processor, "Mix", 100.0f);
        EXPECT_TRUE (ProcessorDriver::setLayout (processor, 2, 2));
        processor.prepareToPlay (48000.0, blockSize);

        auto& parameter = *processor.getParameters()[parameterIndex];
        const auto value = parameter.getValue();
        const auto text = parameter.getCurrentValueAsText();
        const auto& raw = *processor.apvts.getRawParameterValue (
            dynamic_cast<juce::RangedAudioParameter&> (parameter).paramID);
        const auto rawValue = raw.load();

        juce::Random random (11);
        juce::AudioBuffer<float> output (2, 0);
        juce::MidiBuffer midi;

        // Each non-finite value stays for six blocks, longer than the delay, so a random jump is drawn meanwhile.
        for (int block = 0; block < 32; ++block)
        {
            if (handNonFinite && block >= 4 && block < 22 && (block - 4) % 6 == 0)
            {
                const auto bad = nonFinite[(block - 4) / 6];
                // Straight to the parameter, as the VST3 wrapper does with a host's automation.
                parameter.setValueNotifyingHost (bad);
                EXPECT_EQ (parameter.getValue(), value) << bad;
                EXPECT_EQ (raw.load(), rawValue) << bad;
                EXPECT_EQ (parameter.getCurrentValueAsText(), text) << bad;
                // The wrapper's controller keeps the value it was handed and asks for its text.
                EXPECT_EQ (parameter.getText (bad, 128), text) << bad;
            }

            if (block == 22)
                parameter.setValueNotifyingHost (value < 0.5f ? 0.7f : 0.3f);

            juce::AudioBuffer<float> audio (2, blockSize);
            testing_helpers::fillNoise (audio, random);
            processor.processBlock (audio, midi);

            const auto done = output.getNumSamples();
            output.setSize (2, done + blockSize, true);
            for (int ch = 0; ch < 2; ++ch)
                output.copyFrom (ch, done, audio, ch, 0, blockSize);
        }
        return output;
    };

    OmbriveProcessor libraryHolder; // keeps the noise loops decoded across the renders
    const auto& parameters = libraryHolder.getParameters();
    ASSERT_EQ (parameters.size(), 30);

    for (const bool everySection : { false, true })
    {
        for (int index = 0; index < parameters.size(); ++index)
        {
            const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameters[index])->paramID;
            SCOPED_TRACE (id + (everySection ? ", every section active" : ", plain delay"));
            const auto expected = render (everySection, index, false);
            const auto actual = render (everySection, index, true);

            int mismatches = 0, firstMismatch = -1, nonFiniteSamples = 0;
            for (int ch = 0; ch < 2; ++ch)
            {
                for (int i = 0; i < expected.getNumSamples(); ++i)
                {
                    nonFiniteSamples += std::isfinite (actual.getSample (ch, i)) ? 0 : 1;
                    if (std::memcmp (expected.getReadPointer (ch) + i, actual.getReadPointer (ch) + i, sizeof (float)) != 0
                        && mismatches++ == 0)
                        firstMismatch = i;
                }
            }

            const bool endsFinite = std::isfinite (actual.getSample (0, actual.getNumSamples() - 1));
            EXPECT_EQ (mismatches, 0) << "first at sample " << firstMismatch << "; " << nonFiniteSamples
                                      << " samples not finite, the last " << (endsFinite ? "finite" : "not finite");
        }
    }
}
