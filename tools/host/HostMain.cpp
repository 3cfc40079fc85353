/*
 * Command-line front end that parses flags into an Options value, loads the plug-in bundle and
 * dispatches to one of four commands: info, render, editor or bench. Control runs main, then
 * parse, then run; run loads the plug-in first and, for every command except info, applies the
 * preset and the --set values before doing the work through PluginHost's static helpers. The exit
 * status is 0 on success, 1 when loading, reading, writing or a setting fails, and 2 for bad
 * arguments or an unknown command, after usage is printed.
 */
#include "PluginHost.h"
#include "XErrorReporter.h"

#include <iostream>

namespace
{
void printUsage()
{
    std::cout << "usage: OmbriveHost info [--bundle PATH]\n"
                 "       OmbriveHost render --out FILE.wav [--in FILE | --signal impulse|clicks|sine|noise|silence]\n"
                 "                   [--seconds S] [--rate HZ] [--block N] [--channels 1|2] [--preset FILE.obv]\n"
                 "                   [--set NAME=TEXT]... [--set-normalised NAME=VALUE]... [--bundle PATH]\n"
                 "       OmbriveHost editor [--seconds S] [--size WxH[,WxH...]] [--signal noise|silence|...] [--preset FILE.obv]\n"
                 "                   [--set NAME=TEXT]... [--set-normalised NAME=VALUE]... [--on-signals [--reopen]]\n"
                 "                   [--log-parameters] [--bundle PATH]\n"
                 "                   (--on-signals: resize to the next size on SIGUSR1, close on SIGUSR2 or after S seconds;\n"
                 "                    --reopen: SIGUSR1 closes the editor, the next one opens a new one;\n"
                 "                    --log-parameters: print gestures and value changes with the time in ms, and every\n"
                 "                    normalised value before the editor opens and after it closes)\n"
                 "       OmbriveHost bench [--seconds S] [--preset FILE.obv] [--set NAME=TEXT]... [--automate]\n"
                 "                   [--bundle PATH]\n";
}

// Parsed command line. A field's default is what leaving its flag out means, and --set and
// --set-normalised may repeat, each occurrence appended in order.
struct Options
{
    juce::String command, bundle { OMBRIVE_DEFAULT_BUNDLE }, out, in, signal, preset, size;
    double seconds = 4.0, rate = 48000.0;
    int block = 512, channels = 2;
    bool automate = false, onSignals = false, reopen = false, logParameters = false;
    juce::StringArray sets, normalisedSets;
};

// Returns false for an empty argument list, for any unrecognised flag, or for values that fail the
// final range check. main answers each of these with usage and exit code 2.
bool parse (const juce::StringArray& args, Options& o)
{
    if (args.isEmpty())
        return false;

    o.command = args[0];
    for (int i = 1; i < args.size(); ++i)
    {
        const auto& a = args[i];
        // Takes the following argument and moves i past it. A flag given last gets an empty
        // string, so "--seconds" at the end reads as 0 and fails the check below.
        auto next = [&] { return i + 1 < args.size() ? args[++i] : juce::String(); };

        if (a == "--bundle") o.bundle = next();
        else if (a == "--out") o.out = next();
        else if (a == "--in") o.in = next();
        else if (a == "--signal") o.signal = next();
        else if (a == "--preset") o.preset = next();
        else if (a == "--seconds") o.seconds = next().getDoubleValue();
        else if (a == "--rate") o.rate = next().getDoubleValue();
        else if (a == "--block") o.block = next().getIntValue();
        else if (a == "--channels") o.channels = next().getIntValue();
        else if (a == "--set") o.sets.add (next());
        else if (a == "--set-normalised") o.normalisedSets.add (next());
        else if (a == "--automate") o.automate = true;
        else if (a == "--on-signals") o.onSignals = true;
        else if (a == "--reopen") o.reopen = true;
        else if (a == "--log-parameters") o.logParameters = true;
        else if (a == "--size") o.size = next();
        else return false;
    }

    // Rejects sample rates under 8000 Hz, seconds or block sizes that are not positive, and
    // channel counts other than 1 or 2.
    return o.seconds > 0.0 && o.rate >= 8000.0 && o.block > 0 && (o.channels == 1 || o.channels == 2);
}

// Applies the preset first and the --set values after it, so a --set overrides what the preset
// stored. Text settings go before normalised ones, each in command-line order, and the first
// failure prints why and returns false.
bool applySettings (juce::AudioPluginInstance& plugin, const Options& o)
{
    if (o.preset.isNotEmpty())
    {
        const auto here = juce::File::getCurrentWorkingDirectory();
        juce::String error;
        // Both the bundle path and the preset name are resolved against the working directory.
        const auto file = PluginHost::findPresetFile (here.getChildFile (o.bundle), here, o.preset, error);
        if (file == juce::File() || ! PluginHost::loadPresetFile (plugin, file))
        {
            std::cerr << "cannot read preset " << o.preset << (error.isEmpty() ? "" : ": " + error) << "\n";
            return false;
        }
    }

    for (const auto& s : o.sets)
    {
        // Splits at the first '=' only, so "GAIN=-3 dB" gives the name "GAIN" and the text "-3
        // dB". An argument without '=' becomes a name with empty text.
        const auto name = s.upToFirstOccurrenceOf ("=", false, false);
        const auto text = s.fromFirstOccurrenceOf ("=", false, false);
        if (! PluginHost::setParameterText (plugin, name, text))
        {
            std::cerr << "unknown parameter " << name << "\n";
            return false;
        }
    }

    for (const auto& s : o.normalisedSets)
    {
        const auto name = s.upToFirstOccurrenceOf ("=", false, false);
        // A malformed number reads as 0; setParameterNormalised then clamps the value to 0..1.
        const auto value = s.fromFirstOccurrenceOf ("=", false, false).getFloatValue();
        if (! PluginHost::setParameterNormalised (plugin, name, value))
        {
            std::cerr << "unknown parameter " << name << "\n";
            return false;
        }
    }
    return true;
}

int run (const Options& o)
{
    juce::String error;
    auto plugin = PluginHost::load (juce::File::getCurrentWorkingDirectory().getChildFile (o.bundle), o.rate, o.block, error);
    if (plugin == nullptr)
    {
        std::cerr << error << "\n";
        return 1;
    }

    // info returns before any preset or --set is applied, so it shows the plug-in's defaults.
    if (o.command == "info")
    {
        std::cout << PluginHost::describe (*plugin);
        return 0;
    }

    if (! applySettings (*plugin, o))
        return 1;

    if (o.command == "render")
    {
        if (o.out.isEmpty())
            return printUsage(), 2;

        juce::AudioBuffer<float> input;
        // Starts at --rate. readAudio replaces it with the file's own rate, which then drives both
        // the render and the written WAV.
        double rate = o.rate;
        if (o.in.isNotEmpty())
        {
            if (! PluginHost::readAudio (juce::File::getCurrentWorkingDirectory().getChildFile (o.in), input, rate))
            {
                std::cerr << "cannot read " << o.in << "\n";
                return 1;
            }
        }
        else
        {
            // --seconds and --channels only matter for generated input. Without --signal the input
            // is clicks.
            input = PluginHost::generate (o.signal.isEmpty() ? "clicks" : o.signal, rate, o.channels, o.seconds);
        }

        const auto output = PluginHost::render (*plugin, input, rate, o.block);
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (o.out);
        if (! PluginHost::writeWav (file, output, rate))
        {
            std::cerr << "cannot write " << o.out << "\n";
            return 1;
        }
        std::cout << "wrote " << file.getFullPathName() << "\n";
        return 0;
    }

    if (o.command == "editor")
    {
        PluginHost::EditorRun editorRun;
        editorRun.seconds = o.seconds;
        // "800x600,640x480" becomes two sizes. The split on 'x' ignores case, and a missing part
        // parses as 0.
        for (const auto& size : juce::StringArray::fromTokens (o.size, ",", {}))
            editorRun.resizeTo.push_back ({ size.upToFirstOccurrenceOf ("x", false, true).getIntValue(),
                                            size.fromFirstOccurrenceOf ("x", false, true).getIntValue() });
        // Without --signal the editor keeps EditorRun's own default signal.
        if (o.signal.isNotEmpty())
            editorRun.signal = o.signal;
        editorRun.onSignals = o.onSignals;
        editorRun.reopen = o.reopen;
        editorRun.logParameters = o.logParameters;
        if (! PluginHost::showEditor (*plugin, editorRun, error))
        {
            std::cerr << error << "\n";
            return 1;
        }
        return 0;
    }

    if (o.command == "bench")
    {
        const auto result = PluginHost::bench (*plugin, o.seconds, o.automate);
        std::cout << PluginHost::formatBench (o.automate ? "automated" : "static", result) << "\n";
        return 0;
    }

    printUsage();
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    XErrorReporter::install();
    // Sets up JUCE's message manager, which must live until run returns because the editor command
    // drives its dispatch loop.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    // argv[0] is skipped, so args[0] is the command.
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    Options options;
    if (! parse (args, options))
    {
        printUsage();
        return 2;
    }

    return run (options);
}
