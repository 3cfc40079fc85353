#include "ParameterDisplay.h"

namespace parameterDisplay
{
void show (juce::Slider& slider, const juce::RangedAudioParameter& parameter)
{
    // The slider constrains the value to its own range, as it does for the attachment's updates.
    slider.setValue ((double) parameter.convertFrom0to1 (parameter.getValue()), juce::dontSendNotification);
}

void show (juce::Button& button, const juce::RangedAudioParameter& parameter)
{
    // The same rule as the framework's button attachment.
    button.setToggleState (parameter.convertFrom0to1 (parameter.getValue()) >= 0.5f, juce::dontSendNotification);
}
} // namespace parameterDisplay
