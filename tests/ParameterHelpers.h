#pragma once

#include "OmbriveProcessor.h"

#include <map>

/** Sets a parameter in its own unit, as a host or the editor would (listeners run on this thread). */
inline void setParameter (OmbriveProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline float parameterValue (OmbriveProcessor& processor, const juce::String& id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}

/** Every parameter's value by ID. */
inline std::map<juce::String, float> parameterValues (OmbriveProcessor& processor)
{
    std::map<juce::String, float> values;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values[ranged->paramID] = parameterValue (processor, ranged->paramID);
    return values;
}
