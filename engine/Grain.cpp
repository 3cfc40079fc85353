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
    // v == 0 also holds for -0, where v / |v| would be NaN.
    const T a = std::abs (v);
    const T sign = v == T (0) ? T (1) : v / a;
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

    chain.prepare (spec);
    toneSampleRate = spec.sampleRate;
    setToneCutoff (nominalToneCutoff);

    dryWet.prepare (spec);
    dryWet.reset();
    chain.reset();
}

template <typename SampleType>
SampleType Grain<SampleType>::crossfadeWeight (int sampleIndex) const noexcept
{
    return std::min (SampleType (1), (SampleType) (crossfadePosition + sampleIndex + 1) / (SampleType) crossfadeLength);
}

template <typename SampleType>
void Grain<SampleType>::process (const juce::dsp::ProcessContextReplacing<SampleType>& context)
{
    auto& block = context.getOutputBlock();
    const auto numChannels = block.getNumChannels();
    const auto numSamples = (int) block.getNumSamples();

    dryWet.setWetMixProportion (juce::jlimit (SampleType (0), SampleType (1), drive / SampleType (100)));
    dryWet.pushDrySamples (context.getInputBlock());

    const bool crossfading = crossfadePosition >= 0;

    for (size_t ch = 0; ch < numChannels; ++ch)
    {
        auto* x = block.getChannelPointer (ch);

        if (! crossfading)
        {
            for (int j = 0; j < numSamples; ++j)
                x[j] = evaluateSeries (coefficients, x[j]);
        }
        else
        {
            for (int j = 0; j < numSamples; ++j)
            {
                const auto g = crossfadeWeight (j);
                x[j] = (SampleType (1) - g) * evaluateSeries (oldCoefficients, x[j]) + g * evaluateSeries (coefficients, x[j]);
            }
        }
    }

    chain.template get<preGainIndex>().setGainLinear (std::pow (SampleType (10), SampleType (1.5)));
    chain.template get<postGainIndex>().setGainLinear (std::pow (SampleType (10), SampleType (-1.1)));

    if (! crossfading)
    {
        chain.process (context);
    }
    else
    {
        chain.template get<preGainIndex>().process (context);

        const auto& shaper = chain.template get<shaperIndex>().functionToUse;

        for (size_t ch = 0; ch < numChannels; ++ch)
        {
            auto* v = block.getChannelPointer (ch);

            for (int j = 0; j < numSamples; ++j)
            {
                const auto g = crossfadeWeight (j);
                v[j] = (SampleType (1) - g) * oldShaper (v[j]) + g * shaper (v[j]);
            }
        }

        chain.template get<postGainIndex>().process (context);
        chain.template get<toneIndex>().process (context);

        crossfadePosition += numSamples;
        if (crossfadePosition >= crossfadeLength)
            crossfadePosition = -1;
    }

    dryWet.mixWetSamples (block);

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

    auto& shaper = chain.template get<shaperIndex>().functionToUse;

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

    // The one-pole coefficient tan(pi fc / fs) is unusable at and beyond half the sample rate.
    const auto limit = (SampleType) (0.45 * toneSampleRate);
    chain.template get<toneIndex>().setCutoffFrequency (std::min (cutoff, limit));
}

template class Grain<float>;
