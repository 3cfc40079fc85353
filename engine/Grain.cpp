#include "Grain.h"

#include <cmath>

namespace
{
template <typename T>
T driveCurve (T v)
{
    return static_cast<T> (std::tanh (1.5 * static_cast<double> (v)));
}

template <typename T>
T softCurve (T v)
{
    const T e = juce::MathConstants<T>::euler;
    const T u = juce::jlimit (T (-10), T (10), v);
    const T rise = std::exp (T (1.1) * u);
    return (rise - T (1)) * (e + T (1)) / ((rise + T (1)) * (e - T (1)));
}

template <typename T>
T tubeCurve (T v)
{
    return std::atan (T (1.4) * v) / std::atan (T (1.4));
}

template <typename T>
T tapeCurve (T v)
{
    // The sign of v, with 0 and -0 counted positive; v / |v| would be NaN for them and for an
    // infinite v, which a loud input gives through the series.
    const T a = std::abs (v);
    const T sign = v < T (0) ? T (-1) : T (1);
    return sign * (T (1) - std::exp (T (-4) * a)) / (T (1) - std::exp (T (-4)));
}

template <typename T>
T fuzzCurve (T v)
{
    return v < T (0) ? std::exp (T (4) * v) - T (1) : T (1) - std::exp (T (-10) * v);
}
} // namespace

template <typename SampleType>
const std::array<typename Grain<SampleType>::Wave, Grain<SampleType>::numWaves>& Grain<SampleType>::getWaves()
{
    using T = SampleType;
    static const std::array<Wave, numWaves> waves { {
        { { T (0), T (0.7), T (2), T (0.6), T (4), T (0), T (1), T (0), T (1) }, driveCurve<T>, T (10000) },
        { { T (0), T (0.7), T (2.3), T (0), T (3.1), T (0), T (1.4), T (0), T (0.6) }, softCurve<T>, T (11000) },
        { { T (0), T (0.7), T (4.5), T (0.3), T (6), T (0), T (1.4), T (0), T (0.9) }, tubeCurve<T>, T (7000) },
        { { T (0), T (0.7), T (2), T (8), T (4), T (7), T (2), T (3), T (1.5) }, tapeCurve<T>, T (6000) },
        { { T (0), T (0.5), T (0), T (0.5), T (0), T (5), T (1), T (3), T (6) }, fuzzCurve<T>, T (4000) },
    } };
    return waves;
}

template <typename SampleType>
SampleType Grain<SampleType>::evaluateSeries (const Coefficients& c, SampleType x) noexcept
{
    auto acc = c[numCoefficients - 1];
    for (int k = numCoefficients - 2; k >= 0; --k)
        acc = acc * x + c[(size_t) k];
    return acc;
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
SampleType Grain<SampleType>::crossfadeWeight (int sampleIndex) const noexcept
{
    return std::min (SampleType (1), (SampleType) (crossfadePosition + sampleIndex + 1) / (SampleType) crossfadeLength);
}

template <typename SampleType>
template <typename Curve>
void Grain<SampleType>::processChannels (const juce::dsp::AudioBlock<SampleType>& block, Curve curve)
{
    const auto numChannels = std::min (block.getNumChannels(), toneState.size());
    const auto numSamples = (int) block.getNumSamples();
    const bool crossfading = crossfadePosition >= 0;
    const auto preGain = std::pow (SampleType (10), SampleType (1.5));
    const auto postGain = std::pow (SampleType (10), SampleType (-1.1));
    const auto G = toneG;
    const bool ramping = dryVolume.isSmoothing() || wetVolume.isSmoothing();
    const auto dryTarget = dryVolume.getTargetValue();
    const auto wetTarget = wetVolume.getTargetValue();
    auto dryRamp = dryVolume;
    auto wetRamp = wetVolume;

    // Series, pre gain, curve, post gain, tone low-pass and blend in one pass, each step as a separate rounding.
    for (size_t ch = 0; ch < numChannels; ++ch)
    {
        auto* x = block.getChannelPointer (ch);
        auto s = toneState[ch];
        dryRamp = dryVolume;
        wetRamp = wetVolume;

        for (int j = 0; j < numSamples; ++j)
        {
            const auto dry = x[j];
            SampleType v;

            if (! crossfading)
            {
                v = evaluateSeries (coefficients, dry) * preGain;
                v = curve (v) * postGain;
            }
            else
            {
                const auto g = crossfadeWeight (j);
                // The old series takes no part once its weight is 0: loud input overflows a series, and 0 x inf is NaN.
                const auto oldPart = g < SampleType (1) ? (SampleType (1) - g) * evaluateSeries (oldCoefficients, dry)
                                                        : SampleType (0);
                v = oldPart + g * evaluateSeries (coefficients, dry);
                v *= preGain;
                v = ((SampleType (1) - g) * oldShaper (v) + g * curve (v)) * postGain;
            }

            const auto t = G * (v - s);
            const auto y = t + s;
            s = y + t;

            if (ramping)
                x[j] = y * wetRamp.getNextValue() + dry * dryRamp.getNextValue();
            else
                x[j] = y * wetTarget + dry * dryTarget;
        }

        JUCE_SNAP_TO_ZERO (s);
        toneState[ch] = s;
    }

    dryVolume = dryRamp;
    wetVolume = wetRamp;
}

template <typename SampleType>
void Grain<SampleType>::process (const juce::dsp::ProcessContextReplacing<SampleType>& context)
{
    wetProportion = juce::jlimit (SampleType (0), SampleType (1), drive / SampleType (100));
    dryVolume.setTargetValue (SampleType (1) - wetProportion);
    wetVolume.setTargetValue (wetProportion);

    const auto& block = context.getOutputBlock();

    // Each curve is its own lambda type, so that every wave gets a loop with its curve inlined
    // (a function pointer would give all five one loop with an indirect call per sample).
    using T = SampleType;
    switch (activeWave)
    {
        case 0:  processChannels (block, [] (T v) { return driveCurve (v); }); break;
        case 1:  processChannels (block, [] (T v) { return softCurve (v); }); break;
        case 2:  processChannels (block, [] (T v) { return tubeCurve (v); }); break;
        case 3:  processChannels (block, [] (T v) { return tapeCurve (v); }); break;
        default: processChannels (block, [] (T v) { return fuzzCurve (v); }); break;
    }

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
        oldShaper = shaper;
        oldCoefficients = coefficients;
        crossfadePosition = 0;
    }

    const auto& next = getWaves()[(size_t) requested];
    shaper = next.shaper;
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
