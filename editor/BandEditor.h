#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Hidden controls bound to one peak band's four parameters. The editor's shared band
    controls read and write the selected band only through these. Never shown. */
class BandEditor : public juce::Component
{
public:
    BandEditor (juce::AudioProcessorValueTreeState& state, int bandNumber);
    ~BandEditor() override;

    juce::ToggleButton onButton { "" };
    juce::Slider freqSlider;
    juce::Slider gainSlider;
    juce::Slider qSlider;

private:
    juce::AudioProcessorValueTreeState& valueTreeState;

    // After the controls: each attachment goes before the control it listens to.
    juce::AudioProcessorValueTreeState::ButtonAttachment onAttachment;
    juce::AudioProcessorValueTreeState::SliderAttachment freqAttachment;
    juce::AudioProcessorValueTreeState::SliderAttachment gainAttachment;
    juce::AudioProcessorValueTreeState::SliderAttachment qAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandEditor)
};
