#pragma once

#include "OmbriveProcessor.h"

#include <cmath>
#include <cstdint>
#include <limits>

/** Drives an OmbriveProcessor only through what a host has: buses, prepare, blocks, parameters and state.
    Shared by the host-behaviour, instance, fuzz and benchmark code, so they cover every unit the chain holds. */
namespace ProcessorDriver
{
// Worst-case bounds of the chain, stage by stage (largest |out| over largest |in|).
//
// Effects section: the noise adds at most 0.0894 x the input envelope (white noise peaks at 0.1732, loops at 1);
// the drive blends the input with a wet branch that stays below 0.0794 x 2.164 (post gain x the SOFT curve's peak);
// the wow's Catmull-Rom read overshoots by at most 1.25 (weights -1/16, 9/16, 9/16, -1/16 at t = 0.5);
// the widener adds +-0.8 x an interpolated high-passed mid (at most 1.25 x 2), so L and R reach 3 x their input.
inline constexpr float effectsSectionGain = 1.0894f * 1.25f * 3.0f;
inline constexpr float driveWetCeiling = 0.0794f * 2.164f;

// Delay section, wet, independent of the input level: whatever the feedback (limited to 1.2) does, every sample
// written to the lines goes through the soft clip, whose ceiling is 0.7 + 0.3 = 1; a frozen loop rewrites
// interpolated reads (1.25 once more); then the read (1.25), the feedback-path high- and low-pass (Butterworth;
// their impulse responses sum to at most 2.44 and 2.04 over the clamped frequency range), the DC blocker (2)
// and Pong's output gain (below 2).
inline constexpr float softClipCeiling = 1.0f;
inline constexpr float delayWetCeiling = softClipCeiling * 1.25f * 1.25f * 2.44f * 2.04f * 2.0f * 2.0f;

// Three peak bands of up to +24 dB may stack on the wet signal; the impulse response of one sums to at most 21.2.
inline constexpr float peakBandsGain = 21.2f * 21.2f * 21.2f;

// The dry/wet mix (sin3dB) gives at most dry + wet; OUTPUT adds up to +12 dB.
inline constexpr float maxOutputGain = 3.9811f;

/** Largest output magnitude the chain can give for inputs up to inputPeak, with the bands flat or at their worst. */
inline constexpr float outputBound (float inputPeak, bool bandsBoosted = true)
{
    const float dry = effectsSectionGain * (inputPeak > driveWetCeiling ? inputPeak : driveWetCeiling);
    return (dry + delayWetCeiling * (bandsBoosted ? peakBandsGain : 1.0f)) * maxOutputGain;
}

/** The bounds for input within -1..1 (about 1.2e6 with stacked +24 dB bands, 140 with flat bands). */
inline constexpr float chainBound = outputBound (1.0f);
inline constexpr float flatBandsBound = outputBound (1.0f, false);

/** Sets the main buses to inputs -> outputs channels; false when the processor refuses the layout. */
inline bool setLayout (juce::AudioProcessor& processor, int inputs, int outputs)
{
    auto channelSet = [] (int n) { return n == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo(); };

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSet (inputs));
    layout.outputBuses.add (channelSet (outputs));
    return processor.setBusesLayout (layout);
}

/** The accepted layouts as { inputs, outputs }. */
inline constexpr int acceptedLayouts[3][2] { { 1, 1 }, { 1, 2 }, { 2, 2 } };

/** Moves a parameter the way host automation does, listeners included. */
inline void setNormalised (juce::AudioProcessorParameter& parameter, float value)
{
    parameter.setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, value));
}

inline void setValue (OmbriveProcessor& processor, const juce::String& id, float plainValue)
{
    auto* parameter = processor.apvts.getParameter (id);
    jassert (parameter != nullptr);
    setNormalised (*parameter, parameter->convertTo0to1 (plainValue));
}

/** Every parameter on its own triangle wave over its whole normalised range, each with a different
    period, so that over a run every value and many combinations are reached; the ends 0 and 1 are hit exactly. */
inline void sweepParameters (juce::AudioProcessor& processor, std::int64_t block)
{
    const auto& parameters = processor.getParameters();

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto period = (std::int64_t) (6 + 4 * i);
        const auto position = (block + 3 * i) % (2 * period);
        const auto rising = position <= period ? position : 2 * period - position;
        setNormalised (*parameters.getUnchecked (i), (float) rising / (float) period);
    }
}

/** Every section doing work: noise, drive, wow, widening, feedback with Pong and Random, a boosted band. */
inline void activateEverySection (OmbriveProcessor& processor)
{
    setValue (processor, "On", 1.0f);
    setValue (processor, "Noise", 40.0f);
    setValue (processor, "NoiseType", 1.0f);
    setValue (processor, "Drive", 60.0f);
    setValue (processor, "DriveType", 2.0f);
    setValue (processor, "Wow", 50.0f);
    setValue (processor, "Wide", 70.0f);
    setValue (processor, "Sync", 0.0f);
    setValue (processor, "Delay", 350.0f);
    setValue (processor, "Feedback", 80.0f);
    setValue (processor, "Pong", 50.0f);
    setValue (processor, "Random", 50.0f);
    setValue (processor, "Mix", 50.0f);
    setValue (processor, "EqOn", 1.0f);
    setValue (processor, "Peak1Gain", 6.0f);
    setValue (processor, "Peak2Gain", -6.0f);
    setValue (processor, "Peak3Gain", 3.0f);
}

/** A channel view of the first numSamples of storage: no copy, no allocation (fewer than 32 channels). */
inline juce::AudioBuffer<float> view (juce::AudioBuffer<float>& storage, int numChannels, int numSamples)
{
    return { storage.getArrayOfWritePointers(), numChannels, numSamples };
}

/** Largest magnitude in the buffer, or infinity as soon as a sample is not finite. */
inline float peakOrInfinity (const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const auto* samples = buffer.getReadPointer (ch);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            if (! std::isfinite (samples[i]))
                return std::numeric_limits<float>::infinity();

            peak = std::max (peak, std::abs (samples[i]));
        }
    }

    return peak;
}
} // namespace ProcessorDriver
