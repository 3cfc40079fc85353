#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

/** Loads a VST3 bundle the way a host does and drives it: identity, rendering, benchmarks. */
class PluginHost
{
public:
    /** Returns nullptr and fills error when the bundle holds no loadable plug-in. */
    static std::unique_ptr<juce::AudioPluginInstance> load (const juce::File& bundle, double sampleRate,
                                                            int blockSize, juce::String& error);

    /** Identity, parameters, accepted layouts, latency and tail as text. */
    static juce::String describe (juce::AudioPluginInstance& plugin);

    /** The hosted parameter with this name (case-insensitive), or nullptr. */
    static juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name);

    /** Sets a parameter from text through the plug-in's own parser; false when unknown. */
    static bool setParameterText (juce::AudioPluginInstance& plugin, const juce::String& name, const juce::String& text);

    /** Sets a parameter's normalised value as a host's automation does, past the plug-in's parser and its grid;
        false when unknown. */
    static bool setParameterNormalised (juce::AudioPluginInstance& plugin, const juce::String& name, float value);

    /** The preset file a command line names, from currentFolder. A bare file name (no '/') that names nothing in
        currentFolder is looked up among the bundle's presets, in the folder its editor's preset menu lists, as a
        user reads the names there; anything else is a path, as given. A default File, with error saying where it
        looked, when a bare name is in neither place. */
    static juce::File findPresetFile (const juce::File& bundle, const juce::File& currentFolder,
                                      const juce::String& name, juce::String& error);

    /** Loads a preset (".obv") file as the plug-in's state; false when it cannot be read. */
    static bool loadPresetFile (juce::AudioPluginInstance& plugin, const juce::File& file);

    /** Test signals: "impulse", "clicks" (one every second), "sine" (440 Hz), "noise", "silence". */
    static juce::AudioBuffer<float> generate (const juce::String& kind, double sampleRate, int numChannels,
                                              double seconds);

    /** Runs the buffer through the plug-in in blocks of blockSize, on a layout of the buffer's channel count. */
    static juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input,
                                            double sampleRate, int blockSize);

    static bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate);
    static bool readAudio (const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRate);

    struct BenchResult
    {
        double audioSeconds = 0, cpuSeconds = 0;
        double cpuPerAudioSecond = 0, realTimeFactor = 0;
        double medianBlockUs = 0, p99BlockUs = 0, maxBlockUs = 0;
    };

    /** How showEditor runs its window. */
    struct EditorRun
    {
        double seconds = 4.0;
        /** The sizes to resize to in turn: halfway, or one per SIGUSR1 (from the first again after the last). */
        std::vector<juce::Point<int>> resizeTo;
        juce::String signal { "noise" };
        bool onSignals = false;
        /** SIGUSR1 closes the editor, the window staying, and the next SIGUSR1 opens a new one in it. */
        bool reopen = false;
        /** Prints each gesture begin and end and each value change of the hosted parameters, with the time, and
            every parameter's normalised value as the host holds it before the editor opens and after it closes. */
        bool logParameters = false;
    };

    /** Opens the plug-in's editor in a desktop window while an audio thread processes a test signal (see
        generate) in real time; resizes it to the first of resizeTo halfway (when any) and closes it after the given
        seconds. Prints the window's X11 id and the editor's place on the screen once it is showing. With
        onSignals, a caller paces it instead: SIGUSR1 resizes (or, with reopen, closes and reopens), SIGUSR2
        closes, and seconds only limits the wait. */
    static bool showEditor (juce::AudioPluginInstance& plugin, const EditorRun& run, juce::String& error);

    /** A fixed workload at 48 kHz stereo in 512-sample blocks; automate moves every parameter each block. */
    static BenchResult bench (juce::AudioPluginInstance& plugin, double seconds, bool automate);
    static juce::String formatBench (const juce::String& label, const BenchResult& r);
};
