#pragma once

#include "NoiseLibrary.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

/** Adds input-following noise: generated white noise (type 0) or one of the shared
    recorded loops (types 1 to 3), with a 10 ms fade out and in on a type change.
    Construction may decode the loops (first processor of the process); prepare and
    process never allocate. */
class NoiseMixer
{
public:
    void prepare (double newSampleRate);

    /** Adds noise to the block in place; noisePercent is the raw "Noise" value. */
    void process (juce::AudioBuffer<float>& block, float noisePercent, int noiseType);

    std::uint32_t noiseState = 0x6D2B79F5u;
    juce::SharedResourcePointer<NoiseLibrary> library;
    double sampleRate = 44100.0;
    double playbackRate = 1.0;
    double readPosition = 0.0;
    float attackCoef = 0.0f;
    float releaseCoef = 0.0f;
    float envelope = 0.0f;
    int currentType = 0;
    int targetType = 0;
    float typeGain = 1.0f;
    float typeFadeStep = 0.01f;
};
