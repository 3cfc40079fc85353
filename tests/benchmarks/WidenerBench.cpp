#include "Widener.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int blockSize = 512;

void runWidener (benchmark::State& state, float widePercent)
{
    Widener widener;
    widener.prepare (48000.0);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (3);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

    // The processor flushes denormals around every block; so does the measurement.
    juce::ScopedNoDenormals noDenormals;

    for (auto _ : state)
    {
        widener.process (buffer, widePercent);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["time/frame"] = benchmark::Counter ((double) blockSize, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void WidenerFull (benchmark::State& state) { runWidener (state, 100.0f); }
void WidenerOff (benchmark::State& state) { runWidener (state, 0.0f); }
} // namespace

BENCHMARK (WidenerFull);
BENCHMARK (WidenerOff);
