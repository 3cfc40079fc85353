#include "OmbriveProcessorEditor.h"

#include "DelayKnob.h"
#include "Palette.h"
#include "ParameterDisplay.h"
#include "PresetBrowser.h"

#include <BinaryData.h>

namespace
{
// Each control shows its parameter's value as soon as it is attached, on whichever thread the host builds
// the editor, so everything the constructor derives from the controls starts from the parameters.
std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>
    attachSlider (juce::AudioProcessorValueTreeState& state, const char* parameterID, juce::Slider& slider)
{
    auto attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterID, slider);
    parameterDisplay::show (slider, *state.getParameter (parameterID));
    return attachment;
}

std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>
    attachButton (juce::AudioProcessorValueTreeState& state, const char* parameterID, juce::Button& button)
{
    auto attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, parameterID, button);
    parameterDisplay::show (button, *state.getParameter (parameterID));
    return attachment;
}

std::vector<XYPad::ParameterPair> bandHandleParameters (juce::AudioProcessorValueTreeState& state)
{
    std::vector<XYPad::ParameterPair> pairs;
    for (int band = 1; band <= 3; ++band)
        pairs.emplace_back (state.getParameter (makeBandParameterID (band, "Freq")),
                            state.getParameter (makeBandParameterID (band, "Gain")));
    return pairs;
}

const juce::Colour typeLabelOffColour { 0xFFD2D3D3 };

void showTypeLabel (juce::Label& label, const char* const* texts, int maxIndex, int type)
{
    label.setColour (juce::Label::textColourId, type >= 1 ? accentColour : typeLabelOffColour);
    label.setText (texts[juce::jlimit (0, maxIndex, type)], juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centredTop);
}

// Around the layout when the window is off its ratio or beyond its limits: the background gradient's outer colour.
const juce::Colour marginColour { 0xFF165C34 };

const juce::Colour presetTextOffColour { 0xFF191A1A };
const juce::Colour presetTextOnColour { 0xFFD2D3D3 };

// A slider attachment ends its gesture when the slider's drag ends, which takes the mouse-up that a window
// closed under a held button never gets. Each slider still dragged is released here, while its attachment
// still listens.
void releaseDraggedSliders (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* slider = dynamic_cast<juce::Slider*> (child); slider != nullptr && slider->getThumbBeingDragged() >= 0)
        {
            // Slider::mouseUp reads nothing of the event.
            const auto now = juce::Time::getCurrentTime();
            slider->mouseUp ({ juce::Desktop::getInstance().getMainMouseSource(), {}, {},
                               juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, slider, slider, now, {},
                               now, 1, false });
        }

        releaseDraggedSliders (*child);
    }
}
} // namespace

OmbriveProcessorEditor::OmbriveProcessorEditor (OmbriveProcessor& p, juce::AudioProcessorValueTreeState& state)
    : juce::AudioProcessorEditor (p),
      valueTreeState (state),
      processorRef (p),
      delayDisplay (p.delayEngine, p.apvts),
      spectrumAnalyzer (p),
      frequencyCurve (p),
      xyPad (bandHandleParameters (p.apvts)),
      bandEditor1 (state, 1),
      bandEditor2 (state, 2),
      bandEditor3 (state, 3)
{
    auto& apvts = processorRef.apvts;

    setLookAndFeel (&look);

    // Every control lives in the content, which paints the background; the editor places it and paints the margin.
    content.paintBackground = [this] (juce::Graphics& g) { paintBackground (g); };
    addAndMakeVisible (content);

    textureImage = juce::ImageCache::getFromMemory (BinaryData::textureImage_jpg, BinaryData::textureImage_jpgSize);

    freezeButton.setButtonText ("FREEZE");
    syncButton.setButtonText ("SYNC");
    tapButton.setButtonText ("TAP");
    presetsButton.setButtonText ("PRESETS");
    previousPresetButton.setButtonText ("<");
    nextPresetButton.setButtonText (">");

    for (auto* b : { &presetsButton, &previousPresetButton, &nextPresetButton })
        b->setColour (juce::TextButton::textColourOffId, presetTextOffColour);
    for (auto* b : { &presetsButton, &previousPresetButton, &nextPresetButton })
        b->setColour (juce::TextButton::textColourOnId, presetTextOnColour);

    const auto powerIconOff = juce::ImageCache::getFromMemory (BinaryData::powerIconOff_png,
                                                                BinaryData::powerIconOff_pngSize);
    const auto powerIconOn = juce::ImageCache::getFromMemory (BinaryData::powerIconOn_png,
                                                               BinaryData::powerIconOn_pngSize);
    for (auto* b : { &powerButton, &bandOnButton, &eqButton })
        b->setImages (false, true, true, powerIconOff, 1.0f, {}, {}, 1.0f, {}, powerIconOn, 1.0f, {}, 0.0f);

    content.addAndMakeVisible (freezeButton);
    content.addAndMakeVisible (syncButton);
    content.addAndMakeVisible (tapButton);
    content.addAndMakeVisible (delayDisplay);

    tapButton.setTriggeredOnMouseDown (true);
    tapButton.getProperties().set ("wideButton", true);
    // Lit exactly while held; the tap itself is taken at the press.
    tapButton.onStateChange = [this]
    { tapButton.setToggleState (tapButton.getState() == juce::Button::buttonDown, juce::dontSendNotification); };
    tapButton.onClick = [this] { tapTempo(); };

    for (auto* b : std::initializer_list<juce::Component*> { &powerButton, &bandOnButton, &eqButton, &presetsButton,
                                                             &previousPresetButton, &nextPresetButton })
        content.addAndMakeVisible (b);

    for (auto* b : std::initializer_list<juce::Button*> { &freezeButton, &syncButton, &powerButton, &bandOnButton,
                                                          &eqButton, &presetsButton })
        b->setClickingTogglesState (true);

    onAttachment = attachButton (apvts, "On", powerButton);
    freezeAttachment = attachButton (apvts, "Freeze", freezeButton);
    syncAttachment = attachButton (apvts, "Sync", syncButton);
    eqOnAttachment = attachButton (apvts, "EqOn", eqButton);
    driveTypeAttachment = attachSlider (apvts, "DriveType", driveTypeSlider);
    noiseTypeAttachment = attachSlider (apvts, "NoiseType", noiseTypeSlider);

    const auto knob = [this, &apvts] (juce::Slider& k, const char* suffix, juce::Label& label, const char* text,
                                      const char* parameterID, Attachment& attachment)
    {
        setupKnob (k, suffix);
        setupKnobLabel (label, text, k);
        attachment = attachSlider (apvts, parameterID, k);
    };

    knob (wowKnob, " %", wowLabel, "WOW", "Wow", wowAttachment);
    knob (wideKnob, " %", wideLabel, "WIDE", "Wide", wideAttachment);
    knob (noiseKnob, " %", noiseLabel, "NOISE", "Noise", noiseAttachment);
    knob (driveKnob, " %", driveLabel, "DRIVE", "Drive", driveAttachment);
    knob (delayKnob, "", delayLabel, "DELAY", "Delay", delayAttachment);
    delayKnob.textFromValueFunction = delayKnobMode::delayMsText;
    delayKnob.updateText();
    knob (feedbackKnob, " %", feedbackLabel, "FEEDBACK", "Feedback", feedbackAttachment);
    knob (pongKnob, " %", pongLabel, "PONG", "Pong", pongAttachment);
    knob (randomKnob, " %", randomLabel, "RANDOM", "Random", randomAttachment);
    knob (mixKnob, " %", mixLabel, "MIX", "Mix", mixAttachment);
    knob (outputKnob, " dB", outputLabel, "OUTPUT", "Output", outputAttachment);

    for (auto* k : { &wowKnob, &wideKnob, &noiseKnob, &driveKnob, &pongKnob, &randomKnob })
    {
        k->onValueChange = [this, k] { updatePercentSuffix (*k); };
        updatePercentSuffix (*k);
    }

    // The editor hears these knobs' double-clicks, their value boxes' included.
    for (auto* k : std::initializer_list<juce::Slider*> { &outputKnob, &pongKnob, &randomKnob, &wowKnob, &wideKnob,
                                                          &delayKnob, &driveKnob, &noiseKnob })
        k->addMouseListener (this, true);

    cutEqLabel.setText ("CUT EQ", juce::dontSendNotification);
    peakEqLabel.setText ("PEAK EQ", juce::dontSendNotification);
    cutEqLabel.setJustificationType (juce::Justification::centred);
    peakEqLabel.setJustificationType (juce::Justification::centred);
    cutEqLabel.setColour (juce::Label::textColourId, cutEqColour);
    peakEqLabel.setColour (juce::Label::textColourId, peakEqColour);
    content.addAndMakeVisible (cutEqLabel);
    content.addAndMakeVisible (peakEqLabel);

    knob (lowCutKnob, " Hz", lowCutLabel, "LOW CUT", "LowCut", lowCutAttachment);
    knob (highCutKnob, " Hz", highCutLabel, "HIGH CUT", "HighCut", highCutAttachment);

    // The shared band controls mirror the selected band, so they carry their own ranges.
    setupKnob (gainKnob, " dB");
    setupKnobLabel (gainLabel, "GAIN", gainKnob);
    gainKnob.setRange (-24.0, 24.0, (double) 0.1f);
    gainKnob.setMouseDragSensitivity (520);

    setupKnob (freqKnob, " Hz");
    setupKnobLabel (freqLabel, "FREQ", freqKnob);
    freqKnob.setRange (20.0, 20000.0, 2.0);
    freqKnob.setSkewFactor (0.2, false);
    freqKnob.setMouseDragSensitivity (520);

    setupKnob (qKnob, "");
    setupKnobLabel (qLabel, "Q", qKnob);
    qKnob.setRange ((double) 0.2f, 20.0, (double) 0.01f);
    qKnob.setSkewFactor (0.2, false);
    qKnob.setMouseDragSensitivity (520);

    titleImage = juce::ImageCache::getFromMemory (BinaryData::titleImage_png, BinaryData::titleImage_pngSize);

    // The "Sync" attachment sends a click for every change of the parameter, so the knob's mode follows it
    // from the host and from presets too.
    syncButton.onClick = [this] { updateDelayKnobForSync(); };
    // The shared band controls follow each of the band's four values: the host, a preset or the pad may change
    // any one of them alone. The hidden on button's attachment clicks it for every change of its parameter.
    const auto followBand = [] (BandEditor& e, std::function<void()> follow)
    {
        e.freqSlider.onValueChange = follow;
        e.gainSlider.onValueChange = follow;
        e.qSlider.onValueChange = follow;
        e.onButton.onClick = follow;
    };
    followBand (bandEditor1, [this] { onBand1Changed(); });
    followBand (bandEditor2, [this] { onBand2Changed(); });
    followBand (bandEditor3, [this] { onBand3Changed(); });
    gainKnob.onValueChange = [this] { onGainKnobChanged(); };
    freqKnob.onValueChange = [this] { onFreqKnobChanged(); };
    qKnob.onValueChange = [this] { onQKnobChanged(); };
    // The slider reports every edit of the user's, a wheel step and a typed value included, as a drag.
    gainKnob.onDragStart = [this] { beginBandKnobEdit (gainKnob, &BandEditor::gainSlider, gainKnobEdit); };
    freqKnob.onDragStart = [this] { beginBandKnobEdit (freqKnob, &BandEditor::freqSlider, freqKnobEdit); };
    qKnob.onDragStart = [this] { beginBandKnobEdit (qKnob, &BandEditor::qSlider, qKnobEdit); };
    gainKnob.onDragEnd = [this] { endBandKnobEdit (gainKnobEdit); };
    freqKnob.onDragEnd = [this] { endBandKnobEdit (freqKnobEdit); };
    qKnob.onDragEnd = [this] { endBandKnobEdit (qKnobEdit); };
    bandOnButton.onClick = [this] { onBandOnClick(); };
    eqButton.onClick = [this] { onEqButtonClick(); };
    powerButton.onClick = [this] { onPowerButtonClick(); };

    updateDelayKnobForSync();

    noiseTypeSlider.onValueChange = [this] { onNoiseTypeChanged(); };
    onNoiseTypeChanged();
    driveTypeSlider.onValueChange = [this] { onDriveTypeChanged(); };
    onDriveTypeChanged();

    presetsButton.onClick = [this] { showPresetMenu(); };
    previousPresetButton.onClick = [this]
    {
        if (presetFiles.isEmpty())
            scanPresets();
        stepPreset (-1);
    };
    nextPresetButton.onClick = [this]
    {
        if (presetFiles.isEmpty())
            scanPresets();
        stepPreset (1);
    };

    setOpaque (true);
    setPaintingIsUnclipped (true);
    setWantsKeyboardFocus (true);

    content.addAndMakeVisible (frame);
    frame.addAndMakeVisible (spectrumAnalyzer);
    frame.addAndMakeVisible (frequencyCurve);
    frame.addAndMakeVisible (xyPad);

    setResizable (true, false);
    getConstrainer()->setFixedAspectRatio (1.5);
    // The first layout runs at this size: kept within the limits, so no layout ever sees a size the window
    // cannot have (a huge one would overflow the delay picture's image).
    setSize (juce::jlimit (minimumWidth, maximumWidth, processorRef.editorWidth),
             juce::jlimit (minimumHeight, maximumHeight, processorRef.editorHeight));
    // Also passes the size through the constrainer, correcting one off the ratio.
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);

    processorRef.setAnalyserEnabled (true);

    xyPad.addCutHandle (apvts.getParameter ("LowCut"));
    xyPad.addCutHandle (apvts.getParameter ("HighCut"));

    // A press on a band handle selects the band that the shared controls show; it writes nothing.
    xyPad.onBandSelected = [this] (int band) { updateBandKnobs (band); };
    xyPad.selectedBand = 0;
    updateBandKnobs (0);

    showAllControls();
}

OmbriveProcessorEditor::~OmbriveProcessorEditor()
{
    releaseWatcher.stop();
    releaseDraggedSliders (*this);
    juce::PopupMenu::dismissAllActiveMenus();
    presetMenuAnchor.reset();
    stopTimer();
    onAttachment.reset();

    for (auto* k : std::initializer_list<juce::Slider*> { &outputKnob, &pongKnob, &randomKnob, &wowKnob, &wideKnob,
                                                          &delayKnob, &driveKnob, &noiseKnob })
        k->removeMouseListener (this);

    setLookAndFeel (nullptr);
    processorRef.analyserEnabled.store (false);
}

void OmbriveProcessorEditor::setupKnob (juce::Slider& knob, const juce::String& suffix)
{
    content.addAndMakeVisible (knob);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextValueSuffix (suffix);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 15);
    knob.setTextBoxIsEditable (true);
}

void OmbriveProcessorEditor::setupKnobLabel (juce::Label& label, const juce::String& text, juce::Slider& knob)
{
    content.addAndMakeVisible (label);
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.attachToComponent (&knob, false);
}

void OmbriveProcessorEditor::showAllControls()
{
    for (auto* c : std::initializer_list<juce::Component*> {
             &wideKnob, &wowKnob, &noiseKnob, &driveKnob, &delayKnob, &feedbackKnob, &pongKnob, &randomKnob,
             &mixKnob, &outputKnob, &freezeButton, &syncButton, &tapButton, &delayDisplay, &presetsButton, &previousPresetButton,
             &nextPresetButton, &frame, &spectrumAnalyzer, &frequencyCurve, &xyPad, &gainKnob, &freqKnob, &qKnob, &lowCutKnob, &highCutKnob, &cutEqLabel, &peakEqLabel })
        c->setVisible (true);

    repaint();
}

//==============================================================================
// Layout: every bound is a proportion of the layout's size; later rows read bounds set by earlier ones.

OmbriveProcessorEditor::Placement OmbriveProcessorEditor::placementFor (int windowWidth, int windowHeight)
{
    auto width = juce::jlimit (minimumWidth, maximumWidth, windowWidth);
    auto height = juce::jlimit (minimumHeight, maximumHeight, windowHeight);

    // Within a pixel of height counts as on the ratio: the constrainer and the VST3 wrapper round both ways.
    if (width == windowWidth && height == windowHeight && std::abs (3 * height - 2 * width) <= 3)
        return { width, height, {} };

    // The longer side gives way, as in the VST3 wrapper's answer to a host that asks first.
    if (2 * width > 3 * height)
        width = juce::roundToInt (height * 1.5);
    else
        height = juce::roundToInt (width / 1.5);

    if (windowWidth <= 0 || windowHeight <= 0)
        return { width, height, {} };

    // Shrunk only in a window below the smallest size, so the whole layout still shows.
    const auto scale = std::min ({ 1.0, (double) windowWidth / width, (double) windowHeight / height });
    const int placedWidth = juce::roundToInt (scale * width);
    const int placedHeight = juce::roundToInt (scale * height);

    return { width, height,
             juce::AffineTransform::scale ((float) scale)
                 .translated ((float) ((windowWidth - placedWidth) / 2), (float) ((windowHeight - placedHeight) / 2)) };
}

void OmbriveProcessorEditor::resized()
{
    // The VST3 wrapper passes on a size the host imposes without asking (Ardour), ratio and limits unchecked.
    placement = placementFor (getWidth(), getHeight());
    content.setTransform (placement.transform);
    content.setBounds (0, 0, placement.width, placement.height);
    layOut (placement.width, placement.height);

    askHostForLayoutSize();
}

void OmbriveProcessorEditor::askHostForLayoutSize()
{
    const juce::Point<int> windowSize { getWidth(), getHeight() };
    const juce::Point<int> layoutSize { placement.width, placement.height };

    if (windowSize == layoutSize)
    {
        // A size the host chose itself: the next imposed size is answered afresh, even a repeated one.
        if (windowSize != sizeAsked)
            imposedSizeAnswered = {};
        return;
    }

    if (windowSize == imposedSizeAnswered)
    {
        // A host that puts its own size back never took the answer: asked once per size, not in a loop. One
        // that took it is answered again, as a window manager sends a drag's last size once more at the
        // release; but a window that keeps its size (maximised, tiled) takes each answer only for a moment
        // (Ardour), so that size is answered a few times and then kept, with margins.
        if (! answerTaken)
            return;

        if (answersToImposedSize >= maximumAnswersToOneSize)
        {
            // A window manager also holds the size under a resize drag that goes on, and repeats it at the
            // release: answered afresh then. The editor waits for the release when it has that size already; a
            // repeat that comes with the button up after answers made under it is the release's own.
            if (isAnyMouseButtonDown())
            {
                answerAfterRelease (windowSize);
                return;
            }

            if (! answeredUnderButton)
                return;

            answersToImposedSize = 0;
        }
    }
    else
    {
        imposedSizeAnswered = windowSize;
        answersToImposedSize = 0;
    }

    requestSize (windowSize, layoutSize);
}

void OmbriveProcessorEditor::answerAfterRelease (juce::Point<int> heldSize)
{
    juce::Timer::callAfterDelay (50,
                                 [safeThis = juce::Component::SafePointer<OmbriveProcessorEditor> (this), heldSize]
                                 {
                                     if (safeThis == nullptr || safeThis->getWidth() != heldSize.x
                                         || safeThis->getHeight() != heldSize.y)
                                         return;

                                     if (safeThis->isAnyMouseButtonDown())
                                     {
                                         safeThis->answerAfterRelease (heldSize);
                                         return;
                                     }

                                     // The drag is over, but the window manager's repeat of its last size may
                                     // still come after this answer: that one is answered too.
                                     safeThis->answersToImposedSize = 0;
                                     safeThis->requestSize (heldSize, { safeThis->placement.width,
                                                                        safeThis->placement.height });
                                 });
}

void OmbriveProcessorEditor::requestSize (juce::Point<int> windowSize, juce::Point<int> layoutSize)
{
    ++answersToImposedSize;
    answerTaken = false;
    answeredUnderButton = isAnyMouseButtonDown();
    sizeAsked = layoutSize;

    // Not from inside the host's resize: the wrapper ignores the editor's own size changes while it sets the
    // editor's bounds, and forwards them to the host (resizeView) only afterwards.
    juce::MessageManager::callAsync (
        [safeThis = juce::Component::SafePointer<OmbriveProcessorEditor> (this), windowSize, layoutSize]
        {
            if (safeThis != nullptr && safeThis->getWidth() == windowSize.x && safeThis->getHeight() == windowSize.y)
                safeThis->setSize (layoutSize.x, layoutSize.y);
        });
}

void OmbriveProcessorEditor::parentSizeChanged()
{
    // The wrapper's window around the editor keeps the imposed size until the host takes the size asked for.
    auto* parent = getParentComponent();

    if (parent == nullptr || answerTaken || sizeAsked == juce::Point<int>() || getWidth() != sizeAsked.x
        || getHeight() != sizeAsked.y)
        return;

    const auto around = getLocalArea (parent, parent->getLocalBounds().toFloat());

    if (std::abs (around.getWidth() - (float) sizeAsked.x) <= 1.0f && std::abs (around.getHeight() - (float) sizeAsked.y) <= 1.0f)
        answerTaken = true;
}

void OmbriveProcessorEditor::layOut (int width, int height)
{
    const int W = width;
    const int H = height;
    const double w = W;
    const double h = H;
    const float fw = (float) W;

    processorRef.editorWidth = W;
    processorRef.editorHeight = H;

    look.labelFontHeight = fw * 0.013f;

    backgroundGradient = juce::ColourGradient (juce::Colour (0xFF96EBA5), (float) (0.25 * w), (float) (0.06 * h),
                                               juce::Colour (0xFF165C34), (float) (0.85 * w), (float) (0.99 * h), true);
    panelGradient = juce::ColourGradient (juce::Colour (0xFFAAABAC), (float) (0.3 * w), (float) (0.15 * h),
                                          juce::Colour (0xFF191A1A), (float) (0.75 * w), (float) (1.1 * h), true);

    const double knobUnit = (W / 8) * 0.8;
    const double knobGap = (w - 8.0 * knobUnit) / 9.0;
    const int headerHeight = (int) (0.139 * h);
    const int headerRowY = (int) (0.08 * headerHeight);
    const int smallButtonWidth = (int) (0.08 * w);
    const int smallButtonHeight = (int) (0.5 * smallButtonWidth);
    const int headerButtonSize = (int) (0.37 * knobUnit);
    const int knobSize = (int) knobUnit;
    const int bigKnobSize = juce::roundToInt (1.8 * knobUnit);

    // Header row
    presetsButton.setBounds ((int) (0.5 * w - 0.125 * w), (int) (0.08 * headerHeight - 0.1 * headerButtonSize),
                             (int) (0.25 * w), (int) (1.2 * headerButtonSize));
    const int arrowWidth = (int) (1.06 * headerButtonSize);
    previousPresetButton.setBounds ((int) (presetsButton.getX() - 1.106 * headerButtonSize), headerRowY, arrowWidth,
                                    headerButtonSize);
    nextPresetButton.setBounds ((int) (presetsButton.getRight() + 0.106 * headerButtonSize), headerRowY, arrowWidth,
                                headerButtonSize);
    powerButton.setBounds ((int) (0.93 * w), headerRowY, headerButtonSize, headerButtonSize);

    panelLeft = juce::roundToInt (0.55 * knobGap);
    panelRight = W - panelLeft;

    const int column1X = juce::roundToInt ((float) panelLeft + 0.022f * fw);
    const int column2X = juce::roundToInt (column1X + knobUnit + (double) (0.012f * fw));
    const int column3X = juce::roundToInt (column2X + knobUnit + (double) (-0.004f * fw));

    // Main knobs; the right-hand ones mirror the left-hand ones.
    wowKnob.setBounds (column1X, headerHeight, knobSize, knobSize);
    wideKnob.setBounds (column2X, wowKnob.getY(), knobSize, knobSize);
    const int wowLabelTop = wowLabel.getY();
    delayKnob.setBounds (column3X, (int) (wowLabelTop + 0.75 * knobUnit), bigKnobSize, bigKnobSize);
    feedbackKnob.setBounds (W - column3X - bigKnobSize, delayKnob.getY(), bigKnobSize, bigKnobSize);
    pongKnob.setBounds (W - knobSize - column2X, wowKnob.getY(), knobSize, knobSize);
    outputKnob.setBounds (W - knobSize - column1X, wowKnob.getY(), knobSize, knobSize);
    noiseKnob.setBounds (wowKnob.getX(), (int) (wowKnob.getBottom() + (knobGap + knobGap)), knobSize, knobSize);
    driveKnob.setBounds (wideKnob.getX(), noiseKnob.getY(), knobSize, knobSize);
    randomKnob.setBounds (pongKnob.getX(), noiseKnob.getY(), knobSize, knobSize);
    mixKnob.setBounds (outputKnob.getX(), noiseKnob.getY(), knobSize, knobSize);

    // Delay picture (730 x 1000 units) between DELAY and FEEDBACK, and the button row above it.
    const int buttonRowY = (int) (wowLabelTop - 0.05 * knobUnit);
    const float displayCentreX = (float) (delayKnob.getRight() + feedbackKnob.getX()) * 0.5f;
    float displayTop = (float) (buttonRowY + smallButtonHeight) + (float) smallButtonHeight * 0.3f;
    float displayBoxHeight = (float) delayKnob.getBottom() - displayTop;
    float displayBoxWidth = displayBoxHeight * 0.70258135f;
    const float limit = (float) (feedbackKnob.getX() - delayKnob.getRight()) - fw * 0.004f;

    if (displayBoxWidth > limit)
    {
        displayBoxWidth = limit;
        displayBoxHeight = limit * 1.4233227f;
    }

    displayTop += displayBoxHeight * 0.05f;
    displayBoxWidth *= 0.9f;
    const float displayScale = displayBoxWidth / 627.0f;

    delayDisplayBounds = { juce::roundToInt (displayCentreX - 0.5f * displayBoxWidth - 51.0f * displayScale),
                           juce::roundToInt (displayTop - 51.0f * displayScale), juce::roundToInt (730.0f * displayScale),
                           juce::roundToInt (1000.0f * displayScale) };
    delayDisplay.setBounds (delayDisplayBounds);

    const float tapWidth = (float) smallButtonHeight * 0.18f + displayBoxWidth;
    tapButton.setBounds (juce::roundToInt (displayCentreX - 0.5f * tapWidth), buttonRowY, juce::roundToInt (tapWidth),
                         smallButtonHeight);
    const int spacing = juce::roundToInt ((float) smallButtonWidth * 0.1f);
    syncButton.setBounds (tapButton.getX() - spacing - smallButtonWidth, buttonRowY, smallButtonWidth,
                          smallButtonHeight);
    freezeButton.setBounds (tapButton.getRight() + spacing, buttonRowY, smallButtonWidth, smallButtonHeight);

    // Read-only value boxes: from the first layout on, no value is typed in.
    const auto valueBox = [] (juce::Slider& k, int boxWidth, int boxHeight)
    { k.setTextBoxStyle (juce::Slider::TextBoxBelow, true, boxWidth, boxHeight); };

    for (auto* k : { &wideKnob, &wowKnob, &noiseKnob, &driveKnob, &pongKnob, &randomKnob, &mixKnob, &outputKnob })
        valueBox (*k, (int) (0.7 * knobUnit), (int) (0.2 * knobUnit));
    for (auto* k : std::initializer_list<juce::Slider*> { &delayKnob, &feedbackKnob })
        valueBox (*k, (int) (0.85 * knobUnit), (int) (0.4 * knobUnit));

    const juce::Font knobLabelFont (fw * 0.013f, juce::Font::bold);
    for (auto* l : { &wideLabel, &wowLabel, &noiseLabel, &driveLabel, &delayLabel, &feedbackLabel, &pongLabel,
                     &randomLabel, &outputLabel, &mixLabel })
        l->setFont (knobLabelFont);

    // Equaliser area
    const double bandUnit = 0.75 * knobUnit;
    const int bandKnobSize = (int) bandUnit;
    const int eqButtonSize = (int) (0.9 * headerButtonSize);
    const int knobGapRounded = juce::roundToInt (knobGap);
    const int eqLeft = juce::roundToInt ((knobGap + knobGap) + knobUnit);
    const int eqRight = juce::roundToInt ((w - (knobGap + knobGap)) - (knobUnit + knobUnit));
    const int eqRightLimit = juce::roundToInt (w - knobGap);
    const int eqTop = (int) (mixKnob.getBottom() + 0.033 * w);

    frameBounds = { (int) (eqLeft + 0.5 * knobUnit), (int) (eqTop + 0.15 * knobUnit), eqRight - eqLeft,
                    (int) ((mixKnob.getBottom() - wowLabelTop) - 0.15 * knobUnit) };

    frame.setBounds (frameBounds);
    for (auto* layer : std::initializer_list<juce::Component*> { &spectrumAnalyzer, &frequencyCurve, &xyPad })
        layer->setBounds (0, 0, frameBounds.getWidth(), frameBounds.getHeight());

    const int cutColumnX = (int) ((frameBounds.getX() - knobGapRounded) * 0.5 + knobGapRounded);
    const int rightSpace = (int) ((eqRightLimit - frameBounds.getWidth() - frameBounds.getX()) + 0.2 * knobUnit);
    const int peakColumnX = (int) (frameBounds.getRight() + 0.5 * rightSpace);

    eqButton.setBounds (knobGapRounded, eqTop, eqButtonSize, eqButtonSize);
    cutEqLabel.setBounds ((int) (cutColumnX - 0.5 * knobUnit), eqTop, knobSize, eqButtonSize);
    lowCutKnob.setBounds (cutEqLabel.getX(), (int) (cutEqLabel.getBottom() + 0.15 * knobUnit), knobSize, knobSize);
    highCutKnob.setBounds (cutEqLabel.getX(), (int) (lowCutKnob.getBottom() + 0.25 * knobUnit), knobSize, knobSize);
    peakEqLabel.setBounds ((int) (peakColumnX - 0.5 * bandUnit), eqTop, bandKnobSize, eqButtonSize);
    gainKnob.setBounds ((int) (peakColumnX - 1.2 * bandUnit), (int) (peakEqLabel.getBottom() + 0.2 * bandUnit),
                        bandKnobSize, bandKnobSize);
    freqKnob.setBounds ((int) (peakColumnX - 0.5 * knobUnit), (int) (peakEqLabel.getBottom() + 0.95 * knobUnit),
                        knobSize, knobSize);
    qKnob.setBounds ((int) (peakColumnX + 0.2 * bandUnit), gainKnob.getY(), bandKnobSize, bandKnobSize);
    bandOnButton.setBounds ((int) (peakColumnX - 0.5 * (0.9 * headerButtonSize)), (int) (gainKnob.getY() + 0.1 * bandUnit),
                            eqButtonSize, eqButtonSize);

    valueBox (gainKnob, (int) (0.5 * knobUnit), (int) (0.2 * bandUnit));
    valueBox (qKnob, (int) (0.5 * knobUnit), (int) (0.2 * bandUnit));
    valueBox (freqKnob, (int) (0.8 * knobUnit), (int) (0.28 * bandUnit));
    valueBox (lowCutKnob, (int) (0.7 * knobUnit), (int) (0.21 * knobUnit));
    valueBox (highCutKnob, (int) (0.7 * knobUnit), (int) (0.21 * knobUnit));

    const juce::Font bandLabelFont (fw * 0.007f, juce::Font::plain);
    for (auto* l : { &gainLabel, &freqLabel, &qLabel })
        l->setFont (bandLabelFont);

    const juce::Font sectionLabelFont (fw * 0.012f, juce::Font::plain);
    cutEqLabel.setFont (sectionLabelFont);
    peakEqLabel.setFont (sectionLabelFont);
}

//==============================================================================
// Background: gradient, two textured panels, the equaliser display's border and the title.

OmbriveProcessorEditor::BackgroundAreas OmbriveProcessorEditor::backgroundAreas() const
{
    const int W = placement.width;
    const int H = placement.height;
    const int wowLabelTop = wowLabel.getY();
    const int panelMargin = (int) (panelLeft * 0.45 / 0.55);
    const int panelHeight = mixKnob.getBottom() - wowLabelTop + 3 * panelMargin;
    const int titleBandHeight = (int) (0.146 * H);
    const int titleHeight = (int) (0.4 * titleBandHeight);

    return { { panelLeft, wowLabelTop - 2 * panelMargin, panelRight - panelLeft, panelHeight },
             { panelLeft, (int) (mixKnob.getBottom() + 0.042 * W) - 2 * panelMargin, panelRight - panelLeft, panelHeight },
             { 3 * panelMargin, (int) (0.07 * titleBandHeight), (int) (titleHeight * 4.70588), titleHeight } };
}

void OmbriveProcessorEditor::paint (juce::Graphics& g)
{
    // Only the margin: the framework leaves a transformed child's area in the clip, so the content's whole
    // pixels are taken out here. At an allowed size the content covers the window and this never runs.
    const auto placed = content.getBounds().toFloat().transformedBy (placement.transform);
    g.excludeClipRegion (juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (placed.getX()),
                                                                  (int) std::ceil (placed.getY()),
                                                                  (int) std::floor (placed.getRight()),
                                                                  (int) std::floor (placed.getBottom())));
    g.fillAll (marginColour);
}

void OmbriveProcessorEditor::paintBackground (juce::Graphics& g)
{
    const auto areas = backgroundAreas();
    const auto upperPanel = areas.upperPanel.toFloat();
    const auto lowerPanel = areas.lowerPanel.toFloat();

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    g.setGradientFill (backgroundGradient);
    g.fillAll();

    g.setGradientFill (panelGradient);
    g.fillRoundedRectangle (upperPanel, 25.0f);
    g.fillRoundedRectangle (lowerPanel, 25.0f);

    const auto insetTopLeft = [] (juce::Rectangle<float> r) { return r.withTrimmedLeft (3.0f).withTrimmedTop (3.0f); };

    // A null texture would fill opaque black; without one the panels keep their gradient.
    if (textureImage.isValid())
    {
        g.setTiledImageFill (textureImage, 0, 0, 0.5f);
        g.fillRoundedRectangle (insetTopLeft (upperPanel), 25.0f);
        g.fillRoundedRectangle (insetTopLeft (lowerPanel), 25.0f);
    }

    g.setColour (juce::Colour (0xFF282929));
    g.drawRoundedRectangle (insetTopLeft (upperPanel), 25.0f, 3.0f);
    g.drawRoundedRectangle (insetTopLeft (lowerPanel), 25.0f, 3.0f);

    g.setColour (juce::Colour (0xFF191A1A));
    g.drawRoundedRectangle (upperPanel.translated (1.0f, 1.0f), 25.0f, 2.0f);
    g.drawRoundedRectangle (lowerPanel.translated (1.0f, 1.0f), 25.0f, 2.0f);

    const auto frameArea = frameBounds.toFloat();
    g.setColour (juce::Colour (0xFF191A1A));
    g.drawRoundedRectangle (frameArea, 1.0f, 11.0f);
    g.setColour (juce::Colour (0xFF282929));
    g.drawRoundedRectangle (frameArea.translated (1.0f, 1.0f), 3.0f, 5.0f);
    g.setColour (juce::Colour (0xFF646565));
    g.fillRoundedRectangle (frameArea.withWidth (frameArea.getWidth() + 1.0f), 1.0f);

    const auto& t = areas.title;
    g.drawImage (titleImage, t.getX(), t.getY(), t.getWidth(), t.getHeight(), 0, 0, titleImage.getWidth(),
                 titleImage.getHeight());
}

//==============================================================================
// DELAY knob, SYNC and TAP

void OmbriveProcessorEditor::updateDelayKnobForSync()
{
    const auto range = processorRef.apvts.getParameterRange ("Delay");
    const bool sync = syncButton.getToggleState();

    delayKnob.setStepsByDivision (sync);

    if (sync)
    {
        delayKnob.setNormalisableRange (delayKnobMode::makeSyncRange (range));
        delayKnob.textFromValueFunction = delayKnobMode::makeSyncDelayText (range);
        delayLabel.setColour (juce::Label::textColourId, accentColour);
        delayLabel.setText ("SYNC DELAY", juce::dontSendNotification);
    }
    else
    {
        delayKnob.setNormalisableRange (delayKnobMode::makeMsRange (range));
        delayKnob.textFromValueFunction = delayKnobMode::delayMsText;
        delayLabel.setColour (juce::Label::textColourId, juce::Colour (0xFFD2D3D3));
        delayLabel.setText ("DELAY", juce::dontSendNotification);
    }

    // A new range constrains the knob's value (in sync mode to one of the 14 positions); the knob then
    // shows "Delay" again, which the mode switch never writes.
    parameterDisplay::show (delayKnob, *processorRef.apvts.getParameter ("Delay"));
    delayKnob.setTextValueSuffix (sync ? "" : " ms");
    delayKnob.updateText();

    if (delayLabel.getJustificationType() != juce::Justification::centredTop)
        delayLabel.setJustificationType (juce::Justification::centredTop);
}

void OmbriveProcessorEditor::tapTempo()
{
    tapTempoAt (juce::Time::getMillisecondCounterHiRes());
}

void OmbriveProcessorEditor::tapTempoAt (double nowMs)
{
    const auto interval = nowMs - lastTapTime;
    lastTapTime = nowMs;

    if (interval < 60.0 || interval > 3500.0)
    {
        tapCount = 0;
        return;
    }

    tapIntervals[tapCount % 4] = interval;
    ++tapCount;
    const int n = std::min (tapCount, 4);
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += tapIntervals[i];
    const auto average = sum / n;

    auto* delay = processorRef.apvts.getParameter ("Delay");
    float target;

    if (processorRef.apvts.getRawParameterValue ("Sync")->load() >= 0.5f)
    {
        target = (float) delayKnobMode::nearestSyncDivision (average, (double) processorRef.hostBpm.load()) / 13.0f;
    }
    else
    {
        const auto& range = delay->getNormalisableRange();
        target = range.convertTo0to1 (range.snapToLegalValue ((float) average));
    }

    delay->beginChangeGesture();
    delay->setValueNotifyingHost (target);
    delay->endChangeGesture();
}

void OmbriveProcessorEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.eventComponent == &driveKnob)
    {
        auto wave = processorRef.grain.wave.load() + 1;
        if (wave > 4)
            wave = 0;
        processorRef.grain.wave.store (wave);
        driveTypeSlider.setValue (wave, juce::sendNotification);
    }
    else if (e.eventComponent == &noiseKnob)
    {
        const auto type = ((int) (noiseTypeSlider.getValue() + 1.0)) % 4;
        noiseTypeSlider.setValue (type, juce::sendNotification);
    }
    else if (e.eventComponent == &delayKnob)
    {
        // Sends both the click (the attachment writes "Sync" as one gesture) and the state change.
        syncButton.setToggleState (! syncButton.getToggleState(), juce::sendNotification);
    }
}

//==============================================================================
// Preset browser

void OmbriveProcessorEditor::scanPresets()
{
    presetFiles.clear();
    presetFiles = PresetBrowser::scan (PresetBrowser::pluginModuleFile());
}

void OmbriveProcessorEditor::showPresetMenu()
{
    if (! presetsButton.isMouseOverOrDragging() || ! presetsButton.getToggleState())
    {
        presetMenu.clear();
        return;
    }

    scanPresets();
    const auto menuFiles = presetFiles;
    const auto layout = PresetBrowser::menuLayout (presetFiles.size(), placement.width, placement.height,
                                                   presetsButton.getX());

    PresetBrowser::fillMenu (presetMenu, presetFiles);

    // Extra columns spread the menu both ways around PRESETS. Kept hidden: it only places the menu.
    presetMenuAnchor = std::make_unique<juce::TextButton>();
    content.addChildComponent (*presetMenuAnchor, -1);
    presetMenuAnchor->setBounds (layout.anchorX, presetsButton.getY(), presetsButton.getWidth(),
                                 presetsButton.getHeight());

    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (presetMenuAnchor.get())
                             .withMinimumWidth (presetsButton.getWidth())
                             .withMinimumNumColumns (layout.columns)
                             .withStandardItemHeight (layout.itemHeight);

    presetMenu.showMenuAsync (options,
                              juce::ModalCallbackFunction::create (
                                  [safeThis = juce::Component::SafePointer<OmbriveProcessorEditor> (this),
                                   menuFiles] (int result)
                                  {
                                      if (safeThis != nullptr)
                                          safeThis->loadPresetFromMenu (result, menuFiles);
                                  }));
}

void OmbriveProcessorEditor::loadPresetFromMenu (int result, const juce::Array<juce::File>& menuFiles)
{
    presetMenu.clear();
    presetMenuAnchor.reset();
    presetsButton.setToggleState (false, juce::dontSendNotification);

    if (result <= 0 || result > menuFiles.size())
        return;

    currentPreset = result;
    const auto mix = (int) mixKnob.getValue();
    processorRef.loadPreset (menuFiles[result - 1]);
    presetsButton.setButtonText (result <= presetFiles.size() ? PresetBrowser::presetDisplayName (presetFiles[result - 1])
                                                             : juce::String());
    mixKnob.setValue (mix, juce::sendNotificationAsync);
}

void OmbriveProcessorEditor::stepPreset (int step)
{
    const int n = presetFiles.size();
    if (n == 0)
        return;

    currentPreset = PresetBrowser::stepPosition (currentPreset, step, n);
    const auto mix = (int) mixKnob.getValue();
    const auto file = presetFiles[currentPreset - 1];
    processorRef.loadPreset (file);
    presetsButton.setButtonText (PresetBrowser::presetDisplayName (file));
    mixKnob.setValue (mix, juce::sendNotificationAsync);
}

//==============================================================================
// Control callbacks and the band proxies.

BandEditor& OmbriveProcessorEditor::bandEditorFor (int bandIndex)
{
    switch (bandIndex)
    {
        case 0: return bandEditor1;
        case 1: return bandEditor2;
        default: return bandEditor3;
    }
}

void OmbriveProcessorEditor::onNoiseTypeChanged()
{
    static const char* const texts[] = { "NOISE", "NOISE 2", "NOISE 3", "NOISE 4" };
    // From the parameter, as the drive type: the hidden slider briefly holds a refused NaN that a host handed on.
    const auto& noiseType = *processorRef.apvts.getParameter ("NoiseType");
    showTypeLabel (noiseLabel, texts, 3, juce::roundToInt (noiseType.convertFrom0to1 (noiseType.getValue())));
}

void OmbriveProcessorEditor::onDriveTypeChanged()
{
    static const char* const texts[] = { "DRIVE", "SOFT", "TUBE", "TAPE", "FUZZ" };
    // The wave goes to the audio thread, so it comes from the parameter itself, never from a slider that
    // may still wait for its attachment's update. (The raw value is not current yet while the parameter's
    // listeners run.)
    const auto& driveType = *processorRef.apvts.getParameter ("DriveType");
    auto wave = (int) driveType.convertFrom0to1 (driveType.getValue());

    if (wave > 4)
        wave = 0;

    // The audio thread would copy "DriveType" at its next block; this brings the new curve forward.
    processorRef.grain.wave.store (wave);
    showTypeLabel (driveLabel, texts, 4, wave);
}

void OmbriveProcessorEditor::updatePercentSuffix (juce::Slider& knob)
{
    // At 0 the parameter's own text for 0 stands alone.
    const juce::String suffix (knob.getValue() != 0.0 ? " %" : "");

    if (knob.getTextValueSuffix() != suffix)
        knob.setTextValueSuffix (suffix);
}

void OmbriveProcessorEditor::onPowerButtonClick()
{
    if (isUnderPointer (powerButton))
        processorRef.bypassed.store (! powerButton.getToggleState());
}

void OmbriveProcessorEditor::onEqButtonClick()
{
    if (isUnderPointer (eqButton))
        processorRef.eqOff.store (! eqButton.getToggleState());
}

void OmbriveProcessorEditor::onBandOnClick()
{
    if (isUnderPointer (bandOnButton))
        bandEditorFor (xyPad.selectedBand).onButton.setToggleState (bandOnButton.getToggleState(), juce::sendNotification);
}

void OmbriveProcessorEditor::onGainKnobChanged()
{
    writeBandKnob (gainKnob, &BandEditor::gainSlider, gainKnobEdit);
}

void OmbriveProcessorEditor::onFreqKnobChanged()
{
    writeBandKnob (freqKnob, &BandEditor::freqSlider, freqKnobEdit);
}

void OmbriveProcessorEditor::onQKnobChanged()
{
    writeBandKnob (qKnob, &BandEditor::qSlider, qKnobEdit);
}

void OmbriveProcessorEditor::beginBandKnobEdit (juce::Slider& knob, BandSlider bandSlider, BandKnobEdit& edit)
{
    if (edit.gesture != nullptr || ! isUnderPointer (knob))
        return;

    // The band is fixed for the whole edit: a selection on the pad before it ends does not move it.
    edit.bandIndex = xyPad.selectedBand;
    edit.bandSlider = &(bandEditorFor (edit.bandIndex).*bandSlider);
    edit.gesture = std::make_unique<juce::Slider::ScopedDragNotification> (*edit.bandSlider);
}

void OmbriveProcessorEditor::writeBandKnob (juce::Slider& knob, BandSlider bandSlider, BandKnobEdit& edit)
{
    // Delivered at once, so the hidden slider's attachment writes the value inside the gesture: an
    // asynchronous delivery could come after the edit's end.
    if (edit.gesture != nullptr)
    {
        edit.bandSlider->setValue (knob.getValue(), juce::sendNotificationSync);
        return;
    }

    // A change outside the knob's own edits: one gesture of its own.
    if (isUnderPointer (knob))
    {
        auto& slider = bandEditorFor (xyPad.selectedBand).*bandSlider;
        const juce::Slider::ScopedDragNotification gesture (slider);
        slider.setValue (knob.getValue(), juce::sendNotificationSync);
    }
}

void OmbriveProcessorEditor::endBandKnobEdit (BandKnobEdit& edit)
{
    if (edit.gesture == nullptr)
        return;

    edit.gesture.reset();
    edit.bandSlider = nullptr;

    // The knob showed the band it edited; the shared controls show the selected one again.
    if (edit.bandIndex != xyPad.selectedBand)
        updateBandKnobs (xyPad.selectedBand);
}

void OmbriveProcessorEditor::onBand1Changed()
{
    if (xyPad.selectedBand == 0)
        updateBandKnobs (0);
}

void OmbriveProcessorEditor::onBand2Changed()
{
    if (xyPad.selectedBand == 1)
        updateBandKnobs (1);
}

void OmbriveProcessorEditor::onBand3Changed()
{
    if (xyPad.selectedBand == 2)
        updateBandKnobs (2);
}

void OmbriveProcessorEditor::updateBandKnobs (int bandIndex)
{
    auto& band = bandEditorFor (bandIndex);
    gainKnob.setValue (band.gainSlider.getValue(), juce::dontSendNotification);
    freqKnob.setValue (band.freqSlider.getValue(), juce::dontSendNotification);
    qKnob.setValue (band.qSlider.getValue(), juce::dontSendNotification);
    bandOnButton.setToggleState (band.onButton.getToggleState(), juce::dontSendNotification);
}
