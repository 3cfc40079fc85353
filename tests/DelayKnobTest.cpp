#include "DelayKnob.h"
#include "OmbriveProcessor.h"

#include <gtest/gtest.h>

namespace
{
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

    for (const auto c : { Case { 20.0, "20.0" }, Case { 99.94, "99.9" }, Case { 100.0, "100" }, Case { 350.0, "350" },
                          Case { 688.3, "688.3" }, Case { 1234.5, "1234.5" }, Case { 3500.0, "3500" } })
        EXPECT_EQ (delayKnob::delayMsText (c.value), juce::String (c.text)) << c.value;
}

TEST (DelayKnobTest, SyncRangeHasFourteenPositionsWithTheirLabels)
{
    const auto range = delayRange();
    const auto sync = delayKnob::makeSyncRange (range);
    const auto text = delayKnob::makeSyncDelayText (range);

    EXPECT_DOUBLE_EQ (sync.start, 20.0);
    EXPECT_DOUBLE_EQ (sync.end, 3500.0);
    EXPECT_EQ (text (20.0), "1/32");
    EXPECT_EQ (text (3500.0), "1/1");
    EXPECT_EQ (text (range.convertFrom0to1 (8.0f / 13.0f)), "1/4");
    EXPECT_NEAR (range.convertFrom0to1 (8.0f / 13.0f), 688.3, 0.05);

    juce::StringArray seen;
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
    const auto ms = delayKnob::makeMsRange (delayRange());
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

    for (const auto c : { Case { 500.0, 120.0, "1/4" }, Case { 260.0, 120.0, "1/8" }, Case { 700.0, 120.0, "1/2T" },
                          Case { 62.5, 120.0, "1/32" }, Case { 9000.0, 120.0, "1/1" },
                          // Below 20 BPM a beat counts as 3000 ms.
                          Case { 3000.0, 10.0, "1/4" }, Case { 3000.0, 0.0, "1/4" }, Case { 1500.0, 19.0, "1/8" } })
        EXPECT_STREQ (syncDivisions[(size_t) delayKnob::nearestSyncDivision (c.intervalMs, c.bpm)].label, c.label)
            << c.intervalMs << " ms at " << c.bpm;
}
