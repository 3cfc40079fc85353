#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The equaliser display's frame: background and grid under the spectrum, curves and pad,
    axis labels over them. Both layers are rendered into cached images on resize. */
class Frame : public juce::Component
{
public:
    Frame();
    ~Frame() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    /** The editor's largest size, so the images never need reallocating. */
    static constexpr int imageWidth = 1800, imageHeight = 1200;

    juce::Image gridImage { juce::Image::ARGB, imageWidth, imageHeight, true };
    juce::Image labelImage { juce::Image::ARGB, imageWidth, imageHeight, true };
    juce::ColourGradient gridGradient;
    juce::Colour lineColour;

private:
    void renderGrid();
    void renderLabels();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Frame)
};
