#include "OmbriveProcessor.h"

#include "PresetFile.h"
#include "StateReader.h"
#include "OmbriveProcessorEditor.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <thread>

namespace
{
/** Replaces NaN and infinite samples with 0: one compare and select per sample, no branch. */
void silenceNonFinite (float* samples, int numSamples) noexcept
{
    constexpr float largest = std::numeric_limits<float>::max();
    for (int i = 0; i < numSamples; ++i)
        samples[i] = std::abs (samples[i]) <= largest ? samples[i] : 0.0f;
}
} // namespace

OmbriveProcessor::OmbriveProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, ParameterState::type, createParameters())
{
    for (auto& band : bands)
    {
        band.onValue = apvts.getRawParameterValue (band.onId);
        band.freqValue = apvts.getRawParameterValue (band.freqId);
        band.gainValue = apvts.getRawParameterValue (band.gainId);
        band.qValue = apvts.getRawParameterValue (band.qId);

        for (const auto* id : { &band.onId, &band.freqId, &band.gainId, &band.qId })
            apvts.addParameterListener (*id, &band);
    }

    apvts.addParameterListener ("LowCut", this);
    apvts.addParameterListener ("HighCut", this);
}

OmbriveProcessor::~OmbriveProcessor()
{
    for (auto& band : bands)
        for (const auto* id : { &band.onId, &band.freqId, &band.gainId, &band.qId })
            apvts.removeParameterListener (*id, &band);

    apvts.removeParameterListener ("LowCut", this);
    apvts.removeParameterListener ("HighCut", this);
}

OmbriveProcessor::LiveValues::LiveValues (juce::AudioProcessorValueTreeState& state)
    : on (*state.getRawParameterValue ("On")),
      mix (*state.getRawParameterValue ("Mix")),
      output (*state.getRawParameterValue ("Output")),
      noise (*state.getRawParameterValue ("Noise")),
      noiseType (*state.getRawParameterValue ("NoiseType")),
      drive (*state.getRawParameterValue ("Drive")),
      driveType (*state.getRawParameterValue ("DriveType")),
      wow (*state.getRawParameterValue ("Wow")),
      wide (*state.getRawParameterValue ("Wide")),
      sync (*state.getRawParameterValue ("Sync")),
      delay (*state.getRawParameterValue ("Delay")),
      feedback (*state.getRawParameterValue ("Feedback")),
      lowCut (*state.getRawParameterValue ("LowCut")),
      highCut (*state.getRawParameterValue ("HighCut")),
      pong (*state.getRawParameterValue ("Pong")),
      random (*state.getRawParameterValue ("Random")),
      freeze (*state.getRawParameterValue ("Freeze")),
      eqOn (*state.getRawParameterValue ("EqOn")),
      delayParameter (*state.getParameter ("Delay"))
{
}

const juce::String OmbriveProcessor::getName() const
{
    return "Ombrive Demo";
}

void OmbriveProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const int maxBlock = std::max (0, maximumExpectedSamplesPerBlock);
    spec = { sampleRate, (juce::uint32) maxBlock, (juce::uint32) getTotalNumOutputChannels() };
    const int numChannels = (int) spec.numChannels;

    dryWetMixer.prepare (spec);
    dryWetMixer.setMixingRule (juce::dsp::DryWetMixingRule::sin3dB);
    dryWetMixer.reset();

    // Preparing the display filters reads their shared coefficients, which a listener on another thread may
    // be rewriting; the rate is stored first so a recompute that a busy listener takes over uses it.
    preparedSampleRate.store (sampleRate, std::memory_order_relaxed);
    lowCutDisplayPublisher.excludeWriters ([this] { lowCutDisplayFilter.prepare (spec); });
    highCutDisplayPublisher.excludeWriters ([this] { highCutDisplayFilter.prepare (spec); });
    updateCutDisplayFilters();

    grain.prepare (spec);
    delayEngine.prepare (sampleRate, numChannels);

    eqFadeBuffer.setSize (numChannels, maxBlock);
    eqFade.reset (sampleRate, 0.02);
    eqFade.setCurrentAndTargetValue (live.eqOn.load() < 0.5f ? 0.0f : 1.0f);

    noiseMixer.prepare (sampleRate);
    wowModulator.prepare (sampleRate);
    widener.prepare (sampleRate);

    outputGain.prepare (spec);
    outputGain.setRampDurationSeconds (0.05);

    effectsFader.prepare (sampleRate, maxBlock, numChannels);
    delayFader.prepare (sampleRate, maxBlock, numChannels);
    outputFader.prepare (sampleRate, maxBlock, numChannels);

    for (auto& band : bands)
        band.prepare (spec);

    mainInputChannels = getMainBusNumInputChannels();
    totalOutputChannels = getTotalNumOutputChannels();
}

void OmbriveProcessor::releaseResources()
{
}

void OmbriveProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    if (! (spec.sampleRate > 0.0) || spec.maximumBlockSize == 0)
        return;

    const int maxLen = std::max (1, (int) spec.maximumBlockSize);
    const int n = buffer.getNumSamples();

    if (n <= maxLen)
    {
        processSubBlock (buffer);
        return;
    }

    for (int start = 0; start < n; start += maxLen)
    {
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                        std::min (maxLen, n - start));
        processSubBlock (piece);
    }
}

void OmbriveProcessor::processSubBlock (juce::AudioBuffer<float>& buffer)
{
    dryWetMixer.setWetMixProportion (juce::jlimit (0.0f, 1.0f, live.mix.load() / 100.0f));
    bypassed.store (live.on.load() < 0.5f, std::memory_order_relaxed);

    // Rewrite only on a change, so a wave chosen in the editor stays until "DriveType" moves.
    int driveType = (int) live.driveType.load();
    if (driveType < 0 || driveType > 4)
        driveType = 0;
    if (driveType != grain.wave.load (std::memory_order_relaxed))
        grain.wave.store (driveType, std::memory_order_relaxed);

    eqOff.store (live.eqOn.load() < 0.5f, std::memory_order_relaxed);

    // A host may hand over fewer channels than the prepared layout; never touch more than exist.
    const int channels = std::min (buffer.getNumChannels(), totalOutputChannels);
    juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), channels, buffer.getNumSamples());
    juce::dsp::AudioBlock<float> block (view);
    juce::dsp::ProcessContextReplacing<float> context (block);

    if (mainInputChannels == 1 && totalOutputChannels == 2 && channels == 2)
        view.copyFrom (1, 0, view, 0, 0, view.getNumSamples());

    // A non-finite host sample would stay in the units' recursive states for good: it enters as silence.
    for (int ch = 0; ch < channels; ++ch)
        silenceNonFinite (view.getWritePointer (ch), view.getNumSamples());

    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            if (const auto bpm = position->getBpm())
                hostBpm.store ((float) *bpm, std::memory_order_relaxed);

    const bool isBypassed = bypassed.load (std::memory_order_relaxed);

    // Hosts send empty blocks to pass parameter changes: the switches take their targets, no unit runs.
    if (view.getNumSamples() == 0)
    {
        for (auto* fader : { &effectsFader, &delayFader, &outputFader })
            if (fader->begin (block, ! isBypassed))
                fader->end (block);
        return;
    }

    if (effectsFader.begin (block, ! isBypassed))
    {
        noiseMixer.process (view, live.noise.load(), (int) live.noiseType.load());
        grain.drive = live.drive.load();
        grain.process (context);
        wowModulator.process (view, live.wow.load());
        widener.process (view, live.wide.load());
        effectsFader.end (block);
    }

    if (delayFader.begin (block, ! isBypassed))
    {
        dryWetMixer.pushDrySamples (block);
        processDelay (view);
        processEqFade (block);
        feedAnalyser (view);
        dryWetMixer.mixWetSamples (block);
        delayFader.end (block);
    }

    // While off the analyser sees the passing signal; during the fade-out that is a second push.
    if (isBypassed)
        feedAnalyser (view);

    if (outputFader.begin (block, ! isBypassed))
    {
        const float db = live.output.load();
        const float g = db > -100.0f ? powf (10.0f, 0.05f * db) : 0.0f;
        outputGain.setGainLinear (g);
        // A settled gain of exactly 1 leaves every sample as it is (none is denormal: each came out of the mix).
        if (outputGain.isSmoothing() || outputGain.getGainLinear() != 1.0f)
            outputGain.process (context);
        outputFader.end (block);
    }
}

void OmbriveProcessor::processDelay (juce::AudioBuffer<float>& view)
{
    double delayMs = 0.0;
    if (live.sync.load() >= 0.5f)
        delayMs = syncDelayMs (syncIndexForNormalisedDelay ((double) live.delayParameter.getValue()),
                               (double) hostBpm.load (std::memory_order_relaxed));
    else
        delayMs = (double) live.delay.load();

    const bool isEqOff = eqOff.load (std::memory_order_relaxed);
    delayEngine.filtersEnabled = ! isEqOff;

    // The first run after prepare starts the cut filters settled at the switch position.
    if (! delayEngine.initialised)
        delayEngine.filterMix = isEqOff ? 0.0f : 1.0f;

    delayEngine.setParameters (delayMs,
                               live.feedback.load(),
                               live.lowCut.load(),
                               live.highCut.load());
    delayEngine.pongAmount = juce::jlimit (0.0f, 1.0f, live.pong.load() * 0.01f);
    delayEngine.randomAmount = juce::jlimit (0.0, 1.0, (double) live.random.load() * 0.01);
    delayEngine.freeze = live.freeze.load() >= 0.5f;

    if (! delayEngine.primed)
    {
        delayEngine.smoothedPong = delayEngine.pongAmount;
        delayEngine.freezeFade = 0.0f;
        delayEngine.primed = true;
    }

    delayEngine.process (view);
}

void OmbriveProcessor::processEqFade (juce::dsp::AudioBlock<float>& block)
{
    eqFade.setTargetValue (eqOff.load (std::memory_order_relaxed) ? 0.0f : 1.0f);

    const bool active = eqFade.isSmoothing() || eqFade.getCurrentValue() < 1.0f;
    const int numChannels = (int) block.getNumChannels();
    const int numSamples = (int) block.getNumSamples();

    if (active)
    {
        eqFadeBuffer.setSize (totalOutputChannels, numSamples, false, false, true);
        for (int ch = 0; ch < numChannels; ++ch)
            eqFadeBuffer.copyFrom (ch, 0, block.getChannelPointer ((size_t) ch), numSamples);
    }

    for (auto& band : bands)
        band.process (block);

    if (active)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float g = eqFade.getNextValue();
            for (int ch = 0; ch < numChannels; ++ch)
            {
                auto* samples = block.getChannelPointer ((size_t) ch);
                const float copy = eqFadeBuffer.getSample (ch, i);
                samples[i] = copy + (samples[i] - copy) * g;
            }
        }
    }
}

double OmbriveProcessor::getTailLengthSeconds() const
{
    return 10.0;
}

bool OmbriveProcessor::acceptsMidi() const
{
    return false;
}

bool OmbriveProcessor::producesMidi() const
{
    return false;
}

juce::AudioProcessorEditor* OmbriveProcessor::createEditor()
{
    return new OmbriveProcessorEditor (*this, apvts);
}

bool OmbriveProcessor::hasEditor() const
{
    return true;
}

int OmbriveProcessor::getNumPrograms()
{
    return 1;
}

int OmbriveProcessor::getCurrentProgram()
{
    return 0;
}

void OmbriveProcessor::setCurrentProgram (int)
{
}

const juce::String OmbriveProcessor::getProgramName (int)
{
    return {};
}

void OmbriveProcessor::changeProgramName (int, const juce::String&)
{
}

void OmbriveProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();
    state.setProperty ("version", stateVersion, nullptr);
    juce::MemoryOutputStream stream (destData, false);
    state.writeToStream (stream);
}

void OmbriveProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    applyParameterState (ParameterState::read (data, (size_t) juce::jmax (0, sizeInBytes)));
}

bool OmbriveProcessor::applyParameterState (const juce::ValueTree& tree)
{
    if (! ParameterState::accepts (tree))
        return false;

    // The framework would reset every parameter the tree does not name; keep those instead.
    auto merged = apvts.copyState();
    for (const auto& child : tree)
    {
        const auto id = child.getProperty ("id").toString();
        auto target = merged.getChildWithProperty ("id", id);
        auto* parameter = apvts.getParameter (id);
        if (id.isEmpty() || ! target.isValid() || parameter == nullptr)
            continue;

        if (child.hasProperty ("value"))
            target.setProperty ("value", valueToHandOver (child.getProperty ("value"), *parameter), nullptr);
        else
            target.removeProperty ("value", nullptr);
    }

    // One finished tree, read no more once the framework has it: its flush writes into it under its own lock.
    apvts.replaceState (merged);
    return true;
}

juce::var OmbriveProcessor::valueToHandOver (const juce::var& value, const juce::RangedAudioParameter& parameter)
{
    // The framework reads a number out of a string but rewrites the tree only when that number differs from
    // the parameter's, so a long numeric string would be saved back verbatim. A string is handed over as the
    // number the parameter will take instead, as the framework's own flush writes it; the live tree, and so
    // any save, never holds it. Numbers stay as given, so their saves are unchanged.
    if (! value.isString())
        return value;

    // The framework's restore: the value read as a float, left alone when the parameter holds it already,
    // else set through its normalised value, which both parameter kinds store and give back through the
    // range; the parameter's value then comes back through the range once more.
    const auto given = (float) value;
    const auto current = apvts.getRawParameterValue (parameter.paramID)->load();
    if (given == current)
        return (double) current;

    const auto stored = parameter.convertFrom0to1 (parameter.convertTo0to1 (given));
    return (double) parameter.convertFrom0to1 (parameter.convertTo0to1 (stored));
}

bool OmbriveProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    const auto in = layouts.getMainInputChannelSet();

    if (out == juce::AudioChannelSet::mono())
        return in == juce::AudioChannelSet::mono();

    if (out == juce::AudioChannelSet::stereo())
        return in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo();

    return false;
}

void OmbriveProcessor::parameterChanged (const juce::String&, float)
{
    updateCutDisplayFilters();
}

void OmbriveProcessor::updateCutDisplayFilters()
{
    // Unusable before the first prepare, which recomputes them.
    if (! (displaySampleRate() > 0.0))
        return;

    constexpr float pi = 3.1415927f;
    constexpr float damping = 1.4142271f;

    lowCutDisplayPublisher.update (*lowCutDisplayFilter.state, [this]
                                   {
                                       const float fs = (float) displaySampleRate();
                                       const float k = std::tan (pi * live.lowCut.load() / fs);
                                       const float n = 1.0f / (k * damping + 1.0f + k * k);
                                       return std::array<float, 6> { n, -2.0f * n, n, 1.0f, 2.0f * n * (k * k - 1.0f),
                                                                     n * (1.0f - damping * k + k * k) };
                                   });

    highCutDisplayPublisher.update (*highCutDisplayFilter.state, [this]
                                    {
                                        const float fs = (float) displaySampleRate();
                                        const float c = 1.0f / std::tan (pi * live.highCut.load() / fs);
                                        const float n = 1.0f / (c * damping + 1.0f + c * c);
                                        return std::array<float, 6> { n, 2.0f * n, n, 1.0f, 2.0f * n * (1.0f - c * c),
                                                                      n * (1.0f - damping * c + c * c) };
                                    });
}

void OmbriveProcessor::readLowCutDisplayCoefficients (juce::dsp::IIR::Coefficients<float>& dest) const
{
    lowCutDisplayPublisher.read (dest);
}

void OmbriveProcessor::readHighCutDisplayCoefficients (juce::dsp::IIR::Coefficients<float>& dest) const
{
    highCutDisplayPublisher.read (dest);
}

void OmbriveProcessor::setAnalyserEnabled (bool enabled)
{
    if (enabled)
    {
        // A push that saw the feed enabled may still be writing: close the gate, then wait for it,
        // so the ring is never reset or resized under it. The audio thread itself never waits.
        analyserEnabled.exchange (false);
        while (analyserPushing.load())
            std::this_thread::yield();

        // An editor may open before the host's first prepare; the ring must still take the audio after it.
        const int size = spec.sampleRate >= 1.0 ? (int) spec.sampleRate : 48000;
        analyserFifo.reset();
        analyserFifo.setTotalSize (size);
        analyserBuffer.setSize (1, size);
        analyserFifo.reset();
        analyserBuffer.clear();
    }

    analyserEnabled.exchange (enabled);
}

void OmbriveProcessor::feedAnalyser (const juce::AudioBuffer<float>& view)
{
    // No editor: nothing to hand over, and no need to announce a push. An enable that follows this read is
    // not waited for, since no push starts.
    if (! analyserEnabled.load (std::memory_order_relaxed))
        return;

    // Raised before the flag is tested, so setAnalyserEnabled sees either the flag down or this push running.
    analyserPushing.store (true);

    if (analyserEnabled.load())
        pushAnalyserSamples (view, mainInputChannels, analyserFifo, analyserBuffer);

    analyserPushing.store (false, std::memory_order_release);
}

void OmbriveProcessor::pushAnalyserSamples (const juce::AudioBuffer<float>& block, int numChannels,
                                            juce::AbstractFifo& fifo, juce::AudioBuffer<float>& storage)
{
    const int n = block.getNumSamples();

    if (fifo.getFreeSpace() < n || block.getNumChannels() == 0 || storage.getNumChannels() == 0)
        return;

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo.prepareToWrite (n, start1, size1, start2, size2);

    storage.copyFrom (0, start1, block, 0, 0, size1);
    if (size2 > 0)
        storage.copyFrom (0, start2, block, 0, size1, size2);

    // The entry is the sum of the channels, not their average.
    for (int ch = 1; ch < std::min (numChannels, block.getNumChannels()); ++ch)
    {
        storage.addFrom (0, start1, block, ch, 0, size1);
        if (size2 > 0)
            storage.addFrom (0, start2, block, ch, size1, size2);
    }

    fifo.finishedWrite (size1 + size2);
    analyserHasNewData.exchange (true);
}

void OmbriveProcessor::loadPreset (juce::File file)
{
    // Trailing bytes after the tree are ignored; never pull an arbitrary file into memory.
    juce::MemoryBlock data;
    const bool loaded = PresetFile::read (file, StateReader::maxBytes, data)
                        && applyParameterState (StateReader::read (data.getData(), data.getSize()));

    if (! loaded)
    {
        std::printf ("LOAD PRESET ERROR\n");
        std::fflush (stdout);
    }
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OmbriveProcessor();
}
