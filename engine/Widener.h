#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

/** Stereo widening: the mid above 150 Hz, delayed 5 to 13 ms by a slowly moving delay,
    is added to the left channel and taken from the right, so L + R is kept.
    Only prepare allocates; process does not. */
class Widener
{
public:
    void prepare (double newSampleRate);

    /** widePercent is 0 to 100; mono blocks and blocks before prepare pass untouched. */
    void process (juce::AudioBuffer<float>& block, float widePercent);

    double sampleRate = 44100.0;
    int ringSize = 0;
    int writeIndex = 0;
    std::vector<float> ring;
    float lowPassCoef = 0.0f;
    float noiseCoef = 0.0f;
    float lfoIncrement = 0.0f;
    float midLowPass = 0.0f;
    float lfoPhase = 0.0f;
    float noiseStage1 = 0.0f;
    float noiseStage2 = 0.0f;
    float smoothedAmount = 0.0f;
    std::uint64_t wideState = 1976;
};
