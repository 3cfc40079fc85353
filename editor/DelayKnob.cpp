/*
 * Gives the DELAY knob a millisecond range and a sync range, and makes its wheel step by division.
 * Sync mode rounds the "Delay" range's 0..1 proportion to one of 14 positions, indices 0 to 13.
 * The snapping, the label and the wheel all use divisionAt, so a value snaps to, reads as and
 * steps from the same division.
 */
#include "DelayKnob.h"

#include "ParameterLayout.h"

#include <cmath>

namespace delayKnobMode
{
namespace
{
constexpr int lastDivision = 13;

int divisionAt (double proportion)
{
    // Example: proportion 0.3 gives 3.9, which rounds to division 4. Out-of-range proportions
    // clamp to 0 or 13.
    return juce::jlimit (0, lastDivision, juce::roundToInt (lastDivision * proportion));
}

int syncIndexOf (const juce::NormalisableRange<float>& range, double value)
{
    return divisionAt ((double) range.convertTo0to1 ((float) value));
}
} // namespace

juce::String delayMsText (double value)
{
    return numberText (value, value < 100.0 ? 1 : 0);
}

juce::NormalisableRange<double> makeSyncRange (const juce::NormalisableRange<float>& delayRange)
{
    // The start and end arguments are ignored: conversion and snapping defer to the captured float
    // range. snap moves any value to the nearest of the 14 positions.
    const auto from0To1 = [copy = delayRange] (double, double, double p)
    { return (double) copy.convertFrom0to1 ((float) p); };

    const auto to0To1 = [copy = delayRange] (double, double, double v)
    { return (double) copy.convertTo0to1 ((float) v); };

    const auto snap = [copy = delayRange] (double, double, double v)
    { return (double) copy.convertFrom0to1 ((float) syncIndexOf (copy, v) / (float) lastDivision); };

    return { (double) delayRange.start, (double) delayRange.end, from0To1, to0To1, snap };
}

juce::NormalisableRange<double> makeMsRange (const juce::NormalisableRange<float>& delayRange)
{
    const auto start = (double) delayRange.start;
    const auto end = (double) delayRange.end;
    // With skew s, proportion p maps to start + (end - start) p^(1/s), so solving p = 0.5 at 350
    // ms gives this s. Example: 0..1400 gives a ratio of 0.25 and a skew of 0.5. The range must
    // contain 350 ms for the logarithms to be finite.
    const auto skew = std::log (0.5) / std::log ((350.0 - start) / (end - start));
    return { start, end, (double) delayRange.interval, skew, false };
}

std::function<juce::String (double)> makeSyncDelayText (const juce::NormalisableRange<float>& delayRange)
{
    // The index runs from 0 to 13, so syncDivisions must hold at least 14 rows.
    return [copy = delayRange] (double v) { return juce::String (syncDivisions[(size_t) syncIndexOf (copy, v)].label); };
}

int nearestSyncDivision (double intervalMs, double bpm)
{
    double best = 1e9;
    int chosen = 0;

    for (int j = 0; j < (int) syncDivisions.size(); ++j)
    {
        // The lengths the processor plays, by its own tempo rule (a tempo that is not a number counts as 20 BPM).
        const auto distance = std::abs (std::log (syncDelayMs (j, bpm) / intervalMs));
        if (distance < best)
        {
            best = distance;
            chosen = j;
        }
    }

    return chosen;
}
} // namespace delayKnobMode

void DelayKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Outside sync mode, or when the knob is disabled or has the wheel turned off, the slider's
    // own handling applies.
    if (! stepsByDivision || ! isEnabled() || ! isScrollWheelEnabled())
    {
        juce::Slider::mouseWheelMove (e, wheel);
        return;
    }

    // The framework's own reading of a wheel: repeated events dropped, none while a button is held, the
    // larger axis wins (sideways to the right is down), a reversed wheel turned round.
    if (e.eventTime == lastWheelTime || e.mods.isAnyMouseButtonDown())
        return;

    lastWheelTime = e.eventTime;
    hideTextBox (false);

    const auto amount = (std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY)
                        * (wheel.isReversed ? -1.0f : 1.0f);

    if (amount == 0.0f)
        return;

    // Each accepted event moves exactly one division, whatever its size, and stops at 0 and 13.
    const auto division = delayKnobMode::divisionAt (valueToProportionOfLength (getValue()));
    const auto next = juce::jlimit (0, delayKnobMode::lastDivision, division + (amount > 0.0f ? 1 : -1));

    if (next == division)
        return;

    // Brackets the change as a drag, so listeners get start and end notifications around the
    // single value change.
    const ScopedDragNotification gesture (*this);
    setValue (proportionOfLengthToValue ((double) next / delayKnobMode::lastDivision), juce::sendNotificationSync);
}
