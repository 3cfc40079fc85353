#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "DelayEngine.h"

#include <cstdint>

/** The animated picture of the delay: a particle field drifting down a screen, with ribbons cut from the
    delay line's recent level history on top, one ribbon per delay period.

    Message thread only. It reads the engine's meter data without a lock and writes nothing outside itself;
    steady-state painting allocates nothing (the rectangle lists and the ribbon path keep their storage). */
class DelayDisplay : public juce::Component,
                     public juce::Timer
{
public:
    struct Particle
    {
        float x, y, size, phase;
        int layer;
    };

    static constexpr int numParticles = 3000;
    static constexpr int maxTrailPoints = 512;

    DelayDisplay (DelayEngine& engine, juce::AudioProcessorValueTreeState& state);
    ~DelayDisplay() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    /** Values every paint derives from the screen size and the smoothed delay time. */
    struct PaintGeometry
    {
        float width, height, scale, centreX, entriesPerPeriod, span;
        int numPoints;
    };

    PaintGeometry paintGeometry() const;

    /** Reads both meter rings into leftTrail and rightTrail, smooths them along the screen and returns
        their peak. */
    float updateTrails (const PaintGeometry&);

    /** A run of trail points from one delay period, less a margin at each end. */
    struct Segment
    {
        int first, last;
        std::int64_t period;
    };

    static constexpr int maxSegments = maxTrailPoints / 2 + 1;

    /** Cuts the trail points into segments; returns how many were written to out. */
    static int findSegments (double readPosition, double span, double periodLength, int numPoints, Segment* out);

    /** Odd periods swing right, even ones left; -1 counts as odd. */
    static int ribbonSide (std::int64_t period) noexcept { return (period & 1) != 0 ? 1 : -1; }

    /** Draws the three ribbon passes when the trails hold a level; returns the number of ribbons per pass. */
    int drawEchoTrails (juce::Graphics&, const PaintGeometry&, float peak);

    static int visibleParticleCount (float feedback) noexcept;
    static float layerAlpha (int layer, bool isFrozen) noexcept;
    static float trailLevel (float magnitude) noexcept;

    Particle particles[numParticles];
    juce::RectangleList<float> layerRects[6];
    float scrollPhase = 0.0f;
    float leftTrail[maxTrailPoints] {};
    float rightTrail[maxTrailPoints] {};
    juce::Rectangle<float> screenArea;
    float screenCornerSize = 20.0f;
    DelayEngine& delayEngine;
    juce::AudioProcessorValueTreeState& valueTreeState;
    juce::Image backgroundImage;
    juce::Image noiseImage;
    float smoothedDelayMs = 500.0f;
    float wideAmount = 0.0f;
    float driveAmount = 0.0f;
    float noiseAmount = 0.0f;
    float animationTime = 0.0f;
    float feedbackAmount = 0.0f;
    float randomAmount = 0.0f;
    bool frozen = false;
    std::uint32_t frozenPushCount = 0;
    // Taken with frozenPushCount, so the levels stand still with the segment pattern while frozen.
    int frozenWriteIndex = 0;

private:
    juce::Colour traceColour() const;
    void drawParticles (juce::Graphics&, const PaintGeometry&);
    float raw (const char* parameterID) const;

    Segment segments[maxSegments];
    juce::Path ribbonPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayDisplay)
};
