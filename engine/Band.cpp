#include "Band.h"

#include "OmbriveProcessor.h"

#include <cmath>

namespace
{
// Coefficients follow the smoothed values every 32 samples: fine enough that a 50 ms sweep has no audible steps.
constexpr int refreshInterval = 32;

/** One chunk through a biquad per channel in transposed direct form II, with the framework filter's
    arithmetic, order and end-of-call snap to zero. The channels run side by side: each one's
    recursion is a long chain of dependent operations, and two chains overlap. */
void processBiquads (const float* c, float (&levels)[2][2], float* const* channels, int numChannels,
                     int numSamples) noexcept
{
    const float b0 = c[0], b1 = c[1], b2 = c[2], a1 = c[3], a2 = c[4];
    float lv1[2] = { levels[0][0], levels[1][0] };
    float lv2[2] = { levels[0][1], levels[1][1] };

    const auto step = [&] (int ch, float* samples, int i)
    {
        const float input = samples[i];
        const float output = (input * b0) + lv1[ch];
        samples[i] = output;
        lv1[ch] = (input * b1) - (output * a1) + lv2[ch];
        lv2[ch] = (input * b2) - (output * a2);
    };

    if (numChannels == 2)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            step (0, channels[0], i);
            step (1, channels[1], i);
        }
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
            step (0, channels[0], i);
    }

    for (int ch = 0; ch < numChannels; ++ch)
    {
        JUCE_SNAP_TO_ZERO (lv1[ch]);
        JUCE_SNAP_TO_ZERO (lv2[ch]);
        levels[ch][0] = lv1[ch];
        levels[ch][1] = lv2[ch];
    }
}
} // namespace

juce::String makeBandParameterID (int bandNumber, const juce::String& suffix)
{
    return "Peak" + juce::String (bandNumber) + suffix;
}

Band::Band (OmbriveProcessor& ownerToUse, int number)
    : onId (makeBandParameterID (number, "On")),
      freqId (makeBandParameterID (number, "Freq")),
      gainId (makeBandParameterID (number, "Gain")),
      qId (makeBandParameterID (number, "Q")),
      owner (&ownerToUse),
      bandNumber (number)
{
}

void Band::parameterChanged (const juce::String& parameterID, float)
{
    if (parameterID != onId)
        updateCoefficients();

    // A gain that is not a number counts as not 0.
    active.store (onValue->load() > 0.5f && gainValue->load() != 0.0f, std::memory_order_relaxed);
}

std::array<float, 6> Band::peakCoefficients (double sampleRate, float frequency, float q, float gainDb)
{
    const float gainFactor = gainDb > -100.0f ? powf (10.0f, 0.05f * gainDb) : 0.0f;

    const float centre = std::min (frequency, highestFrequency (sampleRate));
    return juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (sampleRate, centre, q, gainFactor);
}

float Band::highestFrequency (double sampleRate)
{
    // The float design's stability margin, 2 (1 - |cos w|), shrinks with the square of the distance from
    // Nyquist and is gone at Nyquist itself, where rounding leaves a pole outside the unit circle. At 0.499 fs
    // it is 4e-5, far above the coefficients' rounding for every gain and Q. From 40.08 kHz up no band reaches it.
    return (float) (0.499 * sampleRate);
}

void Band::updateCoefficients()
{
    // Unusable before the first prepare, which recomputes them.
    if (! (owner->displaySampleRate() > 0.0))
        return;

    // The rate is read inside: another writer's thread may run this after a prepare changed it.
    displayPublisher.update (*displayCoefficients, [this]
                             {
                                 return peakCoefficients (owner->displaySampleRate(), freqValue->load(), qValue->load(),
                                                          gainValue->load());
                             });
}

void Band::readDisplayCoefficients (juce::dsp::IIR::Coefficients<float>& dest) const
{
    displayPublisher.read (dest);
}

void Band::prepare (const juce::dsp::ProcessSpec& spec)
{
    auto& state = filterState;

    state.sampleRate = spec.sampleRate;
    state.crossfadeStep = 1.0f / std::max ((float) (0.01 * spec.sampleRate), 1.0f);

    const int channels = std::max (1, (int) spec.numChannels);
    const int samples = std::max (1, (int) spec.maximumBlockSize);
    if (state.crossfadeBuffer.getNumChannels() != channels || state.crossfadeBuffer.getNumSamples() != samples)
        state.crossfadeBuffer.setSize (channels, samples);

    for (auto& smoother : state.smoothers)
        smoother.reset (spec.sampleRate, 0.05);

    state.primed = false;
    for (auto& levels : filterLevels)
        levels[0] = levels[1] = 0.0f;
    updateCoefficients();
}

void Band::process (juce::dsp::AudioBlock<float>& block) noexcept
{
    auto& state = filterState;
    const int numSamples = (int) block.getNumSamples();
    const int numChannels = std::min ({ (int) block.getNumChannels(), state.crossfadeBuffer.getNumChannels(), 2 });
    const int maxChunk = state.crossfadeBuffer.getNumSamples();

    if (numChannels == 0 || numSamples == 0 || ! (state.sampleRate > 0.0))
        return;

    const float values[] = { freqValue->load (std::memory_order_relaxed), gainValue->load (std::memory_order_relaxed),
                             qValue->load (std::memory_order_relaxed) };
    // The same rule as `active`, read from the values themselves so it can never be stale.
    const bool wanted = onValue->load (std::memory_order_relaxed) > 0.5f && values[1] != 0.0f;
    const float target = wanted ? 1.0f : 0.0f;

    if (! state.primed)
    {
        state.crossfadeGain = target;
        state.running = false;
        state.primed = true;
    }

    if (! wanted && state.crossfadeGain <= 0.0f)
    {
        // Idle: the signal passes untouched and the band restarts at its current settings.
        for (size_t i = 0; i < state.smoothers.size(); ++i)
            state.smoothers[i].setCurrentAndTargetValue (values[i]);
        state.running = false;
        return;
    }

    if (! state.running)
    {
        for (size_t i = 0; i < state.smoothers.size(); ++i)
            state.smoothers[i].setCurrentAndTargetValue (values[i]);
        for (auto& levels : filterLevels)
            levels[0] = levels[1] = 0.0f;
        state.samplesUntilRefresh = -1;
        state.running = true;
    }

    for (size_t i = 0; i < state.smoothers.size(); ++i)
        state.smoothers[i].setTargetValue (values[i]);

    for (int start = 0; start < numSamples;)
    {
        if (state.samplesUntilRefresh <= 0)
        {
            const float frequency = state.smoothers[0].getCurrentValue();
            const float gain = state.smoothers[1].getCurrentValue();
            const float q = state.smoothers[2].getCurrentValue();

            if (state.samplesUntilRefresh < 0 || frequency != state.coefficientFrequency
                || gain != state.coefficientGain || q != state.coefficientQ)
            {
                processingCoefficients = peakCoefficients (state.sampleRate, frequency, q, gain);
                state.coefficientFrequency = frequency;
                state.coefficientGain = gain;
                state.coefficientQ = q;
            }

            state.samplesUntilRefresh = refreshInterval;
        }

        const int length = std::min ({ numSamples - start, state.samplesUntilRefresh, maxChunk });
        auto chunk = block.getSubBlock ((size_t) start, (size_t) length).getSubsetChannelBlock (0, (size_t) numChannels);
        const bool fading = state.crossfadeGain != target || state.crossfadeGain < 1.0f;

        if (fading)
            for (int ch = 0; ch < numChannels; ++ch)
                state.crossfadeBuffer.copyFrom (ch, 0, chunk.getChannelPointer ((size_t) ch), length);

        float* channels[2] = { chunk.getChannelPointer (0), numChannels > 1 ? chunk.getChannelPointer (1) : nullptr };
        processBiquads (processingCoefficients.getRawCoefficients(), filterLevels, channels, numChannels, length);

        if (fading)
        {
            float gain = state.crossfadeGain;

            for (int i = 0; i < length; ++i)
            {
                gain = target > gain ? std::min (target, gain + state.crossfadeStep)
                                     : std::max (target, gain - state.crossfadeStep);

                for (int ch = 0; ch < numChannels; ++ch)
                {
                    auto* samples = chunk.getChannelPointer ((size_t) ch);
                    const float dry = state.crossfadeBuffer.getSample (ch, i);
                    samples[i] = dry + (samples[i] - dry) * gain;
                }
            }

            state.crossfadeGain = gain;
        }

        for (auto& smoother : state.smoothers)
            smoother.skip (length);

        state.samplesUntilRefresh -= length;
        start += length;
    }

    if (! wanted && state.crossfadeGain <= 0.0f)
        state.running = false;
}
