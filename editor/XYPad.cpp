#include "XYPad.h"

#include "Palette.h"

namespace
{
void writeNormalised (juce::RangedAudioParameter& parameter, double value)
{
    parameter.setValueNotifyingHost ((float) juce::jlimit (0.0, 1.0, value));
}

juce::Rectangle<float> ellipseAround (juce::Point<float> centre, float size)
{
    return juce::Rectangle<float> (size, size).withCentre (centre);
}

const juce::Colour activeInnerRingColour { 0xffe6e7e7 };
const juce::Colour activeOuterRingColour { 0xff2ad663 };
const juce::Colour selectedInnerRingColour { 0xffd2d3d3 };
} // namespace

//==============================================================================
XYPad::XYPadHandle::XYPadHandle (XYPad& pad, juce::RangedAudioParameter* frequency, juce::RangedAudioParameter* gain)
    : owner (pad), freqParameter (frequency), gainParameter (gain)
{
    callback = [this] (float) { onHandleParameterChanged(); };
    freqParameterAttachment = std::make_unique<juce::ParameterAttachment> (*freqParameter, callback, nullptr);
    gainParameterAttachment = std::make_unique<juce::ParameterAttachment> (*gainParameter, callback, nullptr);
}

void XYPad::XYPadHandle::onHandleParameterChanged()
{
    updatePosition();
    owner.repaint();
}

void XYPad::XYPadHandle::updatePosition()
{
    const auto w = (float) owner.getWidth();
    const auto h = (float) owner.getHeight();
    position = { freqParameter->getValue() * w, h - gainParameter->getValue() * h };
}

//==============================================================================
XYPad::XYPad (const std::vector<ParameterPair>& bandParameters)
{
    for (const auto& [frequency, gain] : bandParameters)
        handles.push_back (std::make_unique<XYPadHandle> (*this, frequency, gain));

    setPaintingIsUnclipped (true);
}

XYPad::~XYPad()
{
    // Closed mid-drag: the host still hears the end of what it was told began.
    endOpenGestures();
}

void XYPad::addCutHandle (juce::RangedAudioParameter* parameter)
{
    auto handle = std::make_unique<CutHandle>();
    handle->parameter = parameter;
    handle->attachment = std::make_unique<juce::ParameterAttachment> (
        *parameter, [this] (float) { repaint(); }, nullptr);
    cutHandles.push_back (std::move (handle));
    repaint();
}

juce::Point<float> XYPad::getCutHandlePosition (const CutHandle& handle) const
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto frequency = juce::jlimit (20.0f, 20480.0f, handle.parameter->convertFrom0to1 (handle.parameter->getValue()));
    const auto x = juce::jlimit (0.0f, w, std::log (frequency / 20.0f) / std::log (2.0f) / 10.0f * w);
    return { x, 0.75f * h };
}

CutHandle* XYPad::cutHandleAt (juce::Point<float> point) const
{
    for (const auto& handle : cutHandles)
        if (getCutHandlePosition (*handle).getDistanceFrom (point) < hitRadius)
            return handle.get();

    return nullptr;
}

void XYPad::endOpenGestures()
{
    if (activeCutHandle != nullptr)
    {
        activeCutHandle->parameter->endChangeGesture();
        activeCutHandle = nullptr;
        repaint();
    }

    if (std::exchange (bandGestureOpen, false))
    {
        activeHandle->freqParameter->endChangeGesture();
        activeHandle->gainParameter->endChangeGesture();
    }
}

void XYPad::mouseDown (const juce::MouseEvent& e)
{
    // A second finger may press before the first lifts: its gestures end here, once.
    endOpenGestures();
    pressPosition = e.position;
    movedSincePress = false;

    if (auto* cut = cutHandleAt (e.position))
    {
        activeCutHandle = cut;
        cut->parameter->beginChangeGesture();
        repaint();
        return;
    }

    const auto pixel = e.getPosition().toFloat();

    for (size_t i = 0; i < handles.size(); ++i)
    {
        auto& handle = *handles[i];

        if (handle.position.getDistanceFrom (pixel) >= hitRadius)
            continue;

        activeHandle = &handle;
        handle.freqParameter->beginChangeGesture();
        handle.gainParameter->beginChangeGesture();
        bandGestureOpen = true;
        repaint();
        selectedPosition = handle.position;
        selectedBand = (int) i;

        // The press moves nothing, so it writes nothing: the editor hears of the selection here.
        if (onBandSelected != nullptr)
            onBandSelected (selectedBand);

        return;
    }

    // Touch and pen send no move between presses, so a press on empty space is what ends the
    // highlight: the next drag must not move the band pressed before.
    if (activeHandle != nullptr)
    {
        activeHandle = nullptr;
        repaint();
    }
}

void XYPad::mouseDrag (const juce::MouseEvent& e)
{
    // Drag events come where the press was too (a pen's pressure changing, a fake move): the pointer's pixel
    // read back as a value would round the parameter, so nothing is written until the pointer moves.
    if (! movedSincePress && e.position == pressPosition)
        return;

    movedSincePress = true;
    const auto w = (double) getWidth();
    const auto h = (double) getHeight();
    const auto px = (double) e.position.x;
    const auto py = (double) e.position.y;

    if (activeCutHandle != nullptr)
    {
        auto& parameter = *activeCutHandle->parameter;
        const auto& range = parameter.getNormalisableRange();
        const auto p = juce::jlimit (0.0, 1.0, px / w);
        const auto frequency = range.snapToLegalValue ((float) (20.0 * std::pow (2.0, 10.0 * p)));
        writeNormalised (parameter, (double) range.convertTo0to1 (frequency));
        repaint();
    }
    else if (bandGestureOpen)
    {
        writeNormalised (*activeHandle->freqParameter, px / w);
        writeNormalised (*activeHandle->gainParameter, 1.0 - py / h);
        selectedPosition = e.position;
        repaint();
    }
}

void XYPad::mouseUp (const juce::MouseEvent&)
{
    // The band handle stays active (and highlighted) after its gestures end.
    endOpenGestures();
}

void XYPad::mouseMove (const juce::MouseEvent&)
{
    if (activeHandle != nullptr)
    {
        activeHandle = nullptr;
        repaint();
    }
}

void XYPad::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (auto* cut = cutHandleAt (e.position))
    {
        writeNormalised (*cut->parameter, (double) cut->parameter->getDefaultValue());
        return;
    }

    if (activeHandle != nullptr)
        writeNormalised (*activeHandle->gainParameter, 0.5);
}

void XYPad::resized()
{
    // Placed from the parameters, which are only read: announcing their values again would reach the host,
    // which takes each announcement for an edit.
    for (auto& handle : handles)
        handle->updatePosition();
}

void XYPad::paint (juce::Graphics& g)
{
    handlesPath.clear();
    positions.clear();

    for (auto& handle : handles)
    {
        positions.push_back (handle->position);
        handlesPath.addEllipse (ellipseAround (handle->position, 8.0f));
    }

    g.setColour (textColour);
    g.fillPath (handlesPath);

    if (activeHandle != nullptr)
    {
        g.setColour (textColour);
        g.drawEllipse (ellipseAround (selectedPosition, 4.5f), 1.0f);
        g.setColour (activeInnerRingColour);
        g.drawEllipse (ellipseAround (selectedPosition, 13.5f), 8.0f);
        g.setColour (activeOuterRingColour);
        g.drawEllipse (ellipseAround (activeHandle->position, 18.0f), 3.0f);
    }

    for (auto& cut : cutHandles)
    {
        const auto centre = getCutHandlePosition (*cut);
        g.setColour (cutEqColour);
        g.fillEllipse (ellipseAround (centre, 14.0f));

        if (cut.get() == activeCutHandle)
            g.drawEllipse (ellipseAround (centre, 18.0f), 3.0f);
    }

    if (juce::isPositiveAndBelow (selectedBand, (int) positions.size()))
    {
        selectedPosition = positions[(size_t) selectedBand];
        g.setColour (peakEqColour);
        g.drawEllipse (ellipseAround (selectedPosition, 13.5f), 5.0f);
        g.setColour (selectedInnerRingColour);
        g.drawEllipse (ellipseAround (selectedPosition, 9.0f), 5.0f);
    }
}
