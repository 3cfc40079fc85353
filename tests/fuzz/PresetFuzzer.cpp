// Preset-file bytes, read from a file as the preset browser does: no crash, parameters stay in range,
// the chain stays sane afterwards.

#include "FuzzSupport.h"

namespace
{
void loadPresetFile (OmbriveProcessor& processor, const juce::File& file)
{
    // Through the host-state path until the processor reads preset files itself.
    juce::MemoryBlock bytes;
    if (file.loadFileAsData (bytes))
        processor.setStateInformation (bytes.getData(), (int) bytes.getSize());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::initialiseOnce();

    static const juce::TemporaryFile temporary (".obv");
    const auto& file = temporary.getFile();
    if (! file.replaceWithData (data, size))
        FuzzSupport::fail ("cannot write the temporary preset file");

    OmbriveProcessor processor;
    loadPresetFile (processor, file);
    FuzzSupport::checkParameters (processor);
    FuzzSupport::checkProcessing (processor);
    return 0;
}
