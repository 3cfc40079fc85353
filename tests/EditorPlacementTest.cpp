#include <gtest/gtest.h>

#include "OmbriveProcessorEditor.h"
#include "PostedMessages.h"

namespace
{
/** Holds the editor the way the VST3 wrapper's content component does: its own size reaches the editor
    unchecked, and the editor's own size changes go to the host, which takes them at once. */
struct HostWindow : juce::Component,
                    private juce::Timer
{
    explicit HostWindow (juce::Component& e) : editor (e)
    {
        addAndMakeVisible (editor);
        editor.setTopLeftPosition (0, 0);
        const juce::ScopedValueSetter<bool> parent (resizingParent, true);
        setSize (editor.getWidth(), editor.getHeight());
    }

    ~HostWindow() override { removeChildComponent (&editor); }

    void resized() override
    {
        if (resizingParent)
            return;

        const juce::ScopedValueSetter<bool> child (resizingChild, true);
        editor.setBounds (getLocalBounds());
    }

    void childBoundsChanged (juce::Component*) override
    {
        if (resizingChild || editor.getLocalBounds() == getLocalBounds())
            return;

        requests.push_back ({ editor.getWidth(), editor.getHeight() });

        if (holdsItsSize && heldRequestsLeft != 0)
        {
            if (heldRequestsLeft > 0)
                --heldRequestsLeft;

            // Ardour under a window manager that keeps the window's size (maximised, tiled): the host takes the
            // answer at once, then its window gives the editor the size it keeps again.
            {
                const juce::ScopedValueSetter<bool> parent (resizingParent, true);
                setSize (editor.getWidth(), editor.getHeight());
            }

            // A moment later, as a toolkit's next allocation.
            if (repeatsLeft != 0)
            {
                if (repeatsLeft > 0)
                    --repeatsLeft;
                startTimer (1);
            }
            return;
        }

        if (refuses)
        {
            // Puts its own size back right after the request.
            const juce::ScopedValueSetter<bool> child (resizingChild, true);
            editor.setBounds (getLocalBounds());
            return;
        }

        const juce::ScopedValueSetter<bool> parent (resizingParent, true);
        setSize (editor.getWidth(), editor.getHeight());
    }

    void timerCallback() override
    {
        stopTimer();
        setSize (heldSize.x, heldSize.y);
    }

    /** Imposes a size the window then keeps, whatever the editor asks. */
    void holdSize (juce::Point<int> size)
    {
        holdsItsSize = true;
        heldSize = size;
        setSize (size.x, size.y);
    }

    juce::Component& editor;
    std::vector<juce::Point<int>> requests;
    bool resizingChild = false, resizingParent = false, refuses = false, holdsItsSize = false;
    // How many more requests the held size outlasts, and how many more times the window gives it back by
    // itself after taking an answer; negative: all of them.
    int heldRequestsLeft = -1, repeatsLeft = -1;
    juce::Point<int> heldSize;
};

void deliverAsyncMessages()
{
    testing_helpers::deliverPostedMessages();
}

bool everyPixelPainted (juce::Component& window)
{
    // The window paints nothing itself: a pixel the editor leaves alone stays transparent.
    const auto image = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pixels.getPixelColour (x, y).getAlpha() != 255)
                return false;

    return true;
}

juce::String sizeText (juce::Point<int> s)
{
    return juce::String (s.x) + " x " + juce::String (s.y);
}
} // namespace

TEST (EditorPlacement, ImposedSizesShowTheWholeLayoutAtTheNearestAllowedSize)
{
    const struct
    {
        juce::Point<int> imposed, laidOut;
        float scale;
        juce::Point<float> offset;
    } cases[] = {
        { { 1350, 850 }, { 1275, 850 }, 1.0f, { 37, 0 } },      // a corner drag Ardour does not check
        { { 1200, 700 }, { 1050, 700 }, 1.0f, { 75, 0 } },
        { { 900, 900 }, { 900, 600 }, 1.0f, { 0, 150 } },
        { { 3000, 2000 }, { 1800, 1200 }, 1.0f, { 600, 400 } }, // past the largest size
        { { 300, 200 }, { 450, 300 }, 2.0f / 3.0f, { 0, 0 } },  // below the smallest: shown smaller
        { { 2000, 100 }, { 450, 300 }, 1.0f / 3.0f, { 925, 0 } },
        { { 1200, 800 }, { 1200, 800 }, 1.0f, { 0, 0 } },
        { { 1001, 668 }, { 1001, 668 }, 1.0f, { 0, 0 } },      // what the wrapper answers a host that asks for 1001 wide
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (sizeText (c.imposed));
        OmbriveProcessor processor, referenceProcessor;
        OmbriveProcessorEditor editor (processor, processor.apvts);
        OmbriveProcessorEditor reference (referenceProcessor, referenceProcessor.apvts);
        reference.setSize (c.laidOut.x, c.laidOut.y);

        HostWindow window (editor);
        window.setSize (c.imposed.x, c.imposed.y);
        ASSERT_EQ (editor.getBounds(), window.getLocalBounds());

        const auto placement = juce::AffineTransform::scale (c.scale).translated (c.offset);
        // One transform, on the content; the controls inside it are untransformed, so the framework can leave
        // out what the opaque ones cover.
        EXPECT_EQ (editor.content.getBounds(), juce::Rectangle<int> (c.laidOut.x, c.laidOut.y));
        EXPECT_EQ (editor.content.getBoundsInParent(), editor.content.getBounds().transformedBy (placement));
        ASSERT_EQ (editor.content.getNumChildComponents(), reference.content.getNumChildComponents());

        for (int i = 0; i < editor.content.getNumChildComponents(); ++i)
        {
            auto* child = editor.content.getChildComponent (i);
            const auto expected = reference.content.getChildComponent (i)->getBounds();
            SCOPED_TRACE (juce::String (i) + " " + child->getName());
            EXPECT_FALSE (child->isTransformed());
            EXPECT_EQ (child->getBounds(), expected);
            const auto inWindow = editor.getLocalArea (child, child->getLocalBounds());
            EXPECT_EQ (inWindow, expected.transformedBy (placement));
            EXPECT_TRUE (editor.getLocalBounds().contains (inWindow));
        }

        // Clicks follow the placement too.
        const auto highCutCentre = reference.highCutKnob.getBounds().getCentre().toFloat().transformedBy (placement);
        EXPECT_TRUE (editor.highCutKnob.isParentOf (editor.getComponentAt (highCutCentre.roundToInt()))
                     || editor.getComponentAt (highCutCentre.roundToInt()) == &editor.highCutKnob);

        EXPECT_EQ (editor.frameBounds, reference.frameBounds);
        EXPECT_EQ (editor.backgroundAreas().lowerPanel, reference.backgroundAreas().lowerPanel);
        EXPECT_EQ (processor.editorWidth, c.laidOut.x);
        EXPECT_EQ (processor.editorHeight, c.laidOut.y);
        EXPECT_TRUE (everyPixelPainted (window));

        // Asked once, after the wrapper has taken the imposed size; at an allowed size never.
        EXPECT_TRUE (window.requests.empty());
        deliverAsyncMessages();
        const std::vector<juce::Point<int>> asked { c.laidOut };
        EXPECT_EQ (window.requests, c.laidOut == c.imposed ? std::vector<juce::Point<int>>() : asked);
        EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (c.laidOut.x, c.laidOut.y));
        EXPECT_FALSE (editor.content.isTransformed());
        EXPECT_EQ (editor.content.getBoundsInParent(), reference.content.getBounds());
    }
}

TEST (EditorPlacement, AReImposedSizeIsAnsweredOnceTheHostTookTheLastAnswer)
{
    // A corner drag as a window manager ends it: the host takes every answer during the drag, then the release
    // sends the drag's last size once more. xdotool's repeated windowsize does the same.
    const juce::Point<int> drag[] = { { 1300, 860 }, { 1350, 850 }, { 1350, 850 }, { 1350, 850 } };
    const juce::Point<int> answers[] = { { 1290, 860 }, { 1275, 850 }, { 1275, 850 }, { 1275, 850 } };

    OmbriveProcessor processor;
    OmbriveProcessorEditor editor (processor, processor.apvts);
    HostWindow window (editor);

    for (size_t i = 0; i < std::size (drag); ++i)
    {
        SCOPED_TRACE (sizeText (drag[i]));
        window.requests.clear();
        window.setSize (drag[i].x, drag[i].y);
        deliverAsyncMessages();
        EXPECT_EQ (window.requests, std::vector<juce::Point<int>> { answers[i] });
        EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (answers[i].x, answers[i].y));
        EXPECT_EQ (window.getLocalBounds(), editor.getBounds());
    }
}

TEST (EditorPlacement, AHostThatPutsItsOwnSizeBackIsAskedOncePerSize)
{
    OmbriveProcessor processor;
    OmbriveProcessorEditor editor (processor, processor.apvts);
    HostWindow window (editor);
    window.refuses = true;

    const struct
    {
        juce::Point<int> imposed;
        std::vector<juce::Point<int>> asked;
    } steps[] = {
        { { 1350, 850 }, { { 1275, 850 } } },
        { { 1350, 850 }, {} },                // the same size again: not asked in a loop
        { { 1200, 700 }, { { 1050, 700 } } }, // another size is answered
        { { 1200, 700 }, {} },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (sizeText (step.imposed));
        window.requests.clear();
        window.setSize (step.imposed.x, step.imposed.y);
        deliverAsyncMessages();
        deliverAsyncMessages();
        EXPECT_EQ (window.requests, step.asked);
        EXPECT_EQ (editor.getBounds(), window.getLocalBounds());
        EXPECT_TRUE (everyPixelPainted (window));
    }
}

TEST (EditorPlacement, ASizeTheWindowKeepsAfterTakingTheAnswerIsAnsweredAFewTimesThenKeptCentred)
{
    OmbriveProcessor processor;
    OmbriveProcessorEditor editor (processor, processor.apvts);
    HostWindow window (editor);
    // Maximised or tiled: no drag goes on.
    editor.isAnyMouseButtonDown = [] { return false; };

    const struct
    {
        juce::Point<int> held, laidOut;
        juce::Point<float> offset;
    } steps[] = {
        { { 1300, 760 }, { 1140, 760 }, { 80, 0 } }, // a maximised window in a 1300 x 760 work area
        { { 1000, 900 }, { 1000, 667 }, { 0, 116 } }, // a different size is answered afresh
        { { 1300, 760 }, { 1140, 760 }, { 80, 0 } }, // and so is the first again
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (sizeText (step.held));
        window.requests.clear();
        window.holdSize (step.held);

        for (int i = 0; i < 20; ++i)
            deliverAsyncMessages();

        const auto answers = window.requests;
        EXPECT_GE (answers.size(), 1u);
        EXPECT_LE (answers.size(), 3u);
        for (const auto& asked : answers)
            EXPECT_EQ (asked, step.laidOut);

        // Kept, centred with margins, and nothing more is asked while the size stays.
        EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (step.held.x, step.held.y));
        EXPECT_EQ (editor.content.getBounds(), juce::Rectangle<int> (step.laidOut.x, step.laidOut.y));
        EXPECT_EQ (editor.content.getTransform(), juce::AffineTransform::translation (step.offset));
        EXPECT_TRUE (everyPixelPainted (window));

        for (int i = 0; i < 10; ++i)
            deliverAsyncMessages();
        EXPECT_EQ (window.requests.size(), answers.size());
    }
}

TEST (EditorPlacement, ADragTheWindowManagerHoldsEndsAtTheLayoutSizeOnceReleased)
{
    // A resize drag that pauses: the window manager holds the dragged size while the button stays down, and at
    // the release repeats it, which the editor, already at that size, never sees; or which comes only after the
    // editor's answer to the release, and takes the window back to the dragged size once more.
    for (const int lateRepeats : { 0, 1 })
    {
        SCOPED_TRACE (lateRepeats);
        OmbriveProcessor processor;
        OmbriveProcessorEditor editor (processor, processor.apvts);
        HostWindow window (editor);
        bool buttonDown = true;
        editor.isAnyMouseButtonDown = [&buttonDown] { return buttonDown; };

        window.holdSize ({ 1350, 850 });
        for (int i = 0; i < 20; ++i)
            deliverAsyncMessages();

        const auto whileHeld = window.requests.size();
        EXPECT_GE (whileHeld, 1u);
        EXPECT_LE (whileHeld, 3u);
        EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (1350, 850));

        // Released: the window manager lets the window take the answer, after its late repeats.
        window.heldRequestsLeft = lateRepeats;
        buttonDown = false;
        for (int i = 0; i < 10; ++i)
            deliverAsyncMessages();

        EXPECT_EQ (window.requests.size(), whileHeld + 1 + (size_t) lateRepeats);
        EXPECT_EQ (window.requests.back(), juce::Point<int> (1275, 850));
        EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (1275, 850));
        EXPECT_EQ (window.getLocalBounds(), editor.getBounds());
        EXPECT_FALSE (editor.content.isTransformed());
    }
}

TEST (EditorPlacement, ADragWhoseAnswersRanOutUnderTheButtonIsAnsweredAtTheRelease)
{
    // Ardour under a resize drag that pauses: the window gives the dragged size back after the first answers,
    // then keeps the last answer's size with the view until the release, where the window manager repeats the
    // dragged size with the button up.
    OmbriveProcessor processor;
    OmbriveProcessorEditor editor (processor, processor.apvts);
    HostWindow window (editor);
    bool buttonDown = true;
    editor.isAnyMouseButtonDown = [&buttonDown] { return buttonDown; };

    window.repeatsLeft = 2;
    window.holdSize ({ 1350, 850 });
    for (int i = 0; i < 20; ++i)
        deliverAsyncMessages();
    ASSERT_EQ (window.requests.size(), 3u);

    buttonDown = false;
    window.heldRequestsLeft = 0;
    window.setSize (1350, 850);
    for (int i = 0; i < 10; ++i)
        deliverAsyncMessages();

    EXPECT_EQ (window.requests.size(), 4u);
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (1275, 850));
    EXPECT_EQ (window.getLocalBounds(), editor.getBounds());
    EXPECT_FALSE (editor.content.isTransformed());
}
