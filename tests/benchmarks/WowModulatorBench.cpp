/*
 * Times WowModulator::process on one stereo 512-sample block of full-scale noise at 48 kHz. It
 * runs once at full depth and once at zero, and reports nanoseconds per stereo frame.
 */
#include "WowModulator.h"

#include "BenchmarkSupport.h"

namespace
{
constexpr int blockSize = 512;

void runWow (benchmark::State& state, float wowPercent)
{
    WowModulator wow;
    wow.prepare (48000.0);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (2);
    BenchmarkSupport::fillNoise (buffer, random, 1.0f);

    // The processor flushes denormals around every block; so does the measurement.
    juce::ScopedNoDenormals noDenormals;

    for (auto _ : state)
    {
        // The buffer is not refilled between iterations, so each pass modulates the previous
        // pass's output in place.
        wow.process (buffer, wowPercent);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    BenchmarkSupport::reportTimePerFrame (state, blockSize);
}

void WowModulatorFullDepth (benchmark::State& state) { runWow (state, 100.0f); }
void WowModulatorOff (benchmark::State& state) { runWow (state, 0.0f); }
} // namespace

BENCHMARK (WowModulatorFullDepth);
BENCHMARK (WowModulatorOff);
