#pragma once

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

/** What the benchmarks share: a reproducible input and the one figure they all report. */
namespace BenchmarkSupport
{
/** Uniform noise in [-amplitude, amplitude) on every channel. */
inline void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random, float amplitude)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
}

/** "ns/frame": the time of one iteration over the frames it processed. */
inline void reportTimePerFrame (benchmark::State& state, int framesPerIteration)
{
    state.counters["ns/frame"] = benchmark::Counter ((double) state.iterations() * framesPerIteration,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace BenchmarkSupport
