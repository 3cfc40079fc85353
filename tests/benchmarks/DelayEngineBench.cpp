#include "DelayEngine.h"

#include "BenchmarkSupport.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

enum class Load { staticState, moving };

/** Stereo 512-sample blocks at 48 kHz; the moving load adds Random, Pong and a LOW CUT ramp that never settles. */
void delayEngineProcess (benchmark::State& state, Load load)
{
    // The processor flushes denormals for every block; so does this.
    juce::ScopedNoDenormals noDenormals;
    DelayEngine engine;
    engine.prepare (sampleRate, 2);
    juce::AudioBuffer<float> source (2, blockSize), block (2, blockSize);
    juce::Random random (1);
    const bool moving = load == Load::moving;

    engine.filterMix = 1.0f;
    engine.setParameters (350.0, 60.0f, 150.0f, 8000.0f);
    engine.pongAmount = engine.smoothedPong = moving ? 0.5f : 0.0f;
    engine.randomAmount = moving ? 1.0 : 0.0;
    engine.primed = true;

    BenchmarkSupport::fillNoise (source, random, 0.5f);

    int blocks = 0;
    for (auto _ : state)
    {
        // A new LOW CUT every 4 blocks keeps the 50 ms log ramp running; the block code calls this every block.
        const float lowCut = moving && (blocks++ / 4) % 2 == 1 ? 1200.0f : 150.0f;
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, source, ch, 0, blockSize);
        engine.setParameters (350.0, 60.0f, lowCut, 8000.0f);
        engine.process (block);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    // A rate of frames per second, inverted: seconds per frame; frames counted in billions gives nanoseconds.
    BenchmarkSupport::reportTimePerFrame (state, blockSize);
}
} // namespace

BENCHMARK_CAPTURE (delayEngineProcess, static, Load::staticState)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (delayEngineProcess, randomPongCutRamp, Load::moving)->Unit (benchmark::kMicrosecond);
