#include "WowModulator.h"

#include "CubicInterpolate.h"
#include "Lcg48.h"

#include <algorithm>
#include <cmath>

void WowModulator::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    ringSize = juce::nextPowerOfTwo ((int) std::ceil (0.05 * sampleRate));

    for (auto& ring : rings)
        ring.assign ((size_t) ringSize, 0.0f);

    lfoIncrement1 = 3.455751918948773 / sampleRate;
    lfoIncrement2 = 43.982297150257104 / sampleRate;
    lfoRotationSin1 = std::sin (lfoIncrement1);
    lfoRotationCos1 = std::cos (lfoIncrement1);
    lfoRotationSin2 = std::sin (lfoIncrement2);
    lfoRotationCos2 = std::cos (lfoIncrement2);
    driftCoef = 1.0 - std::exp (-1.0 / (sampleRate * 0.35));
    depthCoef = 1.0 - std::exp (-1.0 / (sampleRate * 0.5));

    writeIndex = 0;
    lfoPhase1 = 0.0;
    lfoPhase2 = 0.0;
    driftTarget = 0.0;
    driftStage1 = 0.0;
    driftStage2 = 0.0;
    driftCountdown = 0;
    depthPrimed = false;
}

inline void WowModulator::advanceSlowState (double depth) noexcept
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;

    smoothedDepth += (depth - smoothedDepth) * depthCoef;

    lfoPhase1 += lfoIncrement1;
    if (lfoPhase1 >= twoPi)
        lfoPhase1 -= twoPi;

    lfoPhase2 += lfoIncrement2;
    if (lfoPhase2 >= twoPi)
        lfoPhase2 -= twoPi;

    if (--driftCountdown <= 0)
    {
        const double u1 = Lcg48::nextFraction (wowState);
        const double u2 = Lcg48::nextFraction (wowState);
        driftCountdown = (int) ((0.8 + 1.2 * u1) * sampleRate);
        driftTarget = 2.0 * u2 - 1.0;
    }

    driftStage1 += (driftTarget - driftStage1) * driftCoef;
    driftStage2 += (driftStage1 - driftStage2) * driftCoef;
}

void WowModulator::process (juce::AudioBuffer<float>& block, float wowPercent)
{
    // The rings are sized by prepare; before it there is nothing to read from.
    if (rings[0].size() != (size_t) ringSize || ringSize <= 0)
        return;

    const double depth = juce::jlimit (0.0, 1.0, (double) wowPercent * 0.01);

    if (! depthPrimed)
    {
        smoothedDepth = depth;
        depthPrimed = true;
    }

    const int numChannels = std::min (2, block.getNumChannels());
    const int numSamples = block.getNumSamples();
    const int mask = ringSize - 1;
    float* channels[2] = { numChannels > 0 ? block.getWritePointer (0) : nullptr,
                           numChannels > 1 ? block.getWritePointer (1) : nullptr };

    // At rest for the whole block (a decaying smoothed depth stays below the threshold): nothing is read,
    // so the sines need not turn; the rings, phases and drift move on as they would, for a later read.
    if (depth == 0.0 && ! (smoothedDepth > readThreshold))
    {
        for (int i = 0; i < numSamples; ++i)
            advanceSlowState (depth);

        // In runs up to the ring's end; a block longer than the ring overwrites its own start, as sample by sample.
        for (int ch = 0; ch < numChannels; ++ch)
        {
            for (int done = 0, write = writeIndex; done < numSamples;)
            {
                const int length = std::min (numSamples - done, ringSize - write);
                std::copy (channels[ch] + done, channels[ch] + done + length, rings[ch].data() + write);
                done += length;
                write = (write + length) & mask;
            }
        }

        writeIndex = (writeIndex + numSamples) & mask;
        return;
    }

    for (int start = 0; start < numSamples; start += sineSpan)
    {
        const int end = std::min (numSamples, start + sineSpan);

        // Each span starts its two sines exact at the current phases and turns them one increment per
        // sample by rotation, which stays within a few ulps of std::sin over a span.
        double sin1 = std::sin (lfoPhase1), cos1 = std::cos (lfoPhase1);
        double sin2 = std::sin (lfoPhase2), cos2 = std::cos (lfoPhase2);

        for (int i = start; i < end; ++i)
        {
            advanceSlowState (depth);

            const double nextSin1 = sin1 * lfoRotationCos1 + cos1 * lfoRotationSin1;
            cos1 = cos1 * lfoRotationCos1 - sin1 * lfoRotationSin1;
            sin1 = nextSin1;
            const double nextSin2 = sin2 * lfoRotationCos2 + cos2 * lfoRotationSin2;
            cos2 = cos2 * lfoRotationCos2 - sin2 * lfoRotationSin2;
            sin2 = nextSin2;

            // Only a read needs the delay.
            const bool reading = smoothedDepth > readThreshold;
            const double delay = reading ? ((sin1 + 1.0) * 0.00335 + (driftStage2 + 1.0) * 0.0015 + (sin2 + 1.0) * 5.3e-5)
                                               * smoothedDepth * sampleRate
                                         : 0.0;

            // Both channels read at the same point.
            int i0 = 0;
            double t = 0.0;
            if (reading)
            {
                double p = writeIndex - delay;
                while (p < 0.0)
                    p += ringSize;

                // p is not negative, so truncation is its floor.
                i0 = (int) p;
                t = p - (double) i0;
            }

            // Under one sample of delay the point after y1 is not yet written: the ring
            // holds its oldest sample there, which would leak in as a faint echo.
            const bool newestIsLast = ((i0 + 1) & mask) == writeIndex;

            for (int ch = 0; ch < numChannels; ++ch)
            {
                auto* x = channels[ch];
                float* ring = rings[ch].data();
                ring[writeIndex] = x[i];

                if (reading)
                {
                    const auto at = [ring, mask] (int index) { return (double) ring[index & mask]; };
                    const double y1 = at (i0 + 1);
                    const double y2 = newestIsLast ? y1 : at (i0 + 2);
                    x[i] = (float) cubicInterpolate (at (i0 - 1), at (i0), y1, y2, t);
                }
            }

            writeIndex = (writeIndex + 1) & mask;
        }
    }
}
