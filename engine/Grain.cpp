#include "Grain.h"

#include <cmath>

namespace
{
/** The scalar curve of a wave, as a plain function for the wave table. */
template <int wave>
float curveOf (float v)
{
    return DriveShaper::curve (wave, v);
}
} // namespace

template <typename SampleType>
const std::array<typename Grain<SampleType>::Wave, Grain<SampleType>::numWaves>& Grain<SampleType>::getWaves()
{
    using T = SampleType;
    static const std::array<Wave, numWaves> waves { {
        { { T (0), T (0.7), T (2), T (0.6), T (4), T (0), T (1), T (0), T (1) }, curveOf<0>, T (10000) },
        { { T (0), T (0.7), T (2.3), T (0), T (3.1), T (0), T (1.4), T (0), T (0.6) }, curveOf<1>, T (11000) },
        { { T (0), T (0.7), T (4.5), T (0.3), T (6), T (0), T (1.4), T (0), T (0.9) }, curveOf<2>, T (7000) },
        { { T (0), T (0.7), T (2), T (8), T (4), T (7), T (2), T (3), T (1.5) }, curveOf<3>, T (6000) },
        { { T (0), T (0.5), T (0), T (0.5), T (0), T (5), T (1), T (3), T (6) }, curveOf<4>, T (4000) },
    } };
    return waves;
}

template <typename SampleType>
SampleType Grain<SampleType>::evaluateSeries (const Coefficients& c, SampleType x) noexcept
{
    return DriveShaper::evaluateSeries (c, x);
}

template <typename SampleType>
Grain<SampleType>::Grain()
{
    // The blend starts fully wet and ramps over 50 ms, at 44.1 kHz until prepared.
    dryVolume.reset (44100.0, 0.05);
    wetVolume.reset (44100.0, 0.05);
    dryVolume.setCurrentAndTargetValue (0);
    wetVolume.setCurrentAndTargetValue (1);

    setWave();
    // Wave 0 starts darker than its own cutoff until the first wave change.
    setToneCutoff (SampleType (8000));
}

template <typename SampleType>
void Grain<SampleType>::prepare (const juce::dsp::ProcessSpec& spec)
{
    crossfadeLength = std::max (1, (int) (0.02 * spec.sampleRate));
    crossfadePosition = -1;
    hasProcessed = false;

    toneSampleRate = spec.sampleRate;
    toneState.assign (std::max ((size_t) 1, (size_t) spec.numChannels), SampleType (0));
    setToneCutoff (nominalToneCutoff);

    // A new rate settles the blend at the current DRIVE.
    dryVolume.reset (spec.sampleRate, 0.05);
    wetVolume.reset (spec.sampleRate, 0.05);
    dryVolume.setCurrentAndTargetValue (SampleType (1) - wetProportion);
    wetVolume.setCurrentAndTargetValue (wetProportion);
}

template <typename SampleType>
void Grain<SampleType>::shapeChunk (const SampleType* in, SampleType* out, int numSamples, int offset) const noexcept
{
    if (crossfadePosition < 0)
        DriveShaper::shape (activeWave, coefficients, in, out, numSamples);
    else
        DriveShaper::shapeCrossfade (oldWave, oldCoefficients, activeWave, coefficients, in, out, numSamples,
                                     crossfadePosition + offset, crossfadeLength);
}

template <typename SampleType>
void Grain<SampleType>::processChannels (const juce::dsp::AudioBlock<SampleType>& block)
{
    const auto numChannels = (int) std::min (block.getNumChannels(), toneState.size());
    const auto numSamples = (int) block.getNumSamples();
    const auto G = toneG;
    const bool ramping = dryVolume.isSmoothing() || wetVolume.isSmoothing();
    const auto dryTarget = dryVolume.getTargetValue();
    const auto wetTarget = wetVolume.getTargetValue();

    SampleType wet[2][chunkLength];
    SampleType dryGains[chunkLength], wetGains[chunkLength];

    // The tone one-pole of one channel over a chunk of its wet branch, in place.
    const auto tone = [G] (SampleType* v, SampleType& state, int n) noexcept
    {
        auto s = state;
        for (int j = 0; j < n; ++j)
        {
            const auto t = G * (v[j] - s);
            const auto y = t + s;
            s = y + t;
            v[j] = y;
        }
        state = s;
    };

    // Two channels side by side: each recursion is a chain of dependent operations, and two chains overlap.
    const auto tonePair = [G] (SampleType* v0, SampleType* v1, SampleType& state0, SampleType& state1, int n) noexcept
    {
        auto s0 = state0, s1 = state1;
        for (int j = 0; j < n; ++j)
        {
            const auto t0 = G * (v0[j] - s0);
            const auto t1 = G * (v1[j] - s1);
            const auto y0 = t0 + s0;
            const auto y1 = t1 + s1;
            s0 = y0 + t0;
            s1 = y1 + t1;
            v0[j] = y0;
            v1[j] = y1;
        }
        state0 = s0;
        state1 = s1;
    };

    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int length = std::min (chunkLength, numSamples - start);

        // Every channel takes the same steps of the blend's ramp.
        if (ramping)
        {
            for (int j = 0; j < length; ++j)
            {
                wetGains[j] = wetVolume.getNextValue();
                dryGains[j] = dryVolume.getNextValue();
            }
        }

        for (int ch = 0; ch < numChannels; ch += 2)
        {
            const int pair = std::min (2, numChannels - ch);
            SampleType* x[2] = { block.getChannelPointer ((size_t) ch) + start,
                                 pair > 1 ? block.getChannelPointer ((size_t) ch + 1) + start : nullptr };

            for (int k = 0; k < pair; ++k)
                shapeChunk (x[k], wet[k], length, start);

            if (pair > 1)
                tonePair (wet[0], wet[1], toneState[(size_t) ch], toneState[(size_t) ch + 1], length);
            else
                tone (wet[0], toneState[(size_t) ch], length);

            for (int k = 0; k < pair; ++k)
            {
                auto* samples = x[k];
                const auto* y = wet[k];
                if (ramping)
                {
                    for (int j = 0; j < length; ++j)
                        samples[j] = y[j] * wetGains[j] + samples[j] * dryGains[j];
                }
                else
                {
                    for (int j = 0; j < length; ++j)
                        samples[j] = y[j] * wetTarget + samples[j] * dryTarget;
                }
            }
        }
    }

    for (int ch = 0; ch < numChannels; ++ch)
        JUCE_SNAP_TO_ZERO (toneState[(size_t) ch]);
}

template <typename SampleType>
void Grain<SampleType>::process (const juce::dsp::ProcessContextReplacing<SampleType>& context)
{
    wetProportion = juce::jlimit (SampleType (0), SampleType (1), drive / SampleType (100));
    dryVolume.setTargetValue (SampleType (1) - wetProportion);
    wetVolume.setTargetValue (wetProportion);

    const auto& block = context.getOutputBlock();
    processChannels (block);

    if (crossfadePosition >= 0)
    {
        crossfadePosition += (int) block.getNumSamples();
        if (crossfadePosition >= crossfadeLength)
            crossfadePosition = -1;
    }

    setWave();
    hasProcessed = true;
}

template <typename SampleType>
void Grain<SampleType>::setWave()
{
    const int requested = wave.load (std::memory_order_relaxed);

    // Only whole wave numbers in range index the table; anything else leaves the sound as it is.
    if (requested == activeWave || requested < 0 || requested >= numWaves)
        return;

    if (hasProcessed && crossfadeLength > 0)
    {
        oldWave = activeWave;
        oldCoefficients = coefficients;
        crossfadePosition = 0;
    }

    const auto& next = getWaves()[(size_t) requested];
    setToneCutoff (next.toneCutoff);
    coefficients = next.coefficients;
    activeWave = requested;
}

template <typename SampleType>
void Grain<SampleType>::setToneCutoff (SampleType cutoff)
{
    nominalToneCutoff = cutoff;

    // The one-pole coefficient tan(pi fc / fs) is unusable at and beyond half the sample rate; only such a
    // cutoff moves, to 0.499 fs, where G = 0.9969 keeps the state's pole (1 - 2 G) well inside the unit circle.
    toneCutoff = (double) cutoff < 0.5 * toneSampleRate ? cutoff : (SampleType) (0.499 * toneSampleRate);
    const auto g = SampleType (std::tan (juce::MathConstants<double>::pi * toneCutoff / toneSampleRate));
    toneG = g / (1 + g);
}

template class Grain<float>;
