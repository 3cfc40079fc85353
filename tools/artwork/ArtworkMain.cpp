// Draws every image of the editor with the framework's graphics. Run it and commit its output:
//   OmbriveArtwork /usr/share/fonts/opentype/league-spartan/LeagueSpartan-Medium.otf resources/images

#include <juce_graphics/juce_graphics.h>

#include <cstring>
#include <iostream>

using juce::Colour;
using juce::Graphics;
using juce::Image;
using juce::Path;

namespace
{
const Colour green { 0xFF2AD663 };

Image newImage (int w, int h)
{
    return Image (Image::ARGB, w, h, true);
}

/** A blurred copy of a shape in one colour: shadows and glows. */
void drawBlurred (Graphics& g, int w, int h, const Path& shape, Colour colour, float blurRadius,
                  juce::Point<float> offset = {}, float strokeWidth = 0.0f)
{
    // Each call draws into its own full-canvas transparent mask, so the blur can spread past the
    // shape's own bounds without clipping, and the mask is composited at the canvas origin to
    // match the shape's coordinates.
    auto mask = newImage (w, h);
    {
        Graphics mg (mask);
        mg.setColour (colour);
        auto p = shape;
        p.applyTransform (juce::AffineTransform::translation (offset));

        // A positive strokeWidth blurs only an outline, which gives a ring-shaped glow; the
        // default 0 fills the shape, as for drop shadows.
        if (strokeWidth > 0.0f)
            mg.strokePath (p, juce::PathStrokeType (strokeWidth));
        else
            mg.fillPath (p);
    }

    // The kernel spans about two radii plus a centre tap: blurRadius 13 gives roundToInt (26) + 1
    // = 27 taps, blurRadius 2 gives 5.
    juce::ImageConvolutionKernel kernel (juce::roundToInt (blurRadius * 2.0f) + 1);
    kernel.createGaussianBlur (blurRadius);
    kernel.applyToImage (mask, mask, mask.getBounds());
    g.drawImageAt (mask, 0, 0);
}

// Built from a centre and radius, so concentric shapes in the images below share one centre by
// construction.
Path circle (float cx, float cy, float r)
{
    Path p;
    p.addEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
    return p;
}

// The corner radius of half the height turns each short side into a full semicircle, whatever the
// width.
Path pill (juce::Rectangle<float> r)
{
    Path p;
    p.addRoundedRectangle (r, 0.5f * r.getHeight());
    return p;
}

// Spans the gradient over the path's own bounds, so the top colour lands on its topmost edge and
// the bottom colour on its lowest, at any position.
void fillVertical (Graphics& g, const Path& p, Colour top, Colour bottom)
{
    const auto b = p.getBounds();
    g.setGradientFill ({ top, 0.0f, b.getY(), bottom, 0.0f, b.getBottom(), false });
    g.fillPath (p);
}

/** Soft highlight along the top edge of a shape, fading out towards its middle. */
void topHighlight (Graphics& g, const Path& p, float alpha, float width)
{
    const auto b = p.getBounds();
    g.setGradientFill ({ Colour (0xFFFFFFFF).withAlpha (alpha), 0.0f, b.getY(),
                         Colour (0x00FFFFFF), 0.0f, b.getCentreY(), false });
    g.strokePath (p, juce::PathStrokeType (width));
}

/** Pills are sliced by columns: make the middle exactly uniform so stretching shows no seams. */
void uniformMiddle (Image& image, int from, int to)
{
    // Raw pixel copies: going through Colour would re-premultiply and drift.
    const Image::BitmapData data (image, Image::BitmapData::readWrite);
    const auto source = image.getWidth() / 2;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = from; x < to; ++x)
            if (x != source)
                std::memcpy (data.getPixelPointer (x, y), data.getPixelPointer (source, y), (size_t) data.pixelStride);
}

//==============================================================================
Image knob()
{
    // Drawing order matters: the drop shadow first, then the body over it, ridges on the body,
    // then the cap with its own shadow, so each layer covers the one before.
    auto image = newImage (300, 300);
    Graphics g (image);
    const float c = 150.0f;

    drawBlurred (g, 300, 300, circle (c, c, 74.0f), Colour (0xC0000000), 13.0f, { 0.0f, 10.0f });

    const auto body = circle (c, c, 72.0f);
    fillVertical (g, body, Colour (0xFF4C4E50), Colour (0xFF131415));
    g.setColour (Colour (0xFF0B0B0C));
    g.strokePath (body, juce::PathStrokeType (2.0f));

    // Fine grip ridges on the skirt.
    for (int i = 0; i < 48; ++i)
    {
        // Angles run clockwise from twelve o'clock (x with sin, y with minus cos); 48 ridges are
        // 7.5 degrees apart, reaching from radius 63.5 to 70, inside the body's radius of 72.
        const auto a = juce::MathConstants<float>::twoPi * (float) i / 48.0f;
        const juce::Point<float> inner (c + 63.5f * std::sin (a), c - 63.5f * std::cos (a));
        const juce::Point<float> outer (c + 70.0f * std::sin (a), c - 70.0f * std::cos (a));
        g.setColour (Colour (0x40000000));
        g.drawLine ({ inner, outer }, 1.6f);
    }

    drawBlurred (g, 300, 300, circle (c, c, 60.0f), Colour (0x90000000), 4.0f, { 0.0f, 3.0f });
    const auto cap = circle (c, c, 60.0f);
    // The radial gradient is centred up and to the left of the cap's middle, so the lightest spot
    // sits off-centre towards the top left.
    g.setGradientFill ({ Colour (0xFF3F4143), c - 25.0f, c - 40.0f, Colour (0xFF1A1B1C), c + 30.0f, c + 55.0f, true });
    g.fillPath (cap);
    topHighlight (g, cap, 0.22f, 1.5f);
    g.setColour (Colour (0xFF0E0E0F));
    g.strokePath (circle (c, c, 60.5f), juce::PathStrokeType (1.0f));
    return image;
}

Image knobHover()
{
    // Only rings on a transparent canvas: it has the same 300 by 300 size and centre 150 as
    // knob(), so drawn at the same place the rings surround the body (radius 72) and the cap
    // (radius 60).
    auto image = newImage (300, 300);
    Graphics g (image);
    const float c = 150.0f;

    drawBlurred (g, 300, 300, circle (c, c, 82.0f), green.withAlpha (0.85f), 7.0f, {}, 5.0f);
    g.setColour (green);
    g.strokePath (circle (c, c, 82.0f), juce::PathStrokeType (2.5f));
    g.setColour (green.withAlpha (0.35f));
    g.strokePath (circle (c, c, 92.0f), juce::PathStrokeType (1.5f));
    g.setColour (green.withAlpha (0.30f));
    g.strokePath (circle (c, c, 61.0f), juce::PathStrokeType (2.0f));
    return image;
}

// The dimple's gradient runs light at the bottom, the reverse of the thumb's, so it reads as a
// hollow rather than a bump.
Image sliderThumb()
{
    auto image = newImage (200, 200);
    Graphics g (image);

    drawBlurred (g, 200, 200, circle (100.0f, 100.0f, 42.0f), Colour (0xB0000000), 8.0f, { 0.0f, 6.0f });
    const auto thumb = circle (100.0f, 100.0f, 42.0f);
    fillVertical (g, thumb, Colour (0xFFC3C5C7), Colour (0xFF626466));
    topHighlight (g, thumb, 0.5f, 2.0f);
    g.setColour (Colour (0xFF2A2B2C));
    g.strokePath (thumb, juce::PathStrokeType (1.5f));
    const auto dimple = circle (100.0f, 100.0f, 16.0f);
    fillVertical (g, dimple, Colour (0xFF6E7072), Colour (0xFFA9ABAD));
    return image;
}

enum class PillStyle { darkOff, darkOn, accentOff, accentOn };

Image pillButton (PillStyle style)
{
    // Drawing stays inside its own scope so the Graphics context is gone before uniformMiddle
    // reads and writes the pixels directly.
    auto image = newImage (400, 200);
    {
        Graphics g (image);
        // 20 pixels of margin at each side and 30 above and below leave room for the blur and the
        // 7-pixel downward shadow offset.
        const juce::Rectangle<float> area { 20.0f, 30.0f, 360.0f, 140.0f };
        const auto body = pill (area);

        drawBlurred (g, 400, 200, body, Colour (0xA0000000), 9.0f, { 0.0f, 7.0f });

        switch (style)
        {
            case PillStyle::darkOff:
                fillVertical (g, body, Colour (0xFF3C3D3E), Colour (0xFF202122));
                topHighlight (g, body, 0.16f, 2.0f);
                g.setColour (Colour (0xFF121313));
                g.strokePath (body, juce::PathStrokeType (2.0f));
                break;

            case PillStyle::darkOn:
                // In the on styles the glow is drawn before the body fill, so the fill covers its
                // inner half and only the outward glow shows around the coloured outline.
                drawBlurred (g, 400, 200, body, green.withAlpha (0.8f), 9.0f, {}, 6.0f);
                fillVertical (g, body, Colour (0xFF454748), Colour (0xFF272829));
                topHighlight (g, body, 0.14f, 2.0f);
                g.setColour (green.withAlpha (0.85f));
                g.strokePath (body, juce::PathStrokeType (3.0f));
                break;

            case PillStyle::accentOff:
                fillVertical (g, body, Colour (0xFF4BE880), Colour (0xFF1C9E48));
                topHighlight (g, body, 0.45f, 2.5f);
                g.setColour (Colour (0xFF0F5A29));
                g.strokePath (body, juce::PathStrokeType (2.0f));
                break;

            case PillStyle::accentOn:
                drawBlurred (g, 400, 200, body, green.withAlpha (0.75f), 9.0f, {}, 6.0f);
                fillVertical (g, body, Colour (0xFF1C5C33), Colour (0xFF0C3019));
                topHighlight (g, body, 0.18f, 2.0f);
                g.setColour (green.withAlpha (0.8f));
                g.strokePath (body, juce::PathStrokeType (3.0f));
                break;
        }
    }

    uniformMiddle (image, 100, 300);
    return image;
}

Image roundButton (bool on)
{
    auto image = newImage (200, 200);
    Graphics g (image);
    const auto disc = circle (100.0f, 100.0f, 76.0f);

    drawBlurred (g, 200, 200, disc, Colour (0xA8000000), 9.0f, { 0.0f, 7.0f });

    if (on)
    {
        // As with the pills, the glow goes down first; the on state has no top highlight, only the
        // green outline.
        drawBlurred (g, 200, 200, disc, green.withAlpha (0.85f), 8.0f, {}, 6.0f);
        fillVertical (g, disc, Colour (0xFF36383A), Colour (0xFF1B1C1D));
        g.setColour (green.withAlpha (0.9f));
        g.strokePath (disc, juce::PathStrokeType (3.5f));
    }
    else
    {
        fillVertical (g, disc, Colour (0xFF3E4041), Colour (0xFF1F2021));
        topHighlight (g, disc, 0.18f, 2.0f);
        g.setColour (Colour (0xFF111212));
        g.strokePath (disc, juce::PathStrokeType (2.0f));
    }

    return image;
}

Image powerIcon (bool on)
{
    auto image = newImage (100, 100);
    Graphics g (image);

    Path symbol;
    const float cx = 50.0f, cy = 55.0f, r = 31.0f;
    const auto gap = juce::degreesToRadians (38.0f);
    // Arc angles are also clockwise from the top, so the 38-degree gap on either side leaves a
    // 76-degree opening centred above the circle, where the bar sits.
    symbol.addCentredArc (cx, cy, r, r, 0.0f, gap, juce::MathConstants<float>::twoPi - gap, true);
    Path stroked;
    // Stroking turns the arc into a filled outline with rounded ends, so arc and bar merge into
    // one fillable path for both the glow and the fill.
    juce::PathStrokeType (9.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (stroked, symbol);
    Path bar;
    // The bar is 9 wide from 45.5, centred on x 50 like the arc, and runs from 10 down to 54, next
    // to the arc's centre at y 55.
    bar.addRoundedRectangle (45.5f, 10.0f, 9.0f, 44.0f, 4.5f);
    stroked.addPath (bar);

    if (on)
    {
        drawBlurred (g, 100, 100, stroked, green.withAlpha (0.9f), 4.0f);
        g.setColour (Colour (0xFF3BEA78));
        g.fillPath (stroked);
    }
    else
    {
        drawBlurred (g, 100, 100, stroked, Colour (0x90000000), 2.0f, { 0.0f, 2.0f });
        g.setColour (Colour (0xFF8E9092));
        g.fillPath (stroked);
    }

    return image;
}

Image delayDisplayBackground()
{
    const int w = 730, h = 1000;
    auto image = newImage (w, h);
    Graphics g (image);

    Path bezel;
    // The bezel leaves 51 pixels at the sides and top but only 39 below, part of which the
    // 14-pixel downward shadow offset fills.
    bezel.addRoundedRectangle (51.0f, 51.0f, 628.0f, 910.0f, 80.0f);
    drawBlurred (g, w, h, bezel, Colour (0xB0000000), 16.0f, { 0.0f, 14.0f });
    g.setGradientFill ({ Colour (0xFF3DBE69), 200.0f, 51.0f, Colour (0xFF0F4A26), 530.0f, 961.0f, false });
    g.fillPath (bezel);
    topHighlight (g, bezel, 0.35f, 3.0f);
    g.setColour (Colour (0xFF0A2E17));
    g.strokePath (bezel, juce::PathStrokeType (3.0f));

    Path recess;
    recess.addRoundedRectangle (106.0f, 124.0f, 515.0f, 765.0f, 55.0f);
    g.setGradientFill ({ Colour (0xFF0B3A1E), 0.0f, 124.0f, Colour (0xFF3BAE62), 0.0f, 889.0f, false });
    // The 6-pixel stroke comes before the fill, which covers its inner half, so only a 3-pixel
    // gradient lip shows around the dark recess.
    g.strokePath (recess, juce::PathStrokeType (6.0f));
    g.setColour (Colour (0xFF070A08));
    g.fillPath (recess);

    Path screen;
    // The screen sits 17 pixels inside the recess on every side, and its corner radius is smaller
    // to match.
    screen.addRoundedRectangle (123.0f, 141.0f, 481.0f, 731.0f, 38.0f);
    g.setGradientFill ({ Colour (0xFF12211A), 363.0f, 480.0f, Colour (0xFF050807), 363.0f, 1000.0f, true });
    g.fillPath (screen);

    // Inner shadow at the screen's top edge, as if the glass sat below the bezel.
    g.saveState();
    // The clip keeps only what falls on the screen: the ring is stroked just outside it, so only
    // its blurred inner spill shows, strongest along the top because of the 6-pixel downward
    // offset. restoreState removes the clip again.
    g.reduceClipRegion (screen);
    Path rim;
    rim.addRoundedRectangle (113.0f, 131.0f, 501.0f, 751.0f, 44.0f);
    drawBlurred (g, w, h, rim, Colour (0xE0000000), 10.0f, { 0.0f, 6.0f }, 14.0f);
    g.restoreState();
    return image;
}

Image title (const juce::Font& baseFont)
{
    auto image = newImage (4000, 850);
    Graphics g (image);

    const juce::String first ("Ombrive"), second (" Demo");
    auto font = baseFont.withHeight (760.0f);
    const auto fullWidth = font.getStringWidthFloat (first + second);
    // Both words are measured together; if they would pass 3900 pixels the height scales down in
    // proportion, e.g. a width of 4200 gives 760 × 3900 / 4200 ≈ 705.7.
    if (fullWidth > 3900.0f)
        font = font.withHeight (760.0f * 3900.0f / fullWidth);

    const float x = 30.0f;
    // The baseline sits half the ascent-minus-descent below the middle, which centres the span
    // from ascent to descent on y 425.
    const float baseline = 0.5f * 850.0f + 0.5f * (font.getAscent() - font.getDescent());

    juce::GlyphArrangement firstGlyphs, secondGlyphs;
    firstGlyphs.addLineOfText (font, first, x, baseline);
    // The second word starts where the first one's measured width ends, so both read as one line
    // but keep separate paths for their two colours.
    secondGlyphs.addLineOfText (font, second, x + font.getStringWidthFloat (first), baseline);

    Path firstPath, secondPath;
    firstGlyphs.createPath (firstPath);
    secondGlyphs.createPath (secondPath);

    Path both (firstPath);
    both.addPath (secondPath);
    g.setColour (Colour (0x50FFFFFF));
    // The combined text, translucent and 14 pixels lower, is drawn before the coloured words so
    // only a light edge shows beneath them.
    g.fillPath (both, juce::AffineTransform::translation (0.0f, 14.0f));

    g.setColour (Colour (0xFF17181A));
    g.fillPath (firstPath);
    g.setColour (Colour (0xFF0E4D27));
    g.fillPath (secondPath);
    return image;
}

Image texture()
{
    const int size = 200;
    // Opaque and uncleared, since the loop sets every pixel; the fixed seed makes each run produce
    // the same grain.
    auto image = Image (Image::RGB, size, size, false);
    juce::Random random (1976);

    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            // Grain plus a slow tileable mottling (whole periods across the tile).
            const auto tx = juce::MathConstants<float>::twoPi * (float) x / (float) size;
            const auto ty = juce::MathConstants<float>::twoPi * (float) y / (float) size;
            // Both terms repeat a whole number of times as x and y run 0..size, so opposite edges
            // match when tiled; together they stay within ±5 levels.
            const auto mottle = 3.0f * std::sin (2.0f * tx + std::sin (ty)) + 2.0f * std::cos (3.0f * ty - tx);
            // Three uniform draws summed and centred give -1.5..1.5, scaled to -24..24 and bunched
            // towards 0, added to a base of 30 and clamped to 0..255.
            const auto grain = (random.nextFloat() + random.nextFloat() + random.nextFloat() - 1.5f) * 16.0f;
            const auto v = (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (30.0f + mottle + grain));
            image.setPixelAt (x, y, Colour (v, v, (juce::uint8) std::min (255, v + 1)));
        }
    }

    return image;
}

bool write (const Image& image, const juce::File& file, juce::ImageFileFormat& format)
{
    // Deleted first because FileOutputStream appends to an existing file rather than replacing it.
    file.deleteFile();
    juce::FileOutputStream out (file);
    const auto ok = out.openedOk() && format.writeImageToStream (image, out);
    std::cout << (ok ? "wrote " : "FAILED ") << file.getFullPathName() << " (" << image.getWidth() << " x "
              << image.getHeight() << ")\n";
    return ok;
}
} // namespace

int main (int argc, char** argv)
{
    // Exit code 2 for a wrong call, 1 for a file that cannot be read or written, 0 when every
    // image was written.
    if (argc < 3)
    {
        std::cerr << "usage: OmbriveArtwork <font file> <output folder>\n";
        return 2;
    }

    // The framework's fonts and caches are deleted at shutdown only while it is initialised.
    juce::ScopedJuceInitialiser_GUI juce;
    const auto here = juce::File::getCurrentWorkingDirectory();

    juce::MemoryBlock fontData;
    // Both arguments resolve against the working directory; getChildFile leaves an absolute path
    // as it is.
    if (! here.getChildFile (argv[1]).loadFileAsData (fontData))
    {
        std::cerr << "cannot read font " << argv[1] << "\n";
        return 1;
    }

    auto typeface = juce::Typeface::createSystemTypefaceFor (fontData.getData(), fontData.getSize());
    if (typeface == nullptr)
    {
        std::cerr << "cannot load font " << argv[1] << "\n";
        return 1;
    }

    const auto folder = here.getChildFile (argv[2]);
    folder.createDirectory();

    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (0.9f);

    bool ok = true;
    // &= rather than && means a failed image doesn't stop the rest from being written; the result
    // only records that some failed.
    ok &= write (title (juce::Font (typeface)), folder.getChildFile ("titleImage.png"), png);
    ok &= write (texture(), folder.getChildFile ("textureImage.jpg"), jpeg);
    ok &= write (powerIcon (false), folder.getChildFile ("powerIconOff.png"), png);
    ok &= write (powerIcon (true), folder.getChildFile ("powerIconOn.png"), png);
    ok &= write (delayDisplayBackground(), folder.getChildFile ("delayDisplayBackground.png"), png);
    ok &= write (sliderThumb(), folder.getChildFile ("sliderThumbImage.png"), png);
    ok &= write (knob(), folder.getChildFile ("knobImage.png"), png);
    ok &= write (knobHover(), folder.getChildFile ("knobHoverImage.png"), png);
    ok &= write (pillButton (PillStyle::darkOff), folder.getChildFile ("buttonOffImage.png"), png);
    ok &= write (pillButton (PillStyle::darkOn), folder.getChildFile ("buttonOnImage.png"), png);
    ok &= write (roundButton (false), folder.getChildFile ("roundButtonOffImage.png"), png);
    ok &= write (roundButton (true), folder.getChildFile ("roundButtonOnImage.png"), png);
    ok &= write (pillButton (PillStyle::accentOff), folder.getChildFile ("accentButtonOffImage.png"), png);
    ok &= write (pillButton (PillStyle::accentOn), folder.getChildFile ("accentButtonOnImage.png"), png);
    return ok ? 0 : 1;
}
