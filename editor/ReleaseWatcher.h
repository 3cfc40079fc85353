#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** Ends a drag in the watched component whose button release went elsewhere: a window hidden, or a desktop
    switched, under the held button ends the X server's implicit grab, and the framework keeps the button
    down in its own record, so later plain moves drag on and the next press goes unseen. While a drag may be
    open it asks for the real button state every pollIntervalMs; with none down it ends the drag through the
    framework's own path, a button-up at the last position heard, which corrects the mouse source's record
    and gives the dragged component its normal mouseUp. A source still dragging when the watcher starts
    as the watched component gets a window (its component was destroyed mid-drag) is corrected the same way. */
class ReleaseWatcher : public juce::MouseListener,
                       private juce::ComponentListener,
                       private juce::Timer
{
public:
    explicit ReleaseWatcher (juce::Component& watched);
    ~ReleaseWatcher() override;

    /** Ends every drag still open while no button is physically down, as its release would; returns how many
        it ended. */
    int releaseLostDrags();

    /** Stops polling and listening; the owner calls it before its children go. */
    void stop();

    /** Whether a mouse button is physically down. Replaceable, so the rule can be exercised without a pointer. */
    std::function<bool()> isAnyButtonDown = []
    { return juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown(); };

    static constexpr int pollIntervalMs = 50;

    // The watched component's mouse events, its children's included.
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    /** A press heard and not yet released. */
    struct Press
    {
        juce::MouseInputSource source;
        juce::Component::SafePointer<juce::Component> component;
        juce::ModifierKeys modifiers;
        juce::Point<float> position, screenPosition, mouseDownPosition;
        juce::Time mouseDownTime;
    };

    void timerCallback() override;
    void componentParentHierarchyChanged (juce::Component&) override;
    void poll();

    /** A framework mouse source that believes a button is down, over the watched component or over none. */
    bool isStaleCandidate (const juce::MouseInputSource&) const;
    bool anyDragOpen() const;
    bool releaseThroughPeer (const juce::MouseInputSource&);
    Press* pressFrom (const juce::MouseInputSource&);

    juce::Component& watched;
    std::vector<Press> presses;
    bool listening = true;

    JUCE_DECLARE_NON_COPYABLE (ReleaseWatcher)
};
