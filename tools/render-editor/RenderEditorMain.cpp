// Renders the editor of a default processor to editor-<w>x<h>.png at three sizes, then once more after a few
// seconds of audio have run through the processor (editor-with-audio-900x600.png): spectrum, curves and the
// delay picture then show what they show in use.
//
//   OmbriveRenderEditor <folder>
//   OmbriveRenderEditor --window-reference <picture.png> <mask.png> [<state or preset file>]
//
// The second form draws what tools/ci/editor-window.sh compares the real window with: the editor at 900 x 600
// of a processor in the given state, prepared as the host tool prepares it (48 kHz stereo, 512-sample blocks)
// with silent blocks run through it, and a mask that is black where the picture moves by itself (the delay
// picture's screen and the strip along the bottom of the equaliser display where silence draws the spectrum).

#include "OmbriveProcessorEditor.h"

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

/** Black where the window check may differ from this picture: what moves by itself while silent audio runs. */
juce::Image movingPartsMask (OmbriveProcessorEditor& editor)
{
    juce::Image mask (juce::Image::RGB, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g (mask);
    g.fillAll (juce::Colours::white);
    g.setColour (juce::Colours::black);

    // The particles and the grain, clipped to the screen; a pixel more for its anti-aliased edge.
    const auto screen = editor.delayDisplay.screenArea + editor.delayDisplay.getPosition().toFloat();
    g.fillRect (screen.expanded (1.0f).getSmallestIntegerContainer());

    // Silence lies along the bottom edge: the level shape's 10-pixel glow and the settling smoothed shape.
    const auto spectrum = editor.getLocalArea (&editor.spectrumAnalyzer, editor.spectrumAnalyzer.getLocalBounds());
    g.fillRect (spectrum.withTop (spectrum.getBottom() - 12));
    return mask;
}

bool renderWindowReference (const juce::File& pictureFile, const juce::File& maskFile, const juce::File& stateFile)
{
    OmbriveProcessor processor;

    if (stateFile != juce::File())
    {
        juce::MemoryBlock state;
        if (! stateFile.loadFileAsData (state) || state.isEmpty())
        {
            std::cout << "FAILED to read " << stateFile.getFullPathName() << "\n";
            return false;
        }
        processor.setStateInformation (state.getData(), (int) state.getSize());
    }

    constexpr double rate = 48000.0;
    constexpr int block = 512;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);

    juce::AudioBuffer<float> silence (2, block);
    juce::MidiBuffer midi;
    for (int i = 0; i < 8; ++i)
    {
        silence.clear();
        processor.processBlock (silence, midi);
    }

    std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditorIfNeeded());
    auto* editor = dynamic_cast<OmbriveProcessorEditor*> (created.get());
    if (editor == nullptr || editor->getWidth() != 900 || editor->getHeight() != 600)
    {
        std::cout << "FAILED: no 900 x 600 editor\n";
        return false;
    }

    const auto picture = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    return writePng (picture, pictureFile) && writePng (movingPartsMask (*editor), maskFile);
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    if (argc > 1 && juce::String (argv[1]) == "--window-reference")
    {
        if (argc < 4)
        {
            std::cout << "usage: OmbriveRenderEditor --window-reference <picture.png> <mask.png> [<state file>]\n";
            return 2;
        }

        const auto here = juce::File::getCurrentWorkingDirectory();
        return renderWindowReference (here.getChildFile (argv[2]), here.getChildFile (argv[3]),
                                      argc > 4 ? here.getChildFile (argv[4]) : juce::File())
                   ? 0
                   : 1;
    }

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
