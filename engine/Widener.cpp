#include "Widener.h"

#include "CubicInterpolate.h"
#include "Lcg48.h"

#include <cmath>

void Widener::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    ringSize = juce::nextPowerOfTwo ((int) std::ceil (sampleRate * 0.05));
    ring.assign ((size_t) ringSize, 0.0f);

    lowPassCoef = 1.0f - (float) std::exp (-942.4777960769379 / sampleRate);
    noiseCoef = 1.0f - (float) std::exp (-6.283185307179586 / sampleRate);
    lfoIncrement = (float) (2.199114820062152 / sampleRate);

    writeIndex = 0;
    midLowPass = 0.0f;
    lfoPhase = 0.0f;
    noiseStage1 = 0.0f;
    noiseStage2 = 0.0f;
    smoothedAmount = 0.0f;
}

void Widener::process (juce::AudioBuffer<float>& block, float widePercent)
{
    if (block.getNumChannels() < 2 || ringSize <= 0)
        return;

    constexpr float twoPi = 6.2831855f;
    const float amount = juce::jlimit (0.0f, 1.0f, widePercent * 0.01f);
    const float a = 1.0f - (float) std::exp (-1.0 / (sampleRate * 0.05));
    const float fs = (float) sampleRate;
    const int mask = ringSize - 1;

    auto* left = block.getWritePointer (0);
    auto* right = block.getWritePointer (1);

    for (int i = 0; i < block.getNumSamples(); ++i)
    {
        smoothedAmount += (amount - smoothedAmount) * a;

        const float mid = (left[i] + right[i]) * 0.5f;
        midLowPass += (mid - midLowPass) * lowPassCoef;
        ring[(size_t) writeIndex] = mid - midLowPass;

        if (amount == 0.0f && smoothedAmount < 1e-5f)
        {
            smoothedAmount = 0.0f;
        }
        else
        {
            lfoPhase += lfoIncrement;
            if (lfoPhase >= twoPi)
                lfoPhase -= twoPi;

            const float u = std::min ((float) Lcg48::next (wideState) * (1.0f / 4294967296.0f), 0.9999999f);
            noiseStage1 += ((2.0f * u - 1.0f) - noiseStage1) * noiseCoef;
            noiseStage2 += (noiseStage1 - noiseStage2) * noiseCoef;

            const float h = juce::jlimit (0.0f, 1.0f, std::sin (lfoPhase) * 0.5f + 0.5f + noiseStage2 * 40.0f);
            const float delay = ((smoothedAmount * 0.7f + 0.3f) * 0.008f * h + 0.005f) * fs;

            float p = (float) writeIndex - delay;
            while (p < 0.0f)
                p += (float) ringSize;

            const int i0 = (int) p;
            const float t = p - (float) i0;
            const auto at = [this, mask] (int index) { return ring[(size_t) (index & mask)]; };
            const float v = cubicInterpolate (at (i0 - 1), at (i0), at (i0 + 1), at (i0 + 2), t);
            const float w = smoothedAmount * 0.8f * v;
            left[i] += w;
            right[i] -= w;
        }

        writeIndex = (writeIndex + 1) & mask;
    }
}
