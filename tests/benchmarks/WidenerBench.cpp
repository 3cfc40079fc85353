/*
 * Times Widener::process on one stereo 512-sample block of full-scale noise at 48 kHz. It runs
 * once at full width and once at zero, and reports nanoseconds per stereo frame through the shared
 * counter.
 */
#include "Widener.h"

#include "BenchmarkSupport.h"

namespace
{
constexpr int blockSize = 512;

void runWidener (benchmark::State& state, float widePercent)
{
    Widener widener;
    widener.prepare (48000.0);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (3);
    BenchmarkSupport::fillNoise (buffer, random, 1.0f);

    // The processor flushes denormals around every block; so does the measurement.
    juce::ScopedNoDenormals noDenormals;

    for (auto _ : state)
    {
        // The buffer is never refilled, so each iteration widens the previous iteration's output
        // in place.
        widener.process (buffer, widePercent);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    BenchmarkSupport::reportTimePerFrame (state, blockSize);
}

void WidenerFull (benchmark::State& state) { runWidener (state, 100.0f); }
void WidenerOff (benchmark::State& state) { runWidener (state, 0.0f); }
} // namespace

BENCHMARK (WidenerFull);
BENCHMARK (WidenerOff);
