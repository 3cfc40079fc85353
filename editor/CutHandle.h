#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** One cut filter's handle on the XY pad. Its position is not stored: the pad computes it
    from the parameter each time, so it always shows the parameter's value. */
struct CutHandle
{
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<juce::ParameterAttachment> attachment;
};
