// Renders the editor of a default processor to editor-<w>x<h>.png at three sizes, then once more after a few
// seconds of audio have run through the processor (editor-with-audio-900x600.png): spectrum, curves and the
// delay picture then show what they show in use.
//
//   OmbriveRenderEditor [<folder>]
//   OmbriveRenderEditor --window-reference <picture.png> <mask.png> [--size WxH] [<state or preset file>]
//
// The second form draws what tools/ci/editor-window.sh compares the real window with: the editor (900 x 600
// unless --size says otherwise) of a processor in the given state, prepared as the host tool prepares it
// (48 kHz stereo, 512-sample blocks) with silent blocks run through it, and a mask that is black where the
// picture moves by itself (the delay picture's screen and the strip along the bottom of the equaliser display
// where silence draws the spectrum); beside the picture, <picture>-display.png, -spectrum.png and -both.png show
// it as the window does after those parts have repainted themselves.

#include "OmbriveProcessorEditor.h"

#include <iostream>

namespace
{
void printUsage (std::ostream& out)
{
    out << "usage: OmbriveRenderEditor [<folder>]\n"
           "       OmbriveRenderEditor --window-reference <picture.png> <mask.png> [--size WxH] [<state file>]\n"
           "       OmbriveRenderEditor --help\n";
}

/** Closes an editor as a host does: the processor hears first that its active editor goes. */
struct EditorCloser
{
    void operator() (juce::AudioProcessorEditor* editor) const
    {
        editor->processor.editorBeingDeleted (editor);
        delete editor;
    }
};

using HostedEditor = std::unique_ptr<juce::AudioProcessorEditor, EditorCloser>;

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

bool renderWindowReference (const juce::File& pictureFile, const juce::File& maskFile, const juce::File& stateFile,
                            juce::Point<int> size)
{
    OmbriveProcessor processor;
    processor.editorWidth = size.x;
    processor.editorHeight = size.y;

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

    HostedEditor created (processor.createEditorIfNeeded());
    auto* editor = dynamic_cast<OmbriveProcessorEditor*> (created.get());
    if (editor == nullptr || editor->getWidth() != size.x || editor->getHeight() != size.y)
    {
        std::cout << "FAILED: no " << size.x << " x " << size.y << " editor\n";
        return false;
    }

    const auto picture = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    bool ok = writePng (picture, pictureFile) && writePng (movingPartsMask (*editor), maskFile);

    // The window paints each repaint from the top-left of the repainted area, and the framework's curves
    // round differently at another origin (an 8-px handle's edge by up to 30 of 255). The parts that repaint
    // by themselves are drawn last from their own origins or from that of both together, so the window's
    // pixels there may be any of these pictures.
    const auto display = editor->delayDisplay.getBounds();
    const auto spectrum = editor->getLocalArea (&editor->spectrumAnalyzer, editor->spectrumAnalyzer.getLocalBounds());
    for (const auto& [suffix, area] : { std::pair<const char*, juce::Rectangle<int>> { "-display", display },
                                        { "-spectrum", spectrum }, { "-both", display.getUnion (spectrum) } })
    {
        auto repainted = picture.createCopy();
        juce::Graphics g (repainted);
        g.drawImageAt (editor->createComponentSnapshot (area, true, 1.0f), area.getX(), area.getY());
        ok = writePng (repainted, pictureFile.getSiblingFile (pictureFile.getFileNameWithoutExtension() + suffix
                                                               + pictureFile.getFileExtension()))
             && ok;
    }
    return ok;
}

/** The window-reference form's arguments after "--window-reference"; false when they are not valid. */
bool runWindowReference (const juce::StringArray& args, bool& rendered)
{
    juce::StringArray files;
    juce::Point<int> size (900, 600);

    for (int i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--size" && i + 1 < args.size())
        {
            const auto text = args[++i];
            size = { text.upToFirstOccurrenceOf ("x", false, true).getIntValue(),
                     text.fromFirstOccurrenceOf ("x", false, true).getIntValue() };
            if (size.x <= 0 || size.y <= 0 || text != juce::String (size.x) + "x" + juce::String (size.y))
                return false;
        }
        else if (args[i].startsWith ("-"))
            return false;
        else
            files.add (args[i]);
    }

    if (files.size() < 2 || files.size() > 3)
        return false;

    const auto here = juce::File::getCurrentWorkingDirectory();
    rendered = renderWindowReference (here.getChildFile (files[0]), here.getChildFile (files[1]),
                                      files.size() > 2 ? here.getChildFile (files[2]) : juce::File(), size);
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h"))
    {
        printUsage (std::cout);
        return 0;
    }

    // A folder named like an option is a typo, never where the pictures should go.
    const bool windowReference = args[0] == "--window-reference";
    if (! windowReference && (args.size() > 1 || args[0].startsWith ("-")))
    {
        printUsage (std::cerr);
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;

    if (windowReference)
    {
        bool rendered = false;
        if (! runWindowReference (juce::StringArray (args.begin() + 1, args.size() - 1), rendered))
        {
            printUsage (std::cerr);
            return 2;
        }
        return rendered ? 0 : 1;
    }

    const juce::File folder (args.isEmpty() ? juce::File::getCurrentWorkingDirectory()
                                            : juce::File::getCurrentWorkingDirectory().getChildFile (args[0]));
    folder.createDirectory();

    OmbriveProcessor processor;
    bool ok = true;

    for (const auto size : { juce::Point<int> (900, 600), { 450, 300 }, { 1800, 1200 } })
    {
        processor.editorWidth = size.x;
        processor.editorHeight = size.y;
        HostedEditor editor (processor.createEditorIfNeeded());

        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        ok = writePng (image, folder.getChildFile ("editor-" + juce::String (size.x) + "x" + juce::String (size.y) + ".png"))
             && ok && editor->getWidth() == size.x && editor->getHeight() == size.y;
    }

    {
        processor.editorWidth = 900;
        processor.editorHeight = 600;
        HostedEditor editor (processor.createEditorIfNeeded());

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
