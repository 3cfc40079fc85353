#include "EditorCloser.h"
#include "ProcessorFixture.h"
#include "PostedMessages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
/** Every control of the editor, and what the constructor derives from them, that does not show its
    parameter's value; empty when all do. */
juce::StringArray controlsNotShowingTheirParameters (OmbriveProcessorEditor& e, OmbriveProcessor& p)
{
    juce::StringArray wrong;
    const auto value = [&p] (const char* id)
    {
        const auto& parameter = *p.apvts.getParameter (id);
        return (double) parameter.convertFrom0to1 (parameter.getValue());
    };
    const auto expect = [&wrong] (bool ok, const juce::String& what) { if (! ok) wrong.add (what); };

    const struct
    {
        juce::Slider& slider;
        const char* id;
        double tolerance; // the slider's own grid
    } sliders[] = {
        { e.wowKnob, "Wow", 1e-3 },           { e.wideKnob, "Wide", 1e-3 },         { e.noiseKnob, "Noise", 1e-3 },
        { e.noiseTypeSlider, "NoiseType", 0 }, { e.driveKnob, "Drive", 1e-3 },      { e.driveTypeSlider, "DriveType", 0 },
        { e.delayKnob, "Delay", 0.05 },       { e.feedbackKnob, "Feedback", 1e-3 }, { e.pongKnob, "Pong", 1e-3 },
        { e.outputKnob, "Output", 1e-3 },     { e.randomKnob, "Random", 1e-3 },     { e.mixKnob, "Mix", 1e-3 },
        { e.lowCutKnob, "LowCut", 1e-3 },     { e.highCutKnob, "HighCut", 1e-3 },
        { e.bandEditor1.freqSlider, "Peak1Freq", 1e-3 }, { e.bandEditor1.qSlider, "Peak1Q", 1e-4 },
        { e.bandEditor2.gainSlider, "Peak2Gain", 1e-4 }, { e.bandEditor3.freqSlider, "Peak3Freq", 1e-2 },
        // The shared band controls show band 1 on their own grids.
        { e.freqKnob, "Peak1Freq", 1.0 },     { e.gainKnob, "Peak1Gain", 0.05 },    { e.qKnob, "Peak1Q", 0.005 },
    };
    for (const auto& s : sliders)
        expect (std::abs (s.slider.getValue() - value (s.id)) <= s.tolerance,
                juce::String (s.id) + " shows " + juce::String (s.slider.getValue()));

    const struct
    {
        juce::Button& button;
        const char* id;
    } buttons[] = { { e.powerButton, "On" },      { e.freezeButton, "Freeze" },          { e.syncButton, "Sync" },
                    { e.eqButton, "EqOn" },       { e.bandEditor1.onButton, "Peak1On" }, { e.bandOnButton, "Peak1On" } };
    for (const auto& b : buttons)
        expect (b.button.getToggleState() == (value (b.id) >= 0.5), juce::String (b.id) + " button");

    expect (e.driveLabel.getText() == "TAPE", "DRIVE label " + e.driveLabel.getText());
    expect (e.noiseLabel.getText() == "NOISE 3", "NOISE label " + e.noiseLabel.getText());
    expect (e.wowKnob.getTextValueSuffix() == " %", "WOW suffix");
    expect (e.delayLabel.getText() == "DELAY", "DELAY label " + e.delayLabel.getText());
    expect (e.delayKnob.getTextFromValue (e.delayKnob.getValue()) == "500 ms", "DELAY text");
    expect (p.grain.wave.load() == 3, "the drive curve handed to the audio thread is " + juce::String (p.grain.wave.load()));

    for (size_t i = 0; i < e.xyPad.handles.size(); ++i)
    {
        const auto& handle = *e.xyPad.handles[i];
        const juce::Point<float> place { handle.freqParameter->getValue() * (float) e.xyPad.getWidth(),
                                         (1.0f - handle.gainParameter->getValue()) * (float) e.xyPad.getHeight() };
        expect (handle.position.getDistanceFrom (place) < 0.01f, "band " + juce::String (i + 1) + " handle");
    }

    return wrong;
}
} // namespace

// The framework's Linux VST3 wrapper builds the editor on the host's thread under the message manager's lock,
// before the host's run loop becomes the message thread: every attachment's first update is then still waiting
// in the queue while the constructor runs and while the host first shows the window.
TEST (ThreadingEditor, BuiltOffTheMessageThreadEveryControlShowsItsParameterAtOnce)
{
    OmbriveProcessor processor;
    // Band 1 at its defaults, where the hidden controls' own defaults (20 Hz, Q 0.2, off) differ most.
    for (const auto& [id, value] : { std::pair<const char*, float> { "DriveType", 3.0f }, { "NoiseType", 2.0f },
                                     { "Sync", 0.0f }, { "Delay", 500.0f }, { "Wow", 10.0f }, { "Feedback", 60.0f },
                                     { "Output", -6.0f }, { "Mix", 70.0f }, { "EqOn", 0.0f }, { "On", 0.0f },
                                     { "Freeze", 1.0f }, { "LowCut", 300.0f }, { "Peak2Gain", 6.0f } })
        testing_helpers::setParameter (processor, id, value);
    ASSERT_EQ (processor.grain.wave.load(), 0) << "no block has run";
    const auto before = testing_helpers::parameterValues (processor);

    testing_helpers::HostedEditor<juce::AudioProcessorEditor> editor;
    juce::StringArray wrongWhenBuilt;
    bool builtOffTheMessageThread = false;
    std::atomic<bool> built { false };

    std::thread host ([&]
    {
        const juce::MessageManagerLock lock;
        builtOffTheMessageThread = ! juce::MessageManager::getInstance()->isThisTheMessageThread();
        editor.reset (processor.createEditorIfNeeded());
        // Still under the lock, so none of the pending updates can have been delivered.
        if (auto* e = dynamic_cast<OmbriveProcessorEditor*> (editor.get()))
            wrongWhenBuilt = controlsNotShowingTheirParameters (*e, processor);
        built = true;
    });

    while (! built.load())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    host.join();

    auto* e = dynamic_cast<OmbriveProcessorEditor*> (editor.get());
    ASSERT_NE (e, nullptr);
    EXPECT_TRUE (builtOffTheMessageThread);
    EXPECT_EQ (wrongWhenBuilt.joinIntoString ("; "), "");

    testing_helpers::deliverPostedMessages(); // the attachments' own first updates
    EXPECT_EQ (controlsNotShowingTheirParameters (*e, processor).joinIntoString ("; "), "");
    EXPECT_EQ (testing_helpers::parameterValues (processor), before) << "opening the editor writes no parameter";
    editor.reset();
}

// Run under the thread sanitizer: the editor with its timers on the message thread, blocks on an audio
// thread, the host automating every parameter from a third thread, and presets loading.
TEST (ThreadingEditor, TimersAudioAutomationAndPresetsTogether)
{
    OmbriveProcessor processor;
    testing_helpers::prepareStereo (processor, 48000.0, 256);

    const auto folder = juce::File::createTempFile ("threading");
    folder.createDirectory();
    juce::Array<juce::File> presets;
    for (int i = 0; i < 3; ++i)
    {
        OmbriveProcessor source;
        testing_helpers::setParameter (source, "Feedback", 20.0f * (float) (i + 1));
        testing_helpers::setParameter (source, "Sync", (float) (i % 2));
        const auto file = folder.getChildFile ("0" + juce::String (i) + "Preset.obv");
        juce::FileOutputStream out (file);
        source.apvts.copyState().writeToStream (out);
        presets.add (file);
    }

    auto editorOwner = testing_helpers::openEditor (processor);
    auto* editor = editorOwner.get();
    ASSERT_NE (editor, nullptr);
    editor->presetFiles = presets;

    std::atomic<bool> running { true };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::Random random (1);
        while (running.load())
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);
            testing_helpers::process (processor, buffer);
        }
    });

    std::thread host ([&]
    {
        juce::Random random (2);
        const auto& parameters = processor.getParameters();
        // A sweep of every parameter each millisecond: far beyond real automation, yet one that a slow
        // (sanitized) message thread can keep up with.
        while (running.load())
        {
            for (auto* parameter : parameters)
                parameter->setValueNotifyingHost (random.nextFloat());
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    // A fixed number of rounds: the host thread floods the message queue, so wall-clock rounds would vary.
    for (int step = 1; step <= 5; ++step)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (40); // timers, attachments, repaints
        editor->stepPreset (1);
        editor->tapTempo();
        if (step % 5 == 0)
            editor->setSize (step % 10 == 0 ? 1200 : 900, step % 10 == 0 ? 800 : 600);
        (void) editor->createComponentSnapshot (editor->getLocalBounds());
    }

    EXPECT_GT (editor->delayDisplay.animationTime, 0.0f) << "the display's timer ran";
    running.store (false);
    audio.join();
    host.join();
    editorOwner.reset();
    folder.deleteRecursively();
}
