#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

/** Tape-like pitch wobble: each channel passes a short delay moved by a 0.55 Hz sine,
    a 7 Hz flutter and a smoothed random drift, all scaled by WOW.
    Only prepare allocates; process does not. */
class WowModulator
{
public:
    void prepare (double newSampleRate);

    /** Up to two channels, in place; wowPercent is 0 to 100. Untouched before prepare. */
    void process (juce::AudioBuffer<float>& block, float wowPercent);

    /** Samples per run of the rotated sines before they start again from std::sin. */
    static constexpr int sineSpan = 256;
    /** A smoothed depth at or below this reads nothing: the input passes. */
    static constexpr double readThreshold = 1e-6;

    double sampleRate = 44100.0;
    int ringSize = 2048;
    int writeIndex = 0;
    std::vector<float> rings[2];
    double lfoIncrement1 = 0.0;
    double lfoIncrement2 = 0.0;
    /** sin and cos of each increment, to turn the sines by one sample. */
    double lfoRotationSin1 = 0.0, lfoRotationCos1 = 1.0;
    double lfoRotationSin2 = 0.0, lfoRotationCos2 = 1.0;
    double lfoPhase1 = 0.0;
    double lfoPhase2 = 0.0;
    double driftCoef = 0.0;
    double driftTarget = 0.0;
    double driftStage1 = 0.0;
    double driftStage2 = 0.0;
    double depthCoef = 0.0;
    double smoothedDepth = 0.0;
    int driftCountdown = 0;
    bool depthPrimed = false;
    std::uint64_t wowState = 0x13528F8;

private:
    /** One sample of what moves whether or not the delay is read: the depth smoother, the phases, the drift. */
    void advanceSlowState (double depth) noexcept;
};
