/*
 * Drives a DelayDisplay built on a real OmbriveProcessor's delay engine and parameter tree,
 * advancing it by calling timerCallback directly. The fixture sets parameters through
 * testing_helpers::setParameter and stores meter levels, push counts and write indices straight
 * into the engine's atomics. This fixes exactly what the display reads on the next tick or paint.
 * Tests then reach the display's members and static helpers to check particle seeding, screen
 * geometry and cached images, trail sampling and segment splitting, freeze capture, and that
 * painting stays inside the rounded screen.
 */
#include "DelayDisplay.h"
#include "OmbriveProcessor.h"
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

namespace
{
class DelayDisplayTest : public ::testing::Test
{
protected:
    // Sizing in the constructor lays out the screen area, cached images and trail point count
    // before any test body runs.
    DelayDisplayTest() { display.setSize (730, 1000); }

    void set (const char* id, float value) { testing_helpers::setParameter (processor, id, value); }

    /** Every ring entry at one magnitude. */
    void fillRings (float magnitude)
    {
        // Stores one level into each entry of every channel's ring; tests use it to make silence
        // or a steady level before placing single loud entries.
        for (auto& ring : processor.delayEngine.meterRings)
            for (auto& entry : ring)
                entry.store (magnitude);
    }

    // Declared before display, so it is constructed first; the display takes references to its
    // engine and apvts.
    OmbriveProcessor processor;
    DelayDisplay display { processor.delayEngine, processor.apvts };
};
} // namespace

TEST_F (DelayDisplayTest, ParticlesAreSeededWith2026InDrawOrder)
{
    // Replays the generator with the same seed, in the order the display draws a particle's
    // fields: x as the mean of two draws, then y, size, layer and phase.
    juce::Random random (2026);
    const auto a = random.nextFloat(), b = random.nextFloat();
    const auto& first = display.particles[0];
    EXPECT_FLOAT_EQ (first.x, (a + b) * 0.5f);
    EXPECT_FLOAT_EQ (first.y, random.nextFloat());
    EXPECT_FLOAT_EQ (first.size, random.nextFloat() * 0.8f + 0.6f);
    // Layer is six times a draw, truncated and held at 5 so that a draw of exactly 1 cannot give
    // layer 6.
    EXPECT_EQ (first.layer, std::min ((int) (random.nextFloat() * 6.0f), 5));
    EXPECT_FLOAT_EQ (first.phase, random.nextFloat() * 6.28f);

    // The second particle continues the same sequence.
    EXPECT_FLOAT_EQ (display.particles[1].x, (random.nextFloat() + random.nextFloat()) * 0.5f);

    // Tallies particles per layer; each of the six layers must hold more than 400.
    int perLayer[6] {};
    for (const auto& p : display.particles)
    {
        ASSERT_GE (p.layer, 0);
        ASSERT_LE (p.layer, 5);
        ++perLayer[p.layer];
        EXPECT_GE (p.size, 0.6f);
        EXPECT_LE (p.size, 1.4f);
        EXPECT_LT (p.phase, 6.28f);
    }
    for (auto count : perLayer)
        EXPECT_GT (count, 400);
}

TEST_F (DelayDisplayTest, ScreenGeometryAndCachedImagesFollowTheWidth)
{
    // At 730 px wide the background is cached at twice the component size (1460 x 2000). Halving
    // the size to 365 x 500 halves every screen figure: 123 to 61.5, 141 to 70.5, 481 to 240.5,
    // 731 to 365.5, and corner 38 to 19.
    EXPECT_EQ (display.screenArea, juce::Rectangle<float> (123.0f, 141.0f, 481.0f, 731.0f));
    EXPECT_FLOAT_EQ (display.screenCornerSize, 38.0f);
    EXPECT_EQ (display.backgroundImage.getWidth(), 1460);
    EXPECT_EQ (display.backgroundImage.getHeight(), 2000);

    display.setSize (365, 500);
    EXPECT_EQ (display.screenArea, juce::Rectangle<float> (61.5f, 70.5f, 240.5f, 365.5f));
    EXPECT_FLOAT_EQ (display.screenCornerSize, 19.0f);
    EXPECT_EQ (display.backgroundImage.getWidth(), 730);

    // The grain tile: white, alpha 0..11 from a generator seeded with 7, rows first.
    ASSERT_EQ (display.noiseImage.getWidth(), 64);
    ASSERT_EQ (display.noiseImage.getHeight(), 64);
    // x runs inside y, so the replayed seed-7 sequence matches the tile row by row; nextInt (12)
    // gives 0 to 11, and the highest value must actually reach 11.
    juce::Random random (7);
    int highest = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const auto pixel = display.noiseImage.getPixelAt (x, y);
            ASSERT_EQ ((int) pixel.getAlpha(), random.nextInt (12)) << x << "," << y;
            highest = std::max (highest, (int) pixel.getAlpha());
        }
    EXPECT_EQ (highest, 11);
}

TEST_F (DelayDisplayTest, FeedbackSetsTheVisibleParticles)
{
    struct Case
    {
        float feedbackPercent;
        int particles;
    };

    // Each case needs a tick so feedbackAmount picks up the parameter. The expected counts fit 80
    // + 2920 x f squared: f = 0 gives 80, 0.5 gives 810 and 1 gives 3000. 120 % is held at the
    // 3000 ceiling.
    for (const auto c : { Case { 0.0f, 80 }, Case { 50.0f, 810 }, Case { 100.0f, 3000 }, Case { 120.0f, 3000 } })
    {
        set ("Feedback", c.feedbackPercent);
        display.timerCallback();
        EXPECT_EQ (DelayDisplay::visibleParticleCount (display.feedbackAmount), c.particles) << c.feedbackPercent;
    }
}

TEST_F (DelayDisplayTest, LayerAlphaBytes)
{
    // Alpha bytes after converting the float alpha to a colour; each frozen layer is brighter than
    // the running one, and both rise with the layer index.
    const int running[] = { 36, 46, 55, 65, 75, 84 };
    const int frozen[] = { 57, 72, 87, 102, 117, 133 };

    for (int layer = 0; layer < 6; ++layer)
    {
        EXPECT_EQ ((int) juce::Colours::white.withAlpha (DelayDisplay::layerAlpha (layer, false)).getAlpha(),
                   running[layer]);
        EXPECT_EQ ((int) juce::Colours::white.withAlpha (DelayDisplay::layerAlpha (layer, true)).getAlpha(),
                   frozen[layer]);
    }
}

TEST_F (DelayDisplayTest, TrailSpansAndPointCounts)
{
    struct Case
    {
        float delayMs, entriesPerPeriod, span;
    };

    // The expected values follow 0.4 entries per millisecond of delay: 20 ms gives 8 and 500 ms
    // gives 200. The span is four periods, 32 and 800, held at 2040. At 1275 ms the 2040 is
    // reached exactly; at 3500 ms four periods would be 5600.
    for (const auto c : { Case { 20.0f, 8.0f, 32.0f }, Case { 500.0f, 200.0f, 800.0f },
                          Case { 1275.0f, 510.0f, 2040.0f }, Case { 3500.0f, 1400.0f, 2040.0f } })
    {
        display.smoothedDelayMs = c.delayMs;
        const auto geometry = display.paintGeometry();
        EXPECT_FLOAT_EQ (geometry.entriesPerPeriod, c.entriesPerPeriod) << c.delayMs;
        EXPECT_FLOAT_EQ (geometry.span, c.span) << c.delayMs;
    }

    // The fixture's 731 px high screen gives 365 trail points.
    EXPECT_EQ (display.paintGeometry().numPoints, 365);
    display.setSize (3000, 4110); // screen 3012 px high: capped at 512 points
    EXPECT_EQ (display.paintGeometry().numPoints, 512);
    display.setSize (3, 4); // screen under 4 px high
    EXPECT_EQ (display.paintGeometry().numPoints, 2);
}

TEST_F (DelayDisplayTest, TrailLevelsAreLinearInDecibelsBetweenMinus60And0)
{
    // Levels map -60 dB (0.001) to 0 and 0 dB (1.0) to 1, so -30 dB (0.0316) falls halfway;
    // anything above full scale is held at 1.
    EXPECT_FLOAT_EQ (DelayDisplay::trailLevel (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (DelayDisplay::trailLevel (0.001f), 0.0f);
    EXPECT_NEAR (DelayDisplay::trailLevel (0.03162278f), 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ (DelayDisplay::trailLevel (1.0f), 1.0f);
    EXPECT_FLOAT_EQ (DelayDisplay::trailLevel (4.0f), 1.0f);
}

TEST_F (DelayDisplayTest, TrailsReachExactlySpanEntriesBack)
{
    // 20 ms: the trails cover 32 entries; only the bottom point reads the entry 32 back.
    display.smoothedDelayMs = 20.0f;
    // The newest entry is at index 4, one before the write index.
    processor.delayEngine.meterWriteIndex.store (5);
    const auto geometry = display.paintGeometry();

    // Silences both rings, then puts a full-scale entry in ring 1 (the right trail) entriesBack
    // entries before the newest. The & 2047 wraps the index inside the 2048-entry ring.
    const auto peakWithLoudEntry = [&] (int entriesBack)
    {
        fillRings (0.0f);
        processor.delayEngine.meterRings[1][(5 - entriesBack - 1) & 2047].store (1.0f);
        return display.updateTrails (geometry);
    };

    EXPECT_NEAR (peakWithLoudEntry (32), 0.55f, 1e-6f); // the forward smoothing pass pulls the last point
    EXPECT_FLOAT_EQ (display.rightTrail[geometry.numPoints - 1], 0.55f);
    EXPECT_FLOAT_EQ (display.leftTrail[geometry.numPoints - 1], 0.0f);
    // The newest entry shows strongly, while 33 back lies one past the 32-entry span and
    // contributes nothing.
    EXPECT_GT (peakWithLoudEntry (0), 0.5f);
    EXPECT_FLOAT_EQ (peakWithLoudEntry (33), 0.0f);
}

TEST_F (DelayDisplayTest, NoRibbonsInSilence)
{
    juce::Image image (juce::Image::ARGB, 481, 731, true);
    juce::Graphics g (image);
    // The push count is set well above any span used here; drawEchoTrails returns a count that
    // must be zero in silence and above two at a steady 0.5.
    processor.delayEngine.meterPushCount.store (5000);

    fillRings (0.0f);
    auto geometry = display.paintGeometry();
    EXPECT_EQ (display.drawEchoTrails (g, geometry, display.updateTrails (geometry)), 0);

    fillRings (0.5f);
    EXPECT_GT (display.drawEchoTrails (g, geometry, display.updateTrails (geometry)), 2);
}

TEST_F (DelayDisplayTest, SegmentsKeepWithinOnePeriodAndAlternateSidesAcrossZero)
{
    // Just after the engine started: 8 entries a period, trails 32 entries back from P = 0.
    DelayDisplay::Segment segments[DelayDisplay::maxSegments];
    const int n = 65;
    // Position 0, span 32, 8 entries per period and 65 points: points fall half an entry apart and
    // the 32 entries cover four whole periods, -1 to -4.
    const int count = DelayDisplay::findSegments (0.0, 32.0, 8.0, n, segments);

    ASSERT_EQ (count, 4);
    const std::int64_t periods[] = { -1, -2, -3, -4 };
    const int sides[] = { 1, -1, 1, -1 };
    for (int s = 0; s < count; ++s)
    {
        EXPECT_EQ (segments[s].period, periods[s]);
        EXPECT_EQ (DelayDisplay::ribbonSide (segments[s].period), sides[s]);
        // Point j lies j / 2 entries back: the period's edge points (offset 0, within 0.24 of it) are left out.
        EXPECT_EQ (segments[s].first, 16 * s + 1);
        EXPECT_EQ (segments[s].last, 16 * s + 15);
    }

    // Even periods, zero included, give side -1 and odd periods side 1, so neighbouring segments
    // alternate.
    EXPECT_EQ (DelayDisplay::ribbonSide (0), -1);
    EXPECT_EQ (DelayDisplay::ribbonSide (1), 1);

    // A lone usable point makes no segment: one point a period.
    EXPECT_EQ (DelayDisplay::findSegments (1000.5, 32.0, 1.0, 33, segments), 0);
}

TEST_F (DelayDisplayTest, FreezeHoldsTheScrollAndCapturesAFreshCountAtEachEngagement)
{
    auto& engine = processor.delayEngine;
    // The smoothed delay starts at 500 ms, so a 500 ms target leaves it unchanged after one tick
    // while the scroll advances.
    engine.targetDelayMs.store (500.0f);

    display.timerCallback();
    EXPECT_FLOAT_EQ (display.smoothedDelayMs, 500.0f);
    const auto scrolled = display.scrollPhase;
    EXPECT_NEAR (scrolled, 0.033333335f / 3.0f, 1e-7f);

    engine.meterPushCount.store (100);
    engine.meterWriteIndex.store (100);
    // Engaging Freeze copies the engine's current push count and write index on that tick and
    // stops the scroll where it stands.
    set ("Freeze", 1.0f);
    display.timerCallback();
    EXPECT_TRUE (display.frozen);
    EXPECT_EQ (display.frozenPushCount, 100u);
    EXPECT_EQ (display.frozenWriteIndex, 100);
    EXPECT_FLOAT_EQ (display.scrollPhase, scrolled);

    // The engine goes on writing; the picture stands still, the animation clock does not.
    engine.meterPushCount.store (180);
    engine.meterWriteIndex.store (180);
    const auto time = display.animationTime;
    display.timerCallback();
    EXPECT_EQ (display.frozenPushCount, 100u);
    EXPECT_FLOAT_EQ (display.scrollPhase, scrolled);
    // animationTime gains 0.12 per tick whether frozen or not.
    EXPECT_FLOAT_EQ (display.animationTime, time + 0.12f);

    // Levels are read back from the index taken at the engagement.
    fillRings (0.0f);
    // Entry 99 is the newest as of the captured write index 100, while the live index has moved to
    // 180. The loud read therefore proves the trails use the frozen index.
    engine.meterRings[0][99].store (1.0f);
    display.smoothedDelayMs = 20.0f;
    EXPECT_GT (display.updateTrails (display.paintGeometry()), 0.5f);

    set ("Freeze", 0.0f);
    display.timerCallback();
    EXPECT_FALSE (display.frozen);
    EXPECT_GT (display.scrollPhase, scrolled);

    engine.meterPushCount.store (250);
    engine.meterWriteIndex.store (250);
    // A second engagement takes the counts as they stand now (250), not the ones kept from the
    // first.
    set ("Freeze", 1.0f);
    display.timerCallback();
    EXPECT_EQ (display.frozenPushCount, 250u);
    EXPECT_EQ (display.frozenWriteIndex, 250);
}

TEST_F (DelayDisplayTest, TickFollowsTheEngineAndTheParameters)
{
    // Before the first block the engine's target is 0: the smoothing heads for the 1 ms floor.
    display.timerCallback();
    // The first tick moves a quarter of the way from 500 toward the 1 ms floor: 500 + (1 - 500) x
    // 0.25 = 375.25.
    EXPECT_FLOAT_EQ (display.smoothedDelayMs, 500.0f + (1.0f - 500.0f) * 0.25f);

    set ("Wide", 40.0f);
    set ("Drive", 100.0f);
    set ("Noise", 25.0f);
    set ("Random", 60.0f);
    display.timerCallback();
    // Parameter percentages become 0 to 1 amounts on the next tick; 0.24 is two ticks of 0.12.
    EXPECT_FLOAT_EQ (display.wideAmount, 0.4f);
    EXPECT_FLOAT_EQ (display.driveAmount, 1.0f);
    EXPECT_FLOAT_EQ (display.noiseAmount, 0.25f);
    EXPECT_FLOAT_EQ (display.randomAmount, 0.6f);
    EXPECT_FLOAT_EQ (display.animationTime, 0.24f);
    EXPECT_GE (display.scrollPhase, 0.0f);
    EXPECT_LT (display.scrollPhase, 1.0f);
}

TEST_F (DelayDisplayTest, PaintsOnlyInsideTheScreen)
{
    // Steady levels, full feedback and full noise give the most particles and ribbons to look for.
    fillRings (0.5f);
    processor.delayEngine.meterPushCount.store (5000);
    set ("Feedback", 100.0f);
    set ("Noise", 100.0f);
    display.timerCallback();

    juce::Image image (juce::Image::ARGB, 730, 1000, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        display.paint (g);
    }

    // Screen centre lit by particles and ribbons; the corner outside the rounded clip keeps the bezel.
    bool lit = false;
    // Samples the centre column every 3 px until one pixel is brighter than 0.3.
    for (int y = 200; y < 800 && ! lit; y += 3)
        lit = image.getPixelAt (363, y).getBrightness() > 0.3f;
    EXPECT_TRUE (lit);

    // Draws only the cached background stretched over the component. The pixel at (124, 142) lies
    // inside the screen rectangle's top-left corner (123, 141) but outside its 38 px rounding, so
    // the full paint must match it exactly there.
    juce::Image bezelOnly (juce::Image::ARGB, 730, 1000, true);
    {
        juce::Graphics g (bezelOnly);
        g.fillAll (juce::Colours::black);
        g.drawImage (display.backgroundImage, display.getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    }
    EXPECT_EQ (image.getPixelAt (124, 142), bezelOnly.getPixelAt (124, 142));

    // Before the first layout there is no screen: nothing is drawn.
    DelayDisplay unsized (processor.delayEngine, processor.apvts);
    // An unsized display paints nothing, so the blank image stays fully transparent.
    juce::Image blank (juce::Image::ARGB, 50, 50, true);
    {
        juce::Graphics g (blank);
        unsized.paint (g);
    }
    EXPECT_EQ (blank.getPixelAt (25, 25).getAlpha(), 0);
}
