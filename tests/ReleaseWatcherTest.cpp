#include "EditorCloser.h"
#include "EditorInput.h"
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

using testing_helpers::mouseEventOn;
using testing_helpers::raw;

namespace
{
/** An editor whose watcher reads a button state the test sets; presses and drags reach the control and the
    watcher, as the framework hands one event to a component and to its parents' nested listeners. */
class ReleaseWatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        editor = testing_helpers::openEditor (processor);
        ASSERT_NE (editor, nullptr);
        editor->isUnderPointer = [this] (const juce::Component& c) { return &c == pressed; };
        editor->releaseWatcher.isAnyButtonDown = [this] { return buttonDown; };
    }

    void press (juce::Component& c, juce::Point<float> at)
    {
        pressed = &c;
        const auto e = mouseEventOn (c, at);
        c.mouseDown (e);
        editor->releaseWatcher.mouseDown (e);
    }

    void drag (juce::Component& c, juce::Point<float> to)
    {
        const auto e = mouseEventOn (c, to);
        c.mouseDrag (e);
        editor->releaseWatcher.mouseDrag (e);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20); // the band proxies' async writes
    }

    /** Begins as often as it ends, for every parameter. */
    bool everyGestureEnded() const
    {
        return std::all_of (gestures.begins.begin(), gestures.begins.end(), [this] (const auto& begun)
                            {
                                const auto ended = gestures.ends.find (begun.first);
                                return ended != gestures.ends.end() && ended->second == begun.second;
                            });
    }

    OmbriveProcessor processor;
    testing_helpers::HostedEditor<> editor;
    testing_helpers::ScopedGestureCounter gestures { processor };
    const juce::Component* pressed = nullptr;
    bool buttonDown = true;
};

using E = OmbriveProcessorEditor;

struct DragCase
{
    const char* name;
    const char* parameterID; // what the drag moves
    juce::Component& (*control) (E&);
    juce::Point<float> (*start) (E&);
    juce::Point<float> offset;
};

const DragCase dragCases[] = {
    { "FEEDBACK", "Feedback", [] (E& e) -> juce::Component& { return e.feedbackKnob; },
      [] (E& e) { return e.feedbackKnob.getLocalBounds().getCentre().toFloat(); }, { 0.0f, -40.0f } },
    { "pad band handle", "Peak2Gain", [] (E& e) -> juce::Component& { return e.xyPad; },
      [] (E& e) { return e.xyPad.handles[1]->position; }, { 0.0f, -30.0f } },
    { "pad cut handle", "LowCut", [] (E& e) -> juce::Component& { return e.xyPad; },
      [] (E& e) { return e.xyPad.getCutHandlePosition (*e.xyPad.cutHandles[0]); }, { 30.0f, 0.0f } },
};
} // namespace

// The rule: a drag still open ends as its release would once no button is physically down, and only then.
TEST_F (ReleaseWatcherTest, EndsAnOpenDragOnlyWhenNoButtonIsDown)
{
    for (const auto& c : dragCases)
    {
        SCOPED_TRACE (c.name);
        auto& control = c.control (*editor);
        const auto start = c.start (*editor);
        const auto before = raw (processor, c.parameterID);

        buttonDown = true;
        press (control, start);
        drag (control, start + c.offset);
        const auto dragged = raw (processor, c.parameterID);
        ASSERT_NE (dragged, before) << "the drag reached the parameter";

        EXPECT_EQ (editor->releaseWatcher.releaseLostDrags(), 0) << "the button is still held";
        EXPECT_FALSE (everyGestureEnded());

        buttonDown = false;
        EXPECT_EQ (editor->releaseWatcher.releaseLostDrags(), 1);
        EXPECT_TRUE (everyGestureEnded());
        EXPECT_EQ (raw (processor, c.parameterID), dragged) << "the release moves nothing";

        EXPECT_EQ (editor->releaseWatcher.releaseLostDrags(), 0) << "nothing is left open";
    }
}

TEST_F (ReleaseWatcherTest, LeavesAloneWhatIsNotAnOpenDrag)
{
    buttonDown = false;
    EXPECT_EQ (editor->releaseWatcher.releaseLostDrags(), 0) << "no drag";

    // A drag whose release arrived has nothing left to end.
    auto& knob = editor->feedbackKnob;
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    buttonDown = true;
    press (knob, centre);
    drag (knob, centre - juce::Point<float> (0.0f, 30.0f));
    const auto up = mouseEventOn (knob, centre - juce::Point<float> (0.0f, 30.0f));
    knob.mouseUp (up);
    editor->releaseWatcher.mouseUp (up);

    buttonDown = false;
    EXPECT_EQ (editor->releaseWatcher.releaseLostDrags(), 0);
    EXPECT_TRUE (everyGestureEnded());
    EXPECT_EQ (gestures.ends[processor.apvts.getParameter ("Feedback")->getParameterIndex()], 1) << "ended once";
}

// Nobody calls the rule: the press starts the poll, which ends the drag soon after the release.
TEST_F (ReleaseWatcherTest, APressStartsThePollThatEndsTheDrag)
{
    for (const auto& c : dragCases)
    {
        SCOPED_TRACE (c.name);
        auto& control = c.control (*editor);
        const auto start = c.start (*editor);

        buttonDown = true;
        press (control, start);
        drag (control, start + c.offset);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (3 * ReleaseWatcher::pollIntervalMs);
        EXPECT_FALSE (everyGestureEnded()) << "held";

        buttonDown = false;
        const auto dragged = raw (processor, c.parameterID);
        // The poll runs every pollIntervalMs; a busy machine delays its timer, so only a hang waits this long.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (60);
        while (! everyGestureEnded() && std::chrono::steady_clock::now() < giveUp)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        EXPECT_TRUE (everyGestureEnded()) << "the poll never ended the drag";
        EXPECT_EQ (raw (processor, c.parameterID), dragged);
    }
}
