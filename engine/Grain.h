#pragma once

#include <juce_dsp/juce_dsp.h>

#include "DriveShaper.h"

#include <array>
#include <atomic>
#include <vector>

/** The drive: a nine-term power series, a pre gain, one of five shaper curves, a post gain
    and a tone low-pass, blended with the dry input by DRIVE.

    The series and curves run four samples at a time along the block (DriveShaper); only the tone
    low-pass is recursive. A wave change takes effect at the end of the next process call and
    crossfades series and curve over 20 ms. Only prepare allocates; process and wave changes do not. */
template <typename SampleType>
class Grain
{
public:
    static_assert (std::is_same_v<SampleType, float>, "the vector curves are single precision");

    static constexpr int numWaves = DriveShaper::numWaves;
    static constexpr int numCoefficients = DriveShaper::numCoefficients;

    using Shaper = SampleType (*) (SampleType);
    using Coefficients = std::array<SampleType, numCoefficients>;

    struct Wave
    {
        Coefficients coefficients;
        Shaper shaper;
        SampleType toneCutoff;
    };

    /** The five waves, "DRIVE", "SOFT", "TUBE", "TAPE" and "FUZZ". */
    static const std::array<Wave, numWaves>& getWaves();

    /** c0 + c1 x + ... + c8 x^8 by Horner's rule. */
    static SampleType evaluateSeries (const Coefficients& c, SampleType x) noexcept;

    Grain();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void process (const juce::dsp::ProcessContextReplacing<SampleType>& context);

    /** The tone filter's cutoff as set, after the clamp below half the sample rate. */
    SampleType getToneCutoff() const noexcept { return toneCutoff; }

    int activeWave = 4;
    /** The requested wave; written by the audio thread and the editor. */
    std::atomic<int> wave { 0 };
    SampleType drive = 0;
    /** The previous wave and its series, while a crossfade runs. */
    int oldWave = 0;
    Coefficients oldCoefficients {};
    int crossfadePosition = -1;
    int crossfadeLength = 0;
    bool hasProcessed = false;
    Coefficients coefficients {};

private:
    /** Samples shaped per pass: the wet branch of a chunk lives on the stack. */
    static constexpr int chunkLength = 256;

    void processChannels (const juce::dsp::AudioBlock<SampleType>& block);
    void shapeChunk (const SampleType* in, SampleType* out, int numSamples, int offset) const noexcept;

    void setWave();
    void setToneCutoff (SampleType cutoff);

    /** The installed wave's cutoff before the clamp, so a new sample rate clamps it afresh. */
    SampleType nominalToneCutoff = 8000;
    /** The tone filter's rate; the filter's own default until prepared. */
    double toneSampleRate = 44100.0;
    /** The tone one-pole (topology-preserving): the clamped cutoff, its gain and one state per channel. */
    SampleType toneCutoff = 8000;
    SampleType toneG = 0;
    std::vector<SampleType> toneState = std::vector<SampleType> (2);
    /** The blend with the dry input, linear in DRIVE and ramped over 50 ms. */
    SampleType wetProportion = 1;
    juce::SmoothedValue<SampleType> dryVolume, wetVolume;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Grain)
};
