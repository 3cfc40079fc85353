#include "BandEditor.h"

#include "Band.h"

BandEditor::BandEditor (juce::AudioProcessorValueTreeState& state, int bandNumber)
    : valueTreeState (state),
      onAttachment (valueTreeState, makeBandParameterID (bandNumber, "On"), onButton),
      freqAttachment (valueTreeState, makeBandParameterID (bandNumber, "Freq"), freqSlider),
      gainAttachment (valueTreeState, makeBandParameterID (bandNumber, "Gain"), gainSlider),
      qAttachment (valueTreeState, makeBandParameterID (bandNumber, "Q"), qSlider)
{
    onButton.setClickingTogglesState (true);
}

BandEditor::~BandEditor() = default;
