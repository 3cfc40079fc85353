#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

/** Fades one section of the chain in and out over 20 ms by crossfading its
    output with a copy of its input. Only prepare allocates. */
class SectionFader
{
public:
    void prepare (double sampleRate, int maxBlock, int numChannels);

    /** Returns true when the section must run on this block. */
    bool begin (juce::dsp::AudioBlock<float>& block, bool enabled);

    /** Only after begin returned true. */
    void end (juce::dsp::AudioBlock<float>& block);

    float step = 1.0f / 882.0f;
    float gain = 1.0f;
    float target = 1.0f;
    bool started = false;
    bool fading = false;
    int blockSamples = 0;
    int blockChannels = 0;
    juce::AudioBuffer<float> dryCopy;
};
