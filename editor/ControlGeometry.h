#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** The arithmetic behind Look's control drawing: which image a button uses, how the
    images are sliced and where overlays, text and knob parts land. Kept free of any
    component so the drawing rules can be checked by number. */
namespace ControlGeometry
{
/** Which of the button image families a text button shows, and how. */
enum class ButtonShape
{
    wide,          // "wideButton" pill, three slices, no hover overlay
    round,         // square: the disc
    pill,          // about 2:1: the whole pill stretched
    accentSlices,  // longer than 2:1: accent pill in three slices
    accentHalfCaps, // between square and 2:1: accent pill from half caps
    none           // taller than wide: no image
};

/** One drawImage call: source rectangle in the image, destination in the control. */
struct ImageSlice
{
    juce::Rectangle<int> source, destination;
};

ButtonShape textButtonShape (int w, int h, bool wideProperty);

/** The drawImage calls for a shape, for an image of iw x ih (0 x 0 when null: no calls). */
std::vector<ImageSlice> buttonSlices (ButtonShape shape, int w, int h, int iw, int ih);

/** The hover overlay rectangle of a w x h button; its corner is 0.5 h. */
juce::Rectangle<float> hoverOverlayArea (int w, int h);

/** Where a text button's text is fitted; empty when it has no room (or too low to indent). */
juce::Rectangle<int> buttonTextArea (int w, int h, bool connectedOnLeft, bool connectedOnRight);

/** Half alpha for a disabled button's text. */
juce::Colour disabledTextColour (juce::Colour colour);

/** Image and icon transform of an image button; the icon fills the middle 40 %. */
juce::AffineTransform imageButtonIconTransform (int iconW, int iconH, juce::Rectangle<int> iconArea, int w, int h);

/** The parts of a rotary knob for a rotary area (x, y, w, h). */
struct Rotary
{
    float radius;
    juce::Point<float> centre;
    float angle;
    juce::Rectangle<int> knobImageArea;

    juce::Path pointer() const;
    juce::Rectangle<float> valueBoxRim (int h, int textBoxW, int textBoxH) const;
    juce::Rectangle<float> valueBoxFill (int h, int textBoxW, int textBoxH) const;
};

Rotary rotary (int x, int y, int w, int h, float position, float startAngle, float endAngle);

/** The vertical track of a linear slider. */
struct LinearTrack
{
    float trackX;
    int trackW;
    float corner;
    float thumbY;
};

LinearTrack linearTrack (int x, int w, float sliderPos, float minSliderPos, float maxSliderPos);

/** A popup menu item's font for an item h high: the base font at 0.64 h, not bold. */
juce::Font menuItemFont (juce::Font base, int itemHeight);
} // namespace ControlGeometry
