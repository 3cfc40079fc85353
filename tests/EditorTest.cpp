/*
 * Tests the editor opened through the processor: that it is the real editor with its own Look,
 * that its size is kept in range and stored on the processor, and that its controls have the
 * expected texts, settings, child order and parameter bindings. Parameters are also sent NaN from
 * a separate thread, and the displayed values must stay unchanged once posted messages are
 * delivered. Other tests remove every image and check that the editor still draws, open and close
 * it repeatedly while an audio thread calls processBlock, and check that the analyser flag follows
 * the editor's lifetime.
 */
#include <gtest/gtest.h>

#include "EditorCloser.h"
#include "Palette.h"
#include "PostedMessages.h"

#include <limits>
#include <thread>

using testing_helpers::openEditor;

namespace
{
/** A host's NaN as the VST3 wrapper hands automation on during playback: the parameter refuses it, and the
    attachments, which show the value they are sent, must hear the current value again before they update. */
void handNaNFromTheAudioThread (juce::AudioProcessorParameter& parameter)
{
    // Joining the thread before delivering messages ensures that whatever the NaN call posted is
    // already queued when the delivery runs.
    std::thread ([&parameter] { parameter.setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN()); }).join();
    testing_helpers::deliverPostedMessages();
}
} // namespace

TEST (Editor, CreateEditorReturnsTheRealEditor)
{
    OmbriveProcessor processor;
    auto editor = openEditor (processor);
    ASSERT_NE (editor, nullptr);
    // The editor must refer to this processor and its parameter state, not to copies.
    EXPECT_EQ (&editor->processorRef, &processor);
    EXPECT_EQ (&editor->valueTreeState, &processor.apvts);
    // The editor installs its own Look as its LookAndFeel.
    EXPECT_EQ (&editor->getLookAndFeel(), &editor->look);
}

TEST (Editor, SizeIsRememberedByTheProcessor)
{
    OmbriveProcessor processor;
    {
        auto editor = openEditor (processor);
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 900, 600));
        EXPECT_TRUE (editor->isResizable());
        // The constrainer allows the range from 450 x 300 to 1800 x 1200, at width / height = 1.5.
        auto* c = editor->getConstrainer();
        ASSERT_NE (c, nullptr);
        EXPECT_DOUBLE_EQ (c->getFixedAspectRatio(), 1.5);
        EXPECT_EQ (c->getMinimumWidth(), 450);
        EXPECT_EQ (c->getMinimumHeight(), 300);
        EXPECT_EQ (c->getMaximumWidth(), 1800);
        EXPECT_EQ (c->getMaximumHeight(), 1200);

        editor->setSize (1200, 800); // the host resizes
    }
    // The inner scope has closed the editor, and the processor still holds the last size it was
    // given.
    EXPECT_EQ (processor.editorWidth, 1200);
    EXPECT_EQ (processor.editorHeight, 800);

    // A newly opened editor starts at the stored size, not at the 900 x 600 default.
    auto editor = openEditor (processor);
    EXPECT_EQ (editor->getWidth(), 1200);
    EXPECT_EQ (editor->getHeight(), 800);
}

TEST (Editor, StoredSizeOutsideTheRulesIsCorrected)
{
    // 100000 x 100000 laid out as it stands would overflow the delay picture's image size.
    const juce::Point<int> stored[] = { { 2000, 1000 }, { 300, 300 }, { 100, 50 }, { 5000, 5000 }, { 1000, 500 },
                                        { 900, 900 }, { 100000, 100000 }, { -5, 0 } };

    // Each stored pair breaks the range or the 1.5 ratio (or both); the editor must pull it into
    // range and write the corrected size back to the processor.
    for (const auto s : stored)
    {
        OmbriveProcessor processor;
        processor.editorWidth = s.x;
        processor.editorHeight = s.y;
        auto editor = openEditor (processor);

        const auto w = editor->getWidth();
        const auto h = editor->getHeight();
        SCOPED_TRACE (juce::String (s.x) + " x " + juce::String (s.y) + " -> " + juce::String (w) + " x " + juce::String (h));
        EXPECT_GE (w, 450);
        EXPECT_LE (w, 1800);
        EXPECT_GE (h, 300);
        EXPECT_LE (h, 1200);
        // Within one pixel because one side is rounded from the other through the 1.5 ratio.
        EXPECT_NEAR (w, 1.5 * h, 1.0);
        EXPECT_EQ (processor.editorWidth, w);
        EXPECT_EQ (processor.editorHeight, h);
    }
}

TEST (Editor, ControlsTextsAndSettings)
{
    OmbriveProcessor processor;
    auto editor = openEditor (processor);
    auto& e = *editor;

    const struct
    {
        juce::Button& button;
        const char* text;
        bool toggles;
    } buttons[] = {
        { e.freezeButton, "FREEZE", true }, { e.syncButton, "SYNC", true },        { e.tapButton, "TAP", false },
        { e.presetsButton, "PRESETS", true }, { e.previousPresetButton, "<", false }, { e.nextPresetButton, ">", false },
        { e.powerButton, "", true },        { e.eqButton, "", true },              { e.bandOnButton, "", true },
    };
    // The text and the click-toggles flag are checked together, so a button that only latches on
    // click also fails.
    for (const auto& b : buttons)
    {
        EXPECT_EQ (b.button.getButtonText(), b.text);
        EXPECT_EQ (b.button.getClickingTogglesState(), b.toggles) << b.text;
    }

    // TAP fires on mouse down, and it carries the "wideButton" property that the test reads.
    EXPECT_TRUE (e.tapButton.getTriggeredOnMouseDown());
    EXPECT_TRUE ((bool) e.tapButton.getProperties()["wideButton"]);

    for (auto* b : { &e.presetsButton, &e.previousPresetButton, &e.nextPresetButton })
    {
        EXPECT_EQ (b->findColour (juce::TextButton::textColourOffId), juce::Colour (0xFF191A1A));
        EXPECT_EQ (b->findColour (juce::TextButton::textColourOnId), juce::Colour (0xFFD2D3D3));
    }

    const struct
    {
        juce::Slider& knob;
        juce::Label& label;
        const char* text;
        const char* suffix;
    } knobs[] = {
        // Percent knobs at 0 show their zero text without a suffix; "Sync" defaults to on.
        { e.wowKnob, e.wowLabel, "WOW", "" },          { e.wideKnob, e.wideLabel, "WIDE", "" },
        { e.noiseKnob, e.noiseLabel, "NOISE", "" },    { e.driveKnob, e.driveLabel, "DRIVE", "" },
        { e.delayKnob, e.delayLabel, "SYNC DELAY", "" }, { e.feedbackKnob, e.feedbackLabel, "FEEDBACK", " %" },
        { e.pongKnob, e.pongLabel, "PONG", "" },       { e.outputKnob, e.outputLabel, "OUTPUT", " dB" },
        { e.randomKnob, e.randomLabel, "RANDOM", "" }, { e.mixKnob, e.mixLabel, "MIX", " %" },
        { e.lowCutKnob, e.lowCutLabel, "LOW CUT", " Hz" }, { e.highCutKnob, e.highCutLabel, "HIGH CUT", " Hz" },
        { e.freqKnob, e.freqLabel, "FREQ", " Hz" },      { e.gainKnob, e.gainLabel, "GAIN", " dB" },
        { e.qKnob, e.qLabel, "Q", "" },
    };
    // Each label must be attached to its knob but not on the left, the knob must be a rotary drag
    // knob with the given value suffix, and it must be visible.
    for (const auto& k : knobs)
    {
        EXPECT_EQ (k.label.getText(), k.text);
        EXPECT_EQ (k.label.getAttachedComponent(), &k.knob) << k.text;
        EXPECT_FALSE (k.label.isAttachedOnLeft());
        EXPECT_EQ (k.knob.getTextValueSuffix(), k.suffix) << k.text;
        EXPECT_EQ (k.knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag) << k.text;
        EXPECT_TRUE (k.knob.isVisible()) << k.text;
    }

    EXPECT_EQ (e.cutEqLabel.getText(), "CUT EQ");
    EXPECT_EQ (e.peakEqLabel.getText(), "PEAK EQ");
    EXPECT_EQ (e.cutEqLabel.findColour (juce::Label::textColourId), cutEqColour);
    EXPECT_EQ (e.peakEqLabel.findColour (juce::Label::textColourId), peakEqColour);

    // The band proxies carry their own ranges: the float constants widened, not double literals.
    const struct
    {
        juce::Slider& knob;
        double min, max, interval, skew;
    } proxies[] = {
        { e.freqKnob, 20.0, 20000.0, 2.0, 0.2 },
        { e.gainKnob, -24.0, 24.0, (double) 0.1f, 1.0 },
        { e.qKnob, (double) 0.2f, 20.0, (double) 0.01f, 0.2 },
    };
    // Exact comparisons: for example, 0.1f widened to double is 0.100000001490116..., which is not
    // equal to the literal 0.1.
    for (const auto& p : proxies)
    {
        EXPECT_EQ (p.knob.getMinimum(), p.min);
        EXPECT_EQ (p.knob.getMaximum(), p.max);
        EXPECT_EQ (p.knob.getInterval(), p.interval);
        EXPECT_DOUBLE_EQ (p.knob.getSkewFactor(), p.skew);
        // All three proxies share a drag sensitivity of 520.
        EXPECT_EQ (p.knob.getMouseDragSensitivity(), 520);
    }
}

TEST (Editor, ChildrenBackToFrontAndHiddenControls)
{
    OmbriveProcessor processor;
    auto editor = openEditor (processor);
    auto& e = *editor;

    const std::vector<juce::Component*> expected {
        &e.freezeButton, &e.syncButton, &e.tapButton, &e.delayDisplay, &e.powerButton, &e.bandOnButton, &e.eqButton,
        &e.presetsButton, &e.previousPresetButton, &e.nextPresetButton,
        &e.wowKnob, &e.wowLabel, &e.wideKnob, &e.wideLabel, &e.noiseKnob, &e.noiseLabel, &e.driveKnob, &e.driveLabel,
        &e.delayKnob, &e.delayLabel, &e.feedbackKnob, &e.feedbackLabel, &e.pongKnob, &e.pongLabel,
        &e.randomKnob, &e.randomLabel, &e.mixKnob, &e.mixLabel, &e.outputKnob, &e.outputLabel,
        &e.cutEqLabel, &e.peakEqLabel, &e.lowCutKnob, &e.lowCutLabel, &e.highCutKnob, &e.highCutLabel,
        &e.gainKnob, &e.gainLabel, &e.freqKnob, &e.freqLabel, &e.qKnob, &e.qLabel, &e.frame,
    };

    // The editor holds one child, the layout's content, which holds the controls.
    ASSERT_EQ (e.getNumChildComponents(), 1);
    // The editor's only child is the content component; the controls sit inside the content.
    EXPECT_EQ (e.getChildComponent (0), &e.content);
    ASSERT_EQ ((size_t) e.content.getNumChildComponents(), expected.size());
    // Child index gives paint order, back to front, so the frame added last is drawn over every
    // control.
    for (int i = 0; i < e.content.getNumChildComponents(); ++i)
        EXPECT_EQ (e.content.getChildComponent (i), expected[(size_t) i]) << i;

    // These controls are bound to parameters (see the next test) but are never added to a parent,
    // so they are never shown.
    for (auto* hidden : std::initializer_list<juce::Component*> { &e.noiseTypeSlider, &e.driveTypeSlider, &e.bandEditor1,
                                                                  &e.bandEditor2, &e.bandEditor3 })
        EXPECT_EQ (hidden->getParentComponent(), nullptr);

    EXPECT_TRUE (e.isOpaque());
    EXPECT_TRUE (e.content.isOpaque());
    EXPECT_TRUE (e.getWantsKeyboardFocus());
}

TEST (Editor, EveryControlIsBoundToItsParameter)
{
    OmbriveProcessor processor;
    auto editor = openEditor (processor);
    auto& e = *editor;

    const struct
    {
        juce::Slider& slider;
        const char* id;
    } sliders[] = {
        { e.wowKnob, "Wow" },           { e.wideKnob, "Wide" },         { e.noiseKnob, "Noise" },
        { e.noiseTypeSlider, "NoiseType" }, { e.driveKnob, "Drive" },   { e.driveTypeSlider, "DriveType" },
        { e.delayKnob, "Delay" },       { e.feedbackKnob, "Feedback" }, { e.pongKnob, "Pong" },
        { e.outputKnob, "Output" },     { e.randomKnob, "Random" },     { e.mixKnob, "Mix" },
        { e.lowCutKnob, "LowCut" },     { e.highCutKnob, "HighCut" },
        { e.bandEditor3.qSlider, "Peak3Q" },
    };
    // In sync mode the DELAY knob stops only at its 14 divisions.
    processor.apvts.getParameter ("Sync")->setValueNotifyingHost (0.0f);
    for (const auto& s : sliders)
    {
        auto* p = processor.apvts.getParameter (s.id);
        // Sets the normalised value 0.75; the slider must show the value converted to the
        // parameter's own range, within a tolerance that grows with the value's size.
        p->setValueNotifyingHost (0.75f);
        EXPECT_NEAR (s.slider.getValue(), p->convertFrom0to1 (0.75f), 1e-3 * (1.0 + std::abs (s.slider.getValue()))) << s.id;

        const auto shown = s.slider.getValue();
        // The NOISE and DRIVE label texts are recorded as well, and a NaN must not change them
        // either.
        const auto labels = e.noiseLabel.getText() + e.driveLabel.getText();
        handNaNFromTheAudioThread (*p);
        EXPECT_EQ (s.slider.getValue(), shown) << s.id;
        EXPECT_EQ (e.noiseLabel.getText() + e.driveLabel.getText(), labels) << s.id;
    }

    const struct
    {
        juce::Button& button;
        const char* id;
    } buttons[] = { { e.powerButton, "On" }, { e.freezeButton, "Freeze" }, { e.syncButton, "Sync" }, { e.eqButton, "EqOn" } };
    for (const auto& b : buttons)
    {
        auto* p = processor.apvts.getParameter (b.id);
        for (auto v : { 1.0f, 0.0f })
        {
            p->setValueNotifyingHost (v);
            // A toggle is on for a normalised value above 0.5, so 1 turns it on and 0 turns it
            // off.
            EXPECT_EQ (b.button.getToggleState(), v > 0.5f) << b.id;
            handNaNFromTheAudioThread (*p);
            EXPECT_EQ (b.button.getToggleState(), v > 0.5f) << b.id << " after NaN";
        }
    }

    // The band proxies belong to no parameter: they follow only the selected band (band 1).
    auto* gain = processor.apvts.getParameter ("Peak2Gain");
    gain->setValueNotifyingHost (1.0f);
    // Moving band 2's gain to its top does not reach the gain knob, which stays at 0.
    EXPECT_NEAR (e.gainKnob.getValue(), 0.0, 1.0e-6);
}

TEST (Editor, OpensWithMissingImagesAndDrawsAtEverySize)
{
    OmbriveProcessor processor;
    auto editor = openEditor (processor);
    // Empties every image the editor and its Look draw with, so each paint path must cope with an
    // empty image.
    editor->titleImage = {};
    editor->textureImage = {};
    for (auto* image : { &editor->look.knobImage, &editor->look.knobHoverImage, &editor->look.buttonOffImage,
                         &editor->look.buttonOnImage, &editor->look.roundButtonOffImage, &editor->look.roundButtonOnImage,
                         &editor->look.accentButtonOffImage, &editor->look.accentButtonOnImage })
        *image = {};
    // Gives the power button empty images for its normal, over and down states.
    editor->powerButton.setImages (false, true, true, {}, 1.0f, {}, {}, 1.0f, {}, {}, 1.0f, {});

    for (const auto size : { juce::Point<int> (450, 300), { 900, 600 }, { 1800, 1200 } })
    {
        editor->setSize (size.x, size.y);
        // Snapshots at the smallest, default and largest sizes; each must be a valid image.
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
        ASSERT_TRUE (image.isValid());
        // Without the texture the panels keep their gradient instead of going black.
        // Sampled at the panel's left edge: the delay picture covers its centre.
        const auto area = editor->backgroundAreas().upperPanel;
        EXPECT_GT (image.getPixelAt (area.getX() + 6, area.getCentreY()).getBrightness(), 0.2f) << size.x;
    }
}

TEST (Editor, OpenAndCloseWhileTheAudioThreadProcesses)
{
    OmbriveProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    std::atomic<bool> running { true };
    // Runs blocks of 256 samples nonstop, each with a single 0.5 impulse at the start, while the
    // editor below is opened and closed.
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        while (running.load())
        {
            buffer.clear();
            buffer.setSample (0, 0, 0.5f);
            processor.processBlock (buffer, midi);
        }
    });

    for (int i = 0; i < 100; ++i)
    {
        auto editor = openEditor (processor);
        ASSERT_NE (editor, nullptr);
        // 450 + 3i by 300 + 2i always has a ratio of 1.5; for example, i = 99 gives 747 x 498.
        editor->setSize (450 + 3 * i, 300 + 2 * i);
        // The processor reports the editor as active while it is open and reports null once it is
        // destroyed.
        EXPECT_EQ (processor.getActiveEditor(), editor.get());
        editor.reset();
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
    }

    running.store (false);
    audio.join();
    processor.releaseResources();
}

TEST (Editor, OpeningFeedsTheAnalyserAndClosingStopsIt)
{
    OmbriveProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    // After prepareToPlay and before any editor opens, the analyser flag is off.
    EXPECT_FALSE (processor.analyserEnabled.load());
    // Two rounds, so that reopening after a close turns the flag back on.
    for (int round = 0; round < 2; ++round)
    {
        auto editor = openEditor (processor);
        EXPECT_TRUE (processor.analyserEnabled.load());
        editor.reset();
        EXPECT_FALSE (processor.analyserEnabled.load());
    }
}
