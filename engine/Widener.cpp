/*
 * Widens a stereo block in place. Each sample's mid is high-passed into a power-of-two ring and
 * read back through a cubic-interpolated delay that a sine and twice-smoothed noise move. The
 * result is scaled, added to left and taken from right. prepare must run first: it sizes the ring,
 * sets the coefficients and clears the moving state. process keeps that state in members, so
 * consecutive blocks join without a seam.
 */
#include "Widener.h"

#include "CubicInterpolate.h"
#include "Lcg48.h"

#include <cmath>

void Widener::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    // At least 50 ms of samples, rounded up to a power of two so that an index can wrap with a
    // mask: 48000 Hz needs 2400 samples, so 4096.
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
    // A one-pole smoother with a 50 ms time constant, which glides the width toward the new amount
    // instead of stepping.
    const float a = 1.0f - (float) std::exp (-1.0 / (sampleRate * 0.05));
    const float fs = (float) sampleRate;
    const int mask = ringSize - 1;

    auto* left = block.getWritePointer (0);
    auto* right = block.getWritePointer (1);
    float* const delayRing = ring.data();
    const float ringLength = (float) ringSize;

    // State in locals for the loop: every sample and ring write is a float store, after which
    // float members would have to be read again.
    float smoothed = smoothedAmount, lowPassed = midLowPass, phase = lfoPhase;
    float noise1 = noiseStage1, noise2 = noiseStage2;
    std::uint64_t rng = wideState;
    int write = writeIndex;

    for (int i = 0; i < block.getNumSamples(); ++i)
    {
        smoothed += (amount - smoothed) * a;

        const float mid = (left[i] + right[i]) * 0.5f;
        lowPassed += (mid - lowPassed) * lowPassCoef;
        // The ring stores the mid minus its one-pole low-pass, that is, only the mid's part above
        // the low-pass corner.
        delayRing[write] = mid - lowPassed;

        // Once width is off and the smoother has nearly decayed, it snaps to zero and the read is
        // skipped. The ring is still written so a later rise reads real history; phase and noise
        // stand still meanwhile.
        if (amount == 0.0f && smoothed < 1e-5f)
        {
            smoothed = 0.0f;
        }
        else
        {
            phase += lfoIncrement;
            if (phase >= twoPi)
                phase -= twoPi;

            const float u = std::min ((float) Lcg48::next (rng) * (1.0f / 4294967296.0f), 0.9999999f);
            noise1 += ((2.0f * u - 1.0f) - noise1) * noiseCoef;
            noise2 += (noise1 - noise2) * noiseCoef;

            const float h = juce::jlimit (0.0f, 1.0f, std::sin (phase) * 0.5f + 0.5f + noise2 * 40.0f);
            // Example: smoothed 1 and h 1 give (1.0 × 0.008 + 0.005) s = 13 ms, 624 samples at
            // 48000 Hz. h 0 gives 5 ms, 240 samples, well inside the ring.
            const float delay = ((smoothed * 0.7f + 0.3f) * 0.008f * h + 0.005f) * fs;

            float p = (float) write - delay;
            while (p < 0.0f)
                p += ringLength;

            const int i0 = (int) p;
            const float t = p - (float) i0;
            // The mask also wraps i0 - 1 = -1 and i0 + 2 past the end to valid slots.
            const auto at = [delayRing, mask] (int index) { return delayRing[index & mask]; };
            const float v = cubicInterpolate (at (i0 - 1), at (i0), at (i0 + 1), at (i0 + 2), t);
            const float w = smoothed * 0.8f * v;
            left[i] += w;
            // The same w is added to left and taken from right, so their sum is unchanged sample
            // by sample.
            right[i] -= w;
        }

        write = (write + 1) & mask;
    }

    smoothedAmount = smoothed;
    midLowPass = lowPassed;
    lfoPhase = phase;
    noiseStage1 = noise1;
    noiseStage2 = noise2;
    wideState = rng;
    writeIndex = write;
}
