/*
 * The editor's drawing code takes its colours from these shared constants, one per role, each
 * written as a 32-bit ARGB value with alpha in the top byte.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's shared colours (ARGB). Fixed at load, never written afterwards.
inline const juce::Colour accentColour { 0xFF20C858 };
inline const juce::Colour textColour { 0xFFFAFBFB };
inline const juce::Colour peakEqColour { 0xBF2AD563 };
inline const juce::Colour cutEqColour { 0xB2EDA119 };
inline const juce::Colour peakCurveEdgeColour { 0x992AD563 };
// Curves and the spectrum each get two colours, one for the edge and one for the centre, or one
// for the top and one for the bottom, so their fills can be shaded between them.
inline const juce::Colour peakCurveCentreColour { 0x0D2A8949 };
inline const juce::Colour cutCurveEdgeColour { 0x66ED9C14 };
inline const juce::Colour cutCurveCentreColour { 0x03ED9C14 };
inline const juce::Colour spectrumTopColour { 0xE6B8FCCF };
inline const juce::Colour spectrumBottomColour { 0x33757A77 };
inline const juce::Colour highlightOverlayColour { 0x33E6E6E6 };
inline const juce::Colour menuBackgroundColour { 0xD91A1A1A };
inline const juce::Colour menuSeparatorColour { 0x99E6E6E6 };
inline const juce::Colour menuItemDividerColour { 0x4CE6E6E6 };
// The value box uses one colour for its rim, another for the rim while hovered, and a third for
// its fill.
inline const juce::Colour valueBoxRimColour { 0x4C000000 };
inline const juce::Colour valueBoxHoverRimColour { 0x212AD563 };
inline const juce::Colour valueBoxFillColour { 0x66121213 };
