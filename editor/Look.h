/*
 * Declares the look and feel that overrides the framework's drawing hooks for buttons, sliders,
 * combo boxes, labels and popup menus. The constructor fills the public images once and the draw
 * methods read them. labelFontHeight is written by the editor's layout, at 1.3% of the layout's
 * width, and read whenever a label asks for its font.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's look and feel: embedded typeface, colour scheme and the nine control images.
    Constructing one makes it the process's default look and feel. */
class Look : public juce::LookAndFeel_V4
{
public:
    Look();
    ~Look() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    void drawImageButton (juce::Graphics&, juce::Image*, int imageX, int imageY, int imageW, int imageH,
                          const juce::Colour& overlayColour, float imageOpacity, juce::ImageButton&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;

    /* Also writes the font into the label it is asked about. */
    juce::Font getLabelFont (juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                           juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    /* Gives a new value box the text colour of its slider's current hover state. */
    juce::Label* createSliderTextBox (juce::Slider&) override;

    /* Filled by the constructor from embedded data and scaled by the draw methods to each
       control's size. */
    juce::Image sliderThumbImage;
    juce::Image knobImage;
    juce::Image knobHoverImage;
    juce::Image buttonOffImage;
    juce::Image buttonOnImage;
    juce::Image roundButtonOffImage;
    juce::Image roundButtonOnImage;
    juce::Image accentButtonOffImage;
    juce::Image accentButtonOnImage;

    /** Height of every label's font; the editor's layout sets it from its width. */
    float labelFontHeight = 16.0f;

private:
    /* Used by image buttons and by every button shape but wide: fills a rounded highlight only
       while the control is enabled and hovered or dragged. */
    void drawHoverOverlay (juce::Graphics&, juce::Component&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Look)
};
