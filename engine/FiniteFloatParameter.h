#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "CurrentValueRepeater.h"

#include <atomic>

/** A juce::AudioParameterFloat that keeps its value when a host hands it a NaN or an infinite normalised value.

    The framework's wrappers pass a host's value on unchecked and its ranges let NaN through. Its setValue is
    private and cannot be called from here, so this class holds the value itself: read it through this class,
    getValue() or the state's raw value; juce::AudioParameterFloat::get() reached through the base keeps the
    default. The attributes must carry a value-to-text function; without a text-to-value one the framework's
    default parser is used. */
class FiniteFloatParameter : public juce::AudioParameterFloat
{
public:
    FiniteFloatParameter (const juce::ParameterID& parameterID, const juce::String& parameterName,
                          juce::NormalisableRange<float> normalisableRange, float defaultValue,
                          const juce::AudioParameterFloatAttributes& attributes);

    float get() const noexcept { return value.load (std::memory_order_relaxed); }
    operator float() const noexcept { return get(); }
    FiniteFloatParameter& operator= (float newValue);

    float getValue() const override;
    void setValue (float newValue) override;

    /** A non-finite normalised value, which the VST3 controller keeps and asks about, reads as the current value. */
    juce::String getText (float normalisedValue, int maximumStringLength) const override;

    /** A text that parses to NaN ("nan", which the framework's parser reads) gives the current value: the range
        cannot place it, and the VST3 controller would hand it to the host as a success. */
    float getValueForText (const juce::String& text) const override;

private:
    std::atomic<float> value;
    CurrentValueRepeater repeater { *this };
    const std::function<juce::String (float, int)> textFromValue;
    const std::function<float (const juce::String&)> valueFromText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FiniteFloatParameter)
};
