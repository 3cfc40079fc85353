#include "WowModulator.h"

#include "CubicInterpolate.h"
#include "Lcg48.h"

#include <cmath>

void WowModulator::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    ringSize = juce::nextPowerOfTwo ((int) std::ceil (0.05 * sampleRate));

    for (auto& ring : rings)
        ring.assign ((size_t) ringSize, 0.0f);

    lfoIncrement1 = 3.455751918948773 / sampleRate;
    lfoIncrement2 = 43.982297150257104 / sampleRate;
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

void WowModulator::process (juce::AudioBuffer<float>& block, float wowPercent)
{
    // The rings are sized by prepare; before it there is nothing to read from.
    if (rings[0].size() != (size_t) ringSize || ringSize <= 0)
        return;

    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    const double depth = juce::jlimit (0.0, 1.0, (double) wowPercent * 0.01);

    if (! depthPrimed)
    {
        smoothedDepth = depth;
        depthPrimed = true;
    }

    const int numChannels = std::min (2, block.getNumChannels());
    const int numSamples = block.getNumSamples();
    const int mask = ringSize - 1;

    for (int i = 0; i < numSamples; ++i)
    {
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

        // Only a read needs the delay; at zero depth the sines are not worth their cost.
        const bool reading = smoothedDepth > 1e-6;
        const double delay = reading ? ((std::sin (lfoPhase1) + 1.0) * 0.00335
                                        + (driftStage2 + 1.0) * 0.0015
                                        + (std::sin (lfoPhase2) + 1.0) * 5.3e-5)
                                           * smoothedDepth * sampleRate
                                     : 0.0;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* x = block.getWritePointer (ch);
            auto& ring = rings[ch];
            ring[(size_t) writeIndex] = x[i];

            if (reading)
            {
                double p = writeIndex - delay;
                while (p < 0.0)
                    p += ringSize;

                const int i0 = (int) p;
                const double t = p - std::floor (p);
                const auto at = [&ring, mask] (int index) { return (double) ring[(size_t) (index & mask)]; };
                const double y1 = at (i0 + 1);
                // Under one sample of delay the point after y1 is not yet written: the ring
                // holds its oldest sample there, which would leak in as a faint echo.
                const double y2 = ((i0 + 1) & mask) == writeIndex ? y1 : at (i0 + 2);
                x[i] = (float) cubicInterpolate (at (i0 - 1), at (i0), y1, y2, t);
            }
        }

        writeIndex = (writeIndex + 1) & mask;
    }
}
