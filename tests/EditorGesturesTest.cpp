#include "EditorCloser.h"
#include "EditorInput.h"
#include "PostedMessages.h"
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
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
        testing_helpers::deliverPostedMessages(); // the band proxies' async writes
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
            testing_helpers::deliverPostedMessages();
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

        testing_helpers::deliverPostedMessages();
        close();
        processor.removeListener (&spy);

        EXPECT_EQ (spy.changes, std::vector<juce::String>());
        const auto after = normalisedValues (processor);
        for (const auto& [name, value] : before)
            EXPECT_EQ (after.at (name), value) << name;
    }
}

namespace
{
/** What the host hears of each parameter, in order, by parameter ID: 'B' a gesture's begin, 'V' a value,
    'E' a gesture's end. */
struct GestureOrderSpy : juce::AudioProcessorListener
{
    explicit GestureOrderSpy (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~GestureOrderSpy() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { heard[id (index)] += 'V'; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { heard[id (index)] += 'B'; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { heard[id (index)] += 'E'; }

    juce::String id (int index) const
    {
        return dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index])->paramID;
    }

    juce::AudioProcessor& processor;
    std::map<juce::String, juce::String> heard;
};

using testing_helpers::deliverPostedMessages;

/** s matches: once or more, a begin, one or more values, an end. */
bool isWholeGestures (const juce::String& s, int gestures)
{
    int found = 0;
    auto rest = s;
    while (rest.isNotEmpty())
    {
        if (! rest.startsWithChar ('B'))
            return false;
        const auto end = rest.indexOfChar ('E');
        if (end < 2 || ! rest.substring (1, end).containsOnly ("V"))
            return false;
        rest = rest.substring (end + 1);
        ++found;
    }
    return found == gestures;
}
} // namespace

// The shared band knobs edit the band selected when the edit starts, through its hidden controls: the host
// must hear each edit as one gesture around all of its values, an asynchronous delivery's included, or
// Touch and Latch automation cannot hold it.
TEST_F (EditorGesturesTest, SharedBandKnobsEditTheSelectedBandInsideOneGesture)
{
    enum class Edit { drag, wheel, typed };
    using E = OmbriveProcessorEditor;

    struct Case
    {
        const char* name;
        juce::Slider& (*knob) (E&);
        const char* suffix;
        Edit edit;
    };

    const auto freq = [] (E& e) -> juce::Slider& { return e.freqKnob; };
    const auto gain = [] (E& e) -> juce::Slider& { return e.gainKnob; };
    const auto q = [] (E& e) -> juce::Slider& { return e.qKnob; };
    const Case cases[] = {
        { "FREQ drag", freq, "Freq", Edit::drag },   { "GAIN drag", gain, "Gain", Edit::drag },
        { "Q drag", q, "Q", Edit::drag },            { "FREQ wheel", freq, "Freq", Edit::wheel },
        { "GAIN wheel", gain, "Gain", Edit::wheel }, { "Q wheel", q, "Q", Edit::wheel },
        { "FREQ typed", freq, "Freq", Edit::typed }, { "GAIN typed", gain, "Gain", Edit::typed },
        { "Q typed", q, "Q", Edit::typed },
    };

    open();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& e = *editor;
        auto& knob = c.knob (e);
        const auto centre = knob.getLocalBounds().getCentre().toFloat();
        const auto id = makeBandParameterID (2, c.suffix);

        e.xyPad.selectedBand = 1;
        e.updateBandKnobs (1);
        GestureOrderSpy host (processor);
        int gestures = 1;

        switch (c.edit)
        {
            case Edit::drag:
                press (knob, centre);
                for (int step = 1; step <= 4; ++step)
                    knob.mouseDrag (mouseEventOn (knob, centre - juce::Point<float> (0.0f, 10.0f * (float) step)));
                knob.mouseUp (mouseEventOn (knob, centre - juce::Point<float> (0.0f, 40.0f)));
                break;

            case Edit::wheel:
            {
                // Two steps, each its own edit; the slider drops a repeat at the same time stamp.
                pressed = &knob;
                const auto now = juce::Time::getCurrentTime();
                const juce::MouseWheelDetails up { 0.0f, 0.1f, false, false, false };
                knob.mouseWheelMove (mouseEventOn (knob, centre, now), up);
                knob.mouseWheelMove (mouseEventOn (knob, centre, now + juce::RelativeTime::milliseconds (20)), up);
                gestures = 2;
                break;
            }

            case Edit::typed:
            {
                // The value box commits a typed text as a change of its label (the boxes take no text
                // once laid out, but a typed value must be one gesture too).
                pressed = &knob;
                auto* box = dynamic_cast<juce::Label*> (knob.getChildComponent (0));
                ASSERT_NE (box, nullptr);
                box->setText (juce::String (c.suffix) == "Freq" ? "3000" : "5", juce::sendNotificationSync);
                break;
            }
        }

        deliverPostedMessages();
        pressed = nullptr;

        EXPECT_TRUE (isWholeGestures (host.heard[id], gestures)) << id << " heard " << host.heard[id];
        for (const auto& [other, heard] : host.heard)
            EXPECT_TRUE (other == id || heard.isEmpty()) << other << " heard " << heard;

        // The band holds what the knob shows, on the knob's own grid.
        EXPECT_NEAR (raw (processor, id), knob.getValue(), knob.getInterval() * 0.51) << id;
    }
}

// An edit stays on the band selected when it began, even if the pad selects another band before it ends.
TEST_F (EditorGesturesTest, SharedKnobDragKeepsItsBandWhenThePadSelectsAnother)
{
    open();
    auto& e = *editor;
    auto& knob = e.gainKnob;
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    GestureOrderSpy host (processor);

    press (knob, centre);
    knob.mouseDrag (mouseEventOn (knob, centre - juce::Point<float> (0.0f, 20.0f)));

    auto& pad = e.xyPad;
    const auto handle3 = pad.handles[2]->position;
    press (pad, handle3);
    pad.mouseUp (mouseEventOn (pad, handle3));
    ASSERT_EQ (pad.selectedBand, 2);

    pressed = &knob;
    knob.mouseDrag (mouseEventOn (knob, centre - juce::Point<float> (0.0f, 40.0f)));
    const auto dragged = knob.getValue();
    knob.mouseUp (mouseEventOn (knob, centre - juce::Point<float> (0.0f, 40.0f)));
    deliverPostedMessages();

    EXPECT_TRUE (isWholeGestures (host.heard["Peak1Gain"], 1)) << host.heard["Peak1Gain"];
    EXPECT_NEAR (raw (processor, "Peak1Gain"), dragged, 0.051);
    EXPECT_FLOAT_EQ (raw (processor, "Peak3Gain"), 0.0f);
    for (const auto& [id, heard] : host.heard)
        EXPECT_TRUE (id == "Peak1Gain" || ! heard.containsChar ('V')) << id << " heard " << heard;

    // Released, the knobs show the band now selected.
    EXPECT_NEAR (knob.getValue(), 0.0, 1.0e-6);
}

// Following the host, a preset or the pad, the shared knobs tell the host nothing of their own.
TEST_F (EditorGesturesTest, SharedKnobsFollowingHostPresetAndPadWriteNothing)
{
    open();
    auto& e = *editor;
    e.xyPad.selectedBand = 1;
    e.updateBandKnobs (1);

    {
        GestureOrderSpy host (processor);
        testing_helpers::setParameter (processor, "Peak2Freq", 3000.0f);
        testing_helpers::setParameter (processor, "Peak2Gain", 7.25f);
        testing_helpers::setParameter (processor, "Peak2Q", 7.1f);
        deliverPostedMessages();

        EXPECT_NEAR (e.gainKnob.getValue(), 7.2, 0.051);
        EXPECT_EQ (host.heard, (std::map<juce::String, juce::String> { { "Peak2Freq", "V" }, { "Peak2Gain", "V" },
                                                                        { "Peak2Q", "V" } }));
    }

    {
        const auto file = juce::File::createTempFile (".obv");
        OmbriveProcessor source;
        testing_helpers::setParameter (source, "Peak2Freq", 1234.5f);
        testing_helpers::setParameter (source, "Peak2Gain", -3.33f);
        testing_helpers::setParameter (source, "Peak2Q", 2.37f);
        {
            juce::FileOutputStream out (file);
            source.apvts.copyState().writeToStream (out);
        }

        GestureOrderSpy host (processor);
        e.loadPresetFromMenu (1, { file });
        deliverPostedMessages();
        file.deleteFile();

        EXPECT_NEAR (e.gainKnob.getValue(), -3.3, 0.051);
        for (const char* id : { "Peak2Freq", "Peak2Gain", "Peak2Q" })
        {
            EXPECT_EQ (raw (processor, id), raw (source, id)) << id;
            EXPECT_EQ (host.heard[id], "V") << id;
        }
        for (const auto& [id, heard] : host.heard)
            EXPECT_FALSE (heard.containsChar ('B') || heard.containsChar ('E')) << id << " heard " << heard;
    }

    {
        GestureOrderSpy host (processor);
        auto& pad = e.xyPad;
        const auto at = pad.handles[1]->position;
        const auto to = at + juce::Point<float> (20.0f, -13.0f);
        press (pad, at);
        pad.mouseDrag (mouseEventOn (pad, to));
        pad.mouseUp (mouseEventOn (pad, to));
        deliverPostedMessages();

        EXPECT_NEAR (e.gainKnob.getValue(), raw (processor, "Peak2Gain"), 0.051);
        // Exactly what the pad wrote, not the knobs' grid.
        auto* gainParameter = processor.apvts.getParameter ("Peak2Gain");
        EXPECT_EQ (gainParameter->getValue(),
                   gainParameter->convertTo0to1 (gainParameter->convertFrom0to1 (1.0f - to.y / (float) pad.getHeight())));
        EXPECT_TRUE (isWholeGestures (host.heard["Peak2Freq"], 1)) << host.heard["Peak2Freq"];
        EXPECT_TRUE (isWholeGestures (host.heard["Peak2Gain"], 1)) << host.heard["Peak2Gain"];
        for (const auto& [id, heard] : host.heard)
            EXPECT_TRUE (id == "Peak2Freq" || id == "Peak2Gain" || heard.isEmpty()) << id << " heard " << heard;
    }
}
