#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The editor's whole layout at one allowed size: every control is its child, and it paints the background
    behind them. The editor places it in the window with one transform, so its own children stay untransformed
    and the framework can leave out what their opaque ones cover when it repaints. */
class LayoutContent : public juce::Component
{
public:
    LayoutContent();

    void paint (juce::Graphics&) override;

    std::function<void (juce::Graphics&)> paintBackground;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LayoutContent)
};
