#include "EditorCloser.h"
#include "EditorInput.h"
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

using testing_helpers::mouseEventOn;
using testing_helpers::raw;

namespace
{
class EditorGesturesTest : public ::testing::Test
{
protected:
    void open()
    {
        editor = testing_helpers::openEditor (processor);
        ASSERT_NE (editor, nullptr);
        editor->isUnderPointer = [this] (const juce::Component& c) { return &c == pressed; };
    }

    /** As a host closes the view. */
    void close() { editor.reset(); }

    void press (juce::Component& c, juce::Point<float> at)
    {
        pressed = &c;
        c.mouseDown (mouseEventOn (c, at));
    }

    void drag (juce::Component& c, juce::Point<float> to)
    {
        c.mouseDrag (mouseEventOn (c, to));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30); // the band proxies' async writes
    }

    OmbriveProcessor processor;
    testing_helpers::HostedEditor<> editor;
    const juce::Component* pressed = nullptr;
};
} // namespace

// A window closed under a held button gets no release; the host must still hear every gesture end.
TEST_F (EditorGesturesTest, ClosingMidDragEndsEveryGestureBegun)
{
    enum class Hold { knob, button, tap, bandHandle, cutHandle };
    using E = OmbriveProcessorEditor;
    using Control = juce::Component& (*) (E&);

    struct Case
    {
        const char* name;
        const char* parameterID; // what the press and drag move
        bool sync;
        Hold hold;
        Control control;
    };

    const Case cases[] = {
        { "FEEDBACK", "Feedback", false, Hold::knob, [] (E& e) -> juce::Component& { return e.feedbackKnob; } },
        { "WOW", "Wow", false, Hold::knob, [] (E& e) -> juce::Component& { return e.wowKnob; } },
        { "OUTPUT", "Output", false, Hold::knob, [] (E& e) -> juce::Component& { return e.outputKnob; } },
        { "DELAY in ms", "Delay", false, Hold::knob, [] (E& e) -> juce::Component& { return e.delayKnob; } },
        { "DELAY in divisions", "Delay", true, Hold::knob, [] (E& e) -> juce::Component& { return e.delayKnob; } },
        { "LOW CUT", "LowCut", false, Hold::knob, [] (E& e) -> juce::Component& { return e.lowCutKnob; } },
        { "HIGH CUT", "HighCut", false, Hold::knob, [] (E& e) -> juce::Component& { return e.highCutKnob; } },
        { "FREQ", "Peak1Freq", false, Hold::knob, [] (E& e) -> juce::Component& { return e.freqKnob; } },
        { "GAIN", "Peak1Gain", false, Hold::knob, [] (E& e) -> juce::Component& { return e.gainKnob; } },
        { "Q", "Peak1Q", false, Hold::knob, [] (E& e) -> juce::Component& { return e.qKnob; } },
        { "power", "On", false, Hold::button, [] (E& e) -> juce::Component& { return e.powerButton; } },
        { "FREEZE", "Freeze", false, Hold::button, [] (E& e) -> juce::Component& { return e.freezeButton; } },
        { "SYNC", "Sync", false, Hold::button, [] (E& e) -> juce::Component& { return e.syncButton; } },
        { "EQ", "EqOn", false, Hold::button, [] (E& e) -> juce::Component& { return e.eqButton; } },
        { "band on", "Peak1On", false, Hold::button, [] (E& e) -> juce::Component& { return e.bandOnButton; } },
        { "TAP", "Delay", false, Hold::tap, [] (E& e) -> juce::Component& { return e.tapButton; } },
        { "pad band handle", "Peak1Freq", false, Hold::bandHandle, [] (E& e) -> juce::Component& { return e.xyPad; } },
        { "pad cut handle", "LowCut", false, Hold::cutHandle, [] (E& e) -> juce::Component& { return e.xyPad; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        testing_helpers::setParameter (processor, "Sync", c.sync ? 1.0f : 0.0f);
        const auto before = raw (processor, c.parameterID);

        open();
        testing_helpers::ScopedGestureCounter gestures (processor);
        auto& control = c.control (*editor);
        const auto centre = control.getLocalBounds().getCentre().toFloat();

        switch (c.hold)
        {
            case Hold::knob:
                press (control, centre);
                drag (control, centre - juce::Point<float> (0.0f, 40.0f));
                break;
            case Hold::button:
                press (control, centre);
                control.mouseUp (mouseEventOn (control, centre));
                press (control, centre);
                drag (control, centre + juce::Point<float> (1.0f, 1.0f));
                break;
            case Hold::tap:
                // The press is the tap, 500 ms after the last one.
                editor->lastTapTime = juce::Time::getMillisecondCounterHiRes() - 500.0;
                press (control, centre);
                break;
            case Hold::bandHandle:
            case Hold::cutHandle:
            {
                auto& pad = editor->xyPad;
                const auto at = c.hold == Hold::bandHandle ? pad.handles[0]->position
                                                           : pad.getCutHandlePosition (*pad.cutHandles[0]);
                press (pad, at);
                drag (pad, at + juce::Point<float> (30.0f, -20.0f));
                break;
            }
        }

        EXPECT_NE (raw (processor, c.parameterID), before) << "the press reached the parameter";
        close();

        for (auto* parameter : processor.getParameters())
        {
            const auto index = parameter->getParameterIndex();
            EXPECT_EQ (gestures.begins[index], gestures.ends[index]) << parameter->getName (20);
        }
    }
}
