/*
 * Test helpers that drive a whole OmbriveProcessor the way a host does. Parameters are set in
 * plain units through the APVTS with host notification, and read back as the raw atomic value the
 * audio thread uses. prepareStereo and prepareMono set the bus layout before preparing, so
 * prepareToPlay sees the final channel counts. Audio goes through processBlock either in one call
 * or in host-sized slices of one long buffer.
 */
#pragma once

#include "OmbriveProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <locale>
#include <map>

/** Shared helpers for tests that drive a whole processor. */
namespace testing_helpers
{
/** A comma-decimal locale with grouping ("1.234,57"); tools/setup/install-deps.sh generates it. */
inline constexpr const char* commaDecimalLocale = "de_DE.UTF-8";

/** Sets the process-wide C++ locale for one scope, as a host may; throws when the locale is not installed. */
struct GlobalLocale
{
    // std::locale::global returns the locale it replaces; keeping it lets the destructor restore
    // it. Building std::locale from a name that is not installed throws std::runtime_error.
    explicit GlobalLocale (const char* name) : previous (std::locale::global (std::locale (name))) {}
    ~GlobalLocale() { std::locale::global (previous); }

    std::locale previous;
};

inline void setParameter (OmbriveProcessor& p, const juce::String& id, float value)
{
    auto* param = p.apvts.getParameter (id);
    // An ASSERT inside a void helper returns only from this helper, not from the test, so the
    // calling test carries on after the failure is recorded.
    ASSERT_NE (param, nullptr) << id;
    // setValueNotifyingHost takes a normalised 0..1 value, so convertTo0to1 first maps the plain
    // value through the parameter's range.
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

inline float raw (OmbriveProcessor& p, const juce::String& id)
{
    // This is the plain-unit value as last written, e.g. 35 for Feedback at its default, not the
    // normalised one.
    return p.apvts.getRawParameterValue (id)->load();
}

/** Every parameter's raw value by ID. */
inline std::map<juce::String, float> parameterValues (OmbriveProcessor& p)
{
    std::map<juce::String, float> values;
    // Only ranged parameters carry a paramID, so other parameters are left out. Keying by ID lets
    // two snapshots be compared with == in one expectation.
    for (auto* parameter : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values[ranged->paramID] = raw (p, ranged->paramID);
    return values;
}

inline void prepareStereo (OmbriveProcessor& p, double rate, int block, bool monoInput = false)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (monoInput ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    // If the layout is refused, the assertion returns here and prepareToPlay is never called.
    ASSERT_TRUE (p.setBusesLayout (layout));
    // The rate and block size are stored before prepareToPlay, as a host does, so getSampleRate
    // and getBlockSize agree with the spec passed in.
    p.setRateAndBufferSizeDetails (rate, block);
    p.prepareToPlay (rate, block);
}

inline void prepareMono (OmbriveProcessor& p, double rate, int block)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (p.setBusesLayout (layout));
    p.setRateAndBufferSizeDetails (rate, block);
    p.prepareToPlay (rate, block);
}

inline void process (OmbriveProcessor& p, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}

/** Runs a long buffer through in host blocks of blockSize. */
inline void processInBlocks (OmbriveProcessor& p, juce::AudioBuffer<float>& audio, int blockSize)
{
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        // The view refers to the same memory at an offset, so the output lands in place. The last
        // slice may be shorter: 1000 samples in blocks of 512 run as 512, then 488.
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), audio.getNumChannels(), start,
                                       std::min (blockSize, audio.getNumSamples() - start));
        process (p, view);
    }
}

inline bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (ch, i)))
                return false;
    return true;
}

inline juce::AudioBuffer<float> constantBuffer (int channels, int samples, float value)
{
    juce::AudioBuffer<float> b (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill (b.getWritePointer (ch), value, samples);
    return b;
}

/** Uniform noise in [-1, 1) on every channel, reproducible from the generator's seed. */
inline void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
}
} // namespace testing_helpers
