#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Tells a parameter's listeners its current value again after the framework has sent them a non-finite one
    that the parameter refused: setValueNotifyingHost sends on the value it was handed, and the editor's
    attachments show what they are sent. Made with the parameter, so it is the first of its listeners and,
    since they are called last to first, hears the value after the others. */
class CurrentValueRepeater : private juce::AudioProcessorParameter::Listener
{
public:
    explicit CurrentValueRepeater (juce::AudioProcessorParameter& parameterToWatch);
    ~CurrentValueRepeater() override;

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    juce::AudioProcessorParameter& parameter;

    JUCE_DECLARE_NON_COPYABLE (CurrentValueRepeater)
};
