#include "WowModulator.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int blockSize = 512;

void runWow (benchmark::State& state, float wowPercent)
{
    WowModulator wow;
    wow.prepare (48000.0);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (2);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

    // The processor flushes denormals around every block; so does the measurement.
    juce::ScopedNoDenormals noDenormals;

    for (auto _ : state)
    {
        wow.process (buffer, wowPercent);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["time/frame"] = benchmark::Counter ((double) blockSize, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void WowModulatorFullDepth (benchmark::State& state) { runWow (state, 100.0f); }
void WowModulatorOff (benchmark::State& state) { runWow (state, 0.0f); }
} // namespace

BENCHMARK (WowModulatorFullDepth);
BENCHMARK (WowModulatorOff);
