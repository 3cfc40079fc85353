#include "BandEditor.h"

namespace
{
// Same strings as the engine's band IDs: "Peak", the band number, the suffix.
juce::String bandParameterID (int bandNumber, const juce::String& suffix)
{
    return "Peak" + juce::String (bandNumber) + suffix;
}
} // namespace

BandEditor::BandEditor (juce::AudioProcessorValueTreeState& state, int bandNumber)
    : valueTreeState (state),
      onAttachment (valueTreeState, bandParameterID (bandNumber, "On"), onButton),
      freqAttachment (valueTreeState, bandParameterID (bandNumber, "Freq"), freqSlider),
      gainAttachment (valueTreeState, bandParameterID (bandNumber, "Gain"), gainSlider),
      qAttachment (valueTreeState, bandParameterID (bandNumber, "Q"), qSlider)
{
    onButton.setClickingTogglesState (true);
}

BandEditor::~BandEditor() = default;
