#include "DelayKnob.h"

#include "ParameterLayout.h"

#include <cmath>

namespace delayKnobMode
{
namespace
{
int syncIndexOf (const juce::NormalisableRange<float>& range, double value)
{
    return juce::jlimit (0, 13, juce::roundToInt (13.0 * (double) range.convertTo0to1 ((float) value)));
}
} // namespace

juce::String delayMsText (double value)
{
    return numberText (value, value < 100.0 ? 1 : 0);
}

juce::NormalisableRange<double> makeSyncRange (const juce::NormalisableRange<float>& delayRange)
{
    const auto from0To1 = [copy = delayRange] (double, double, double p)
    { return (double) copy.convertFrom0to1 ((float) p); };

    const auto to0To1 = [copy = delayRange] (double, double, double v)
    { return (double) copy.convertTo0to1 ((float) v); };

    const auto snap = [copy = delayRange] (double, double, double v)
    { return (double) copy.convertFrom0to1 ((float) syncIndexOf (copy, v) / 13.0f); };

    return { (double) delayRange.start, (double) delayRange.end, from0To1, to0To1, snap };
}

juce::NormalisableRange<double> makeMsRange (const juce::NormalisableRange<float>& delayRange)
{
    const auto start = (double) delayRange.start;
    const auto end = (double) delayRange.end;
    const auto skew = std::log (0.5) / std::log ((350.0 - start) / (end - start));
    return { start, end, (double) delayRange.interval, skew, false };
}

std::function<juce::String (double)> makeSyncDelayText (const juce::NormalisableRange<float>& delayRange)
{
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
