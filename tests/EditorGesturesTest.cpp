#include "EditorCloser.h"
#include "EditorInput.h"
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>
#include <vector>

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

namespace
{
/** Every value change the host hears, by parameter name. */
struct ValueChangeSpy : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor* p, int index, float value) override
    {
        changes.push_back (p->getParameters()[index]->getName (20) + " -> " + juce::String (value, 9));
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::vector<juce::String> changes;
};

/** Off every grid the editor has (0.1 dB, 2 Hz, pixels, the parameters' own steps); the band handles apart
    from each other and from the cut handles at three quarters of the pad's height. */
void setOffGridValues (OmbriveProcessor& processor)
{
    const std::pair<const char*, float> chosen[] = {
        { "Peak1Freq", 0.31234f }, { "Peak1Gain", 0.62345f }, { "Peak2Freq", 0.53217f },
        { "Peak2Gain", (10.726f + 24.0f) / 48.0f }, // 10.726 dB, as a host left it
        { "Peak3Freq", 0.81113f }, { "Peak3Gain", 0.41234f }, { "LowCut", 0.2345f }, { "HighCut", 0.6789f },
    };

    int i = 0;
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr || dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
            continue;

        auto value = 0.1f + 0.8f * std::fmod (0.6180339887f * (float) ++i + 0.0123f, 1.0f);
        for (const auto& [id, v] : chosen)
            if (ranged->paramID == id)
                value = v;

        ranged->setValueNotifyingHost (value);
    }
}

std::map<juce::String, float> normalisedValues (OmbriveProcessor& processor)
{
    std::map<juce::String, float> values;
    for (auto* parameter : processor.getParameters())
        values[parameter->getName (20)] = parameter->getValue();
    return values;
}
} // namespace

// A saved value must survive a window opening, resizing and closing, and a press that moves nothing; the host
// hears of none of them (a host that keeps values off the parameters' grid would take the echo as an edit).
TEST_F (EditorGesturesTest, OpeningResizingPressingWithoutMovingAndClosingWriteNothing)
{
    for (const bool sync : { false, true })
    {
        SCOPED_TRACE (sync ? "in sync mode" : "in ms");
        setOffGridValues (processor);
        testing_helpers::setParameter (processor, "Sync", sync ? 1.0f : 0.0f);
        const auto before = normalisedValues (processor);

        ValueChangeSpy spy;
        processor.addListener (&spy);
        open();

        // The allowed sizes, then two that a host imposes off the ratio.
        for (const auto& [w, h] : { std::pair { 450, 300 }, { 600, 400 }, { 1200, 800 }, { 1800, 1200 }, { 900, 600 },
                                   { 1000, 600 }, { 1300, 760 }, { 900, 600 } })
        {
            editor->setSize (w, h);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
        }

        auto& pad = editor->xyPad;
        for (size_t band = 0; band < pad.handles.size(); ++band)
        {
            const auto at = pad.handles[band]->position;
            press (pad, at);
            EXPECT_EQ (pad.activeHandle, pad.handles[band].get()) << "band " << band + 1;
            pad.mouseUp (mouseEventOn (pad, at));
        }

        for (auto& cut : pad.cutHandles)
        {
            const auto at = pad.getCutHandlePosition (*cut);
            press (pad, at);
            EXPECT_EQ (pad.activeCutHandle, cut.get());
            pad.mouseUp (mouseEventOn (pad, at));
        }

        // Every knob, pressed and released where it was pressed.
        for (auto* child : editor->content.getChildren())
            if (auto* knob = dynamic_cast<juce::Slider*> (child); knob != nullptr && knob->isVisible())
            {
                const auto centre = knob->getLocalBounds().getCentre().toFloat();
                press (*knob, centre);
                knob->mouseUp (mouseEventOn (*knob, centre));
            }

        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
        close();
        processor.removeListener (&spy);

        EXPECT_EQ (spy.changes, std::vector<juce::String>());
        const auto after = normalisedValues (processor);
        for (const auto& [name, value] : before)
            EXPECT_EQ (after.at (name), value) << name;
    }
}
