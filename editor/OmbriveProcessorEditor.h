#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "BandEditor.h"
#include "DelayDisplay.h"
#include "DelayKnob.h"
#include "Frame.h"
#include "FrequencyCurve.h"
#include "LayoutContent.h"
#include "Look.h"
#include "OmbriveProcessor.h"
#include "ReleaseWatcher.h"
#include "SpectrumAnalyzer.h"
#include "XYPad.h"

#include <functional>

/** The plug-in's editor window: knobs and buttons bound to the parameters, laid out in
    proportion to the window, which the host resizes at a fixed 1.5 ratio. */
class OmbriveProcessorEditor : public juce::AudioProcessorEditor,
                               public juce::Slider::Listener,
                               public juce::Timer
{
public:
    OmbriveProcessorEditor (OmbriveProcessor& processor, juce::AudioProcessorValueTreeState& state);
    ~OmbriveProcessorEditor() override;

    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void parentSizeChanged() override;

    /** Puts the DELAY knob in milliseconds or note divisions, as SYNC shows; never writes "Delay". */
    void updateDelayKnobForSync();

    /** Sets "Delay" from the rhythm of TAP clicks, one gesture per accepted click. */
    void tapTempo();
    /** The same for a click at a given reading of the high-resolution clock, in ms. */
    void tapTempoAt (double nowMs);

    void scanPresets();
    void showPresetMenu();
    /** The menu's completion: menuFiles is the list the menu was built from. */
    void loadPresetFromMenu (int result, const juce::Array<juce::File>& menuFiles);
    void stepPreset (int step);

    /** The background's panels and title artwork, from the current layout. */
    struct BackgroundAreas
    {
        juce::Rectangle<int> upperPanel, lowerPanel, title;
    };

    BackgroundAreas backgroundAreas() const;

    /** Where the layout lies in the window: the allowed size it is laid out at, and the scale and offset
        that centre it there. The identity at an allowed size; otherwise the largest fitting 3 : 2 size
        within the limits, shrunk only in a window below the smallest size. */
    struct Placement
    {
        int width = 0, height = 0;
        juce::AffineTransform transform;
    };

    static Placement placementFor (int windowWidth, int windowHeight);
    Placement placement;

    static constexpr int minimumWidth = 450, minimumHeight = 300, maximumWidth = 1800, maximumHeight = 1200;

    void sliderValueChanged (juce::Slider*) override {}
    void timerCallback() override {}

    using Attachment = std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>;
    using ButtonAttachment = std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>;

    juce::AudioProcessorValueTreeState& valueTreeState;
    OmbriveProcessor& processorRef;
    Look look;
    juce::Image titleImage;
    juce::ColourGradient backgroundGradient;
    juce::ColourGradient panelGradient;
    juce::Array<juce::File> presetFiles;
    int currentPreset = 0;
    int panelLeft = 0, panelRight = 0;

    // Where the delay picture and the equaliser display go; their components place themselves here.
    juce::Rectangle<int> delayDisplayBounds, frameBounds;

    /** Every control's parent, at the layout's size; the placement's transform puts it in the window. */
    LayoutContent content;

    juce::ImageButton powerButton;
    juce::TextButton freezeButton, syncButton, tapButton;
    double lastTapTime = 0.0;
    double tapIntervals[4] {};
    int tapCount = 0;

    DelayDisplay delayDisplay;

    juce::Slider wowKnob;
    juce::Label wowLabel;
    juce::Slider wideKnob;
    juce::Label wideLabel;
    juce::Slider noiseKnob;
    juce::Label noiseLabel;
    juce::Slider noiseTypeSlider;
    juce::Slider driveKnob;
    juce::Label driveLabel;
    juce::Slider driveTypeSlider;
    DelayKnob delayKnob;
    juce::Label delayLabel;
    juce::Slider feedbackKnob;
    juce::Label feedbackLabel;
    juce::Slider pongKnob;
    juce::Label pongLabel;
    juce::Slider outputKnob;
    juce::Label outputLabel;
    juce::Slider randomKnob;
    juce::Label randomLabel;
    juce::Slider mixKnob;
    juce::Label mixLabel;

    juce::ImageButton eqButton;
    juce::Label cutEqLabel, peakEqLabel;
    juce::Slider lowCutKnob;
    juce::Label lowCutLabel;
    juce::Slider highCutKnob;
    juce::Label highCutLabel;

    juce::ImageButton bandOnButton;
    juce::Slider freqKnob;
    juce::Label freqLabel;
    juce::Slider gainKnob;
    juce::Label gainLabel;
    juce::Slider qKnob;
    juce::Label qLabel;

    // Declared after every control they bind, so each goes before its control.
    ButtonAttachment onAttachment, freezeAttachment, syncAttachment;
    Attachment wowAttachment, wideAttachment, noiseAttachment, driveAttachment, driveTypeAttachment,
        noiseTypeAttachment, delayAttachment, feedbackAttachment, pongAttachment, outputAttachment,
        randomAttachment, mixAttachment;
    ButtonAttachment eqOnAttachment;
    Attachment lowCutAttachment, highCutAttachment;

    juce::TextButton presetsButton, previousPresetButton, nextPresetButton;
    juce::PopupMenu presetMenu;
    // The menu closes itself once its target component is gone, so the anchor lives until the menu's completion.
    std::unique_ptr<juce::TextButton> presetMenuAnchor;

    Frame frame;
    SpectrumAnalyzer spectrumAnalyzer;
    FrequencyCurve frequencyCurve;
    XYPad xyPad;

    BandEditor bandEditor1, bandEditor2, bandEditor3;
    juce::Image textureImage;

    /** A shared band knob's edit from its drag start to its drag end (a drag, a wheel step, a typed value):
        the hidden slider of the band selected at the start is dragged along, so its attachment tells the host
        one gesture around every value. After the band editors, so an edit still open ends before they go. */
    struct BandKnobEdit
    {
        juce::Slider* bandSlider = nullptr;
        int bandIndex = 0;
        std::unique_ptr<juce::Slider::ScopedDragNotification> gesture;
    };

    BandKnobEdit gainKnobEdit, freqKnobEdit, qKnobEdit;

    /** Copies the band that bandIndex stands for into the shared FREQ, GAIN, Q and band-on controls. */
    void updateBandKnobs (int bandIndex);

    /** The hover rule: a control turns a change into a write of its own only while the pointer is over
        it or drags it, so changes arriving from the host, a preset or the editor itself write nothing back.
        Replaceable, so the rule can be exercised without a pointer. */
    std::function<bool (const juce::Component&)> isUnderPointer = [] (const juce::Component& c)
    { return c.isMouseOverOrDragging(); };

    /** Whether a mouse button is down anywhere on the display, a window manager's resize drag included.
        Replaceable, so the size rule can be exercised without a pointer. */
    std::function<bool()> isAnyMouseButtonDown = []
    { return juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown(); };

    /** Ends a drag whose button release went to no window of ours. */
    ReleaseWatcher releaseWatcher { *this };

private:
    void layOut (int width, int height);
    /** The panels, borders and title behind the controls, in layout units. */
    void paintBackground (juce::Graphics&);
    /** Asks the host for the size the layout has: once per imposed size until the host takes an answer, and
        at most maximumAnswersToOneSize times in a row for one imposed size. */
    void askHostForLayoutSize();
    /** Asks the host for layoutSize in place of windowSize, once the host's resize has returned. */
    void requestSize (juce::Point<int> windowSize, juce::Point<int> layoutSize);
    /** Answers the size kept once no mouse button is down, if the window still has it, with the count of
        answers to it started afresh. */
    void answerAfterRelease (juce::Point<int> heldSize);
    static constexpr int maximumAnswersToOneSize = 3;
    juce::Point<int> imposedSizeAnswered, sizeAsked;
    int answersToImposedSize = 0;
    bool answerTaken = false, answeredUnderButton = false;

    void setupKnob (juce::Slider& knob, const juce::String& suffix);
    void setupKnobLabel (juce::Label& label, const juce::String& text, juce::Slider& knob);
    void showAllControls();

    BandEditor& bandEditorFor (int bandIndex);
    void onNoiseTypeChanged();
    void onDriveTypeChanged();
    void updatePercentSuffix (juce::Slider& knob);
    void onPowerButtonClick();
    void onEqButtonClick();
    void onBandOnClick();
    void onGainKnobChanged();
    void onFreqKnobChanged();
    void onQKnobChanged();
    using BandSlider = juce::Slider BandEditor::*;
    void beginBandKnobEdit (juce::Slider& knob, BandSlider bandSlider, BandKnobEdit& edit);
    void writeBandKnob (juce::Slider& knob, BandSlider bandSlider, BandKnobEdit& edit);
    void endBandKnobEdit (BandKnobEdit& edit);
    /** Any of the band's four values changed: the shared controls copy the band if it is the selected one. */
    void onBand1Changed();
    void onBand2Changed();
    void onBand3Changed();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OmbriveProcessorEditor)
};
