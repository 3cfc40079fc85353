/*
 * Holds the layout arithmetic for the custom look. It picks a button image family from a button's
 * width and height, cuts that family's image into source and destination slices, and places hover
 * overlays, text, icons, knob parts, the value box, the linear track and the menu font. Every
 * function takes sizes and returns plain rectangles, transforms or values, and none keeps state. A
 * caller passes the result of textButtonShape to buttonSlices along with the image's size.
 */
#include "ControlGeometry.h"

namespace ControlGeometry
{
// The checks run in order, so the first match wins. At h = 20: 60 x 20 with the wide property
// gives wide, and without it gives accentSlices (60 >= 42). 41 x 20 gives pill (38 < 41 < 42), 30
// x 20 gives accentHalfCaps, and 20 x 30 gives none. A 0 x 0 button counts as round.
ButtonShape textButtonShape (int w, int h, bool wideProperty)
{
    if (wideProperty && w > 2 * h)
        return ButtonShape::wide;
    if (w == h)
        return ButtonShape::round;
    if (2 * h - 2 < w && w < 2 * h + 2)
        return ButtonShape::pill;
    if (w >= 2 * h + 2)
        return ButtonShape::accentSlices;
    if (h < w)
        return ButtonShape::accentHalfCaps;
    return ButtonShape::none;
}

std::vector<ImageSlice> buttonSlices (ButtonShape shape, int w, int h, int iw, int ih)
{
    // A null image arrives as 0 x 0 and produces no draw calls.
    if (iw <= 0 || ih <= 0)
        return {};

    // The caps are square. An ih-wide end of the image maps to an h-wide end of the button.
    const ImageSlice leftCap { { 0, 0, ih, ih }, { 0, 0, h, h } };
    const ImageSlice rightCap { { iw - ih, 0, ih, ih }, { w - h, 0, h, h } };
    const auto halfIh = (int) (0.5 * ih);

    switch (shape)
    {
        case ButtonShape::wide:
            // The middle slice stretches the image between the two caps. The max keeps its source
            // at least 1 px wide when the image is no wider than two caps.
            return { leftCap, rightCap, { { ih, 0, std::max (1, iw - 2 * ih), ih }, { h, 0, w - 2 * h, h } } };
        case ButtonShape::round:
        case ButtonShape::pill:
            return { { { 0, 0, iw, ih }, { 0, 0, w, h } } };
        case ButtonShape::accentSlices:
            // Unlike wide, only a strip half a cap wide, taken just after the left cap, is
            // stretched across the middle.
            return { leftCap, rightCap, { { ih, 0, halfIh, ih }, { h, 0, w - 2 * h, h } } };
        case ButtonShape::accentHalfCaps:
        {
            const auto halfH = (int) (0.5 * h);
            return { { { 0, 0, halfIh, ih }, { 0, 0, halfH, h } },
                     { { (int) (iw - 0.5 * ih), 0, ih, ih }, { (int) (w - 0.5 * h), 0, h, h } },
                     { { halfIh, 0, (int) (0.6 * ih), ih }, { halfH, 0, w - h, h } } };
        }
        case ButtonShape::none:
            break;
    }

    return {};
}

juce::Rectangle<float> hoverOverlayArea (int w, int h)
{
    const auto fw = (float) w;
    const auto fh = (float) h;

    // A square button is inset 10 % on each side. Up to about 2:1 the inset is 5 % across, and
    // beyond that it is 3 %. Example: 100 x 40 gives (3, 6, 94, 28).
    if (w == h)
        return { 0.1f * fw, 0.1f * fh, 0.8f * fw, 0.8f * fh };
    if (w < 2 * h + 3)
        return { 0.05f * fw, 0.15f * fh, 0.9f * fw, 0.7f * fh };
    return { 0.03f * fw, 0.15f * fh, 0.94f * fw, 0.7f * fh };
}

juce::Rectangle<int> buttonTextArea (int w, int h, bool connectedOnLeft, bool connectedOnRight)
{
    const auto yIndent = juce::roundToInt (0.1f * (float) h);

    // A button this low has no room for text, and the indents would divide by zero.
    if (yIndent <= 0)
        return {};

    // Integer division throughout. Example: 80 x 30, not connected, gives yIndent = 3, corner 15,
    // and each side indent 15 / 3 = 5, so the area is (5, 4, 70, 24). A connected side gets 15 / 6
    // = 2 instead.
    const auto cornerSize = std::min (w, h) / 2;
    const auto leftIndent = cornerSize / (connectedOnLeft ? yIndent * 2 : yIndent);
    const auto rightIndent = cornerSize / (connectedOnRight ? yIndent * 2 : yIndent);
    const auto textWidth = w - leftIndent - rightIndent;

    if (textWidth <= 0)
        return {};

    return { leftIndent, yIndent + 1, textWidth, h - yIndent * 2 };
}

juce::Colour disabledTextColour (juce::Colour colour)
{
    // getAlpha is at most 255, so halving it and rounding gives at most 128. The min keeps the
    // cast within uint8.
    return colour.withAlpha ((juce::uint8) std::min (255, juce::roundToInt (colour.getAlpha() * 0.5)));
}

juce::AffineTransform imageButtonIconTransform (int iconW, int iconH, juce::Rectangle<int> iconArea, int w, int h)
{
    // The icon is stretched onto iconArea, scaled by 0.4 about the origin, then shifted by 0.3 of
    // the button. An iconArea covering the whole button therefore lands in its middle 40 %, from
    // 0.3 w to 0.7 w.
    const auto fit = juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                         .getTransformToFit ({ 0.0f, 0.0f, (float) iconW, (float) iconH }, iconArea.toFloat());
    return fit.scaled (0.4f).translated (0.3f * (float) w, 0.3f * (float) h);
}

Rotary rotary (int x, int y, int w, int h, float position, float startAngle, float endAngle)
{
    Rotary r;
    // Example: a 100 x 100 area gives radius 50 - 22 = 28. The angle moves linearly, so position
    // 0.5 sits midway between the start and end angles.
    r.radius = (float) std::min (h / 2, w / 2) - 0.22f * (float) w;
    r.centre = { (float) x + 0.5f * (float) w, (float) y + 0.5f * (float) h };
    r.angle = startAngle + position * (endAngle - startAngle);
    // The knob image is a w x w square raised by a tenth of w, so w = 100 puts it at y = -10.
    r.knobImageArea = { 0, (int) (-0.1 * w), w, w };
    return r;
}

juce::Path Rotary::pointer() const
{
    juce::Path p;
    // The bar is 4 px wide and starts 1 px beyond the radius, above the origin. It is built
    // pointing up, rotated by the angle, then moved to the centre less 1 px.
    p.addRectangle (-2.0f, -radius - 1.0f, 4.0f, 0.55f * radius + 1.0f);
    p.applyTransform (juce::AffineTransform::rotation (angle).translated (centre.x, centre.y - 1.0f));
    return p;
}

juce::Rectangle<float> Rotary::valueBoxRim (int h, int textBoxW, int textBoxH) const
{
    // The rim starts 3 px below the rotary area's height h and is 6 px shorter than the text box.
    return { centre.x - 0.5f * (float) textBoxW, (float) h + 3.0f, (float) textBoxW, (float) textBoxH - 6.0f };
}

juce::Rectangle<float> Rotary::valueBoxFill (int h, int textBoxW, int textBoxH) const
{
    return { centre.x - 0.5f * (float) textBoxW - 1.0f, (float) h + 2.0f, (float) textBoxW - 1.0f,
             (float) textBoxH - 6.0f };
}

LinearTrack linearTrack (int x, int w, float sliderPos, float minSliderPos, float maxSliderPos)
{
    LinearTrack t;
    // The track is 40 % of the width, centred on the slider. Example: min 10, max 110 and pos 60
    // give thumbY = 30 + 51 = 81.
    t.trackW = (int) (0.4 * w);
    t.trackX = (float) x + 0.5f * (float) w - 0.5f * (float) t.trackW;
    t.corner = (float) (t.trackW / 2);
    t.thumbY = 0.3f * (maxSliderPos - minSliderPos) + 0.85f * sliderPos;
    return t;
}

juce::Font menuItemFont (juce::Font base, int itemHeight)
{
    // Example: a 25 px item gives a 16 px font. The clamp keeps the height positive, and only the
    // bold flag is cleared, so other style flags stay.
    base.setHeight (juce::jlimit (0.1f, 10000.0f, 0.64f * (float) itemHeight));
    return base.withStyle (base.getStyleFlags() & ~juce::Font::bold);
}
} // namespace ControlGeometry
