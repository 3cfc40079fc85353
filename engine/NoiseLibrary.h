#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The three recorded noise loops, decoded once per process and cut into seamless loops.
    Shared through juce::SharedResourcePointer<NoiseLibrary>; construction decodes MP3 and
    allocates, so it must never run on the audio thread. Immutable once built. */
class NoiseLibrary
{
public:
    /** Decodes the embedded streams. */
    NoiseLibrary();

    /** Decodes the given table of four streams; entry 0 is ignored (slot 0 stays empty). */
    NoiseLibrary (const void* const* streamData, const int* streamSizes);

    /** Cuts one loop from decoded samples: skips 2048 samples at either end and joins
        the end to the start with an equal-power half-second crossfade. Leaves loop empty
        and returns false when the decoded audio is too short. */
    static bool cutLoop (const juce::AudioBuffer<float>& decoded, double sourceSampleRate,
                         juce::AudioBuffer<float>& loop);

    juce::AudioBuffer<float> slots[4];
    double sampleRate = 44100.0;

    static constexpr int numSlots = 4;
    static constexpr int skippedSamples = 2048;

private:
    JUCE_DECLARE_NON_COPYABLE (NoiseLibrary)
};
