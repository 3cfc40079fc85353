/*
 * Keeps the float's value in plain units in its own atomic and converts through the range at each
 * boundary. setValue and getValue work in normalised units, and operator= and get() in plain ones.
 * Non-finite normalised values from the host are dropped, and a NaN parse gives back the current
 * value.
 */
#include "FiniteFloatParameter.h"

#include <cmath>

namespace
{
std::function<float (const juce::String&)> parserOf (const juce::AudioParameterFloatAttributes& attributes)
{
    if (auto parse = attributes.getValueFromStringFunction())
        return parse;

    // The framework's own default.
    return [] (const juce::String& text) { return text.getFloatValue(); };
}
} // namespace

FiniteFloatParameter::FiniteFloatParameter (const juce::ParameterID& parameterID, const juce::String& parameterName,
                                            juce::NormalisableRange<float> normalisableRange, float defaultValue,
                                            const juce::AudioParameterFloatAttributes& attributes)
    : juce::AudioParameterFloat (parameterID, parameterName, normalisableRange, defaultValue, attributes),
      value (defaultValue),
      textFromValue (attributes.getStringFromValueFunction()),
      valueFromText (parserOf (attributes))
{
    // Every getText call goes through this function, so a parameter built without one fails here
    // in debug builds.
    jassert (textFromValue != nullptr);
}

FiniteFloatParameter& FiniteFloatParameter::operator= (float newValue)
{
    // Compares plain values and notifies in normalised ones, so setValue converts the value back
    // into plain units.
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

    // Stores the plain value, so getValue converts back through the range on every call.
    value.store (convertFrom0to1 (newValue), std::memory_order_relaxed);
    valueChanged (get());
}

juce::String FiniteFloatParameter::getText (float normalisedValue, int maximumStringLength) const
{
    return textFromValue (convertFrom0to1 (std::isfinite (normalisedValue) ? normalisedValue : getValue()),
                          maximumStringLength);
}

float FiniteFloatParameter::getValueForText (const juce::String& text) const
{
    const auto parsed = valueFromText (text);
    // Only NaN is caught here; any other parsed number goes through the range's conversion.
    return std::isnan (parsed) ? getValue() : convertTo0to1 (parsed);
}
