/*
 * Keeps the bool's normalised value in its own atomic and ignores NaN or infinite values from the
 * host. setValue stores the raw value and reports the thresholded bool to valueChanged. operator=
 * goes through setValueNotifyingHost, so the host hears of the change. getText formats from a
 * finite value, or from the stored one.
 */
#include "FiniteBoolParameter.h"

#include <cmath>

namespace
{
// The attributes' value-to-text function if they carry one, otherwise the On/Off texts.
std::function<juce::String (bool, int)> textFunction (const juce::AudioParameterBoolAttributes& attributes)
{
    if (auto text = attributes.getStringFromValueFunction())
        return text;

    // The framework's own bool texts.
    return [] (bool v, int) { return v ? TRANS ("On") : TRANS ("Off"); };
}
} // namespace

FiniteBoolParameter::FiniteBoolParameter (const juce::ParameterID& parameterID, const juce::String& parameterName,
                                          bool defaultValue, const juce::AudioParameterBoolAttributes& attributes)
    : juce::AudioParameterBool (parameterID, parameterName, defaultValue, attributes),
      value (defaultValue ? 1.0f : 0.0f),
      textFromValue (textFunction (attributes))
{
}

FiniteBoolParameter& FiniteBoolParameter::operator= (bool newValue)
{
    // Compares thresholded bools, so assigning true while the stored value is 0.7 sends nothing to
    // the host.
    if (get() != newValue)
        setValueNotifyingHost (newValue ? 1.0f : 0.0f);

    return *this;
}

float FiniteBoolParameter::getValue() const
{
    return value.load (std::memory_order_relaxed);
}

void FiniteBoolParameter::setValue (float newValue)
{
    if (! std::isfinite (newValue))
        return;

    // Stored as given, not rounded: 0.7 stays 0.7 for getValue, while get() reads it as true.
    value.store (newValue, std::memory_order_relaxed);
    valueChanged (get());
}

juce::String FiniteBoolParameter::getText (float normalisedValue, int maximumStringLength) const
{
    return textFromValue ((std::isfinite (normalisedValue) ? normalisedValue : getValue()) >= 0.5f, maximumStringLength);
}
