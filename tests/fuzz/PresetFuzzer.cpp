// Preset-file bytes, read from a file as the preset browser does: no crash, parameters stay in range,
// the chain stays sane afterwards.

#include "FuzzSupport.h"

namespace
{
void loadPresetFile (OmbriveProcessor& processor, const juce::File& file)
{
    processor.loadPreset (file);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::initialiseOnce();

    static const juce::TemporaryFile temporary (".obv");
    const auto& file = temporary.getFile();
    if (! file.replaceWithData (data, size))
        FuzzSupport::fail ("cannot write the temporary preset file");

    static auto& loader = *new FuzzSupport::ReusedProcessor();
    auto& processor = loader.atDefaults();
    loadPresetFile (processor, file);
    FuzzSupport::checkParameters (processor);
    FuzzSupport::checkProcessing (processor);
    return 0;
}
