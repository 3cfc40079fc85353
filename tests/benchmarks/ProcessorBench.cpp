// The whole processor at 48 kHz stereo in 512-sample blocks, reported as ns per stereo frame ("ns/frame").
// The silent-tail case runs every section after loud input, so its figure compares with EverySectionActive.

#include "OmbriveProcessor.h"
#include "../ProcessorDriver.h"

#include "BenchmarkSupport.h"

#include <juce_events/juce_events.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

enum class Setting { defaults, plainDelay, everySection, everySectionAutomated, silentTail };

void processorBench (benchmark::State& state, Setting setting)
{
    // Never shut down: a function-static initialiser would run after the framework's own statics
    // are gone at exit, and crash there.
    static auto* framework = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (framework);

    OmbriveProcessor processor;
    if (setting == Setting::plainDelay)
    {
        // A plain delay: only the delay's own settings move from the defaults.
        ProcessorDriver::setValue (processor, "Mix", 50.0f);
        ProcessorDriver::setValue (processor, "Feedback", 50.0f);
        ProcessorDriver::setValue (processor, "Sync", 0.0f);
        ProcessorDriver::setValue (processor, "Delay", 500.0f);
        ProcessorDriver::setValue (processor, "Random", 30.0f);
    }
    else if (setting != Setting::defaults)
    {
        ProcessorDriver::activateEverySection (processor);
    }

    ProcessorDriver::setLayout (processor, 2, 2);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::Random random (42);
    juce::AudioBuffer<float> signal (2, blockSize * 16);
    BenchmarkSupport::fillNoise (signal, random, 0.5f);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::int64_t block = 0;

    auto fill = [&] (bool silent)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            if (silent)
                buffer.clear (ch, 0, blockSize);
            else
                buffer.copyFrom (ch, 0, signal, ch, (int) (block % 16) * blockSize, blockSize);
        }
    };

    if (setting == Setting::silentTail)
    {
        // Two seconds at full scale, so every section holds a decaying tail when the silence starts.
        for (int i = 0; i < 188; ++i, ++block)
        {
            fill (false);
            buffer.applyGain (2.0f);
            processor.processBlock (buffer, midi);
        }
    }

    for (auto _ : state)
    {
        fill (setting == Setting::silentTail);
        if (setting == Setting::everySectionAutomated)
            ProcessorDriver::sweepParameters (processor, block);

        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        ++block;
    }

    BenchmarkSupport::reportTimePerFrame (state, blockSize);
}
} // namespace

BENCHMARK_CAPTURE (processorBench, Defaults, Setting::defaults);
BENCHMARK_CAPTURE (processorBench, PlainDelay, Setting::plainDelay);
BENCHMARK_CAPTURE (processorBench, EverySectionActive, Setting::everySection);
BENCHMARK_CAPTURE (processorBench, EverySectionAutomated, Setting::everySectionAutomated);
BENCHMARK_CAPTURE (processorBench, SilentTailAfterLoud, Setting::silentTail);
