/*
 * Adds noise whose level follows the input. Each sample, a peak envelope of the first two channels
 * scales either white noise from a 32-bit generator (type 0) or a linearly interpolated read of a
 * library loop. A type change ramps the gain to zero, swaps the loop, then ramps back up. prepare
 * must run first, because it sets the coefficients and the loop's playback rate.
 */
#include "NoiseMixer.h"

#include <algorithm>
#include <cmath>

void NoiseMixer::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    // One-pole smoothing with a 5 ms time constant; at 48 kHz this is 1 - exp(-1/240), about
    // 0.0042.
    attackCoef = 1.0f - (float) std::exp (-1.0 / (sampleRate * 0.005));
    releaseCoef = 1.0f - (float) std::exp (-1.0 / (sampleRate * 0.15));
    // At 48 kHz the step is 1/480, so a full fade takes 480 samples, which is 10 ms.
    typeFadeStep = 1.0f / (float) std::max (sampleRate * 0.01, 1.0);
    // A 44100 Hz loop played at 48000 Hz advances 0.91875 loop samples per output sample.
    playbackRate = library->sampleRate / sampleRate;
    envelope = 0.0f;
    readPosition = 0.0;
    typeGain = 1.0f;
}

void NoiseMixer::process (juce::AudioBuffer<float>& block, float noisePercent, int noiseType)
{
    targetType = juce::jlimit (0, 3, noiseType);
    const float amount = juce::jlimit (0.0f, 1.0f, noisePercent * 0.01f);

    // With the noise off, the envelope and the type snap into place, so the next audible block
    // starts from silence with no fade. The read position is kept.
    if (amount == 0.0f)
    {
        envelope = 0.0f;
        currentType = targetType;
        typeGain = 1.0f;
        return;
    }

    const int n = std::min (2, block.getNumChannels());
    const int numSamples = block.getNumSamples();
    // A square law: 50% gives 0.25 × 0.0894 = 0.02235.
    const float level = amount * amount * 0.0894f;
    float* const* x = block.getArrayOfWritePointers();
    // State in locals: the block writes would otherwise force a reload of float members.
    float env = envelope, fade = typeGain;
    double position = readPosition;
    std::uint32_t state = noiseState;

    // The current loop's channels and length, looked up again only when the type changes.
    struct Loop
    {
        const float* channels[2] = {};
        int length = 0;
        bool mono = false;
    };
    // Type 0 and empty slots give a view of length 0; a mono loop feeds both output channels from
    // channel 0.
    const auto loopOf = [this] (int type)
    {
        Loop view;
        if (type > 0)
        {
            const auto& loop = library->slots[type];
            view.length = loop.getNumSamples();
            view.mono = loop.getNumChannels() == 1;
            for (int ch = 0; ch < std::min (2, loop.getNumChannels()); ++ch)
                view.channels[ch] = loop.getReadPointer (ch);
        }
        return view;
    };
    Loop loop = loopOf (currentType);

    for (int i = 0; i < numSamples; ++i)
    {
        float peak = 0.0f;
        for (int ch = 0; ch < n; ++ch)
            peak = std::max (peak, std::abs (x[ch][i]));

        env += (peak - env) * (peak > env ? attackCoef : releaseCoef);

        if (currentType != targetType)
        {
            fade -= typeFadeStep;
            if (fade <= 0.0f)
            {
                fade = 0.0f;
                currentType = targetType;
                loop = loopOf (currentType);
            }
        }
        else if (fade < 1.0f)
        {
            fade = std::min (fade + typeFadeStep, 1.0f);
        }

        const float g = env * level * fade;

        if (currentType == 0)
        {
            for (int ch = 0; ch < n; ++ch)
            {
                state = state * 1664525u + 1013904223u;
                // Reading the state as signed centres the noise on zero.
                x[ch][i] += (float) (std::int32_t) state * 8.065253e-11f * g;
            }
            continue;
        }

        const int length = loop.length;
        // A slot that failed to decode adds nothing and holds the read position.
        if (length < 2)
            continue;

        const double ln = (double) length;
        // Wraps a position left past the end, for example after a switch to a shorter loop.
        if (position >= ln)
            position = std::fmod (position, ln);

        for (int ch = 0; ch < n; ++ch)
        {
            // For a mono loop, the second channel reads half a loop away, so the two channels
            // differ.
            double p = position + (loop.mono && ch == 1 ? ln * 0.5 : 0.0);
            if (p >= ln)
                p -= ln;

            const float* s = loop.channels[loop.mono ? 0 : ch];
            const int i0 = (int) p;
            // The seam wraps to index 0, which cutLoop has blended into the loop's end.
            const int i1 = i0 + 1 < length ? i0 + 1 : 0;
            const float v = s[i0] + (s[i1] - s[i0]) * (float) (p - i0);
            x[ch][i] += v * g;
        }

        position += playbackRate;
    }

    readPosition = position;
    noiseState = state;
    envelope = env;
    typeGain = fade;
}
