#include "NoiseMixer.h"

#include <algorithm>
#include <cmath>

void NoiseMixer::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    attackCoef = 1.0f - (float) std::exp (-1.0 / (sampleRate * 0.005));
    releaseCoef = 1.0f - (float) std::exp (-1.0 / (sampleRate * 0.15));
    typeFadeStep = 1.0f / (float) std::max (sampleRate * 0.01, 1.0);
    playbackRate = library->sampleRate / sampleRate;
    envelope = 0.0f;
    readPosition = 0.0;
    typeGain = 1.0f;
}

void NoiseMixer::process (juce::AudioBuffer<float>& block, float noisePercent, int noiseType)
{
    targetType = juce::jlimit (0, 3, noiseType);
    const float amount = juce::jlimit (0.0f, 1.0f, noisePercent * 0.01f);

    if (amount == 0.0f)
    {
        envelope = 0.0f;
        currentType = targetType;
        typeGain = 1.0f;
        return;
    }

    const int n = std::min (2, block.getNumChannels());
    const int numSamples = block.getNumSamples();
    const float level = amount * amount * 0.0894f;
    float* const* x = block.getArrayOfWritePointers();
    // Float state in locals: the block writes would otherwise force a reload of float members.
    float env = envelope, fade = typeGain;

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
                noiseState = noiseState * 1664525u + 1013904223u;
                x[ch][i] += (float) (std::int32_t) noiseState * 8.065253e-11f * g;
            }
            continue;
        }

        const auto& loop = library->slots[currentType];
        const int length = loop.getNumSamples();

        if (length < 2)
            continue;

        const double ln = (double) length;
        if (readPosition >= ln)
            readPosition = std::fmod (readPosition, ln);

        const bool monoLoop = loop.getNumChannels() == 1;

        for (int ch = 0; ch < n; ++ch)
        {
            double p = readPosition + (monoLoop && ch == 1 ? ln * 0.5 : 0.0);
            if (p >= ln)
                p -= ln;

            const float* s = loop.getReadPointer (monoLoop ? 0 : ch);
            const int i0 = (int) p;
            const int i1 = i0 + 1 < length ? i0 + 1 : 0;
            const float v = s[i0] + (s[i1] - s[i0]) * (float) (p - i0);
            x[ch][i] += v * g;
        }

        readPosition += playbackRate;
    }

    envelope = env;
    typeGain = fade;
}
