/*
 * Tests FrequencyCurve, which draws the EQ response from the processor's parameters. The tests
 * cover its peak and cut paths, the magnitude arrays behind them, the level-to-y mapping, the
 * overlay when bypassed or with the EQ off, its behaviour before the first prepare, and the rule
 * that a change off the message thread neither waits on a paint nor allocates. The fixture owns a
 * processor and a 600 x 240 curve. Its setParameter calls refreshIfStale after each change, so the
 * paths show the change without a paint.
 */
#include "AllocationGuard.h"
#include "FrequencyCurve.h"
#include "Palette.h"
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <future>


namespace
{
// From the responseToY checks below, y = (1 - (dB + 24) / 48) h. Here 0 dB is y 120, each dB is 5
// pixels, and +24 and -24 dB are the top and bottom edges.
constexpr float width = 600.0f, height = 240.0f;

class FrequencyCurveTest : public ::testing::Test
{
protected:
    explicit FrequencyCurveTest (bool prepare = true)
    {
        // Skipping the prepare leaves the processor's sample rate at 0, as
        // UnpreparedFrequencyCurveTest needs.
        if (prepare)
            testing_helpers::prepareStereo (processor, 44100.0, 512);
        curve = std::make_unique<FrequencyCurve> (processor);
        curve->setSize ((int) width, (int) height);
    }

    void allFlat()
    {
        // With every band off and the cuts at 10 Hz and 22 kHz, both responses are flat over the
        // drawn range.
        for (const char* id : { "Peak1On", "Peak2On", "Peak3On" })
            setParameter (processor, id, 0.0f);
        setParameter (processor, "LowCut", 10.0f);
        setParameter (processor, "HighCut", 22000.0f);
    }

    /** Sets a parameter as the host would, then lets the message thread catch up. */
    void setParameter (OmbriveProcessor& p, const juce::String& id, float value)
    {
        testing_helpers::setParameter (p, id, value);
        curve->refreshIfStale();
    }

    juce::Image render()
    {
        // The image starts fully transparent, so only what paint draws has any alpha.
        juce::Image image (juce::Image::ARGB, (int) width, (int) height, true);
        juce::Graphics g (image);
        curve->paint (g);
        return image;
    }

    OmbriveProcessor processor;
    std::unique_ptr<FrequencyCurve> curve;
};

/** An unprepared processor: its sample rate is still 0. */
class UnpreparedFrequencyCurveTest : public FrequencyCurveTest
{
protected:
    UnpreparedFrequencyCurveTest() : FrequencyCurveTest (false) {}
};

void expectSliver (const juce::Path& path)
{
    // A flat response is a band 0.5 pixels high, spanning the full width just above the 0 dB line:
    // y 119.5 to 120.
    const auto bounds = path.getBounds();
    EXPECT_FLOAT_EQ (bounds.getX(), 0.0f);
    EXPECT_FLOAT_EQ (bounds.getRight(), width);
    EXPECT_NEAR (bounds.getY(), height * 0.5f - 0.5f, 1.0e-3f);
    EXPECT_NEAR (bounds.getBottom(), height * 0.5f, 1.0e-3f);
}
} // namespace

TEST_F (FrequencyCurveTest, BandsOffAndFlatCutsLeaveAHalfPixelSliver)
{
    allFlat();
    expectSliver (curve->peakPath);
    expectSliver (curve->cutPath);

    // 600 frequencies from 20 Hz, 60 per octave.
    EXPECT_DOUBLE_EQ (curve->frequencies[0], 20.0);
    // 20 * 2^(599 / 60) = 20 * 2^9.983, about 20244.8 Hz.
    EXPECT_NEAR (curve->frequencies[599], 20244.8, 0.1);
}

TEST_F (FrequencyCurveTest, LowCutIsDrawnOnlyWhereItCutsAt20Hz)
{
    allFlat();
    // At 10 Hz the low cut leaves every drawn frequency at exactly 1, so the cut contributes
    // nothing.
    for (auto v : curve->cutMagnitudes[0])
        ASSERT_EQ (v, 1.0);

    setParameter (processor, "LowCut", 150.0f);
    EXPECT_LT (curve->cutMagnitudes[0][0], 0.88);
    EXPECT_NEAR (curve->cutMagnitudes[0][599], 1.0, 0.01);
    EXPECT_GT (curve->cutPath.getBounds().getBottom(), height); // steep below the cut, out of the frame
}

TEST_F (FrequencyCurveTest, PeakAreaFollowsTheBandsThatAreOn)
{
    allFlat();
    setParameter (processor, "Peak1On", 1.0f);
    setParameter (processor, "Peak1Freq", 1000.0f);
    setParameter (processor, "Peak1Gain", -12.0f);

    // A cut dips below the 0 dB line, down to y (-12 dB) - 0.5.
    EXPECT_NEAR (curve->peakPath.getBounds().getBottom(), 0.75f * height - 0.5f, 0.5f);
    EXPECT_NEAR (curve->peakPath.getBounds().getY(), height * 0.5f - 0.5f, 0.05f);

    // Switched off, it vanishes although its magnitudes are kept.
    setParameter (processor, "Peak1On", 0.0f);
    expectSliver (curve->peakPath);
    // -12 dB is a magnitude of about 0.25, so the minimum must fall below 0.3 even while the band
    // is hidden.
    EXPECT_LT (*std::min_element (curve->bandMagnitudes[0].begin(), curve->bandMagnitudes[0].end()), 0.3);
}

TEST_F (FrequencyCurveTest, ResponsesWithoutALevelLieAtTheFloor)
{
    // -100 dB gives (1 + 76 / 48) * 240, about 620, far below the frame. 1e-9 is -180 dB, so
    // levels below the floor are held at it, along with zero, negative and NaN values.
    const auto floorY = (1.0f - (-100.0f + 24.0f) / 48.0f) * height;

    for (double m : { 0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), 1.0e-9 })
        EXPECT_FLOAT_EQ (FrequencyCurve::responseToY (m, height), floorY) << m;

    EXPECT_FLOAT_EQ (FrequencyCurve::responseToY (1.0, height), height * 0.5f);
    EXPECT_FLOAT_EQ (FrequencyCurve::responseToY (std::pow (10.0, 24.0 / 20.0), height), 0.0f);
}

TEST_F (FrequencyCurveTest, BypassOrEqOffFillsWithTheOverlay)
{
    allFlat();
    setParameter (processor, "Peak2On", 1.0f);
    setParameter (processor, "Peak2Freq", 640.0f);
    setParameter (processor, "Peak2Gain", 18.0f);
    // x 300 is 640 Hz, five octaves above 20 Hz and the 300th of the 600 frequencies. y 100 is 4
    // dB, well under the 18 dB boost.
    const int x = (int) (width * 0.5f), y = (int) (height * 0.5f) - 20; // inside the boost, above 0 dB

    const auto sameAsOverlay = [] (juce::Colour c)
    {
        return std::abs (c.getAlpha() - highlightOverlayColour.getAlpha()) <= 2
               && std::abs (c.getRed() - highlightOverlayColour.getRed()) <= 4;
    };

    EXPECT_FALSE (sameAsOverlay (render().getPixelAt (x, y)));

    // Each flag on its own must bring up the overlay; it is cleared again so the next flag is
    // checked alone.
    for (auto* flag : { &processor.bypassed, &processor.eqOff })
    {
        flag->store (true);
        EXPECT_TRUE (sameAsOverlay (render().getPixelAt (x, y)));
        flag->store (false);
    }
}

TEST_F (UnpreparedFrequencyCurveTest, DrawsFlatCurvesBeforeTheFirstPrepare)
{
    // With a sample rate of 0, even a 12 dB boost and a 500 Hz cut draw flat.
    setParameter (processor, "Peak1Gain", 12.0f);
    setParameter (processor, "LowCut", 500.0f);
    expectSliver (curve->peakPath);
    expectSliver (curve->cutPath);
}

// An editor opened before the host's first prepare must not keep its flat curves afterwards.
TEST_F (UnpreparedFrequencyCurveTest, FirstPrepareRedrawsTheCurves)
{
    setParameter (processor, "Peak1Gain", 12.0f);
    // The render after the prepare must rebuild the curves. A 12 dB boost reaches 60 pixels above
    // the 0 dB line, well past the 10 required.
    testing_helpers::prepareStereo (processor, 44100.0, 512);
    render();
    EXPECT_LT (curve->peakPath.getBounds().getY(), height * 0.5f - 10.0f);
}

TEST_F (FrequencyCurveTest, ChangesOffTheMessageThreadNeverWaitForAPaint)
{
    allFlat();
    setParameter (processor, "Peak1On", 1.0f);
    setParameter (processor, "Peak1Freq", 1000.0f);
    const auto before = curve->peakPath.getBounds();

    std::size_t allocations = 1;
    {
        // The message thread is painting: the curve is locked.
        const std::lock_guard<std::mutex> painting (curve->curveMutex);

        // The thread changes the parameter, then calls parameterChanged directly under
        // AllocationGuard. If that call waited for the mutex held above, wait_for would run out
        // instead of returning ready.
        auto automation = std::async (std::launch::async,
                                      [&]
                                      {
                                          auto* gain = processor.apvts.getParameter ("Peak1Gain");
                                          gain->setValueNotifyingHost (gain->convertTo0to1 (12.0f));
                                          const juce::String id ("Peak1Gain");
                                          AllocationGuard guard;
                                          curve->parameterChanged (id, 12.0f);
                                          allocations = guard.count();
                                      });

        // Only a hang waits this long.
        ASSERT_EQ (automation.wait_for (std::chrono::seconds (60)), std::future_status::ready);
    }

    EXPECT_EQ (allocations, 0u);
    // Rather than rebuilding, the call only marks the curves stale.
    EXPECT_TRUE (curve->curvesStale.load());

    // The next paint shows the change; the audio thread did none of the work.
    EXPECT_FLOAT_EQ (curve->peakPath.getBounds().getY(), before.getY());
    render();
    EXPECT_FALSE (curve->curvesStale.load());
    // The 12 dB boost moves the top about 60 pixels, more than 0.2 * 240 = 48.
    EXPECT_LT (curve->peakPath.getBounds().getY(), before.getY() - 0.2f * height);
}
