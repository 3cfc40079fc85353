// Renders the editor of a default processor to editor-<w>x<h>.png at three sizes.

#include "OmbriveProcessor.h"

#include <iostream>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    const juce::File folder (argc > 1 ? juce::String (argv[1])
                                      : juce::File::getCurrentWorkingDirectory().getFullPathName());
    folder.createDirectory();

    OmbriveProcessor processor;
    juce::PNGImageFormat png;
    bool ok = true;

    for (const auto size : { juce::Point<int> (900, 600), { 450, 300 }, { 1800, 1200 } })
    {
        processor.editorWidth = size.x;
        processor.editorHeight = size.y;
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());

        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        const auto file = folder.getChildFile ("editor-" + juce::String (size.x) + "x" + juce::String (size.y) + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        const auto written = out.openedOk() && png.writeImageToStream (image, out);
        std::cout << (written ? "wrote " : "FAILED ") << file.getFullPathName() << "\n";
        ok = ok && written && editor->getWidth() == size.x && editor->getHeight() == size.y;
    }

    return ok ? 0 : 1;
}
