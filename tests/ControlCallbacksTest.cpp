/*
 * Tests how the editor's controls and the processor's parameters feed each other. The fixture
 * opens an editor on its own processor and replaces the editor's under-the-pointer check with a
 * pointer the test sets. Under that pointer, a control's change counts as a user gesture and is
 * written to the processor. Otherwise the change is treated as the editor's own and writes
 * nothing. Parameter changes reach the shared band controls through posted messages, so tests
 * deliver those before they check. Gesture and change counts are read from listeners added to the
 * processor around each action.
 */
#include "EditorCloser.h"
#include "EditorInput.h"
#include "Palette.h"
#include "ProcessorFixture.h"
#include "PostedMessages.h"

#include <gtest/gtest.h>

#include <array>
#include <map>

using testing_helpers::GestureCounter;
using testing_helpers::raw;
using testing_helpers::setParameter;

namespace
{
class ControlCallbacksTest : public ::testing::Test
{
protected:
    ControlCallbacksTest()
    {
        editor = testing_helpers::openEditor (processor);
        // A component counts as under the mouse only when it is the one stored in pointerOver;
        // with nullptr, no control is.
        editor->isUnderPointer = [this] (const juce::Component& c) { return &c == pointerOver; };
    }

    // The editor is closed explicitly at the start of teardown.
    ~ControlCallbacksTest() override { editor.reset(); }

    static void deliverAsyncMessages() { testing_helpers::deliverPostedMessages(); }

    OmbriveProcessor processor;
    testing_helpers::HostedEditor<> editor;
    const juce::Component* pointerOver = nullptr;
};

// Text colour of a type label while no type is selected; a selected type uses the accent colour.
const juce::Colour typeOffColour { 0xFFD2D3D3 };
} // namespace

TEST_F (ControlCallbacksTest, NewEditorShowsTypeNamesAndNoPercentAtZero)
{
    auto& e = *editor;
    for (auto* label : { &e.noiseLabel, &e.driveLabel })
    {
        // Both type labels start in the off colour and sit centred at the top.
        EXPECT_EQ (label->findColour (juce::Label::textColourId), typeOffColour);
        EXPECT_EQ (label->getJustificationType(), juce::Justification (juce::Justification::centredTop));
    }
    EXPECT_EQ (e.noiseLabel.getText(), "NOISE");
    EXPECT_EQ (e.driveLabel.getText(), "DRIVE");

    for (auto* k : { &e.wowKnob, &e.wideKnob, &e.noiseKnob, &e.driveKnob, &e.pongKnob, &e.randomKnob })
        EXPECT_EQ (k->getTextValueSuffix(), "") << k->getValue();

    e.wowKnob.setValue (0.1, juce::sendNotificationSync);
    // A non-zero value gives the knob a percent suffix, both as its suffix and in the text it
    // shows.
    EXPECT_EQ (e.wowKnob.getTextValueSuffix(), " %");
    EXPECT_TRUE (e.wowKnob.getTextFromValue (e.wowKnob.getValue()).endsWith (" %"));
    e.wowKnob.setValue (0.0, juce::sendNotificationSync);
    EXPECT_EQ (e.wowKnob.getTextValueSuffix(), "");
}

TEST_F (ControlCallbacksTest, TypeChangesRelabelAndHandTheCurveOver)
{
    struct Case
    {
        float driveType;
        const char* text;
        int wave;
    };

    for (const auto& c : { Case { 3.0f, "TAPE", 3 }, Case { 4.0f, "FUZZ", 4 }, Case { 1.0f, "SOFT", 1 },
                           Case { 0.0f, "DRIVE", 0 } })
    {
        // The wave is reset to -1 first, so reading the expected value proves that this change
        // passed it on.
        processor.grain.wave.store (-1);
        setParameter (processor, "DriveType", c.driveType);
        EXPECT_EQ (editor->driveLabel.getText(), c.text);
        EXPECT_EQ (processor.grain.wave.load(), c.wave);
        // Only a wave of 1 or more lights the label; wave 0 shows the plain name in the off
        // colour.
        EXPECT_EQ (editor->driveLabel.findColour (juce::Label::textColourId), c.wave >= 1 ? accentColour : typeOffColour);
    }

    setParameter (processor, "NoiseType", 2.0f);
    // Noise type index 2 is shown as "NOISE 3", one more than the index.
    EXPECT_EQ (editor->noiseLabel.getText(), "NOISE 3");
    EXPECT_EQ (editor->noiseLabel.findColour (juce::Label::textColourId), accentColour);
}

TEST_F (ControlCallbacksTest, SharedKnobsWriteTheSelectedBandOnlyUnderThePointer)
{
    auto& e = *editor;
    // Pad band index 1 is the second band, so the shared knobs map to the Peak2 parameters.
    e.xyPad.selectedBand = 1;

    // Moved by the editor itself (not under the pointer): nothing is written.
    e.gainKnob.setValue (3.0, juce::sendNotificationSync);
    deliverAsyncMessages();
    EXPECT_FLOAT_EQ (raw (processor, "Peak2Gain"), 0.0f);

    // A change under the pointer that comes from no drag of the knob's own is a gesture by itself.
    GestureCounter gestures;
    processor.addListener (&gestures);
    pointerOver = &e.gainKnob;
    e.gainKnob.setValue (6.0, juce::sendNotificationSync);
    pointerOver = &e.freqKnob;
    e.freqKnob.setValue (2000.0, juce::sendNotificationSync);
    pointerOver = &e.qKnob;
    e.qKnob.setValue (2.0, juce::sendNotificationSync);
    processor.removeListener (&gestures);

    for (const char* id : { "Peak2Gain", "Peak2Freq", "Peak2Q" })
    {
        const int index = processor.apvts.getParameter (id)->getParameterIndex();
        EXPECT_EQ (gestures.begins[index], 1) << id;
        EXPECT_EQ (gestures.ends[index], 1) << id;
    }

    EXPECT_NEAR (raw (processor, "Peak2Gain"), 6.0f, 1.0e-4f);
    // The frequency is checked to within half a hertz, since the knob works on its own grid.
    EXPECT_NEAR (raw (processor, "Peak2Freq"), 2000.0f, 0.5f);
    EXPECT_NEAR (raw (processor, "Peak2Q"), 2.0f, 1.0e-4f);
    for (const char* id : { "Peak1Gain", "Peak3Gain" })
        EXPECT_FLOAT_EQ (raw (processor, id), 0.0f) << id;
}

namespace
{
/** What the host hears: value changes and gestures per parameter index. */
struct HostSpy : GestureCounter
{
    // Counts every value change the host is told about, keyed by parameter index, alongside the
    // inherited gesture counts.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changes[index]++; }

    std::map<int, int> changes;
};

/** The shared FREQ, GAIN, Q and band-on controls, read as the values they show. */
std::array<double, 4> sharedControls (OmbriveProcessorEditor& e)
{
    // The band-on button is turned into 1 or 0 so that all four values compare as one array.
    return { e.freqKnob.getValue(), e.gainKnob.getValue(), e.qKnob.getValue(),
             e.bandOnButton.getToggleState() ? 1.0 : 0.0 };
}

/** Expects the shared controls to show band's values, on the knobs' own grids. */
void expectSharedControlsShow (OmbriveProcessorEditor& e, OmbriveProcessor& p, int band, const juce::String& context)
{
    // Band numbers here start at 1, so band 2 is shown when the pad's selected index is 1.
    const auto id = [band] (const char* suffix) { return makeBandParameterID (band, suffix); };
    EXPECT_NEAR (e.freqKnob.getValue(), raw (p, id ("Freq")), 1.0) << context;
    EXPECT_NEAR (e.gainKnob.getValue(), raw (p, id ("Gain")), 0.05) << context;
    EXPECT_NEAR (e.qKnob.getValue(), raw (p, id ("Q")), 0.006) << context;
    EXPECT_EQ (e.bandOnButton.getToggleState(), raw (p, id ("On")) >= 0.5f) << context;
}
} // namespace

TEST_F (ControlCallbacksTest, SharedControlsFollowEveryValueOfTheSelectedBandAndWriteNothing)
{
    struct Case
    {
        const char* suffix;
        float value;
    };

    auto& e = *editor;
    e.xyPad.selectedBand = 1;
    // Loads band 2's values into the shared controls before anything changes.
    e.updateBandKnobs (1);

    for (const auto c : { Case { "Freq", 3000.0f }, Case { "Gain", -7.5f }, Case { "Q", 7.1f }, Case { "On", 0.0f } })
    {
        for (int band = 1; band <= 3; ++band)
        {
            const auto id = makeBandParameterID (band, c.suffix);
            const auto before = sharedControls (e);

            HostSpy host;
            processor.addListener (&host);
            setParameter (processor, id, c.value);
            deliverAsyncMessages();
            processor.removeListener (&host);

            // Only changes to the selected band, band 2, reach the shared controls; changes to
            // bands 1 and 3 must leave them as they were.
            if (band == 2)
                expectSharedControlsShow (e, processor, 2, id);
            else
                EXPECT_EQ (sharedControls (e), before) << id;

            // The copies tell the host nothing: only the host's own change is heard.
            const int index = processor.apvts.getParameter (id)->getParameterIndex();
            // Exactly one change, the test's own setParameter, and no gestures: refreshing the
            // knobs must not write back.
            EXPECT_EQ (host.changes, (std::map<int, int> { { index, 1 } })) << id;
            EXPECT_TRUE (host.begins.empty() && host.ends.empty()) << id;
        }
    }
}

TEST_F (ControlCallbacksTest, PresetThatKeepsTheSelectedBandsGainStillShowsItsOtherValues)
{
    // The preset leaves Peak1Gain at its default, so that parameter does not change when it loads;
    // the editor must still pick up the changed frequency, Q and on state.
    ASSERT_FLOAT_EQ (raw (processor, "Peak1Gain"), 0.0f); // as in the file: the gain does not move

    const auto file = juce::File::createTempFile (".obv");
    {
        OmbriveProcessor source;
        setParameter (source, "Peak1Freq", 3000.0f);
        setParameter (source, "Peak1Q", 7.1f);
        setParameter (source, "Peak1On", 0.0f);
        juce::FileOutputStream out (file);
        source.apvts.copyState().writeToStream (out);
    }

    editor->loadPresetFromMenu (1, { file });
    deliverAsyncMessages();
    file.deleteFile();

    ASSERT_NEAR (raw (processor, "Peak1Q"), 7.1f, 1.0e-4f);
    expectSharedControlsShow (*editor, processor, 1, "after the preset");
}

TEST_F (ControlCallbacksTest, PadSelectionReachesTheSharedControlsAtFullGain)
{
    auto& e = *editor;
    // The pad starts on the first band, so the gain knob still shows 0 here.
    setParameter (processor, "Peak2Gain", 24.0f); // the press's nudge is swallowed at the top
    ASSERT_NEAR (e.gainKnob.getValue(), 0.0, 1.0e-6);

    const auto at = e.xyPad.handles[1]->position;
    const auto now = juce::Time::getCurrentTime();
    // The press lands exactly on band 1's handle and also starts there, a single click with no
    // movement.
    const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                  0.0f, &e.xyPad, &e.xyPad, now, at, now, 1, false);
    e.xyPad.mouseDown (press);
    e.xyPad.mouseUp (press);

    EXPECT_EQ (e.xyPad.selectedBand, 1);
    // Selecting the band loads its full 24 dB into the gain knob.
    EXPECT_NEAR (e.gainKnob.getValue(), 24.0, 1.0e-6);
}

TEST_F (ControlCallbacksTest, BandOnSwitchesTheSelectedBandInOneGesture)
{
    auto& e = *editor;
    GestureCounter gestures;
    processor.addListener (&gestures);
    const int peak3On = processor.apvts.getParameter ("Peak3On")->getParameterIndex();

    // Pad index 2 is the third band, so the button controls Peak3On.
    e.xyPad.selectedBand = 2;
    e.updateBandKnobs (2);
    pointerOver = &e.bandOnButton;
    e.bandOnButton.setToggleState (false, juce::sendNotification); // what a click does

    EXPECT_FLOAT_EQ (raw (processor, "Peak3On"), 0.0f);
    // Other bands' on switches are left alone.
    EXPECT_FLOAT_EQ (raw (processor, "Peak1On"), 1.0f);
    EXPECT_EQ (gestures.begins[peak3On], 1);
    EXPECT_EQ (gestures.ends[peak3On], 1);

    // Not under the pointer: a change the editor makes itself writes nothing.
    pointerOver = nullptr;
    e.bandOnButton.setToggleState (true, juce::sendNotification);
    EXPECT_FLOAT_EQ (raw (processor, "Peak3On"), 0.0f);

    processor.removeListener (&gestures);
}

TEST_F (ControlCallbacksTest, PowerAndEqWriteTheirFlagsOnlyUnderThePointer)
{
    auto& e = *editor;

    // Host automation flips the buttons through their attachments; the flags wait for the audio thread.
    setParameter (processor, "On", 0.0f);
    setParameter (processor, "EqOn", 0.0f);
    EXPECT_FALSE (e.powerButton.getToggleState());
    EXPECT_FALSE (processor.bypassed.load());
    EXPECT_FALSE (processor.eqOff.load());

    // A click under the pointer brings them forward at once.
    pointerOver = &e.powerButton;
    // On is set back to 1 first, so the click to off is a real change.
    setParameter (processor, "On", 1.0f);
    e.powerButton.setToggleState (false, juce::sendNotification);
    EXPECT_TRUE (processor.bypassed.load());
    EXPECT_FLOAT_EQ (raw (processor, "On"), 0.0f);

    pointerOver = &e.eqButton;
    // EqOn is still 0 from above, so switching on and then off under the pointer tests both
    // directions.
    e.eqButton.setToggleState (true, juce::sendNotification);
    EXPECT_FALSE (processor.eqOff.load());
    e.eqButton.setToggleState (false, juce::sendNotification);
    EXPECT_TRUE (processor.eqOff.load());
}

TEST_F (ControlCallbacksTest, EqualiserDisplayIsInstalledInTheFrame)
{
    auto& e = *editor;
    // Three layers in the frame, in this order: analyser at the back, then the curve, then the pad
    // on top; each fills the whole frame.
    ASSERT_EQ (e.frame.getNumChildComponents(), 3);
    EXPECT_EQ (e.frame.getChildComponent (0), &e.spectrumAnalyzer);
    EXPECT_EQ (e.frame.getChildComponent (1), &e.frequencyCurve);
    EXPECT_EQ (e.frame.getChildComponent (2), &e.xyPad);
    EXPECT_EQ (e.frame.getBounds(), juce::Rectangle<int> (174, 343, 550, 224));
    for (auto* layer : std::initializer_list<juce::Component*> { &e.spectrumAnalyzer, &e.frequencyCurve, &e.xyPad })
        EXPECT_EQ (layer->getBounds(), juce::Rectangle<int> (0, 0, 550, 224));
    // The analyser runs while the editor is open and is switched off when the editor closes.
    EXPECT_TRUE (processor.analyserEnabled.load());
    ASSERT_EQ (e.xyPad.cutHandles.size(), 2u);
    EXPECT_EQ (e.xyPad.cutHandles[0]->parameter, processor.apvts.getParameter ("LowCut"));

    editor.reset();
    EXPECT_FALSE (processor.analyserEnabled.load());
}
