#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/** The DELAY knob's two faces: milliseconds, or the 14 note divisions of sync mode.
    Every function object here holds its own copy of the "Delay" range, so it outlives the parameter lookup. */
namespace delayKnobMode
{
/** One decimal below 100 ms, the stream's default notation from 100 ms up (350, 688.3, 1234.5). */
juce::String delayMsText (double value);

/** The knob's sync-mode range: 14 positions at k / 13 of the "Delay" range. */
juce::NormalisableRange<double> makeSyncRange (const juce::NormalisableRange<float>& delayRange);

/** The knob's millisecond range: the "Delay" grid with 350 ms at mid travel. */
juce::NormalisableRange<double> makeMsRange (const juce::NormalisableRange<float>& delayRange);

/** The division label the knob shows for a delay time in sync mode. */
std::function<juce::String (double)> makeSyncDelayText (const juce::NormalisableRange<float>& delayRange);

/** The syncDivisions row whose length at bpm, as the processor plays it, lies nearest an interval on a
    log scale; the earlier row wins a tie. */
int nearestSyncDivision (double intervalMs, double bpm);
} // namespace delayKnobMode

/** The DELAY knob. While it shows note divisions a wheel notch steps to the neighbouring one, which the
    framework's wheel, moving a fixed part of the travel, would mostly snap back to. */
class DelayKnob : public juce::Slider
{
public:
    DelayKnob() = default;

    /** On while the knob has the sync-mode range. */
    void setStepsByDivision (bool shouldStep) noexcept { stepsByDivision = shouldStep; }

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    bool stepsByDivision = false;
    juce::Time lastWheelTime;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayKnob)
};
