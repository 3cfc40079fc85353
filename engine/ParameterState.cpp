#include "ParameterState.h"

#include "StateReader.h"

#include <cmath>

bool ParameterState::accepts (const juce::ValueTree& tree)
{
    if (! tree.isValid() || ! tree.hasType (type))
        return false;

    // Read as a number: an int conversion of a huge or non-finite double is undefined.
    const auto stateVersion = (double) tree.getProperty ("version", version);
    if (! std::isfinite (stateVersion) || stateVersion > version)
        return false;

    // A value that is not a finite number would reach the parameters unclamped.
    for (const auto& child : tree)
    {
        if (! child.hasProperty ("value"))
            continue;

        const auto& value = child.getProperty ("value");
        if (! (value.isDouble() || value.isInt() || value.isInt64() || value.isBool() || value.isString())
            || ! std::isfinite ((double) value))
            return false;
    }

    return true;
}

juce::ValueTree ParameterState::read (const void* data, size_t numBytes)
{
    auto tree = StateReader::read (data, numBytes);
    return accepts (tree) ? tree : juce::ValueTree();
}
