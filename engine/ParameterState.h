#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Which saved parameter states the plug-in restores. One rule for the processor's restore and for the VST3
    wrapper, which must know before it takes its own section (the host's bypass) whether the plug-in will take
    the bytes in front of it: a refused state changes nothing. */
class ParameterState
{
public:
    /** True for a "Parameters" tree no newer than this build's whose every value is a finite number. */
    static bool accepts (const juce::ValueTree& tree);

    /** The tree the bytes start with when the plug-in would restore it, else an invalid tree. */
    static juce::ValueTree read (const void* data, size_t numBytes);

    /** The type of the processor's state tree. */
    static constexpr const char* type = "Parameters";

    /** Version written into the saved host state; newer states are refused. */
    static constexpr int version = 1;
};
