#include "Frame.h"

#include <gtest/gtest.h>

namespace
{
const juce::Colour minorLine { 0xFF4A4B4B };
const juce::Colour border { 0xFF191A1A };
const juce::Colour dbLabel { 0xFF7D7D7D };
const juce::Colour frequencyLabel { 0xFFCFCFCF };

bool sameColour (juce::Colour a, juce::Colour b, int tolerance = 0)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

/** Bounds of the inked pixels of an image inside area, and the colour of its most opaque pixel. */
struct Ink
{
    juce::Rectangle<int> bounds;
    juce::Colour strongest;
};

Ink inkIn (const juce::Image& image, juce::Rectangle<int> area)
{
    Ink ink;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getAlpha() == 0)
                continue;
            const juce::Rectangle<int> pixel (x, y, 1, 1);
            ink.bounds = ink.bounds.isEmpty() ? pixel : ink.bounds.getUnion (pixel);
            if (c.getAlpha() > ink.strongest.getAlpha())
                ink.strongest = c;
        }

    return ink;
}
} // namespace

TEST (FrameTest, GridLinesLieOnTheSharedAxes)
{
    // At 1000 x 600 these lines fall on whole pixels: 40 Hz at x 100, 80 Hz at 200, the dB lines at 150, 300, 450.
    Frame frame;
    frame.setSize (1000, 600);
    const auto& grid = frame.gridImage;

    for (int x : { 100, 200 })
        EXPECT_EQ (grid.getPixelAt (x, 225).getARGB(), minorLine.getARGB()) << x;
    for (int y : { 150, 300, 450 })
        EXPECT_EQ (grid.getPixelAt (500, y).getARGB(), minorLine.getARGB()) << y;

    // Between lines only the dark gradient shows.
    EXPECT_LT (grid.getPixelAt (150, 225).getBrightness(), minorLine.getBrightness());

    // The major lines (100 Hz at x 232.2, 1 kHz at 564.4, 10 kHz at 896.6) are brighter than the minor ones.
    // A line off the pixel grid covers its first column by the fraction it overlaps.
    for (float exact : { 232.193f, 564.386f, 896.578f })
    {
        const int x = (int) exact;
        const auto coverage = (float) (x + 1) - exact;
        const auto background = grid.getPixelAt (x - 3, 225);
        const auto expected = background.interpolatedWith (juce::Colour (0xFF565757), coverage);
        EXPECT_TRUE (sameColour (grid.getPixelAt (x, 225), expected, 2)) << x;
    }

    // Three-pixel border along the top and the left, over the +24 dB line.
    for (int i : { 0, 1, 2 })
    {
        EXPECT_EQ (grid.getPixelAt (500, i).getARGB(), border.getARGB()) << i;
        EXPECT_EQ (grid.getPixelAt (i, 225).getARGB(), border.getARGB()) << i;
    }
    EXPECT_NE (grid.getPixelAt (500, 3).getARGB(), border.getARGB());

    // The gradient: brightest near (0.35 w, 0.09 h), darkest towards (0.75 w, 0.99 h).
    EXPECT_TRUE (sameColour (grid.getPixelAt (350, 54), juce::Colour (0xFF282929), 1));
    EXPECT_GT (grid.getPixelAt (350, 60).getBrightness(), grid.getPixelAt (740, 590).getBrightness());
}

TEST (FrameTest, LabelsSitInTheirAreasAtTwoSizes)
{
    struct Case
    {
        int w, h;
        int rowTop;    // trunc (0.04 h) - 14
        int x100, x1k; // round (x (f))
        bool topLabelClearOfRow;
    };

    // 550 x 224 is the frame of a 900 x 600 editor; 200 pixels high puts the row above the top edge.
    for (const auto& c : { Case { 550, 224, -6, 128, 310, true }, Case { 1000, 600, 10, 232, 564, true },
                           Case { 300, 200, -6, 70, 169, false } })
    {
        Frame frame;
        frame.setSize (c.w, c.h);
        const auto& labels = frame.labelImage;
        const auto context = juce::String (c.w) + " x " + juce::String (c.h);

        for (int centre : { c.x100, c.x1k })
        {
            const auto ink = inkIn (labels, { centre - 21, c.rowTop, 42, 28 });
            ASSERT_FALSE (ink.bounds.isEmpty()) << context;
            EXPECT_NEAR (ink.bounds.getCentreX(), centre, 2) << context;
            EXPECT_NEAR (ink.bounds.getCentreY(), c.rowTop + 14, 2) << context;
            EXPECT_TRUE (sameColour (ink.strongest.withAlpha ((juce::uint8) 255), frequencyLabel, 2)) << context;
        }

        const auto twenty = inkIn (labels, { 0, c.rowTop, 30, 28 });
        ASSERT_FALSE (twenty.bounds.isEmpty()) << context;
        EXPECT_GE (twenty.bounds.getX(), 2);
        EXPECT_LE (twenty.bounds.getX(), 4);

        // dB labels right-aligned at w - 8, on a scale of h - 22 so that +24 and -24 stay inside.
        for (int dB : { 24, 12, -12, -24 })
        {
            if (dB == 24 && ! c.topLabelClearOfRow)
                continue; // on a narrow frame "24" shares its columns with "10k"

            const int top = juce::roundToInt ((1.0 - (dB + 24) / 48.0) * (c.h - 22)) - 1;
            const auto ink = inkIn (labels, { c.w - 32, top, 24, 28 }); // right-aligned texts end at w - 8
            ASSERT_FALSE (ink.bounds.isEmpty()) << context << " " << dB;
            EXPECT_NEAR (ink.bounds.getRight(), c.w - 8, 2) << context << " " << dB;
            EXPECT_NEAR (ink.bounds.getCentreY(), top + 14, 2) << context << " " << dB;
            EXPECT_TRUE (sameColour (ink.strongest.withAlpha ((juce::uint8) 255), dbLabel, 2)) << context;
        }

        // No 0 dB label, and nothing outside the label areas.
        EXPECT_TRUE (inkIn (labels, { c.w - 50, c.h / 2 - 4, 42, 8 }).bounds.isEmpty()) << context;
        EXPECT_TRUE (inkIn (labels, { c.x100 + 25, c.h / 3, c.x1k - c.x100 - 50, c.h / 3 }).bounds.isEmpty()) << context;
    }
}

TEST (FrameTest, LabelImageIsClearedOnEveryRender)
{
    Frame frame;
    frame.setSize (1000, 600);
    frame.setSize (500, 300);

    EXPECT_TRUE (inkIn (frame.labelImage, { 500, 0, 1300, 1200 }).bounds.isEmpty());
    EXPECT_TRUE (inkIn (frame.labelImage, { 0, 300, 1800, 900 }).bounds.isEmpty());
}

TEST (FrameTest, ZeroWidthDrawsNoHorizontalLinesAndZeroHeightNoVerticalOnes)
{
    {
        Frame frame;
        frame.setSize (0, 100);
        // Every vertical line lands on x 0; the border covers columns 0 to 2.
        for (int x : { 0, 1, 2 })
            EXPECT_EQ (frame.gridImage.getPixelAt (x, 50).getARGB(), border.getARGB()) << x;
        EXPECT_EQ (frame.gridImage.getPixelAt (3, 50).getAlpha(), 0);
        EXPECT_EQ (frame.gridImage.getPixelAt (10, 1).getAlpha(), 0);
    }
    {
        Frame frame;
        frame.setSize (100, 0);
        // The horizontal lines all land on rows 0 to 2, under the border; no column is drawn below them.
        EXPECT_EQ (frame.gridImage.getPixelAt (50, 0).getARGB(), border.getARGB());
        for (int x : { 0, 1, 2, 50 })
            EXPECT_EQ (frame.gridImage.getPixelAt (x, 5).getAlpha(), 0) << x;
    }
}
