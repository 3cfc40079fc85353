#include "Grain.h"

#include "BenchmarkSupport.h"

namespace
{
constexpr int blockSize = 512;

/** The wet branch runs at every DRIVE, so one setting per wave measures the steady cost; another
    measures blocks that carry a wave crossfade. */
void runGrain (benchmark::State& state, bool keepCrossfading, int steadyWave = 0)
{
    Grain<float> grain;
    grain.prepare ({ 48000.0, (juce::uint32) blockSize, 2 });
    grain.drive = 70.0f;
    grain.wave = steadyWave;

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (1);
    BenchmarkSupport::fillNoise (buffer, random, 0.8f);

    juce::dsp::AudioBlock<float> block (buffer);
    juce::dsp::ProcessContextReplacing<float> context (block);
    int wave = 0;

    // The processor flushes denormals around every block; so does the measurement.
    juce::ScopedNoDenormals noDenormals;

    for (auto _ : state)
    {
        if (keepCrossfading && grain.crossfadePosition < 0)
            grain.wave = (++wave) % Grain<float>::numWaves;
        grain.process (context);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    BenchmarkSupport::reportTimePerFrame (state, blockSize);
}

void GrainSteady (benchmark::State& state) { runGrain (state, false, (int) state.range (0)); }
void GrainCrossfading (benchmark::State& state) { runGrain (state, true); }

/** The memoryless stage alone (series, gains, curve) over both channels of a block, four samples at a time
    or one at a time with the standard library's curves. */
void driveShape (benchmark::State& state, bool vector)
{
    const int wave = (int) state.range (0);
    const auto& series = Grain<float>::getWaves()[(size_t) wave].coefficients;

    juce::AudioBuffer<float> input (1, 2 * blockSize), output (1, 2 * blockSize);
    juce::Random random (1);
    BenchmarkSupport::fillNoise (input, random, 0.8f);
    juce::ScopedNoDenormals noDenormals;

    for (auto _ : state)
    {
        if (vector)
            DriveShaper::shape (wave, series, input.getReadPointer (0), output.getWritePointer (0), 2 * blockSize);
        else
            DriveShaper::shapeScalar (wave, series, input.getReadPointer (0), output.getWritePointer (0), 2 * blockSize);
        benchmark::DoNotOptimize (output.getReadPointer (0));
    }

    BenchmarkSupport::reportTimePerFrame (state, blockSize);
}
} // namespace

BENCHMARK (GrainSteady)->ArgName ("wave")->DenseRange (0, Grain<float>::numWaves - 1);
BENCHMARK (GrainCrossfading);
BENCHMARK_CAPTURE (driveShape, vector, true)->ArgName ("wave")->DenseRange (0, DriveShaper::numWaves - 1);
BENCHMARK_CAPTURE (driveShape, scalar, false)->ArgName ("wave")->DenseRange (0, DriveShaper::numWaves - 1);
