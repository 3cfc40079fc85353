/*
 * Builds the hidden controls for one band. Each of the four controls is bound to its band
 * parameter by an attachment, which is created with the member initialisers before the body runs.
 * The body then hands each control to parameterDisplay::show together with its parameter.
 */
#include "BandEditor.h"

#include "Band.h"
#include "ParameterDisplay.h"

BandEditor::BandEditor (juce::AudioProcessorValueTreeState& state, int bandNumber)
    : valueTreeState (state),
      onAttachment (valueTreeState, makeBandParameterID (bandNumber, "On"), onButton),
      freqAttachment (valueTreeState, makeBandParameterID (bandNumber, "Freq"), freqSlider),
      gainAttachment (valueTreeState, makeBandParameterID (bandNumber, "Gain"), gainSlider),
      qAttachment (valueTreeState, makeBandParameterID (bandNumber, "Q"), qSlider)
{
    // With this set, a click flips the button's state, and the ButtonAttachment then writes the
    // new state to the band's On parameter.
    onButton.setClickingTogglesState (true);

    // The editor's shared band controls copy these, so they must hold the band's values at once.
    parameterDisplay::show (onButton, *valueTreeState.getParameter (makeBandParameterID (bandNumber, "On")));
    parameterDisplay::show (freqSlider, *valueTreeState.getParameter (makeBandParameterID (bandNumber, "Freq")));
    parameterDisplay::show (gainSlider, *valueTreeState.getParameter (makeBandParameterID (bandNumber, "Gain")));
    parameterDisplay::show (qSlider, *valueTreeState.getParameter (makeBandParameterID (bandNumber, "Q")));
}

BandEditor::~BandEditor() = default;
