/*
 * Listens to one parameter for its whole lifetime. When a non-finite value is announced, it sends
 * the parameter's stored value to the listeners again.
 */
#include "CurrentValueRepeater.h"

#include <cmath>

CurrentValueRepeater::CurrentValueRepeater (juce::AudioProcessorParameter& parameterToWatch)
    : parameter (parameterToWatch)
{
    parameter.addListener (this);
}

CurrentValueRepeater::~CurrentValueRepeater()
{
    parameter.removeListener (this);
}

void CurrentValueRepeater::parameterValueChanged (int, float newValue)
{
    if (! std::isfinite (newValue))
        parameter.sendValueChangedMessageToListeners (parameter.getValue());
}

void CurrentValueRepeater::parameterGestureChanged (int, bool) {}
