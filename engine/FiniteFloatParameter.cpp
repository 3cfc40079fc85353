#include "FiniteFloatParameter.h"

#include <cmath>

FiniteFloatParameter::FiniteFloatParameter (const juce::ParameterID& parameterID, const juce::String& parameterName,
                                            juce::NormalisableRange<float> normalisableRange, float defaultValue,
                                            const juce::AudioParameterFloatAttributes& attributes)
    : juce::AudioParameterFloat (parameterID, parameterName, normalisableRange, defaultValue, attributes),
      value (defaultValue),
      textFromValue (attributes.getStringFromValueFunction())
{
    jassert (textFromValue != nullptr);
}

FiniteFloatParameter& FiniteFloatParameter::operator= (float newValue)
{
    if (get() != newValue)
        setValueNotifyingHost (convertTo0to1 (newValue));

    return *this;
}

float FiniteFloatParameter::getValue() const
{
    return convertTo0to1 (get());
}

void FiniteFloatParameter::setValue (float newValue)
{
    if (! std::isfinite (newValue))
        return;

    value.store (convertFrom0to1 (newValue), std::memory_order_relaxed);
    valueChanged (get());
}

juce::String FiniteFloatParameter::getText (float normalisedValue, int maximumStringLength) const
{
    return textFromValue (convertFrom0to1 (std::isfinite (normalisedValue) ? normalisedValue : getValue()),
                          maximumStringLength);
}
