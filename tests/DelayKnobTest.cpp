/*
 * Tests for the DELAY knob's two display modes: millisecond text and a 14-position tempo-sync
 * scale, both built from the processor's "Delay" parameter range. The free functions in
 * delayKnobMode are checked directly first. The fixtures then build a real processor and editor,
 * set parameters as a host would, and read back the knob's text, label and value. Double-click and
 * wheel helpers feed synthetic mouse events straight into components and then flush posted
 * messages. Throughout, the knob may show a snapped value while the parameter keeps the value the
 * host wrote.
 */
#include "DelayKnob.h"
#include "EditorInput.h"
#include "OmbriveProcessorEditor.h"
#include "ProcessorFixture.h"
#include "PostedMessages.h"

#include <gtest/gtest.h>

namespace
{
// Builds a whole processor only to read the parameter's range, so every test uses the same range
// the plugin uses.
juce::NormalisableRange<float> delayRange()
{
    OmbriveProcessor processor;
    return processor.apvts.getParameterRange ("Delay");
}
} // namespace

TEST (DelayKnobTest, MillisecondText)
{
    struct Case
    {
        double value;
        const char* text;
    };

    // A host's comma-decimal global locale must not reach the text ("1.234,5").
    for (const auto* locale : { "C", testing_helpers::commaDecimalLocale })
    {
        const testing_helpers::GlobalLocale global (locale);
        // Values below 100 ms keep one decimal and 100 ms or more drop it unless fractional: 99.94
        // rounds to "99.9", 350 gives "350", 688.3 keeps its ".3".
        for (const auto c : { Case { 20.0, "20.0" }, Case { 99.94, "99.9" }, Case { 100.0, "100" }, Case { 350.0, "350" },
                              Case { 688.3, "688.3" }, Case { 1234.5, "1234.5" }, Case { 3500.0, "3500" } })
            EXPECT_EQ (delayKnobMode::delayMsText (c.value), juce::String (c.text)) << locale << " " << c.value;
    }
}

TEST (DelayKnobTest, SyncRangeHasFourteenPositionsWithTheirLabels)
{
    const auto range = delayRange();
    const auto sync = delayKnobMode::makeSyncRange (range);
    const auto text = delayKnobMode::makeSyncDelayText (range);

    // The sync range spans the same 20 to 3500 ms as the parameter, so its ends label the slowest
    // and fastest divisions.
    EXPECT_DOUBLE_EQ (sync.start, 20.0);
    EXPECT_DOUBLE_EQ (sync.end, 3500.0);
    EXPECT_EQ (text (20.0), "1/32");
    EXPECT_EQ (text (3500.0), "1/1");
    // Position k of the sync scale is k / 13 of the parameter's normalised travel, so "1/4" at
    // index 8 is the parameter value at 8 / 13, about 688.3 ms.
    EXPECT_EQ (text (range.convertFrom0to1 (8.0f / 13.0f)), "1/4");
    EXPECT_NEAR (range.convertFrom0to1 (8.0f / 13.0f), 688.3, 0.05);

    juce::StringArray seen;
    // Sweeps 201 evenly spaced points across the knob. Each must snap exactly onto a multiple of
    // 1/13, and together they must reach all 14 labels.
    for (int i = 0; i <= 200; ++i)
    {
        const auto snapped = sync.snapToLegalValue (sync.convertFrom0to1 (i / 200.0));
        const auto k = sync.convertTo0to1 (snapped) * 13.0;
        EXPECT_NEAR (k, std::round (k), 1e-5) << i;
        seen.addIfNotAlreadyThere (text (snapped));
    }
    EXPECT_EQ (seen.size(), 14);

    // 500 ms lies at 7.26 / 13: it snaps to the "1/4T" position.
    EXPECT_EQ (text (500.0), "1/4T");
    EXPECT_NEAR (sync.convertTo0to1 (sync.snapToLegalValue (500.0)), 7.0 / 13.0, 1e-6);
}

TEST (DelayKnobTest, MillisecondRangePuts350AtMidTravel)
{
    // The skew is checked to put 350 ms at the middle of travel. The interval is the float 0.1
    // widened to double, which matches the parameter's step exactly.
    const auto ms = delayKnobMode::makeMsRange (delayRange());
    EXPECT_NEAR (ms.skew, 0.2942432, 1e-7);
    EXPECT_FALSE (ms.symmetricSkew);
    EXPECT_DOUBLE_EQ (ms.interval, (double) 0.1f);
    EXPECT_NEAR (ms.convertFrom0to1 (0.5), 350.0, 1e-9);
}

TEST (DelayKnobTest, NearestDivisionOnALogScale)
{
    struct Case
    {
        double intervalMs, bpm;
        const char* label;
    };

    // Each interval goes to the division with the nearest logarithmic distance. At 120 BPM a beat
    // is 500 ms, so 260 ms lies nearest "1/8" (250 ms), and 700 ms lies nearer "1/2T" (about 667
    // ms) than "1/2" (1000 ms). Intervals beyond the table clamp to "1/32" or "1/1".
    for (const auto c : { Case { 500.0, 120.0, "1/4" }, Case { 260.0, 120.0, "1/8" }, Case { 700.0, 120.0, "1/2T" },
                          Case { 62.5, 120.0, "1/32" }, Case { 9000.0, 120.0, "1/1" },
                          // Below 20 BPM a beat counts as 3000 ms.
                          Case { 3000.0, 10.0, "1/4" }, Case { 3000.0, 0.0, "1/4" }, Case { 1500.0, 19.0, "1/8" } })
        EXPECT_STREQ (syncDivisions[(size_t) delayKnobMode::nearestSyncDivision (c.intervalMs, c.bpm)].label, c.label)
            << c.intervalMs << " ms at " << c.bpm;
}

namespace
{
class DelayKnobEditorTest : public ::testing::Test
{
protected:
    // Sets a parameter as a host would, so the editor hears it through its normal attachments.
    void set (const char* id, float value) { testing_helpers::setParameter (processor, id, value); }
    // Reads the text the knob would display for its current value, suffix included.
    juce::String knobText() { return editor.delayKnob.getTextFromValue (editor.delayKnob.getValue()); }

    /** As the framework delivers a double-click: to the knob itself, then to the editor listening to it. */
    void doubleClick (juce::Component& target)
    {
        const auto now = juce::Time::getCurrentTime();
        // The click count of 2 is what marks the event as a double-click. Target is both the event
        // and original component, as for a click landing directly on it.
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), {}, {},
                                  juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target,
                                  now, {}, now, 2, false);
        target.mouseDoubleClick (e);
        editor.mouseDoubleClick (e);
        testing_helpers::deliverPostedMessages(); // the sliders' async notifications
    }

    // Declared before the editor so it is built first and outlives it, because the editor holds
    // references to it.
    OmbriveProcessor processor;
    OmbriveProcessorEditor editor { processor, processor.apvts };
};
} // namespace

TEST_F (DelayKnobEditorTest, ModesFollowSyncFromTheHost)
{
    // Delay is set before Sync, so the switch into sync mode must re-read the existing value, 500
    // ms, and label it "1/4T" (index 7).
    set ("Delay", 500.0f);
    set ("Sync", 1.0f);
    EXPECT_EQ (knobText(), "1/4T");
    EXPECT_EQ (editor.delayKnob.getTextValueSuffix(), "");
    EXPECT_EQ (editor.delayLabel.getText(), "SYNC DELAY");
    EXPECT_EQ (editor.delayLabel.findColour (juce::Label::textColourId), juce::Colour (0xFF20C858));
    EXPECT_FLOAT_EQ (testing_helpers::raw (processor, "Delay"), 500.0f) << "a mode switch writes nothing";

    set ("Sync", 0.0f);
    EXPECT_EQ (editor.delayLabel.getText(), "DELAY");
    EXPECT_EQ (editor.delayLabel.findColour (juce::Label::textColourId), juce::Colour (0xFFD2D3D3));
    EXPECT_EQ (editor.delayKnob.getTextValueSuffix(), " ms");
    EXPECT_EQ (editor.delayLabel.getJustificationType(), juce::Justification::centredTop);

    set ("Delay", 20.0f);
    EXPECT_EQ (knobText(), "20.0 ms");
    set ("Delay", 350.0f);
    EXPECT_EQ (knobText(), "350 ms");
    // With the millisecond range in place, 350 ms sits at half of the knob's travel.
    EXPECT_NEAR (editor.delayKnob.valueToProportionOfLength (350.0), 0.5, 1e-6);
}

// A new range constrains the knob's value: in sync mode 500 ms becomes the "1/4T" position, 444.5 ms.
TEST_F (DelayKnobEditorTest, AfterARangeChangeTheKnobShowsDelayWithoutWritingIt)
{
    set ("Sync", 0.0f);
    set ("Delay", 500.0f);
    set ("Sync", 1.0f);
    EXPECT_EQ (knobText(), "1/4T");
    set ("Sync", 0.0f);
    // The parameter kept 500 ms, so leaving sync mode restores 500 rather than the snapped 444.5
    // ms the knob showed.
    EXPECT_NEAR (editor.delayKnob.getValue(), 500.0, 0.05);
    EXPECT_EQ (knobText(), "500 ms");

    // The host automates "Delay" while SYNC is on: the knob snaps, the parameter keeps 1000 ms.
    set ("Sync", 1.0f);
    // The write lands while the knob is on the sync range, so the knob snaps to a division, but
    // the raw parameter value stays untouched.
    set ("Delay", 1000.0f);
    set ("Sync", 0.0f);
    EXPECT_EQ (knobText(), "1000 ms");
    EXPECT_FLOAT_EQ (testing_helpers::raw (processor, "Delay"), 1000.0f);
}

TEST_F (DelayKnobEditorTest, DoubleClicks)
{
    // DRIVE cycles the curve from the processor's wave: 4 wraps to 0.
    processor.grain.wave.store (4);
    // Wave is set directly on the processor rather than through DriveType, so this checks that
    // cycling starts from the processor's current wave.
    doubleClick (editor.driveKnob);
    EXPECT_EQ (processor.grain.wave.load(), 0);
    EXPECT_FLOAT_EQ (testing_helpers::raw (processor, "DriveType"), 0.0f);
    doubleClick (editor.driveKnob);
    EXPECT_EQ (processor.grain.wave.load(), 1);
    EXPECT_FLOAT_EQ (testing_helpers::raw (processor, "DriveType"), 1.0f);

    // NOISE cycles the hidden type slider: 3 wraps to 0.
    set ("NoiseType", 3.0f);
    doubleClick (editor.noiseKnob);
    EXPECT_FLOAT_EQ (testing_helpers::raw (processor, "NoiseType"), 0.0f);

    // DELAY returns to its default ("1/4") and toggles SYNC.
    set ("Sync", 0.0f);
    set ("Delay", 500.0f);
    // From millisecond mode the double-click both turns SYNC on and moves Delay to its 688.3 ms
    // default, the "1/4" position.
    doubleClick (editor.delayKnob);
    EXPECT_FLOAT_EQ (testing_helpers::raw (processor, "Sync"), 1.0f);
    EXPECT_NEAR (testing_helpers::raw (processor, "Delay"), 688.3f, 0.05f);
    EXPECT_EQ (knobText(), "1/4");
    doubleClick (editor.delayKnob);
    EXPECT_FLOAT_EQ (testing_helpers::raw (processor, "Sync"), 0.0f);

    // PONG only resets; a knob's own text box is not the knob.
    set ("Pong", 50.0f);
    doubleClick (editor.pongKnob);
    // The closing checks confirm that a PONG double-click left the earlier SYNC, wave and noise
    // results as they were.
    EXPECT_FLOAT_EQ (testing_helpers::raw (processor, "Pong"), 0.0f);
    EXPECT_FLOAT_EQ (testing_helpers::raw (processor, "Sync"), 0.0f);
    EXPECT_EQ (processor.grain.wave.load(), 1);
    EXPECT_FLOAT_EQ (testing_helpers::raw (processor, "NoiseType"), 0.0f);
}

namespace
{
juce::MouseWheelDetails wheelMove (float deltaX, float deltaY, bool reversed)
{
    juce::MouseWheelDetails wheel {};
    wheel.deltaX = deltaX;
    wheel.deltaY = deltaY;
    wheel.isReversed = reversed;
    return wheel;
}

class DelayKnobWheelTest : public DelayKnobEditorTest
{
protected:
    /** One wheel event over DELAY; each has a time of its own, as the framework drops repeated ones. */
    void wheel (float deltaX, float deltaY, bool reversed = false)
    {
        // Each call moves 20 ms later, so consecutive calls are never treated as duplicates.
        eventTime += juce::RelativeTime::milliseconds (20);
        editor.delayKnob.mouseWheelMove (testing_helpers::mouseEventOn (editor.delayKnob, {}, eventTime),
                                         wheelMove (deltaX, deltaY, reversed));
    }

    juce::RangedAudioParameter& delay() { return *processor.apvts.getParameter ("Delay"); }
    // Maps the normalised parameter value back to a sync index from 0 to 13 by rounding, e.g.
    // 0.538 × 13 = 7.
    int division() { return juce::roundToInt (13.0f * delay().getValue()); }

    juce::Time eventTime = juce::Time::getCurrentTime();
};
} // namespace

// A notch used to move the knob about 0.03 of its travel, which snapped back to the same division.
TEST_F (DelayKnobWheelTest, InSyncModeANotchStepsToTheNeighbouringDivision)
{
    struct Case
    {
        int from;
        float deltaX, deltaY;
        bool reversed;
        int to;
    };

    set ("Sync", 1.0f);
    const auto delayIndex = delay().getParameterIndex();

    // Positive deltaY steps up a division and reversed flips that. The sideways cases expect
    // positive deltaX to step down even with a small positive deltaY present. A 0.01 delta still
    // moves a full division, and the ends clamp instead of wrapping.
    for (const auto c : { Case { 5, 0.0f, 0.2f, false, 6 }, Case { 5, 0.0f, -0.2f, false, 4 },
                          Case { 5, 0.0f, 0.2f, true, 4 }, Case { 5, 0.0f, -0.2f, true, 6 },
                          Case { 5, 0.2f, 0.05f, false, 4 }, Case { 5, -0.2f, 0.0f, false, 6 },   // sideways
                          Case { 5, 0.0f, 0.01f, false, 6 },                                      // a fine wheel
                          Case { 0, 0.0f, 0.2f, false, 1 }, Case { 0, 0.0f, -0.2f, false, 0 }, // the bottom
                          Case { 13, 0.0f, -0.2f, false, 12 }, Case { 13, 0.0f, 0.2f, false, 13 } }) // the top
    {
        delay().setValueNotifyingHost ((float) c.from / 13.0f);
        // Counts begin/end gesture calls per parameter index from here on, so only this wheel
        // event is measured.
        testing_helpers::ScopedGestureCounter gestures (processor);
        wheel (c.deltaX, c.deltaY, c.reversed);

        SCOPED_TRACE (juce::String (c.from) + " by " + juce::String (c.deltaX) + ", " + juce::String (c.deltaY)
                      + (c.reversed ? " reversed" : ""));
        EXPECT_EQ (division(), c.to);
        // On the parameter's 0.1 ms grid.
        EXPECT_NEAR (testing_helpers::raw (processor, "Delay"), delay().convertFrom0to1 ((float) c.to / 13.0f), 0.05f);
        EXPECT_EQ (knobText(), syncDivisions[(size_t) c.to].label);
        // A move must be wrapped in exactly one gesture. A clamped event at either end changes
        // nothing and must open no gesture.
        const int changes = c.to != c.from ? 1 : 0;
        EXPECT_EQ (gestures.begins[delayIndex], changes);
        EXPECT_EQ (gestures.ends[delayIndex], changes);
    }

    // A repeated event is one notch, as the framework counts them.
    delay().setValueNotifyingHost (5.0f / 13.0f);
    wheel (0.0f, 0.2f);
    // Rewinding the clock gives the second event the same time as the first, so it is dropped and
    // the knob ends at 6, not 7.
    eventTime -= juce::RelativeTime::milliseconds (20);
    wheel (0.0f, 0.2f);
    EXPECT_EQ (division(), 6);
}

// In milliseconds a wheel unit moves 0.15 of the knob's travel, as the framework's wheel does.
TEST_F (DelayKnobWheelTest, InMillisecondsTheWheelMovesAlongTheTravel)
{
    set ("Sync", 0.0f);
    const auto ms = delayKnobMode::makeMsRange (delayRange());

    for (const auto deltaY : { 0.2f, -0.2f })
    {
        set ("Delay", 350.0f); // mid travel
        testing_helpers::ScopedGestureCounter gestures (processor);
        wheel (0.0f, deltaY);

        // The expected value starts at mid travel (0.5) and moves by 0.15 × deltaY. For 0.2 that
        // is 0.53 of travel, then snapped to the 0.1 ms interval.
        const auto expected = ms.snapToLegalValue (ms.convertFrom0to1 (0.5 + 0.15 * deltaY));
        EXPECT_NEAR (editor.delayKnob.getValue(), expected, 1e-3) << deltaY;
        EXPECT_NEAR (testing_helpers::raw (processor, "Delay"), expected, 0.01) << deltaY;
        EXPECT_EQ (gestures.begins[delay().getParameterIndex()], 1);
        EXPECT_EQ (gestures.ends[delay().getParameterIndex()], 1);
    }
}
