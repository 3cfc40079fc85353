#pragma once

#include "NoiseLibrary.h"
#include "OmbriveProcessor.h"
#include "../ProcessorDriver.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <cstdio>

/** What every fuzz target shares: the framework set up once, a hard stop on a broken property
    (libFuzzer keeps the input that caused it), and the checks on a processor after hostile input. */
namespace FuzzSupport
{
inline void initialiseOnce()
{
    // Never shut down: libFuzzer exits through static destructors, and the framework's own shutdown
    // list would already be gone by then.
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    // Keeps the shared noise loops decoded between inputs instead of once per processor.
    static auto* noise = new juce::SharedResourcePointer<NoiseLibrary>();
    juce::ignoreUnused (juce, noise);
}

[[noreturn]] inline void fail (const char* what)
{
    std::fprintf (stderr, "fuzz property broken: %s\n", what);
    std::abort();
}

/** Every parameter holds a finite value inside its range, whatever was loaded. */
inline void checkParameters (OmbriveProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        const float normalised = parameter->getValue();
        if (! (normalised >= 0.0f && normalised <= 1.0f))
            fail ("normalised parameter value outside 0..1 or not a number");

        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const float raw = processor.apvts.getRawParameterValue (ranged->paramID)->load();
            const auto& range = ranged->getNormalisableRange();
            if (! (raw >= range.start && raw <= range.end))
                fail ("raw parameter value outside its range or not a number");
        }
    }
}

/** A processor kept between inputs, since building one costs more than most inputs take. It never processes
    audio, so its parameters are all that an input changes: each input gets it back at the defaults. Made with
    new and never deleted, for the reason initialiseOnce gives. */
class ReusedProcessor
{
public:
    OmbriveProcessor& atDefaults()
    {
        processor.apvts.replaceState (defaults.createCopy());
        return processor;
    }

private:
    OmbriveProcessor processor;
    const juce::ValueTree defaults = processor.apvts.copyState();
};

/** A few blocks of unit noise through a new processor holding the loaded parameters: the loaded values must not
    make the chain misbehave. New, because the units' generators and the output ramp carry over between runs. */
inline void checkProcessing (const OmbriveProcessor& loaded)
{
    OmbriveProcessor processor;
    const auto& from = loaded.getParameters();
    const auto& to = processor.getParameters();
    for (int i = 0; i < from.size(); ++i)
        to.getUnchecked (i)->setValueNotifyingHost (from.getUnchecked (i)->getValue());

    ProcessorDriver::setLayout (processor, 2, 2);
    // The lowest rate a host may use: every band and cut frequency comes closest to half the rate there, and
    // the delay line a new processor must size and clear is smallest (fresh pages are most of a run's time).
    processor.prepareToPlay (8000.0, 256);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    juce::Random random (1);

    for (int block = 0; block < 4; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

        processor.processBlock (buffer, midi);
        if (! (ProcessorDriver::peakOrInfinity (buffer) <= ProcessorDriver::chainBound))
            fail ("output not finite or beyond the chain bound after a load");
    }
}
} // namespace FuzzSupport

/** Called by libFuzzer before the first input: the one-time set-up (the noise loops decode in about 0.7 s under
    the sanitizers) counts toward no input's time limit. */
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSupport::initialiseOnce();
    return 0;
}
