/*
 * Implements PluginHost's static helpers on top of JUCE's VST3 hosting: loading a bundle,
 * describing it, setting parameters, loading presets, generating test signals, rendering offline,
 * benchmarking and showing the editor. Each processing path first calls prepareFor, which sets a
 * matching mono or stereo in/out layout and prepares the plug-in; render, bench and a successful
 * showEditor end with releaseResources. showEditor alone uses two threads. A PacedAudioThread
 * calls processBlock under the plug-in's callback lock while the message thread runs the window,
 * and file-scope atomics carry SIGUSR1 and SIGUSR2 requests from signal handlers into that loop.
 */
#include "PluginHost.h"

#include "PresetBrowser.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <iostream>
#include <vector>

#include <sys/utsname.h>

std::unique_ptr<juce::AudioPluginInstance> PluginHost::load (const juce::File& bundle, double sampleRate,
                                                             int blockSize, juce::String& error)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    // findAllTypesForFile can report several plug-ins in one bundle; only the first one is
    // instantiated.
    format.findAllTypesForFile (found, bundle.getFullPathName());

    if (found.isEmpty())
    {
        error = "no plug-in found in " + bundle.getFullPathName();
        return nullptr;
    }

    // On failure this returns nullptr and fills error, which main prints.
    return format.createInstanceFromDescription (*found.getFirst(), sampleRate, blockSize, error);
}

static juce::String layoutName (const juce::AudioChannelSet& set)
{
    return set.isDisabled() ? juce::String ("disabled") : set.getDescription();
}

juce::String PluginHost::describe (juce::AudioPluginInstance& plugin)
{
    juce::String text;
    const auto desc = plugin.getPluginDescription();
    text << "name: " << desc.name << "\n"
         << "vendor: " << desc.manufacturerName << "\n"
         << "version: " << desc.version << "\n"
         << "category: " << desc.category << "\n"
         << "format: " << desc.pluginFormatName << "\n"
         << "uid: " << juce::String::toHexString (desc.uniqueId) << "\n"
         << "accepts midi: " << (plugin.acceptsMidi() ? "yes" : "no") << "\n"
         << "produces midi: " << (plugin.producesMidi() ? "yes" : "no") << "\n"
         << "latency: " << plugin.getLatencySamples() << "\n"
         << "tail: " << plugin.getTailLengthSeconds() << "\n"
         << "programs: " << plugin.getNumPrograms() << "\n";

    for (int i = 0; i < plugin.getBusCount (true); ++i)
        text << "input bus " << i << ": " << plugin.getBus (true, i)->getName() << "\n";
    for (int i = 0; i < plugin.getBusCount (false); ++i)
        text << "output bus " << i << ": " << plugin.getBus (false, i)->getName() << "\n";

    // Each pair is probed as one input bus and one output bus, 16 combinations in all, including
    // disabled to disabled. The checks only ask whether a layout is supported; the plug-in's own
    // layout is left unchanged.
    const juce::AudioChannelSet sets[] = { juce::AudioChannelSet::disabled(), juce::AudioChannelSet::mono(),
                                           juce::AudioChannelSet::stereo(), juce::AudioChannelSet::create5point1() };
    for (const auto& in : sets)
        for (const auto& out : sets)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (in);
            layout.outputBuses.add (out);
            text << "layout " << layoutName (in) << " -> " << layoutName (out) << ": "
                 << (plugin.checkBusesLayoutSupported (layout) ? "accepted" : "refused") << "\n";
        }

    const auto& params = plugin.getParameters();
    text << "parameters: " << params.size() << "\n";
    // Each line shows the name, the text for the default value, and whether a host may automate
    // the parameter.
    for (auto* p : params)
        text << "parameter: " << p->getName (64) << " | " << p->getText (p->getDefaultValue(), 64) << " | "
             << (p->isAutomatable() ? "automatable" : "not automatable") << "\n";

    return text;
}

juce::AudioProcessorParameter* PluginHost::findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    // Names are compared up to 64 characters, ignoring case. When two parameters share a name, the
    // first one wins.
    for (auto* p : plugin.getParameters())
        if (p->getName (64).equalsIgnoreCase (name))
            return p;
    return nullptr;
}

bool PluginHost::setParameterText (juce::AudioPluginInstance& plugin, const juce::String& name, const juce::String& text)
{
    auto* p = findParameter (plugin, name);
    if (p == nullptr)
        return false;

    // The begin/end pair makes the change arrive like a single user edit. getValueForText leaves
    // parsing, units and snapping to the plug-in.
    p->beginChangeGesture();
    p->setValueNotifyingHost (p->getValueForText (text));
    p->endChangeGesture();
    return true;
}

bool PluginHost::setParameterNormalised (juce::AudioPluginInstance& plugin, const juce::String& name, float value)
{
    auto* p = findParameter (plugin, name);
    if (p == nullptr)
        return false;

    p->beginChangeGesture();
    // Out-of-range input is clamped: 1.5 becomes 1.0 and -0.2 becomes 0.0.
    p->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, value));
    p->endChangeGesture();
    return true;
}

/** The module inside a bundle, where the framework's VST3 host loads it from on Linux; the plug-in finds its
    presets from there. */
static juce::File moduleFileOf (const juce::File& bundle)
{
    utsname machine {};
    // uname's machine field gives, for example, "x86_64", so a bundle Foo.vst3 maps to
    // Contents/x86_64-linux/Foo.so. If uname fails, the folder name is just "-linux".
    const juce::String architecture = uname (&machine) == 0 ? juce::String (machine.machine) : juce::String();
    return bundle.getChildFile ("Contents")
        .getChildFile (architecture + "-linux")
        .getChildFile (bundle.getFileNameWithoutExtension() + ".so");
}

juce::File PluginHost::findPresetFile (const juce::File& bundle, const juce::File& currentFolder,
                                       const juce::String& name, juce::String& error)
{
    const auto asGiven = currentFolder.getChildFile (name);
    // A name containing '/' is taken as a path even if nothing exists there, and loadPresetFile
    // then fails on it. A bare name that exists in currentFolder also wins over the bundle's
    // presets.
    if (name.containsChar ('/') || asGiven.exists())
        return asGiven;

    const auto module = moduleFileOf (bundle);
    // The whole file name, extension included, is matched case-sensitively against the presets
    // PresetBrowser finds from the module's location.
    for (const auto& preset : PresetBrowser::scan (module))
        if (preset.getFileName() == name)
            return preset;

    juce::StringArray presetFolders;
    // The error names the one preset folder found, or else every folder PresetBrowser would try.
    if (const auto folder = PresetBrowser::findPresetFolder (module); folder != juce::File())
        presetFolders.add (folder.getFullPathName());
    else
        for (const auto& candidate : PresetBrowser::folderCandidates (module))
            presetFolders.add (candidate.getFullPathName());

    error = "no such file in " + currentFolder.getFullPathName() + " nor among the presets in "
            + presetFolders.joinIntoString (" or ");
    return {};
}

bool PluginHost::loadPresetFile (juce::AudioPluginInstance& plugin, const juce::File& file)
{
    juce::MemoryBlock data;
    // Missing, unreadable and empty files all fail here, before the plug-in is touched.
    if (! file.existsAsFile() || ! file.loadFileAsData (data) || data.getSize() == 0)
        return false;

    // A preset file holds the plug-in's own state. The hosted VST3 instance takes its state in the framework
    // host's wrapper, whose component part is what the plug-in itself reads; raw bytes it ignores.
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (data.toBase64Encoding());
    juce::MemoryBlock wrapped;
    // The element is stored in JUCE's binary XML form, which the hosted instance's
    // setStateInformation parses back into the element built above.
    juce::AudioProcessor::copyXmlToBinary (state, wrapped);
    plugin.setStateInformation (wrapped.getData(), (int) wrapped.getSize());
    // setStateInformation reports no result, so true means only that the file was read and handed
    // over.
    return true;
}

juce::AudioBuffer<float> PluginHost::generate (const juce::String& kind, double sampleRate, int numChannels,
                                               double seconds)
{
    // There is always at least one sample, so a tiny seconds value still yields a one-sample
    // buffer. At 4 s and 48000 Hz, n is 192000.
    const int n = std::max (1, (int) (seconds * sampleRate));
    juce::AudioBuffer<float> audio (numChannels, n);
    audio.clear();
    // A fixed seed makes "noise" the same sequence on every call and every run.
    juce::Random random (1234);

    for (int i = 0; i < n; ++i)
    {
        float v = 0.0f;
        // "silence" and any unknown kind leave v at 0.
        if (kind == "impulse")
            v = i == 0 ? 1.0f : 0.0f;
        else if (kind == "clicks")
            v = (i % (int) sampleRate) == 0 ? 0.8f : 0.0f;
        else if (kind == "sine")
            v = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / sampleRate);
        else if (kind == "noise")
            v = 0.25f * (random.nextFloat() * 2.0f - 1.0f);

        for (int ch = 0; ch < numChannels; ++ch)
            audio.setSample (ch, i, v);
    }

    return audio;
}

static void prepareFor (juce::AudioPluginInstance& plugin, int numChannels, double sampleRate, int blockSize)
{
    // Any channel count other than 1 is treated as stereo.
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    // The layout is set before prepareToPlay, so the plug-in prepares for the channel count it
    // will be fed.
    plugin.setBusesLayout (layout);
    plugin.setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin.prepareToPlay (sampleRate, blockSize);
}

juce::AudioBuffer<float> PluginHost::render (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input,
                                             double sampleRate, int blockSize)
{
    // Channels past the second pass through unchanged, because output starts as a copy of input.
    const int numChannels = std::min (2, input.getNumChannels());
    prepareFor (plugin, numChannels, sampleRate, blockSize);

    juce::AudioBuffer<float> output (input);
    juce::AudioBuffer<float> block (numChannels, blockSize);
    juce::MidiBuffer midi;

    // Processing runs in place, block by block; 1000 samples at a block size of 512 run as 512 and
    // then 488.
    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, output.getNumSamples() - start);
        // The final short block shrinks without reallocating, so processBlock sees exactly n
        // samples.
        block.setSize (numChannels, n, false, false, true);
        for (int ch = 0; ch < numChannels; ++ch)
            block.copyFrom (ch, 0, output, ch, start, n);
        plugin.processBlock (block, midi);
        for (int ch = 0; ch < numChannels; ++ch)
            output.copyFrom (ch, start, block, ch, 0, n);
    }

    plugin.releaseResources();
    return output;
}

bool PluginHost::writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    // A stream from createOutputStream writes after any existing content, so an old file is
    // removed first.
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
    if (stream == nullptr)
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 32, {}, 0));
    if (writer == nullptr)
        return false;

    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

bool PluginHost::readAudio (const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || reader->lengthInSamples <= 0)
        return false;

    // Files with more than two channels keep only the first two; mono stays mono.
    audio.setSize ((int) std::min (2u, reader->numChannels), (int) reader->lengthInSamples);
    // Reads from sample 0, always into the left channel and into the right only when the buffer
    // has two channels.
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, audio.getNumChannels() > 1);
    // Reports the file's rate so the caller processes and writes at that rate.
    sampleRate = reader->sampleRate;
    return true;
}

namespace
{
/** Feeds the plug-in blocks at the pace of a real audio device. */
class PacedAudioThread : public juce::Thread
{
public:
    PacedAudioThread (juce::AudioPluginInstance& p, const juce::String& signalKind)
        : juce::Thread ("audio"), plugin (p), signal (signalKind)
    {
    }

    // Loops one second of 48 kHz stereo input. It hands the plug-in one 512-sample block, then
    // sleeps until that block's real-time deadline, so processing runs at about playback speed
    // until stopThread is called.
    void run() override
    {
        constexpr int blockSize = 512;
        auto input = PluginHost::generate (signal, 48000.0, 2, 1.0);
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        int offset = 0;
        auto next = juce::Time::getMillisecondCounterHiRes();

        while (! threadShouldExit())
        {
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, input, ch, offset, blockSize);
            // Wrapping below the length minus one block keeps a full block inside the buffer. With
            // 48000 samples the offset runs modulo 47488, so it stays at or below 47487 and the
            // copy ends before sample 48000.
            offset = (offset + blockSize) % (input.getNumSamples() - blockSize);
            {
                // processBlock runs under the callback lock, as a host's audio callback does, so
                // code that takes the same lock never overlaps it.
                const juce::ScopedLock lock (plugin.getCallbackLock());
                plugin.processBlock (block, midi);
            }
            // Each deadline moves on by about 10.67 ms from a fixed start rather than from the
            // current time. A late block is therefore followed by a shorter sleep or none, and the
            // average pace holds.
            next += 1000.0 * blockSize / 48000.0;
            const auto wait = next - juce::Time::getMillisecondCounterHiRes();
            if (wait > 0)
                juce::Thread::sleep ((int) wait);
        }
    }

private:
    juce::AudioPluginInstance& plugin;
    juce::String signal;
};
} // namespace

namespace
{
// Lock-free atomics are safe to touch from a signal handler.
std::atomic<int> resizeRequests { 0 }, closeRequests { 0 };

// The handlers only raise a counter; showEditor's loop polls these counters and acts on the
// message thread.
extern "C" void requestResize (int) { resizeRequests.fetch_add (1); }
extern "C" void requestClose (int) { closeRequests.fetch_add (1); }
} // namespace

namespace
{
/** Prints what the host hears of the hosted parameters, stamped with the wall clock in ms so a script can line
    it up with its own actions: "gesture-begin MS NAME", "gesture-end MS NAME", "value MS VALUE NAME". Edits
    arrive on the message thread; the audio thread's echo of one carries no news and is left out. */
class ParameterLog : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged (juce::AudioProcessor* p, int index, float value) override
    {
        print ("value", p, index, juce::String (value, 6));
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor* p, int index) override
    {
        print ("gesture-begin", p, index, {});
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor* p, int index) override
    {
        print ("gesture-end", p, index, {});
    }

private:
    static void print (const char* what, juce::AudioProcessor* p, int index, const juce::String& value)
    {
        // Notifications from the audio thread are dropped here, so only message-thread events are
        // printed.
        if (! juce::MessageManager::existsAndIsCurrentThread())
            return;

        // An out-of-range index yields nullptr from JUCE's Array, and the index is then printed in
        // place of a name.
        auto* parameter = p->getParameters()[index];
        std::cout << what << " " << juce::Time::currentTimeMillis() << (value.isEmpty() ? "" : " ") << value << " "
                  << (parameter != nullptr ? parameter->getName (64) : juce::String (index)) << std::endl;
    }
};

/** Prints every parameter's normalised value as the host holds it, exactly (its bits) and as the plug-in's text:
    "normalised PHASE BITS VALUE NAME|TEXT". */
void printNormalisedValues (juce::AudioPluginInstance& plugin, const char* phase)
{
    for (auto* parameter : plugin.getParameters())
    {
        const auto value = parameter->getValue();
        juce::uint32 bits = 0;
        // Copies the float's bits into an integer, so 0.5f prints as 0x3f000000 and runs can be
        // compared exactly, beyond the nine decimals printed.
        std::memcpy (&bits, &value, sizeof (bits));
        std::cout << "normalised " << phase << " 0x" << juce::String::toHexString ((int) bits)
                  << " " << juce::String (value, 9) << " " << parameter->getName (64) << "|"
                  << parameter->getText (value, 64) << std::endl;
    }
}
} // namespace

bool PluginHost::showEditor (juce::AudioPluginInstance& plugin, const EditorRun& run, juce::String& error)
{
    if (run.onSignals)
    {
        // Before the window shows: a caller signals only after reading its line.
        std::signal (SIGUSR1, requestResize);
        std::signal (SIGUSR2, requestClose);
    }

    // The editor always runs at 48 kHz stereo in 512-sample blocks, matching PacedAudioThread.
    prepareFor (plugin, 2, 48000.0, 512);
    PacedAudioThread audio (plugin, run.signal);
    // The thread starts before the editor exists and stops after the editor is destroyed, so the
    // editor's whole life passes with audio running.
    audio.startThread();

    ParameterLog log;
    if (run.logParameters)
    {
        printNormalisedValues (plugin, "before");
        // The listener is added after the snapshot, so from here on each change prints as it
        // happens.
        plugin.addListener (&log);
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
    if (editor == nullptr)
    {
        // Undoes the setup in the same order as the normal ending below.
        plugin.removeListener (&log);
        audio.stopThread (2000);
        error = "the plug-in made no editor";
        return false;
    }

    {
        // The window has no title bar and sits at 0,0, so the editor's screen position follows
        // from the window's position.
        juce::DocumentWindow window ("Ombrive Demo", juce::Colours::black, 0, true);
        window.setUsingNativeTitleBar (false);
        window.setTitleBarHeight (0);
        // The window does not own the editor; the unique_ptr does, and the window resizes itself
        // to the editor's size.
        window.setContentNonOwned (editor.get(), true);
        window.setTopLeftPosition (0, 0);
        window.setVisible (true);
        window.toFront (true);

        auto* mm = juce::MessageManager::getInstance();
        auto printPlace = [&] (const char* what)
        {
            const auto place = editor->getScreenPosition();
            std::cout << what << " " << editor->getWidth() << "x" << editor->getHeight() << " at " << place.x << ","
                      << place.y << std::endl;
        };
        // Index into resizeTo for the next resize. It wraps back to 0 after the last size.
        size_t nextSize = 0;
        auto resize = [&]
        {
            const auto size = run.resizeTo[nextSize];
            nextSize = (nextSize + 1) % run.resizeTo.size();
            editor->setSize (size.x, size.y);
            // Gives the window 100 ms to apply the size before its position is printed.
            mm->runDispatchLoopUntil (100);
            printPlace ("resized");
        };
        // Alternates on each call. With an editor, it clears the window, destroys the editor and
        // prints "closed". Without one, it creates a new editor in the same window and prints
        // "reopened"; if the plug-in makes no editor, the window stays empty until the next call.
        auto reopen = [&]
        {
            if (editor != nullptr)
            {
                window.clearContentComponent();
                editor.reset();
                std::cout << "closed" << std::endl;
                return;
            }

            editor.reset (plugin.createEditorIfNeeded());
            if (editor == nullptr)
                return;
            window.setContentNonOwned (editor.get(), true);
            mm->runDispatchLoopUntil (300);
            printPlace ("reopened");
        };

        // Waits 300 ms for the window to appear before its native handle and position are printed;
        // a driving script reads this line before it sends any signal.
        mm->runDispatchLoopUntil (300);
        printPlace (("window 0x" + juce::String::toHexString ((juce::pointer_sized_int) window.getWindowHandle())).toRawUTF8());

        if (run.onSignals)
        {
            const auto end = juce::Time::getMillisecondCounterHiRes() + run.seconds * 1000.0;
            // Polls every 20 ms and ends on any SIGUSR2 or once seconds have passed.
            while (closeRequests.load() == 0 && juce::Time::getMillisecondCounterHiRes() < end)
            {
                mm->runDispatchLoopUntil (20);
                // exchange(0) merges several SIGUSR1 signals that arrive within one poll into a
                // single resize or reopen.
                if (resizeRequests.exchange (0) > 0)
                {
                    if (run.reopen)
                        reopen();
                    else if (! run.resizeTo.empty())
                        resize();
                }
            }
        }
        else
        {
            // Half of seconds, in ms: 2000 for 4 s. After the first 300 ms the wait is 1700 ms, so
            // the resize lands near 2 s, and the second wait of 2000 ms ends near 4 s.
            const int halfway = (int) (run.seconds * 500.0);
            mm->runDispatchLoopUntil (std::max (1, halfway - 300));
            if (! run.resizeTo.empty())
                resize();
            mm->runDispatchLoopUntil (std::max (1, halfway));
        }
        // Detaches the editor while both it and the window are still alive, before the window is
        // destroyed at the end of this scope.
        window.clearContentComponent();
    }

    // The editor goes first, then the listener, then the audio thread, and the plug-in's resources
    // last, once nothing is processing.
    editor.reset();
    plugin.removeListener (&log);
    audio.stopThread (2000);
    plugin.releaseResources();

    // The "after" snapshot is taken only once the editor and the audio thread are gone.
    if (run.logParameters)
        printNormalisedValues (plugin, "after");

    return true;
}

PluginHost::BenchResult PluginHost::bench (juce::AudioPluginInstance& plugin, double seconds, bool automate)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    prepareFor (plugin, 2, sampleRate, blockSize);

    // 4 s gives 375 blocks; a fractional block is dropped.
    const int numBlocks = (int) (seconds * sampleRate / blockSize);
    // 64 blocks of noise, 32768 samples in all, cycled block by block.
    auto input = generate ("noise", sampleRate, 2, (double) blockSize * 64 / sampleRate);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    auto params = plugin.getParameters();
    std::vector<double> times;
    times.reserve ((size_t) numBlocks);

    // An untimed warm-up of a tenth of the blocks, capped at 200, runs on top of numBlocks: 37
    // extra blocks for 375.
    const int warmUp = std::min (numBlocks / 10, 200);
    double total = 0.0;

    for (int b = 0; b < numBlocks + warmUp; ++b)
    {
        const int offset = (b % 64) * blockSize;
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, offset, blockSize);

        // Each automatable parameter not named ON or BYPASS gets a sine value between 0.1 and 0.9
        // on every block, its phase offset by the parameter's index. setValue skips host
        // notification.
        if (automate)
            for (int p = 0; p < params.size(); ++p)
                if (params[p]->isAutomatable() && ! params[p]->getName (16).equalsIgnoreCase ("ON")
                    && ! params[p]->getName (16).equalsIgnoreCase ("BYPASS"))
                    params[p]->setValue (0.5f + 0.4f * (float) std::sin (0.01 * b + p));

        // Only processBlock is timed; the input copy and the automation stay outside the
        // measurement.
        const auto t0 = std::chrono::steady_clock::now();
        plugin.processBlock (block, midi);
        const auto t1 = std::chrono::steady_clock::now();

        if (b >= warmUp)
        {
            const double us = std::chrono::duration<double, std::micro> (t1 - t0).count();
            times.push_back (us);
            total += us;
        }
    }

    plugin.releaseResources();

    BenchResult r;
    // Counts only the timed blocks: 375 × 512 / 48000 = 4.0 s.
    r.audioSeconds = (double) numBlocks * blockSize / sampleRate;
    r.cpuSeconds = total * 1e-6;
    r.cpuPerAudioSecond = r.cpuSeconds / r.audioSeconds;
    // Gives 0 instead of dividing by a zero time. For example, 0.2 s of CPU for 4 s of audio gives
    // a factor of 20.
    r.realTimeFactor = r.cpuSeconds > 0 ? r.audioSeconds / r.cpuSeconds : 0;
    std::sort (times.begin(), times.end());
    if (! times.empty())
    {
        r.medianBlockUs = times[times.size() / 2];
        // For 375 times, the 99th percentile is index 371. min keeps the index inside the vector
        // when the product would reach the end.
        r.p99BlockUs = times[std::min (times.size() - 1, (size_t) ((double) times.size() * 0.99))];
        r.maxBlockUs = times.back();
    }
    return r;
}

juce::String PluginHost::formatBench (const juce::String& label, const BenchResult& r)
{
    juce::String text;
    // cpuPerAudioSecond is shown in ms, so 0.05 prints as "50.000 ms per audio second".
    text << label << ": cpu " << juce::String (r.cpuPerAudioSecond * 1000.0, 3) << " ms per audio second, "
         << "real-time factor " << juce::String (r.realTimeFactor, 1) << "x, block median "
         << juce::String (r.medianBlockUs, 1) << " us, p99 " << juce::String (r.p99BlockUs, 1) << " us, max "
         << juce::String (r.maxBlockUs, 1) << " us";
    return text;
}
