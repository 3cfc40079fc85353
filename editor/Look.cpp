/*
 * Draws the editor's controls from embedded images and a fixed colour scheme. The constructor
 * loads the embedded typeface, makes this object the default look and feel, sets colours for the
 * framework's stock components and loads the control images once. The draw methods get every
 * rectangle, path and slice from ControlGeometry and here only pick images, colours and hover
 * state; hover counts only on an enabled control that is under the mouse or being dragged.
 * drawRotarySlider recolours the value box text as the hover state changes, and
 * createSliderTextBox gives a new box the same colour, so the two agree.
 */
#include "Look.h"

#include "ControlGeometry.h"
#include "Palette.h"

#include <BinaryData.h>

namespace
{
// Goes through the image cache, so an image already decoded from the same data is reused rather
// than decoded again.
juce::Image loadImage (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

bool isHoverActive (juce::Component& c)
{
    return c.isMouseOverOrDragging() && c.isEnabled();
}

// Colours of the knob pointer, with and without hover, and of the knob's value text when it is not
// hovered.
const juce::Colour pointerHoverColour { 0xFF2AD663 };
const juce::Colour pointerColour { 0xFFD2D3D3 };
const juce::Colour knobTextColour { 0xFF969798 };
} // namespace

Look::Look()
{
    // If the embedded font yields no typeface, the framework's default sans-serif typeface stays.
    if (auto typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::interfaceFont_otf,
                                                                 (size_t) BinaryData::interfaceFont_otfSize))
        setDefaultSansSerifTypeface (typeface);

    // Every component without a look and feel of its own, popup menus included, now draws with
    // this one and its colours below.
    juce::LookAndFeel::setDefaultLookAndFeel (this);

    setColour (juce::Label::textColourId, juce::Colour (0xFFD2D3D3));
    setColour (juce::PopupMenu::textColourId, juce::Colour (0xFFD2D3D3));
    setColour (juce::PopupMenu::backgroundColourId, menuBackgroundColour);
    setColour (juce::PopupMenu::headerTextColourId, juce::Colour (0xFF2AD663));
    setColour (juce::PopupMenu::highlightedTextColourId, textColour);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xFF14963F));
    setColour (juce::ProgressBar::backgroundColourId, juce::Colour (0xFF2AD663));
    setColour (juce::ProgressBar::foregroundColourId, textColour);
    setColour (juce::AlertWindow::textColourId, textColour);
    setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0xFF414242));
    setColour (juce::AlertWindow::outlineColourId, textColour);
    setColour (juce::TextButton::buttonColourId, textColour);
    setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xFF147835));
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xFFAAACB1));
    setColour (juce::TextButton::textColourOnId, juce::Colour (0xFF2AD663));
    setColour (juce::ComboBox::outlineColourId, juce::Colour (0xFFE6E7E7));
    setColour (juce::ScrollBar::thumbColourId, textColour);
    setColour (juce::ScrollBar::backgroundColourId, juce::Colour (0xFF2AD663));
    setColour (juce::ScrollBar::trackColourId, juce::Colour (0xFF2AD663));
    setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF323333));
    setColour (juce::TextEditor::highlightColourId, juce::Colour (0xFF2AD663));
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xFF165C34));
    setColour (juce::TextEditor::outlineColourId, juce::Colour (0xFFD2D3D3));
    setColour (juce::TextEditor::textColourId, textColour);
    setColour (juce::TextEditor::shadowColourId, juce::Colour (0xFF282929));
    setColour (juce::ListBox::outlineColourId, textColour);
    setColour (juce::ListBox::backgroundColourId, juce::Colour (0xFF282929));
    setColour (juce::TableHeaderComponent::backgroundColourId, juce::Colour (0xFF282929));
    setColour (juce::TableHeaderComponent::textColourId, textColour);
    setColour (juce::TableHeaderComponent::outlineColourId, juce::Colour (0xFF282929));
    setColour (juce::TableHeaderComponent::highlightColourId, juce::Colour (0xFF282929));
    setColour (juce::FileChooserDialogBox::titleTextColourId, textColour);
    setColour (juce::TooltipWindow::backgroundColourId, juce::Colour (0xFF282929));
    setColour (juce::FileBrowserComponent::currentPathBoxTextColourId, textColour);
    setColour (juce::FileBrowserComponent::currentPathBoxArrowColourId, textColour);
    setColour (juce::FileBrowserComponent::filenameBoxBackgroundColourId, juce::Colour (0xFF282929));
    setColour (juce::FileBrowserComponent::filenameBoxTextColourId, textColour);
    // A fully transparent outline hides the slider text box border; the rotary drawing paints its
    // own rim instead.
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour::fromFloatRGBA (0.0f, 0.0f, 0.0f, 0.0f));

    knobImage = loadImage (BinaryData::knobImage_png, BinaryData::knobImage_pngSize);
    knobHoverImage = loadImage (BinaryData::knobHoverImage_png, BinaryData::knobHoverImage_pngSize);
    sliderThumbImage = loadImage (BinaryData::sliderThumbImage_png, BinaryData::sliderThumbImage_pngSize);
    buttonOffImage = loadImage (BinaryData::buttonOffImage_png, BinaryData::buttonOffImage_pngSize);
    buttonOnImage = loadImage (BinaryData::buttonOnImage_png, BinaryData::buttonOnImage_pngSize);
    roundButtonOffImage = loadImage (BinaryData::roundButtonOffImage_png, BinaryData::roundButtonOffImage_pngSize);
    roundButtonOnImage = loadImage (BinaryData::roundButtonOnImage_png, BinaryData::roundButtonOnImage_pngSize);
    accentButtonOffImage = loadImage (BinaryData::accentButtonOffImage_png, BinaryData::accentButtonOffImage_pngSize);
    accentButtonOnImage = loadImage (BinaryData::accentButtonOnImage_png, BinaryData::accentButtonOnImage_pngSize);
}

Look::~Look() = default;

//==============================================================================
// Control drawing. The numbers live in ControlGeometry; these only pick images and colours.

void Look::drawHoverOverlay (juce::Graphics& g, juce::Component& c)
{
    if (! isHoverActive (c))
        return;

    g.setColour (highlightOverlayColour);
    // The corner radius is half the control's height, which gives the overlay rounded ends, e.g.
    // 12 px on a 24 px button.
    g.fillRoundedRectangle (ControlGeometry::hoverOverlayArea (c.getWidth(), c.getHeight()),
                            0.5f * (float) c.getHeight());
}

// Draws each slice's source rectangle of the image scaled into its destination rectangle, in list
// order.
static void drawSlices (juce::Graphics& g, const juce::Image& image, const std::vector<ControlGeometry::ImageSlice>& slices)
{
    for (const auto& s : slices)
        g.drawImage (image, s.destination.getX(), s.destination.getY(), s.destination.getWidth(),
                     s.destination.getHeight(), s.source.getX(), s.source.getY(), s.source.getWidth(),
                     s.source.getHeight());
}

void Look::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool)
{
    using ControlGeometry::ButtonShape;

    const auto w = button.getWidth();
    const auto h = button.getHeight();
    const auto on = button.getToggleState();
    // The shape comes from the size and the wideButton property; a button without that property
    // reads as false.
    const auto shape = ControlGeometry::textButtonShape (w, h, (bool) button.getProperties()["wideButton"]);

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    const juce::Image* image = nullptr;

    // Wide and pill buttons share the plain images and the two accent shapes share the accent
    // images; none draws no image but still gets the hover overlay.
    switch (shape)
    {
        case ButtonShape::wide:
        case ButtonShape::pill:            image = on ? &buttonOnImage : &buttonOffImage; break;
        case ButtonShape::round:           image = on ? &roundButtonOnImage : &roundButtonOffImage; break;
        case ButtonShape::accentSlices:
        case ButtonShape::accentHalfCaps:  image = on ? &accentButtonOnImage : &accentButtonOffImage; break;
        case ButtonShape::none:            break;
    }

    if (image != nullptr)
        drawSlices (g, *image, ControlGeometry::buttonSlices (shape, w, h, image->getWidth(), image->getHeight()));

    // Wide buttons, such as TAP, never get the hover overlay; every other shape does.
    if (shape != ButtonShape::wide)
        drawHoverOverlay (g, button);
}

void Look::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto h = button.getHeight();
    // The font height is 30% of the button's height, e.g. 12 px on a 40 px button.
    g.setFont (juce::Font (0.3f * (float) h, juce::Font::plain));

    // The editor overrides these two colour IDs per button, so the toggle state picks that
    // button's own text colour.
    auto colour = button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                             : juce::TextButton::textColourOffId);
    if (! button.isEnabled())
        colour = ControlGeometry::disabledTextColour (colour);

    g.setColour (colour);

    const auto area = ControlGeometry::buttonTextArea (button.getWidth(), h, button.isConnectedOnLeft(),
                                                       button.isConnectedOnRight());
    // At most two lines, squeezed down to half width before truncating; an empty area draws no
    // text.
    if (! area.isEmpty())
        g.drawFittedText (button.getButtonText(), area, juce::Justification::centred, 2, 0.5f);
}

void Look::drawImageButton (juce::Graphics& g, juce::Image* image, int imageX, int imageY, int imageW, int imageH,
                            const juce::Colour& overlayColour, float imageOpacity, juce::ImageButton& button)
{
    const auto w = button.getWidth();
    const auto h = button.getHeight();
    const auto on = button.getToggleState();

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    // A square button gets the round background and any other button the plain one, both stretched
    // over the whole button.
    const auto& background = w == h ? (on ? roundButtonOnImage : roundButtonOffImage)
                                    : (on ? buttonOnImage : buttonOffImage);
    g.drawImage (background, 0, 0, w, h, 0, 0, background.getWidth(), background.getHeight());

    if (image != nullptr && image->isValid())
    {
        // A disabled button's icon keeps 30% of the opacity asked for, e.g. 0.3 for 1.0.
        const auto opacity = button.isEnabled() ? imageOpacity : imageOpacity * 0.3f;
        const auto transform = ControlGeometry::imageButtonIconTransform (image->getWidth(), image->getHeight(),
                                                                          { imageX, imageY, imageW, imageH }, w, h);

        // The overlay colour's alpha picks how the icon is drawn: 0 draws only the plain image,
        // 255 only the image's shape filled with that colour, and anything between draws the plain
        // image and then tints it.
        if (overlayColour.getAlpha() != 255)
        {
            g.setOpacity (opacity);
            g.drawImageTransformed (*image, transform, false);
        }

        if (overlayColour.getAlpha() != 0)
        {
            g.setColour (overlayColour);
            g.drawImageTransformed (*image, transform, true);
        }
    }

    drawHoverOverlay (g, button);
}

void Look::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                             float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // ControlGeometry turns the bounds and the position between the start and end angles into the
    // knob image area, the pointer and the value box rectangles.
    const auto knob = ControlGeometry::rotary (x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle);
    const auto hover = isHoverActive (slider);
    const auto& area = knob.knobImageArea;

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (knobImage, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0,
                 knobImage.getWidth(), knobImage.getHeight());

    g.setColour (hover ? pointerHoverColour : pointerColour);
    g.fillPath (knob.pointer());

    if (hover)
        g.drawImage (knobHoverImage, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0,
                     knobHoverImage.getWidth(), knobHoverImage.getHeight());

    // Changing a slider colour rebuilds its text box, so its text follows the hover state.
    slider.setColour (juce::Slider::textBoxTextColourId, hover ? accentColour : knobTextColour);

    const auto tbw = slider.getTextBoxWidth();
    const auto tbh = slider.getTextBoxHeight();
    // Value box corners are 5% of the slider's height, e.g. 4 px at 80 px.
    const auto corner = 0.05f * (float) height;

    g.setColour (hover ? valueBoxHoverRimColour : valueBoxRimColour);
    g.drawRoundedRectangle (knob.valueBoxRim (height, tbw, tbh), corner, 2.0f);
    g.setColour (valueBoxFillColour);
    g.fillRoundedRectangle (knob.valueBoxFill (height, tbw, tbh), corner);
}

juce::Label* Look::createSliderTextBox (juce::Slider& slider)
{
    // Builds on the LookAndFeel_V2 text box, then sets the hover colour the slider has at
    // creation, so a box rebuilt mid-hover matches the colour drawRotarySlider sets.
    auto* box = juce::LookAndFeel_V2::createSliderTextBox (slider);
    box->setColour (juce::Label::textColourId, slider.isMouseOverOrDragging() ? accentColour : knobTextColour);
    box->setFont (juce::Font (box->getFont().getHeight() - 2.0f, juce::Font::plain));
    return box;
}

void Look::drawLinearSlider (juce::Graphics& g, int x, int, int width, int height, float sliderPos,
                             float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle, juce::Slider& slider)
{
    // Only the x extent and the positions feed the geometry; the track runs from 4 px below the
    // top to the bottom whatever y is.
    const auto track = ControlGeometry::linearTrack (x, width, sliderPos, minSliderPos, maxSliderPos);
    const auto w = (float) width;
    const auto h = (float) height;
    const juce::Rectangle<float> trackArea { track.trackX, 4.0f, (float) track.trackW, h - 4.0f };

    g.setColour (juce::Colour (0xFF282929));
    g.drawRoundedRectangle (trackArea, track.corner, 2.0f);
    g.setGradientFill ({ juce::Colour (0xFF646565), 0.5f * w, 0.0f, juce::Colour (0xFF5F6060), 0.5f * w, h, false });
    g.fillRoundedRectangle (trackArea, track.corner);

    // A disabled slider shows only its empty track: no value fill, thumb or hover ring.
    if (! slider.isEnabled())
        return;

    const auto hover = slider.isMouseOverOrDragging();
    g.setGradientFill ({ juce::Colour (hover ? 0xFFECA019 : 0xFF2AD663), 0.5f * w, 0.3f * h,
                         juce::Colour (hover ? 0xFF8E5F23 : 0xFF147835), 0.5f * w, h, false });
    // The value fill runs from just below the thumb position to the bottom, so the track fills
    // from below.
    g.fillRoundedRectangle ({ track.trackX, track.thumbY + 4.0f, (float) track.trackW, h - track.thumbY - 4.0f },
                            track.corner);

    // The thumb image is a width × width square whose top sits 0.2 × width above thumbY, e.g. 10
    // px above it on a 50 px wide slider.
    g.drawImage (sliderThumbImage, 0, (int) (track.thumbY - 0.2f * w), width, width, 0, 0,
                 sliderThumbImage.getWidth(), sliderThumbImage.getHeight());

    if (hover)
    {
        g.setColour (juce::Colour (0xFFECA019));
        // The hover ring is a circle half the slider's width across, centred horizontally, with
        // its top 0.05 × width below thumbY.
        g.drawEllipse (0.25f * w, track.thumbY + 0.05f * w, 0.5f * w, 0.5f * w, 3.0f);
    }
}

void Look::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (findColour (juce::PopupMenu::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 6.0f);
}

void Look::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                              bool isHighlighted, bool, bool hasSubMenu, const juce::String& text,
                              const juce::String& shortcutKeyText, const juce::Drawable*,
                              const juce::Colour* textColourToUse)
{
    const auto width = (float) area.getWidth();
    const auto height = (float) area.getHeight();

    if (isSeparator)
    {
        g.setColour (menuSeparatorColour);
        // A separator is only a line along the item's bottom edge.
        g.drawLine (0.0f, height, width, height);
        return;
    }

    g.setColour (menuItemDividerColour);
    // Every ordinary item draws a short divider over the middle fifth of its top edge, from 40% to
    // 60% of the width.
    g.drawLine (0.4f * width, 0.0f, 0.6f * width, 0.0f);

    // A colour passed in wins over the menu text colour, but highlighting overrides both.
    auto colour = textColourToUse != nullptr ? *textColourToUse : findColour (juce::PopupMenu::textColourId);
    auto r = area;

    if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        colour = findColour (juce::PopupMenu::highlightedTextColourId);
    }

    g.setColour (colour);
    // Set after the colour, so inactive items draw at 30% of that colour's opacity.
    if (! isActive)
        g.setOpacity (0.3f);

    auto font = ControlGeometry::menuItemFont (getPopupMenuFont(), area.getHeight());
    g.setFont (font);

    if (hasSubMenu)
    {
        // The arrow is 60% of the font's ascent tall, e.g. 9 px for an ascent of 15, and takes
        // that much width off the right; the triangle points right into that strip.
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        r.removeFromRight (std::min ((int) arrowH, r.getWidth()));
        const auto x = (float) r.getRight();
        const auto cy = (float) (r.getY() + r.getHeight() / 2);

        juce::Path arrow;
        arrow.addTriangle (x, cy - 0.5f * arrowH, x, cy + 0.5f * arrowH, x + 0.6f * arrowH, cy);
        g.fillPath (arrow);
    }

    g.drawFittedText (text, r, juce::Justification::centred, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        // The shortcut text uses 75% of the item font's height, clamped to 0.1 to 10000, at 95%
        // horizontal scale, centred in the same area.
        shortcutFont.setHeight (juce::jlimit (0.1f, 10000.0f, font.getHeight() * 0.75f));
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r, juce::Justification::centred, true);
    }
}

void Look::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                       const juce::String& sectionName)
{
    g.setFont (getPopupMenuFont().boldened());
    g.setColour (findColour (juce::PopupMenu::headerTextColourId));
    g.drawFittedText (sectionName, area, juce::Justification::centred, 1);
}

void Look::drawComboBox (juce::Graphics& g, int width, int height, bool, int buttonX, int buttonY, int buttonW,
                         int buttonH, juce::ComboBox&)
{
    const auto w = (float) width;
    const auto h = (float) height;
    // The body is inset 2 px on each side, with corners 40% of the box's height and an almost
    // vertical gradient from 0.48 × width at the top to 0.51 × width at the bottom.
    const juce::Rectangle<float> body { 2.0f, 2.0f, w - 4.0f, h - 4.0f };

    g.setGradientFill ({ juce::Colour (0xFF494A4A), 0.48f * w, 0.0f, juce::Colour (0xFF323333), 0.51f * w, h, false });
    g.fillRoundedRectangle (body, 0.4f * h);
    g.setColour (juce::Colour (0xFF282929));
    g.drawRoundedRectangle (body, 0.4f * h, 2.0f);

    g.setColour (textColour);
    // The drop-down marker is a colon glyph as tall as the button area is wide, drawn at its left.
    g.setFont ((float) buttonW);
    g.drawText (":", buttonX, buttonY, buttonW, buttonH, juce::Justification::left, true);
}

juce::Font Look::getLabelFont (juce::Label& label)
{
    // Writes the shared height into the label itself and returns that font, so each label this
    // look draws uses labelFontHeight, plain, whatever font was set on it before.
    label.setFont (juce::Font (labelFontHeight, juce::Font::plain));
    return label.getFont();
}
