#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "CutHandle.h"

#include <functional>
#include <utility>
#include <vector>

/** The equaliser display's interactive layer: one handle per peak band (frequency across,
    gain up) and one per cut filter (frequency across, at three quarters of the height).
    Dragging writes the parameters inside change gestures; double-clicking resets them. */
class XYPad : public juce::Component
{
public:
    /** A band's handle, placed from its frequency and gain parameters whenever they change. */
    class XYPadHandle
    {
    public:
        XYPadHandle (XYPad& pad, juce::RangedAudioParameter* frequency, juce::RangedAudioParameter* gain);

        XYPad& owner;
        juce::Point<float> position;
        juce::RangedAudioParameter* freqParameter;
        juce::RangedAudioParameter* gainParameter;
        std::unique_ptr<juce::ParameterAttachment> freqParameterAttachment;
        std::unique_ptr<juce::ParameterAttachment> gainParameterAttachment;
        std::function<void (float)> callback;

        /** Places the handle from its parameters' current values at the pad's current size. */
        void updatePosition();

    private:
        void onHandleParameterChanged();

        JUCE_DECLARE_NON_COPYABLE (XYPadHandle)
    };

    using ParameterPair = std::pair<juce::RangedAudioParameter*, juce::RangedAudioParameter*>;

    explicit XYPad (const std::vector<ParameterPair>& bandParameters);
    ~XYPad() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void addCutHandle (juce::RangedAudioParameter* parameter);
    juce::Point<float> getCutHandlePosition (const CutHandle& handle) const;

    /** Called with the band index after a press selects a band handle: how the editor hears of the
        selection, since a press without a move writes no parameter. */
    std::function<void (int)> onBandSelected;

    static constexpr float hitRadius = 9.0f;

    int selectedBand = 0;
    std::vector<std::unique_ptr<XYPadHandle>> handles;
    XYPadHandle* activeHandle = nullptr;
    // True from a press on a band handle to its release: the active handle outlives its gestures.
    bool bandGestureOpen = false;
    // Where the last press was, and whether the pointer has left it since: a drag writes only once it has.
    juce::Point<float> pressPosition;
    bool movedSincePress = false;
    juce::Path handlesPath;
    std::vector<juce::Point<float>> positions;
    juce::Point<float> selectedPosition;
    std::vector<std::unique_ptr<CutHandle>> cutHandles;
    CutHandle* activeCutHandle = nullptr;

private:
    CutHandle* cutHandleAt (juce::Point<float> point) const;
    void endOpenGestures();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XYPad)
};
