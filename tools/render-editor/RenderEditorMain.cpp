// Renders the editor of a default processor to editor-<w>x<h>.png at three sizes, then once more after a few
// seconds of audio have run through the processor (editor-with-audio-900x600.png): spectrum, curves and the
// delay picture then show what they show in use.

#include "OmbriveProcessor.h"

#include <iostream>

namespace
{
bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    const auto written = out.openedOk() && png.writeImageToStream (image, out);
    std::cout << (written ? "wrote " : "FAILED ") << file.getFullPathName() << "\n";
    return written;
}

/** Four seconds of decaying chords at 120 BPM, fed in host blocks while the editor's timers run. */
void feedAudio (OmbriveProcessor& processor, juce::AudioProcessorEditor& editor)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    juce::Random random (3);
    double phase = 0.0;
    const auto seconds = 4.0;

    for (int start = 0; start < (int) (seconds * rate); start += block)
    {
        for (int i = 0; i < block; ++i)
        {
            const auto t = std::fmod ((start + i) / rate, 0.5);
            const auto envelope = std::exp (-t * 9.0);
            phase += juce::MathConstants<double>::twoPi * 220.0 / rate;
            const auto s = (float) (envelope * (0.4 * std::sin (phase) + 0.2 * std::sin (phase * 1.5)
                                                + 0.1 * (random.nextDouble() * 2.0 - 1.0)));
            buffer.setSample (0, i, s);
            buffer.setSample (1, i, s * 0.8f);
        }
        processor.processBlock (buffer, midi);

        // Let the display and analyser timers tick in step with the audio.
        if ((start / block) % 3 == 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    editor.repaint();
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    const juce::File folder (argc > 1 ? juce::String (argv[1])
                                      : juce::File::getCurrentWorkingDirectory().getFullPathName());
    folder.createDirectory();

    OmbriveProcessor processor;
    bool ok = true;

    for (const auto size : { juce::Point<int> (900, 600), { 450, 300 }, { 1800, 1200 } })
    {
        processor.editorWidth = size.x;
        processor.editorHeight = size.y;
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());

        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        ok = writePng (image, folder.getChildFile ("editor-" + juce::String (size.x) + "x" + juce::String (size.y) + ".png"))
             && ok && editor->getWidth() == size.x && editor->getHeight() == size.y;
    }

    {
        processor.editorWidth = 900;
        processor.editorHeight = 600;
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());

        for (const auto& [id, value] : { std::pair<const char*, float> { "Feedback", 55.0f }, { "Wide", 40.0f },
                                         { "Sync", 0.0f }, { "Delay", 375.0f }, { "Noise", 20.0f } })
            if (auto* parameter = processor.apvts.getParameter (id))
                parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));

        feedAudio (processor, *editor);
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        ok = writePng (image, folder.getChildFile ("editor-with-audio-900x600.png")) && ok;
    }

    return ok ? 0 : 1;
}
