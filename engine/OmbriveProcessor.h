#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "DelayEngine.h"
#include "ParameterLayout.h"
#include "SectionFader.h"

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

    /** Replaces the parameter state when tree is a valid "Parameters" state; returns false and changes nothing otherwise. */
    bool applyParameterState (const juce::ValueTree& tree);

    /** Version written into the saved host state; newer states are refused. */
    static constexpr int stateVersion = 1;

    std::atomic<float> hostBpm { 120.0f };
    int mainInputChannels = 0;
    int totalOutputChannels = 0;
    juce::AudioProcessorValueTreeState apvts;
    juce::dsp::ProcessSpec spec { 0.0, 0, 0 };
    std::atomic<bool> bypassed { false };
    std::atomic<bool> eqOff { false };
    juce::AudioBuffer<float> eqFadeBuffer;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> eqFade { 1.0f };
    SectionFader effectsFader;
    SectionFader delayFader;
    SectionFader outputFader;
    int editorWidth = 900;
    int editorHeight = 600;
    juce::dsp::DryWetMixer<float> dryWetMixer;
    DelayEngine delayEngine;
    juce::dsp::Gain<float> outputGain;

private:
    juce::AudioProcessorValueTreeState::ParameterLayout createParameters();
    void processSubBlock (juce::AudioBuffer<float>& buffer);
    void processDelay (juce::AudioBuffer<float>& view);
    void processEqFade (juce::dsp::AudioBlock<float>& block);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OmbriveProcessor)
};
