/*
 * Checks the ControlGeometry layout helpers against hand-worked numbers. The helpers cover the
 * text-button shape and the image slices that draw it, the hover overlay, the text area, the
 * disabled colour, the image-button icon transform, rotary knob and linear track geometry, and
 * menu fonts. Each test calls one free function with fixed sizes. It compares rectangles exactly,
 * or floats within 1e-4, so a changed rounding step or proportion shows up as a failing case.
 */
#include <gtest/gtest.h>

#include "ControlGeometry.h"

using namespace ControlGeometry;
using R = juce::Rectangle<int>;

namespace
{
// One row of the shape table: the size and wide flag passed to textButtonShape, the shape it must
// choose, and the slices buttonSlices must then return.
struct ButtonCase
{
    int w, h;
    bool wideProperty;
    ButtonShape shape;
    std::vector<ImageSlice> slices; // for the image that shape uses
};

// ASSERT_EQ on the sizes returns before the loop, so a short list is never indexed past its end;
// each mismatch reports its slice index.
void expectSlices (const std::vector<ImageSlice>& actual, const std::vector<ImageSlice>& expected)
{
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_EQ (actual[i].source, expected[i].source) << "slice " << i;
        EXPECT_EQ (actual[i].destination, expected[i].destination) << "slice " << i;
    }
}
} // namespace

TEST (ControlGeometry, ButtonShapesAndSlices)
{
    // A single slice mapping the whole iw x ih image onto the whole w x h button, for shapes drawn
    // without cutting.
    const auto stretched = [] (int iw, int ih, int w, int h) { return ImageSlice { R (0, 0, iw, ih), R (0, 0, w, h) }; };

    // At height 30, widths 59 to 61 stay pill, 62 becomes accentSlices, 30 is round, 20 gets no
    // shape and 50 gets half caps. For 62 x 30 the right cap starts at 62 - 30 = 32 and the middle
    // fills the 2 columns between the caps. With the wide flag at 100 x 30 the right cap sits at
    // 100 - 30 = 70 and one source column is stretched over the 40 between.
    const std::vector<ButtonCase> cases {
        // About 2:1 shows the whole pill, stretched.
        { 60, 30, false, ButtonShape::pill, { stretched (400, 200, 60, 30) } },
        { 59, 30, false, ButtonShape::pill, { stretched (400, 200, 59, 30) } },
        { 61, 30, false, ButtonShape::pill, { stretched (400, 200, 61, 30) } },
        // Longer: accent pill, 30 x 30 caps and a middle 2 wide cut from 100 columns.
        { 62, 30, false, ButtonShape::accentSlices,
          { { R (0, 0, 200, 200), R (0, 0, 30, 30) }, { R (200, 0, 200, 200), R (32, 0, 30, 30) },
            { R (200, 0, 100, 200), R (30, 0, 2, 30) } } },
        { 30, 30, false, ButtonShape::round, { stretched (200, 200, 30, 30) } },
        { 20, 30, false, ButtonShape::none, {} },
        // Between square and 2:1: half caps of 15 and a middle 20 wide at x = 15.
        { 50, 30, false, ButtonShape::accentHalfCaps,
          { { R (0, 0, 100, 200), R (0, 0, 15, 30) }, { R (300, 0, 200, 200), R (35, 0, 30, 30) },
            { R (100, 0, 120, 200), R (15, 0, 20, 30) } } },
        // "wideButton": the pill in three slices, the middle the single column at x = 200.
        { 100, 30, true, ButtonShape::wide,
          { { R (0, 0, 200, 200), R (0, 0, 30, 30) }, { R (200, 0, 200, 200), R (70, 0, 30, 30) },
            { R (200, 0, 1, 200), R (30, 0, 40, 30) } } },
        // Not wider than 2:1, so not wide after all.
        { 60, 30, true, ButtonShape::pill, { stretched (400, 200, 60, 30) } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h) + (c.wideProperty ? " wide" : ""));
        // The shape is checked first, and its slices are then built for that shape.
        const auto shape = textButtonShape (c.w, c.h, c.wideProperty);
        EXPECT_EQ (shape, c.shape);

        // Round buttons are sliced from a 200 x 200 image and other shapes from a 400 x 200 one,
        // matching the source rectangles in the table.
        const auto square = shape == ButtonShape::round;
        expectSlices (buttonSlices (shape, c.w, c.h, square ? 200 : 400, 200), c.slices);
    }

}

TEST (ControlGeometry, NullImageHasNoSlices)
{
    // A 0 x 0 image yields no slices for each listed shape, even at 62 x 30, which otherwise gives
    // three.
    for (auto shape : { ButtonShape::wide, ButtonShape::round, ButtonShape::pill, ButtonShape::accentSlices,
                        ButtonShape::accentHalfCaps })
        EXPECT_TRUE (buttonSlices (shape, 62, 30, 0, 0).empty());
}

TEST (ControlGeometry, HoverOverlay)
{
    // The expected areas are fractions of the size. At 30 x 30 the inset is a tenth on each side.
    // Wider cases keep y = 0.15 h = 4.5 and height 0.7 h = 21. The horizontal inset is 5 % with 90
    // % width at 62 (3.1, 55.8) and 20, and 3 % with 94 % width at 63 (1.89, 59.22).
    const struct
    {
        int w, h;
        juce::Rectangle<float> expected;
    } cases[] = {
        { 30, 30, { 3.0f, 3.0f, 24.0f, 24.0f } },
        { 62, 30, { 3.1f, 4.5f, 55.8f, 21.0f } },
        { 63, 30, { 1.89f, 4.5f, 59.22f, 21.0f } },
        { 20, 30, { 1.0f, 4.5f, 18.0f, 21.0f } },
    };

    for (const auto& c : cases)
    {
        const auto r = hoverOverlayArea (c.w, c.h);
        EXPECT_NEAR (r.getX(), c.expected.getX(), 1e-4) << c.w;
        EXPECT_NEAR (r.getY(), c.expected.getY(), 1e-4) << c.w;
        EXPECT_NEAR (r.getWidth(), c.expected.getWidth(), 1e-4) << c.w;
        EXPECT_NEAR (r.getHeight(), c.expected.getHeight(), 1e-4) << c.w;
    }
}

TEST (ControlGeometry, ButtonTextArea)
{
    // A 100 x 30 button with no connected edge starts its text at (5, 4). With the left edge
    // connected, the left indent halves from 5 to 2 and the width grows to 93 = 100 - 2 - 5.
    EXPECT_EQ (buttonTextArea (100, 30, false, false), R (5, 4, 90, 24));
    // Connected edges halve that side's indent.
    EXPECT_EQ (buttonTextArea (100, 30, true, false), R (2, 4, 93, 24));
    // Too low to indent (yIndent 0): no text, and no division by zero.
    for (int h = 0; h <= 5; ++h)
        EXPECT_TRUE (buttonTextArea (40, h, false, false).isEmpty()) << h;
    // Height 6 is the first in this range that leaves room for text.
    EXPECT_FALSE (buttonTextArea (40, 6, false, false).isEmpty());
}

TEST (ControlGeometry, DisabledTextHalvesAlpha)
{
    // Only the alpha byte changes: 255 halves to 128 (0x80) with the colour bytes kept, and 10
    // (0x0A) halves to 5.
    EXPECT_EQ (disabledTextColour (juce::Colour (0xFF2AD663)), juce::Colour (0x802AD663));
    EXPECT_EQ (disabledTextColour (juce::Colour (0x0A2AD663)).getAlpha(), 5);
}

TEST (ControlGeometry, ImageButtonIconFillsTheMiddle)
{
    // A 33 x 33 icon in a 100 x 100 button; mapping a 100 x 100 rectangle through the transform
    // shows a scale of 0.132 and an offset of 9.9 on both axes.
    const auto t = imageButtonIconTransform (100, 100, { 0, 0, 33, 33 }, 33, 33);
    const auto r = juce::Rectangle<float> (0.0f, 0.0f, 100.0f, 100.0f).transformedBy (t);
    EXPECT_NEAR (r.getX(), 9.9f, 1e-4);
    EXPECT_NEAR (r.getY(), 9.9f, 1e-4);
    EXPECT_NEAR (r.getWidth(), 13.2f, 1e-4);
    EXPECT_NEAR (r.getHeight(), 13.2f, 1e-4);
}

TEST (ControlGeometry, KnobAt100x100)
{
    // The proportion 0.5 over angles -2 to 2 lands on angle 0. The knob image is the 100 px square
    // raised by a tenth of its width, so it starts at y = -10.
    const auto knob = rotary (0, 0, 100, 100, 0.5f, -2.0f, 2.0f);

    EXPECT_FLOAT_EQ (knob.radius, 28.0f);
    EXPECT_EQ (knob.centre, juce::Point<float> (50.0f, 50.0f));
    EXPECT_FLOAT_EQ (knob.angle, 0.0f);
    EXPECT_EQ (knob.knobImageArea, R (0, -10, 100, 100));

    // Upright pointer: 4 wide, from 12.6 to 29 above the pivot (50, 49).
    const auto pointer = knob.pointer().getBounds();
    EXPECT_NEAR (pointer.getX(), 48.0f, 1e-4);
    EXPECT_NEAR (pointer.getWidth(), 4.0f, 1e-4);
    EXPECT_NEAR (pointer.getY(), 49.0f - 29.0f, 1e-4);
    EXPECT_NEAR (pointer.getBottom(), 49.0f - 12.6f, 1e-4);

    // The value box sits below the knob. The rim is 60 wide, centred at x = 20 with top y = 103.
    // The fill is one pixel up and left of it and 59 wide.
    EXPECT_EQ (knob.valueBoxRim (100, 60, 15), juce::Rectangle<float> (20.0f, 103.0f, 60.0f, 9.0f));
    EXPECT_EQ (knob.valueBoxFill (100, 60, 15), juce::Rectangle<float> (19.0f, 102.0f, 59.0f, 9.0f));

    // The knob square starts at x = 0 whatever the area's x, raised by a tenth of its width.
    EXPECT_EQ (rotary (7, 5, 89, 72, 0.0f, 0.0f, 1.0f).knobImageArea, R (0, -8, 89, 89));
}

TEST (ControlGeometry, LinearTrack)
{
    const auto t = linearTrack (0, 50, 100.0f, 10.0f, 200.0f);
    EXPECT_EQ (t.trackW, 20);
    EXPECT_FLOAT_EQ (t.trackX, 15.0f);
    EXPECT_FLOAT_EQ (t.corner, 10.0f);
    // The expected thumb position is left as 0.3 x 190 + 85 (= 142) so its factors stay visible.
    EXPECT_FLOAT_EQ (t.thumbY, 0.3f * 190.0f + 85.0f);
}

TEST (ControlGeometry, MenuItemFont)
{
    // The result's height comes from the size argument, not the source font's 17: 20 gives 12.8
    // and bold is dropped. Size 0 still yields a height of 0.1 rather than zero.
    const auto f = menuItemFont (juce::Font (17.0f, juce::Font::bold), 20);
    EXPECT_FLOAT_EQ (f.getHeight(), 12.8f);
    EXPECT_FALSE (f.isBold());
    EXPECT_FLOAT_EQ (menuItemFont (juce::Font (17.0f), 0).getHeight(), 0.1f);
}
