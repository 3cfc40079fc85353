/*
 * Tests the editor's tap tempo: tapTempoAt takes a click time in milliseconds, keeps a series of
 * intervals between clicks, and writes their average to the Delay parameter, or, with Sync on, the
 * nearest tempo division. The fixture turns Sync off so most tests read raw milliseconds. tap
 * replays a first click at 10 s, then clicks at the given gaps, reading Delay after each. The
 * tests cover the four-interval average with one gesture per accepted click, the 60 to 3500 ms
 * window and the series reset, division matching for finite and non-finite host tempos, the first
 * click, and the button light.
 */
#include "OmbriveProcessorEditor.h"
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
/** Counts the change gestures of one parameter. */
struct GestureCounter : juce::AudioProcessorListener
{
    explicit GestureCounter (int index) : parameterIndex (index) {}

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    // Gestures on other parameters are ignored, so only Delay's writes are counted.
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        begins += index == parameterIndex ? 1 : 0;
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        ends += index == parameterIndex ? 1 : 0;
    }

    int parameterIndex, begins = 0, ends = 0;
};

class TapTempoTest : public ::testing::Test
{
protected:
    TapTempoTest() { testing_helpers::setParameter (processor, "Sync", 0.0f); } // "Sync" defaults to on

    // Delay in milliseconds, as the parameter's range gives it.
    float delayMs() { return testing_helpers::raw (processor, "Delay"); }
    // The 0 to 1 value, used to match sync rows as k / 13.
    float delayNormalised() { return processor.apvts.getParameter ("Delay")->getValue(); }

    /** Clicks at the given gaps after a first click at 10 s; returns "Delay" after each gap. */
    std::vector<float> tap (std::initializer_list<double> gaps)
    {
        double now = 10000.0;
        editor.tapTempoAt (now);
        std::vector<float> delays;
        for (auto gap : gaps)
        {
            // Each gap is added to the running time before the click, so the clicks are
            // cumulative.
            editor.tapTempoAt (now += gap);
            delays.push_back (delayMs());
        }
        return delays;
    }

    OmbriveProcessor processor;
    OmbriveProcessorEditor editor { processor, processor.apvts };
};
} // namespace

TEST_F (TapTempoTest, AveragesTheLastFourAcceptedIntervals)
{
    GestureCounter gestures (processor.apvts.getParameter ("Delay")->getParameterIndex());
    processor.addListener (&gestures);
    // Averages run 400; (400+500)/2 = 450; 500; 550; then the last four, 500 to 800, give 650.
    const auto delays = tap ({ 400.0, 500.0, 600.0, 700.0, 800.0 });
    processor.removeListener (&gestures);

    const float expected[] = { 400.0f, 450.0f, 500.0f, 550.0f, 650.0f };
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR (delays[i], expected[i], 0.05f) << i;

    // Each of the five accepted clicks brackets its Delay write in one gesture.
    EXPECT_EQ (gestures.begins, 5);
    EXPECT_EQ (gestures.ends, 5);
}

TEST_F (TapTempoTest, IntervalWindowIsSixtyTo3500Milliseconds)
{
    struct Case
    {
        double gap;
        bool accepted;
    };

    for (const auto c : { Case { 59.0, false }, Case { 60.0, true }, Case { 3500.0, true }, Case { 3501.0, false },
                          Case { 500.0, true } })
    {
        // Resets Delay to 1000 ms so that a rejected click shows up as no change.
        testing_helpers::setParameter (processor, "Delay", 1000.0f);
        // Clearing the count keeps the previous case's intervals out of the average.
        editor.tapCount = 0;
        const auto delays = tap ({ c.gap });
        EXPECT_NEAR (delays[0], c.accepted ? (float) c.gap : 1000.0f, 0.05f) << c.gap;
        EXPECT_EQ (editor.tapCount, c.accepted ? 1 : 0) << c.gap;
    }

    // A rejected click starts a new series: earlier intervals never enter the average.
    const auto delays = tap ({ 400.0, 4000.0, 800.0 });
    // The 4000 ms gap is rejected, so 800 ms stands alone instead of averaging with 400.
    EXPECT_NEAR (delays[2], 800.0f, 0.05f);
}

TEST_F (TapTempoTest, SyncPicksTheNearestDivision)
{
    struct Case
    {
        float bpm;
        double gap;
        int row;
    };

    testing_helpers::setParameter (processor, "Sync", 1.0f);
    // A 3000 ms gap lands on row 8 both at 10 BPM and at the non-finite tempos.
    for (const auto c : { Case { 120.0f, 500.0, 8 }, Case { 120.0f, 260.0, 5 }, Case { 120.0f, 700.0, 10 },
                          Case { 10.0f, 3000.0, 8 }, Case { 10.0f, 1500.0, 5 },
                          // A tempo that is not a finite number plays as 20 BPM, so taps are matched as at 20 BPM.
                          Case { std::numeric_limits<float>::quiet_NaN(), 3000.0, 8 },
                          Case { std::numeric_limits<float>::infinity(), 3000.0, 8 } })
    {
        // Set before the taps, since matching reads the host tempo when each click lands.
        processor.hostBpm.store (c.bpm);
        editor.tapCount = 0;
        tap ({ c.gap });
        // The parameter keeps its 0.1 ms grid, so k / 13 lands within a hair of the row.
        EXPECT_NEAR (delayNormalised(), (float) c.row / 13.0f, 2e-5f) << c.gap << " ms at " << c.bpm;
    }
}

TEST_F (TapTempoTest, FirstClickOfANewEditorOnlyStartsASeries)
{
    const auto before = delayMs();
    // Uses the real clock; a first click only stamps lastTapTime.
    editor.tapTempo();
    EXPECT_EQ (editor.tapCount, 0);
    EXPECT_EQ (delayMs(), before);
    EXPECT_GT (editor.lastTapTime, 0.0);
}

TEST_F (TapTempoTest, TapIsLitOnlyWhileHeld)
{
    // The light follows the press state, not a click.
    editor.tapButton.setState (juce::Button::buttonDown);
    EXPECT_TRUE (editor.tapButton.getToggleState());
    editor.tapButton.setState (juce::Button::buttonNormal);
    EXPECT_FALSE (editor.tapButton.getToggleState());
}
