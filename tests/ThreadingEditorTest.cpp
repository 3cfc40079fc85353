#include "OmbriveProcessorEditor.h"
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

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

    std::unique_ptr<juce::AudioProcessorEditor> editorOwner (processor.createEditorIfNeeded());
    auto* editor = dynamic_cast<OmbriveProcessorEditor*> (editorOwner.get());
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
