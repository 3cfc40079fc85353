#include "NoiseMixer.h"

#include "BenchmarkSupport.h"

#include <cmath>

namespace
{
/** Stereo 512-sample blocks at 48 kHz; the counter is ns per stereo frame. */
void noiseMixerBlock (benchmark::State& state)
{
    const int type = (int) state.range (0);
    constexpr int blockSize = 512;

    NoiseMixer mixer;
    mixer.prepare (48000.0);

    juce::AudioBuffer<float> input (2, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (ch, i, 0.5f * std::sin (0.05f * (float) (i + 7 * ch)));

    juce::AudioBuffer<float> block (2, blockSize);

    for (auto _ : state)
    {
        // Restoring the input costs a 4 KB copy, well under 1 % of the block.
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, 0, blockSize);

        mixer.process (block, 75.0f, type);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    BenchmarkSupport::reportTimePerFrame (state, blockSize);
}
} // namespace

BENCHMARK (noiseMixerBlock)->ArgName ("type")->DenseRange (0, 3);
