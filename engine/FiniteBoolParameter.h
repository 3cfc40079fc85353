#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "CurrentValueRepeater.h"

#include <atomic>

/** A juce::AudioParameterBool that keeps its value when a host hands it a NaN or an infinite normalised value.

    Like FiniteFloatParameter it holds the value itself, since the framework's setValue is private: read it
    through this class, getValue() or the state's raw value, not juce::AudioParameterBool::get(). */
class FiniteBoolParameter : public juce::AudioParameterBool
{
public:
    FiniteBoolParameter (const juce::ParameterID& parameterID, const juce::String& parameterName, bool defaultValue,
                         const juce::AudioParameterBoolAttributes& attributes = {});

    bool get() const noexcept { return getValue() >= 0.5f; }
    operator bool() const noexcept { return get(); }
    FiniteBoolParameter& operator= (bool newValue);

    float getValue() const override;
    void setValue (float newValue) override;

    /** A non-finite normalised value, which the VST3 controller keeps and asks about, reads as the current value. */
    juce::String getText (float normalisedValue, int maximumStringLength) const override;

private:
    std::atomic<float> value;
    CurrentValueRepeater repeater { *this };
    const std::function<juce::String (bool, int)> textFromValue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FiniteBoolParameter)
};
