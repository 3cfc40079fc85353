/*
 * Tests the Look look-and-feel by drawing into offscreen ARGB images and reading pixels or alpha
 * back. Helpers build solid or transparent images and null out every image member, so a test can
 * tell which image a drawing call used, or check that the non-image parts still draw without any.
 * A fixture gives each button image its own solid colour, so the centre pixel names the shape that
 * was chosen. Other tests cover the colour scheme, the label and text-box fonts, the default
 * typeface, default look-and-feel registration, and the image sizes the drawing code slices.
 */
#include <gtest/gtest.h>

#include "Look.h"
#include "Palette.h"

namespace
{
// Opaque ARGB image of w by h filled with c, so wherever it is drawn it shows as one known colour.
juce::Image solid (int w, int h, juce::Colour c)
{
    juce::Image image (juce::Image::ARGB, w, h, false);
    image.clear (image.getBounds(), c);
    return image;
}

// Replaces all nine image members with null images, so the drawing calls can be checked with
// nothing to draw from and only their non-image parts show.
void clearImages (Look& look)
{
    for (auto* image : { &look.sliderThumbImage, &look.knobImage, &look.knobHoverImage, &look.buttonOffImage,
                         &look.buttonOnImage, &look.roundButtonOffImage, &look.roundButtonOnImage,
                         &look.accentButtonOffImage, &look.accentButtonOnImage })
        *image = juce::Image();
}

// Fully transparent canvas (the last argument clears it), so any nonzero alpha read back was put
// there by the call under test.
juce::Image blank (int w, int h)
{
    return juce::Image (juce::Image::ARGB, w, h, true);
}
} // namespace

TEST (Look, ColourSchemeFinalValues)
{
    Look look;

    // Set twice; the later value holds.
    EXPECT_EQ (look.findColour (juce::AlertWindow::backgroundColourId), juce::Colour (0xFF414242));
    EXPECT_EQ (look.findColour (juce::AlertWindow::outlineColourId), juce::Colour (0xFFFAFBFB));
    EXPECT_EQ (look.findColour (juce::Slider::textBoxOutlineColourId).getARGB(), 0u);
    EXPECT_EQ (look.findColour (juce::TextButton::textColourOffId), juce::Colour (0xFFAAACB1));
    EXPECT_EQ (look.findColour (juce::TextButton::textColourOnId), juce::Colour (0xFF2AD663));
    EXPECT_EQ (look.findColour (juce::PopupMenu::backgroundColourId), menuBackgroundColour);

    // Colour ids the Look does not set must equal those of a stock LookAndFeel_V4; on failure the
    // id is printed in hex.
    juce::LookAndFeel_V4 dark;
    for (auto id : { (int) juce::Slider::thumbColourId, (int) juce::ResizableWindow::backgroundColourId,
                     (int) juce::ComboBox::backgroundColourId })
        EXPECT_EQ (look.findColour (id), dark.findColour (id)) << std::hex << id;
}

TEST (Look, LabelFontHeightStartsAt16)
{
    Look look;
    EXPECT_FLOAT_EQ (look.labelFontHeight, 16.0f);

    juce::Label label;
    look.labelFontHeight = 11.7f;
    // The height is read from labelFontHeight at call time, and the last check shows the call also
    // applies that font to the label it is given.
    const auto font = look.getLabelFont (label);
    EXPECT_FLOAT_EQ (font.getHeight(), 11.7f);
    EXPECT_FALSE (font.isBold());
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 11.7f);
}

TEST (Look, NewestLookIsTheDefaultUntilDestroyed)
{
    Look first;
    // Each Look makes itself the default when constructed, so the newest one wins.
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &first);
    {
        Look second;
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &second);
    }
    // Held by weak reference: the framework's own default, not the older Look.
    EXPECT_EQ (dynamic_cast<Look*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}

TEST (Look, EmbeddedTypefaceIsTheDefaultSansSerif)
{
    Look look;
    // A font built from a height alone takes the default sans-serif typeface, which must be the
    // embedded one while a Look exists.
    const juce::Font font (14.0f);
    EXPECT_TRUE (font.getTypefacePtr()->getName().containsIgnoreCase ("Spartan"))
        << font.getTypefacePtr()->getName();
}

TEST (Look, ImagesKeepTheProportionsTheDrawingSlices)
{
    Look look;
    // The references bind to the Look's own members, so the sizes checked are those it loaded at
    // construction.
    const struct
    {
        const juce::Image& image;
        int w, h;
    } cases[] = {
        { look.sliderThumbImage, 200, 200 },     { look.knobImage, 300, 300 },
        { look.knobHoverImage, 300, 300 },       { look.buttonOffImage, 400, 200 },
        { look.buttonOnImage, 400, 200 },        { look.roundButtonOffImage, 200, 200 },
        { look.roundButtonOnImage, 200, 200 },   { look.accentButtonOffImage, 400, 200 },
        { look.accentButtonOnImage, 400, 200 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.image.getWidth(), c.w);
        EXPECT_EQ (c.image.getHeight(), c.h);
    }

    // The pills' middle columns are what gets stretched: they must be alike.
    for (const auto* pill : { &look.buttonOffImage, &look.buttonOnImage, &look.accentButtonOffImage,
                              &look.accentButtonOnImage })
        for (int y = 0; y < 200; y += 7)
            EXPECT_EQ (pill->getPixelAt (100, y).getARGB(), pill->getPixelAt (299, y).getARGB()) << y;
}

TEST (Look, CorruptImageDataDecodesToNull)
{
    // A real PNG signature followed by junk, so decoding starts but cannot finish; sizeof also
    // counts the trailing NUL.
    const char garbage[] = "\x89PNG\r\n\x1a\nnot really";
    EXPECT_FALSE (juce::ImageCache::getFromMemory (garbage, (int) sizeof (garbage)).isValid());
}

// Distinct solid images show which one each button shape draws.
class LookButtons : public ::testing::Test
{
protected:
    // Each shape gets its own opaque colour. roundButtonOnImage keeps the image it loaded, so only
    // the round off state is tested.
    void SetUp() override
    {
        look.roundButtonOffImage = solid (200, 200, round);
        look.buttonOffImage = solid (400, 200, pill);
        look.buttonOnImage = solid (400, 200, pillOn);
        look.accentButtonOffImage = solid (400, 200, accent);
        look.accentButtonOnImage = solid (400, 200, accentOn);
    }

    // Draws only the background onto a transparent canvas the size of the button and returns its
    // centre pixel, which stays transparent when no image was drawn.
    juce::Colour centreOf (juce::TextButton& button)
    {
        auto image = blank (button.getWidth(), button.getHeight());
        juce::Graphics g (image);
        look.drawButtonBackground (g, button, {}, false, false);
        return image.getPixelAt (button.getWidth() / 2, button.getHeight() / 2);
    }

    Look look;
    const juce::Colour round { 0xFF0000FF }, pill { 0xFF00FF00 }, pillOn { 0xFF00FFFF }, accent { 0xFFFF0000 },
        accentOn { 0xFFFFFF00 };
};

TEST_F (LookButtons, ShapePicksTheImage)
{
    // With a height of 30, widths 60 and 61 draw the pill and 62 and 100 the accent, unless
    // wideButton is set, which gives the pill at 100. A 30 by 30 button draws the round image, and
    // 20 by 30 draws nothing, hence the transparent expected colour.
    const struct
    {
        int w, h;
        bool wide, on;
        juce::Colour expected;
    } cases[] = {
        { 60, 30, false, false, pill },   { 61, 30, false, true, pillOn }, { 62, 30, false, false, accent },
        { 62, 30, false, true, accentOn }, { 30, 30, false, false, round }, { 20, 30, false, false, {} },
        { 100, 30, true, true, pillOn },  { 100, 30, false, true, accentOn },
    };

    for (const auto& c : cases)
    {
        juce::TextButton button;
        button.setSize (c.w, c.h);
        button.setToggleState (c.on, juce::dontSendNotification);
        if (c.wide)
            button.getProperties().set ("wideButton", true);

        EXPECT_EQ (centreOf (button), c.expected) << c.w << " x " << c.h;
    }
}

TEST_F (LookButtons, DisabledTextAtHalfAlpha)
{
    // Disabling the parent disables the button inside it, which is how the test switches states.
    juce::Component parent;
    juce::TextButton button ("MMMM");
    parent.addAndMakeVisible (button);
    button.setBounds (0, 0, 100, 30);
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);

    // Draws the text alone and returns the highest alpha on the canvas. It also checks that every
    // painted pixel lies within the fitted rectangle grown by one pixel for anti-aliasing.
    const auto maxAlpha = [&]
    {
        auto image = blank (100, 30);
        juce::Graphics g (image);
        look.drawButtonText (g, button, false, false);

        int alpha = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 100; ++x)
            {
                const auto a = image.getPixelAt (x, y).getAlpha();
                alpha = std::max (alpha, (int) a);
                // Text stays inside its fitted rectangle (5, 4, 90, 24).
                if (a > 0)
                {
                    EXPECT_TRUE (juce::Rectangle<int> (4, 3, 92, 26).contains (x, y)) << x << ", " << y;
                }
            }
        return alpha;
    };

    EXPECT_GT (maxAlpha(), 200);
    // Disabled text must fall to about half alpha: at most 128, yet above 60 so it still shows.
    parent.setEnabled (false);
    EXPECT_LE (maxAlpha(), 128);
    EXPECT_GT (maxAlpha(), 60);
}

TEST (Look, DisabledImageButtonDrawsItsIconAtThirtyPercent)
{
    Look look;
    // With the Look's images cleared, only the icon can add alpha to the pixels read.
    clearImages (look);

    juce::Component parent;
    juce::ImageButton button;
    parent.addAndMakeVisible (button);
    button.setBounds (0, 0, 100, 100);
    auto icon = solid (100, 100, juce::Colours::white);

    const auto alphaAt = [&] (int x, int y)
    {
        auto image = blank (100, 100);
        juce::Graphics g (image);
        // The full 100 by 100 area is passed, yet the zero alpha at (25, 50) shows the icon lands
        // only in the inner square.
        look.drawImageButton (g, &icon, 0, 0, 100, 100, {}, 1.0f, button);
        return (int) image.getPixelAt (x, y).getAlpha();
    };

    // The icon fills (30, 30, 40, 40).
    EXPECT_EQ (alphaAt (50, 50), 255);
    EXPECT_EQ (alphaAt (25, 50), 0);
    parent.setEnabled (false);
    // Thirty percent of 255 is 76.5, hence 77 within one.
    EXPECT_NEAR (alphaAt (50, 50), 77, 1);
}

TEST (Look, KnobDrawingLandsWhereTheGeometrySays)
{
    Look look;
    clearImages (look);
    // Opaque blue, so knob pixels stand apart from the grey pointer and from empty canvas.
    look.knobImage = solid (300, 300, juce::Colour (0xFF0000FF));

    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 15);

    // Shifted down by 20 so the raised knob square shows.
    auto image = blank (100, 140);
    {
        juce::Graphics g (image);
        // The origin moves down 20 so rows above the slider area still land in the image; the
        // reader below adds the 20 back.
        g.setOrigin (0, 20);
        look.drawRotarySlider (g, 0, 0, 100, 100, 0.5f, -2.0f, 2.0f, slider);
    }

    const auto at = [&] (int x, int y) { return image.getPixelAt (x, y + 20); };
    EXPECT_EQ (at (5, -9), juce::Colour (0xFF0000FF));  // knob square from y = -10
    EXPECT_EQ (at (5, -11).getAlpha(), 0);
    EXPECT_EQ (at (5, 91).getAlpha(), 0);               // ... to y = 90
    // A value of 0.5 is the middle of the range from -2 to 2, so the pointer stands upright. Grey
    // at x 50 while x 46 and y 40 stay blue confines it to a narrow bar.
    EXPECT_EQ (at (50, 25), juce::Colour (0xFFD2D3D3)); // upright grey pointer, 20 to 36.4
    EXPECT_EQ (at (50, 40), juce::Colour (0xFF0000FF));
    EXPECT_EQ (at (46, 25), juce::Colour (0xFF0000FF));
    EXPECT_GT (at (50, 107).getAlpha(), 0);              // value box below the area
    // Drawing the rotary slider also sets its value-box text colour on the slider itself.
    EXPECT_EQ (slider.findColour (juce::Slider::textBoxTextColourId), juce::Colour (0xFF969798));
}

TEST (Look, NullImagesDrawNothingAndTheRestStillDraws)
{
    Look look;
    clearImages (look);

    juce::Slider rotary (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    juce::Slider linear (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    juce::TextButton button ("TAP");
    button.setSize (62, 30);
    juce::ImageButton imageButton;
    imageButton.setSize (30, 30);

    // All four calls share one canvas, and only the pointer pixel is checked, so the test mainly
    // shows the calls run without their images.
    auto image = blank (100, 120);
    juce::Graphics g (image);
    look.drawRotarySlider (g, 0, 0, 100, 100, 0.5f, -2.0f, 2.0f, rotary);
    look.drawLinearSlider (g, 0, 0, 40, 100, 50.0f, 0.0f, 100.0f, juce::Slider::LinearVertical, linear);
    look.drawButtonBackground (g, button, {}, false, false);
    look.drawImageButton (g, nullptr, 0, 0, 30, 30, {}, 1.0f, imageButton);

    EXPECT_EQ (image.getPixelAt (50, 25), juce::Colour (0xFFD2D3D3)); // the pointer still draws
}

TEST (Look, SliderTextBox)
{
    Look look;
    juce::Slider slider;
    // The caller owns the returned label, hence the unique_ptr.
    std::unique_ptr<juce::Label> box (look.createSliderTextBox (slider));

    EXPECT_EQ (box->findColour (juce::Label::textColourId), juce::Colour (0xFF969798));
    EXPECT_FLOAT_EQ (box->getFont().getHeight(), 13.0f);
}
