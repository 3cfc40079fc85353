// A sequence of host operations on one processor (see OperationScript.h): prepares at random rates, sizes and
// layouts, parameter changes (also non-finite and beyond 0..1, as a host may hand them), blocks of random length (also longer than prepared) with random, loud, denormal,
// NaN and infinite samples, releases and state round trips. Properties: no crash, no sanitizer report, and,
// while the processor is prepared to process, finite output within the chain bound of the input since the last
// prepare, any NaN or infinite sample in it counting as silence. Unprepared (no prepare yet, or a maximum block
// of 0) it passes blocks on untouched, as the host gave them.

#include "FuzzSupport.h"
#include "OperationScript.h"

#include <cstring>

namespace
{
constexpr int maxBlockLength = 16384;
constexpr int maxOperations = 64;
constexpr std::int64_t maxSamplesPerInput = 1 << 17; // keeps one input fast enough to fuzz
// A prepare at a new highest rate sizes six seconds of fresh delay line, up to 74 ms under the sanitizers at
// 384 kHz; 64 rising prepares took 2.3 s.
constexpr int maxPreparesPerInput = 8;

void fill (juce::AudioBuffer<float>& buffer, int kind, std::uint32_t seed)
{
    juce::Random random ((juce::int64) seed);

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float unit = random.nextFloat() * 2.0f - 1.0f;
            const bool rare = random.nextInt (97) == 0;

            switch (kind)
            {
                case OperationScript::loud:              samples[i] = unit * 1.0e6f; break;
                case OperationScript::denormal:          samples[i] = unit * 1.0e-39f; break;
                case OperationScript::silence:           samples[i] = 0.0f; break;
                case OperationScript::sprinkledNaN:      samples[i] = rare ? std::numeric_limits<float>::quiet_NaN() : unit; break;
                case OperationScript::sprinkledInfinity: samples[i] = rare ? (unit < 0.0f ? -1.0f : 1.0f) * std::numeric_limits<float>::infinity() : unit; break;
                case OperationScript::unitNoise:
                default:                                 samples[i] = unit; break;
            }
        }
    }
}

/** Largest magnitude among the finite samples. */
float finitePeak (const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (std::isfinite (buffer.getSample (ch, i)))
                peak = std::max (peak, std::abs (buffer.getSample (ch, i)));
    return peak;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::initialiseOnce();

    OperationScript::Reader script (data, size);
    OmbriveProcessor processor;
    static juce::AudioBuffer<float> storage (2, maxBlockLength); // every block is filled before it is processed
    int preparesLeft = maxPreparesPerInput;
    juce::MidiBuffer midi;

    int layoutChannels = 2;
    bool processing = false;
    float inputPeak = 0.0f; // since the last prepare, which restarts every unit's state
    std::int64_t samplesProcessed = 0;

    for (int n = 0; n < maxOperations && ! script.atEnd() && samplesProcessed < maxSamplesPerInput; ++n)
    {
        switch (script.read (1) % OperationScript::numOperations)
        {
            case OperationScript::prepare:
            {
                if (preparesLeft-- == 0)
                    return 0;

                const auto rate = (double) script.readInRange (4, 8000, 384000);
                const auto maxBlock = (int) script.readInRange (2, 0, 8192);
                const auto& layout = ProcessorDriver::acceptedLayouts[script.read (1) % 3];

                if (! ProcessorDriver::setLayout (processor, layout[0], layout[1]))
                    FuzzSupport::fail ("an accepted layout was refused");

                layoutChannels = std::max (layout[0], layout[1]);
                processor.prepareToPlay (rate, maxBlock);
                processing = maxBlock > 0;
                inputPeak = 0.0f;
                break;
            }

            case OperationScript::setParameter:
            {
                const auto& parameters = processor.getParameters();
                auto* parameter = parameters[(int) (script.read (1) % (std::uint32_t) parameters.size())];
                ProcessorDriver::setNormalised (*parameter, (float) script.read (2) / 65535.0f);
                break;
            }

            case OperationScript::setParameterAsHost:
            {
                const auto& parameters = processor.getParameters();
                auto* parameter = parameters[(int) (script.read (1) % (std::uint32_t) parameters.size())];
                const auto bits = script.read (4);
                float value;
                std::memcpy (&value, &bits, sizeof (value));
                // Unclamped, as the VST3 wrapper passes a host's automation on.
                parameter->setValueNotifyingHost (value);
                break;
            }

            case OperationScript::processBlock:
            {
                const auto length = (int) script.readInRange (2, 0, maxBlockLength);
                const auto channels = std::min (layoutChannels, (int) script.readInRange (1, 1, 2));
                const auto kind = (int) (script.read (1) % OperationScript::numSampleKinds);
                auto block = ProcessorDriver::view (storage, channels, length);
                fill (block, kind, script.read (4));

                inputPeak = std::max (inputPeak, finitePeak (block));

                processor.processBlock (block, midi);
                samplesProcessed += length;

                if (processing && ! (ProcessorDriver::peakOrInfinity (block) <= ProcessorDriver::outputBound (inputPeak)))
                    FuzzSupport::fail ("output not finite or beyond the chain bound of the finite input");
                break;
            }

            case OperationScript::releaseResources:
                processor.releaseResources();
                break;

            case OperationScript::saveAndRestore:
            {
                juce::MemoryBlock state;
                processor.getStateInformation (state);
                processor.setStateInformation (state.getData(), (int) state.getSize());
                break;
            }

            default:
                break;
        }
    }

    return 0;
}
