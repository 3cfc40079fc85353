#include "ReleaseWatcher.h"

#include <algorithm>
#include <utility>

ReleaseWatcher::ReleaseWatcher (juce::Component& c) : watched (c)
{
    watched.addMouseListener (this, true);
    watched.addComponentListener (this);
}

ReleaseWatcher::~ReleaseWatcher()
{
    stop();
}

void ReleaseWatcher::stop()
{
    stopTimer();
    presses.clear();

    if (std::exchange (listening, false))
    {
        watched.removeComponentListener (this);
        watched.removeMouseListener (this);
    }
}

ReleaseWatcher::Press* ReleaseWatcher::pressFrom (const juce::MouseInputSource& source)
{
    for (auto& p : presses)
        if (p.source == source)
            return &p;

    return nullptr;
}

void ReleaseWatcher::mouseDown (const juce::MouseEvent& e)
{
    Press press { e.source, e.eventComponent, e.mods, e.position, e.eventComponent->localPointToGlobal (e.position),
                  e.mouseDownPosition, e.mouseDownTime };

    if (auto* open = pressFrom (e.source))
        *open = press;
    else
        presses.push_back (press);

    startTimer (pollIntervalMs);
}

void ReleaseWatcher::mouseDrag (const juce::MouseEvent& e)
{
    if (auto* open = pressFrom (e.source))
    {
        open->position = e.position;
        open->screenPosition = e.eventComponent->localPointToGlobal (e.position);
    }
}

void ReleaseWatcher::mouseUp (const juce::MouseEvent& e)
{
    presses.erase (std::remove_if (presses.begin(), presses.end(), [&e] (const Press& p) { return p.source == e.source; }),
                   presses.end());
}

bool ReleaseWatcher::isStaleCandidate (const juce::MouseInputSource& source) const
{
    if (! source.isMouse() || ! source.isDragging())
        return false;

    auto* component = source.getComponentUnderMouse();
    return component == nullptr || component == &watched || watched.isParentOf (component);
}

bool ReleaseWatcher::anyDragOpen() const
{
    if (! presses.empty())
        return true;

    const auto& sources = juce::Desktop::getInstance().getMouseSources();
    return std::any_of (sources.begin(), sources.end(), [this] (const auto& s) { return isStaleCandidate (s); });
}

void ReleaseWatcher::timerCallback()
{
    poll();
}

void ReleaseWatcher::poll()
{
    if (! anyDragOpen())
        stopTimer();
    else if (releaseLostDrags() == 0)
        startTimer (pollIntervalMs);
}

void ReleaseWatcher::componentParentHierarchyChanged (juce::Component&)
{
    // A source may still drag from an editor destroyed under the held button; the next press in this window
    // would go unseen.
    if (watched.getPeer() != nullptr)
        poll();
}

bool ReleaseWatcher::releaseThroughPeer (const juce::MouseInputSource& source)
{
    auto* component = source.getComponentUnderMouse();
    auto* peer = component != nullptr ? component->getPeer() : watched.getPeer();
    if (peer == nullptr)
        return false;

    // Where the drag was last heard, so the release moves nothing. A source whose component is gone goes up off
    // screen, where no component gets a stray release.
    auto screenPosition = juce::MouseInputSource::offscreenMousePos;
    if (auto* press = pressFrom (source))
        screenPosition = press->screenPosition * juce::Desktop::getInstance().getGlobalScaleFactor();
    else if (component != nullptr)
        screenPosition = source.getRawScreenPosition();

    peer->handleMouseEvent (source.getType(), peer->globalToLocal (screenPosition),
                            juce::ModifierKeys::currentModifiers.withoutMouseButtons(), source.getCurrentPressure(),
                            source.getCurrentOrientation(), juce::Time::currentTimeMillis(), {}, source.getIndex());
    return true;
}

int ReleaseWatcher::releaseLostDrags()
{
    if (! anyDragOpen() || isAnyButtonDown())
        return 0;

    // The framework's record, which its X11 events keep the buttons of, now says what the server says.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons();

    int released = 0;
    const auto sources = juce::Desktop::getInstance().getMouseSources();
    for (const auto& source : sources)
        if (isStaleCandidate (source) && releaseThroughPeer (source))
            ++released;

    // What is left had no release from the framework to come: a component off the desktop, whose presses did not
    // come through a window either, gets its mouseUp here. One on a window has had its mouseUp already, unheard.
    for (auto& press : std::exchange (presses, {}))
    {
        auto* component = press.component.getComponent();
        if (component == nullptr || component->getPeer() != nullptr)
            continue;

        const auto now = juce::Time::getCurrentTime();
        component->mouseUp ({ press.source, press.position, press.modifiers.withoutMouseButtons(),
                              juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, component, component, now,
                              press.mouseDownPosition, press.mouseDownTime, 1, false });
        ++released;
    }

    return released;
}
