#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "OmbriveProcessor.h"

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

/** The equaliser's response on the equaliser display: one filled area for the three peak
    bands, one for the two cut filters, each between the 0 dB line and the response. It
    evaluates the processor's display coefficients at 600 fixed frequencies. */
class FrequencyCurve : public juce::Component,
                       public juce::AudioProcessorValueTreeState::Listener
{
public:
    explicit FrequencyCurve (OmbriveProcessor& processor);
    ~FrequencyCurve() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Runs on whichever thread sets the parameter, so it only marks the curves stale: on the audio
        thread (host automation) it must not wait for a paint, and the framework may call it before
        the processor's own listeners have recomputed the display coefficients. The curves are
        rebuilt on the message thread before the next paint. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Rebuilds the curves if a change arrived since the last rebuild; message thread only. */
    void refreshIfStale();

    /** The y of a linear response value; zero, negative and NaN values lie at the -100 dB floor. */
    static float responseToY (double magnitude, float height);

    static constexpr int numPoints = 600;

    OmbriveProcessor& processorRef;
    juce::ColourGradient cutGradient;
    juce::ColourGradient peakGradient;
    std::mutex curveMutex;
    juce::Path peakPath;
    juce::Path cutPath;
    std::vector<double> frequencies;
    std::array<std::vector<double>, 3> bandMagnitudes;
    std::array<std::vector<double>, 2> cutMagnitudes;
    std::vector<double> peakResponse;
    std::vector<double> cutResponse;

    /** Set by every change heard; cleared when the curves are rebuilt. */
    std::atomic<bool> curvesStale { false };

    /** The sample rate the curves were last built at; a new one (a later prepare) rebuilds them. */
    double builtForSampleRate = 0.0;

private:
    static juce::StringArray listenedParameterIDs();

    /** The caller holds curveMutex. */
    void updateCurves();

    // Scratch copies of the display coefficients, read consistently against their writers.
    juce::dsp::IIR::Coefficients<float> coefficientCopy { 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrequencyCurve)
};
