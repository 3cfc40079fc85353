#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "Band.h"
#include "CoefficientPublisher.h"
#include "DelayEngine.h"
#include "Grain.h"
#include "NoiseMixer.h"
#include "ParameterLayout.h"
#include "ParameterState.h"
#include "SectionFader.h"
#include "WowModulator.h"
#include "Widener.h"

#include <array>
#include <atomic>

/** The plug-in's audio processor: parameters, the three faded sections and the data the editor reads. */
class OmbriveProcessor : public juce::AudioProcessor,
                         public juce::AudioProcessorValueTreeState::Listener
{
public:
    OmbriveProcessor();
    ~OmbriveProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    using Band = ::Band;

    /** Recomputes the LOW CUT and HIGH CUT curves' coefficients from the raw values; allocation-free. */
    void updateCutDisplayFilters();

    /** Sizes and empties the analyser ring when enabled (message thread; may allocate and waits for a running push). */
    void setAnalyserEnabled (bool enabled);

    /** Appends the sum of the block's first numChannels channels to the ring, or drops the whole block when it does not fit. */
    void pushAnalyserSamples (const juce::AudioBuffer<float>& block, int numChannels, juce::AbstractFifo& fifo,
                              juce::AudioBuffer<float>& storage);

    /** Replaces the parameters named in a preset file; a file that holds no valid state changes nothing and prints an error line. */
    void loadPreset (juce::File file);

    /** Consistent copies of the cut curves' coefficients, safe against a listener rewriting them. */
    void readLowCutDisplayCoefficients (juce::dsp::IIR::Coefficients<float>& dest) const;
    void readHighCutDisplayCoefficients (juce::dsp::IIR::Coefficients<float>& dest) const;

    /** The sample rate of the last prepare, for listeners on any thread: they never read spec, which
        prepare rewrites. */
    double displaySampleRate() const noexcept { return preparedSampleRate.load (std::memory_order_relaxed); }

    /** Replaces the parameter state when tree is a valid "Parameters" state; returns false and changes nothing otherwise. */
    bool applyParameterState (const juce::ValueTree& tree);

    /** Version written into the saved host state; newer states are refused. */
    static constexpr int stateVersion = ParameterState::version;

    std::atomic<float> hostBpm { 120.0f };
    int mainInputChannels = 0;
    int totalOutputChannels = 0;
    juce::AudioProcessorValueTreeState apvts;
    juce::dsp::ProcessSpec spec { 0.0, 0, 0 };
    std::atomic<bool> analyserHasNewData { false };
    std::atomic<bool> analyserEnabled { false };
    juce::AbstractFifo analyserFifo { 1 };
    juce::AudioBuffer<float> analyserBuffer;
    using DisplayFilter = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>>;
    DisplayFilter lowCutDisplayFilter { juce::dsp::IIR::Coefficients<float>::makeHighPass (44100.0, 10.0f, 0.6f) };
    DisplayFilter highCutDisplayFilter { juce::dsp::IIR::Coefficients<float>::makeLowPass (44100.0, 22000.0f, 0.7f) };
    std::atomic<bool> bypassed { false };
    std::atomic<bool> eqOff { false };
    juce::AudioBuffer<float> eqFadeBuffer;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> eqFade { 1.0f };
    SectionFader effectsFader;
    SectionFader delayFader;
    SectionFader outputFader;
    std::array<Band, 3> bands { { { *this, 1 }, { *this, 2 }, { *this, 3 } } };
    int editorWidth = 900;
    int editorHeight = 600;
    juce::dsp::DryWetMixer<float> dryWetMixer;
    Grain<float> grain;
    DelayEngine delayEngine;
    NoiseMixer noiseMixer;
    WowModulator wowModulator;
    Widener widener;
    juce::dsp::Gain<float> outputGain;

private:
    juce::AudioProcessorValueTreeState::ParameterLayout createParameters();
    void processSubBlock (juce::AudioBuffer<float>& buffer);
    void processDelay (juce::AudioBuffer<float>& view);
    void processEqFade (juce::dsp::AudioBlock<float>& block);
    void feedAnalyser (const juce::AudioBuffer<float>& view);
    /** The value a restore gives the framework for parameter: a string becomes the number it will take. */
    juce::var valueToHandOver (const juce::var& value, const juce::RangedAudioParameter& parameter);

    CoefficientPublisher lowCutDisplayPublisher { *lowCutDisplayFilter.state };
    CoefficientPublisher highCutDisplayPublisher { *highCutDisplayFilter.state };
    std::atomic<bool> analyserPushing { false };
    std::atomic<double> preparedSampleRate { 0.0 };

    /** The live values the blocks read, looked up once: a lookup by ID is a string search. */
    struct LiveValues
    {
        explicit LiveValues (juce::AudioProcessorValueTreeState& state);

        std::atomic<float> &on, &mix, &output, &noise, &noiseType, &drive, &driveType, &wow, &wide, &sync, &delay, &feedback, &lowCut, &highCut, &pong, &random, &freeze, &eqOn;
        juce::RangedAudioParameter& delayParameter;
    };
    LiveValues live { apvts };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OmbriveProcessor)
};
