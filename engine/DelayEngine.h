#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <vector>

/** Coefficients of one biquad section, a0 normalised to 1. */
struct BiquadCoefficients
{
    double b0, b1, b2, a1, a2;
};

/** The stereo delay: two interpolated lines with a smoothed, randomly moving read distance, cut filters
    and a soft clip in the feedback path, cross-feed (Pong) and freeze.

    prepare() allocates; setParameters() and process() allocate nothing and take no lock.
    The block code writes the public inputs between setParameters() and process(); the editor reads
    meterRings, meterWriteIndex, meterPushCount and targetDelayMs from another thread. */
class DelayEngine
{
public:
    static constexpr int meterRingSize = 2048;

    DelayEngine();
    ~DelayEngine();

    void prepare (double newSampleRate, int newNumChannels);
    void setParameters (double delayMs, float feedbackPercent, float lowCutHz, float highCutHz);

    /** Replaces the block's first numChannels channels with the wet signal. */
    void process (juce::AudioBuffer<float>& block);

    BiquadCoefficients makeHighPassCoefficients (double hz) const;
    BiquadCoefficients makeLowPassCoefficients (double hz) const;

    static float softClip (float x) noexcept;

    /** Catmull-Rom read of a line at a position in [0, bufferLength), wrapping round the ring. */
    double readInterpolated (int channel, double position) const noexcept;

    double sampleRate = 44100.0;
    int numChannels = 2;
    int bufferLength = 0;
    int writeIndex = 0;
    std::vector<float> delayBuffers[2];
    double delayCoefUp = 0.0;
    double delayCoefDown = 0.0;
    double smoothCoef = 0.0;
    double dcCoef = 0.0;
    double targetDelay = 0.0;
    double delayStage1 = 0.0;
    double smoothedDelay = 0.0;
    float feedbackTarget = 0.0f;
    float smoothedFeedback = 0.0f;
    bool initialised = false;
    float freezeFade = 0.0f;
    float pongAmount = 0.0f;
    float smoothedPong = 0.0f;
    bool freeze = false;
    bool primed = false;
    double randomAmount = 0.0;
    double currentJump = 0.0;
    double nextJump = 0.0;
    double jumpFade = 1.0;
    double jumpFadeStep = 0.0;
    int jumpCounter = 0;
    int randomCountdown = 0;
    std::atomic<float> meterRings[2][meterRingSize];
    std::atomic<int> meterWriteIndex { 0 };
    std::atomic<int> meterPushCount { 0 };
    float meterPeaks[2] = { 0.0f, 0.0f };
    int meterInterval = 120;
    int meterCounter = 0;
    double randomOffset = 0.0;
    std::atomic<float> targetDelayMs { 0.0f };
    std::uint64_t rngState = 201;
    BiquadCoefficients highPass { 1.0, 0.0, 0.0, 0.0, 0.0 };
    BiquadCoefficients lowPass { 1.0, 0.0, 0.0, 0.0, 0.0 };
    float lastLowCutHz = -1.0f;
    float lastHighCutHz = -1.0f;
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> lowCutLog;
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> highCutLog;
    bool filtersEnabled = true;
    float filterMix = 1.0f;
    double highPassState[2][2] = { { 0.0, 0.0 }, { 0.0, 0.0 } };
    double lowPassState[2][2] = { { 0.0, 0.0 }, { 0.0, 0.0 } };
    double dcInput[2] = { 0.0, 0.0 };
    double dcOutput[2] = { 0.0, 0.0 };

private:
    BiquadCoefficients makeButterworth (double hz, double lowestHz, bool highPassType) const;
    void refreshCutFilters();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayEngine)
};
