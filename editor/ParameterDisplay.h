#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Sets a control to show its parameter's current value at once, notifying no one.

    An attachment made on the message thread sets its control while it is built; made on any other
    thread (a Linux VST3 host builds the editor before its run loop is attached) it delivers the first
    value later, asynchronously. Calling these right after making the attachment gives the control its
    value either way; the attachment's own update, when it comes, then finds nothing to change. */
namespace parameterDisplay
{
void show (juce::Slider& slider, const juce::RangedAudioParameter& parameter);
void show (juce::Button& button, const juce::RangedAudioParameter& parameter);
} // namespace parameterDisplay
