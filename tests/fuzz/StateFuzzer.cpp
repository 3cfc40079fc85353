// Host state bytes as the VST3 wrapper takes them: its private section at the end split off and its tree read
// as the framework reads it, the rest into setStateInformation. No crash, parameters stay in range, the chain
// stays sane, and a state saved after the load restores to the same parameters.

#include "FuzzSupport.h"
#include "StateTrailer.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::initialiseOnce();

    static auto& loader = *new FuzzSupport::ReusedProcessor();
    static auto& restorer = *new FuzzSupport::ReusedProcessor();

    auto& processor = loader.atDefaults();
    const auto numBytes = std::min (size, (std::size_t) std::numeric_limits<int>::max());
    const auto parts = StateTrailer::split (data, numBytes, StateTrailer::vst3Identifier);
    if (parts.kind == StateTrailer::Kind::damaged)
        return 0;

    if (parts.privateSize > 0)
        juce::ValueTree::readFromData (parts.privateData, parts.privateSize);
    processor.setStateInformation (data, (int) parts.pluginSize);
    FuzzSupport::checkParameters (processor);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    auto& restored = restorer.atDefaults();
    restored.setStateInformation (saved.getData(), (int) saved.getSize());

    const auto& a = processor.getParameters();
    const auto& b = restored.getParameters();
    for (int i = 0; i < a.size(); ++i)
        // Values pass through the ranges' float conversions once more on the way back: allow their rounding.
        if (std::abs (a.getUnchecked (i)->getValue() - b.getUnchecked (i)->getValue()) > 1.0e-5f)
            FuzzSupport::fail ("saved state does not restore the same parameters");

    FuzzSupport::checkProcessing (processor);
    return 0;
}
