/*
 * Draws the EQ plot's background into two cached images, both rebuilt on each resize. The grid is
 * painted under the children and the labels over them, so curves drawn by children sit between the
 * two. Frequencies are placed on a log scale and decibels linearly, through the same mapping for
 * the lines and the labels.
 */
#include "Frame.h"

namespace
{
// Ten octaves from 20 Hz across the width; +24 dB at the top, -24 dB at the bottom.
float frequencyX (float frequency, float width)
{
    // Example: 1 kHz lands at about 0.56 of the width, and 20 kHz just short of the right edge.
    return std::log2 (frequency / 20.0f) / 10.0f * width;
}

float decibelY (float decibels, float height)
{
    // 0 dB falls at mid height and +12 dB at a quarter of the way down.
    return (1.0f - (decibels + 24.0f) / 48.0f) * height;
}

constexpr float minorFrequencies[] = { 30.0f,   40.0f,   50.0f,   60.0f,   70.0f,   80.0f,   90.0f,   200.0f,
                                       300.0f,  400.0f,  500.0f,  600.0f,  700.0f,  800.0f,  900.0f,  2000.0f,
                                       3000.0f, 4000.0f, 5000.0f, 6000.0f, 7000.0f, 8000.0f, 9000.0f, 20000.0f };
constexpr float majorFrequencies[] = { 100.0f, 1000.0f, 10000.0f };
constexpr float decibelLines[] = { 24.0f, 12.0f, -12.0f, -24.0f };

const juce::Colour gradientCentreColour { 0xFF282929 };
const juce::Colour gradientEdgeColour { 0xFF050606 };
const juce::Colour borderColour { 0xFF191A1A };
} // namespace

Frame::Frame() : lineColour (0xFF494A4A)
{
    setOpaque (true);
}

Frame::~Frame() = default;

void Frame::resized()
{
    renderGrid();
    renderLabels();
}

void Frame::paint (juce::Graphics& g)
{
    g.drawImageAt (gridImage, 0, 0);
}

void Frame::paintOverChildren (juce::Graphics& g)
{
    g.drawImageAt (labelImage, 0, 0);
}

void Frame::renderGrid()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    juce::Graphics g (gridImage);

    const auto horizontal = [&] (float y)
    {
        // The guards skip lines when the component has no size.
        if (w > 0.0f)
            g.fillRect (juce::Rectangle<float> (0.0f, y, w, 1.0f));
    };
    const auto vertical = [&] (float x)
    {
        if (h > 0.0f)
            g.fillRect (juce::Rectangle<float> (x, 0.0f, 1.0f, h));
    };

    // A radial gradient lit from the upper left, darkening toward the lower right.
    gridGradient = juce::ColourGradient (gradientCentreColour, 0.35f * w, 0.09f * h, gradientEdgeColour, 0.75f * w,
                                         0.99f * h, true);
    g.setGradientFill (gridGradient);
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, w, h));

    g.setColour (lineColour.brighter (0.01f));
    horizontal (0.5f * h);
    for (auto dB : decibelLines)
        horizontal (decibelY (dB, h));
    for (auto f : minorFrequencies)
        vertical (frequencyX (f, w));

    g.setColour (lineColour.brighter (0.082f));
    for (auto f : majorFrequencies)
        vertical (frequencyX (f, w));

    g.setColour (borderColour);
    // A dark border three pixels deep along the top and left edges, drawn last so it covers the
    // line ends.
    for (auto y : { 0.0f, 1.0f, 2.0f })
        horizontal (y);
    for (auto x : { 0.0f, 1.0f, 2.0f })
        vertical (x);
}

void Frame::renderLabels()
{
    const auto w = getWidth();
    const auto h = getHeight();

    // The image is cleared before reuse, since the labels are drawn onto a transparent layer over
    // the grid.
    labelImage.clear (labelImage.getBounds());
    juce::Graphics g (labelImage);
    g.setFont (12.0f);

    g.setColour (lineColour.brighter (0.4f));
    for (auto dB : decibelLines)
    {
        // Spacing uses h - 22 so the -24 label's 28 px box stays inside. Example: h = 300 puts +24
        // at y = -1 and -24 at y = 277.
        const int y = juce::roundToInt ((1.0f - (dB + 24.0f) / 48.0f) * (float) (h - 22)) - 1;
        g.drawText (juce::String ((int) dB), w - 50, y, 42, 28, juce::Justification::centredRight, true);
    }

    // The row starts above the frame for frames lower than 350 pixels.
    const int labelTop = -14 - (int) ((double) h * -0.04);

    g.setColour (lineColour.brighter (2.8f));
    for (auto f : majorFrequencies)
    {
        // Example: 10000 reads "10k" and 100 reads "100".
        const auto text = f < 1000.0f ? juce::String ((int) f) : juce::String ((int) (f / 1000.0f)) + "k";
        // Subtracting 21 centres the 42 px box on the line.
        const int x = juce::roundToInt (frequencyX (f, (float) w)) - 21;
        g.drawText (text, x, labelTop, 42, 28, juce::Justification::centred, true);
    }

    // 20 Hz sits on the left border, so its label is left-justified just inside it instead of
    // centred.
    g.drawText ("20", 2, labelTop, 42, 28, juce::Justification::left, true);
}
