#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "OmbriveProcessor.h"

#include <vector>

/** The spectrum of the wet signal behind the equaliser curves: drains the processor's analyser
    feed in half-overlapped, Hann-windowed 4096-point frames, averages the last four magnitude
    spectra and paints the average and a paint-by-paint smoothed copy. */
class SpectrumAnalyzer : public juce::Component,
                         public juce::Timer
{
public:
    explicit SpectrumAnalyzer (OmbriveProcessor& processor);
    ~SpectrumAnalyzer() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    /** A run of FFT bins drawn at one pixel column. */
    struct BinGroup
    {
        int firstBin = 0;
        int lastBin = 120;
        int x = 0;
    };

    static constexpr int fftOrder = 12;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int numBins = fftSize / 2;
    static constexpr int numSpectra = 4;

    OmbriveProcessor& processor;
    juce::ColourGradient gradient;
    int rebuildCountdown = 0;
    juce::dsp::FFT fft { fftOrder };
    juce::dsp::WindowingFunction<float> window { (size_t) fftSize, juce::dsp::WindowingFunction<float>::hann, true };
    juce::AudioBuffer<float> fftData { 1, 2 * fftSize };
    juce::AudioBuffer<float> history { numSpectra + 1, numBins };
    int historyIndex = 1;
    juce::Path smoothedPath;
    juce::Path levelPath;
    juce::Path glowPath;
    juce::PathStrokeType glowStroke { 10.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt };
    juce::CriticalSection lock;
    int numBinGroups = 0;
    double binGroupsSampleRate = 0.0; // the rate the groups were built for
    std::vector<BinGroup> binGroups;
    std::vector<float> smoothedLevels;

    /** Transforms every whole frame waiting in the feed into the history. */
    void processAnalyserBlocks();

    /** Groups the bins by the pixel column they land on at the current width and sample rate. */
    void rebuildBinGroups();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumAnalyzer)
};
