// Host state bytes into setStateInformation: no crash, parameters stay in range, the chain stays sane,
// and a state saved after the load restores to the same parameters.

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::initialiseOnce();

    static auto& loader = *new FuzzSupport::ReusedProcessor();
    static auto& restorer = *new FuzzSupport::ReusedProcessor();

    auto& processor = loader.atDefaults();
    processor.setStateInformation (data, (int) std::min (size, (std::size_t) std::numeric_limits<int>::max()));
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
