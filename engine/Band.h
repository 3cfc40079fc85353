#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "CoefficientPublisher.h"

#include <array>
#include <atomic>

class OmbriveProcessor;

/** "Peak", the band number and the suffix ("On", "Freq", "Gain" or "Q"): the one place a band parameter's ID is formed. */
juce::String makeBandParameterID (int bandNumber, const juce::String& suffix);

/** What one band needs on the audio thread: sized by Band::prepare, used only by Band::process. */
struct BandFilterState
{
    double sampleRate = 44100.0;
    float crossfadeStep = 1.0f / 441.0f;
    float crossfadeGain = 1.0f;             // how much of the filtered signal is heard, 0..1
    int samplesUntilRefresh = -1;           // control-rate countdown; below 0 refreshes at once
    bool primed = false;                    // false until the first block after prepare
    bool running = false;                   // the filters hold live state
    float coefficientFrequency = 0.0f;      // the values the processing coefficients were made for
    float coefficientGain = 0.0f;
    float coefficientQ = 0.0f;
    std::array<juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>, 3> smoothers; // frequency, gain, Q
    juce::AudioBuffer<float> crossfadeBuffer;
};

/** One peak band: its display coefficients for the equaliser curve and its filter on the wet signal. */
class Band : public juce::AudioProcessorValueTreeState::Listener
{
public:
    Band (OmbriveProcessor& ownerToUse, int number);
    ~Band() override = default;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Recomputes displayCoefficients from the raw values; allocation-free, lock-free. */
    void updateCoefficients();

    /** Sizes the audio state; may allocate, so never on the audio thread while it processes. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Applies the band to the block in place; passes it untouched while the band is off or at 0 dB. */
    void process (juce::dsp::AudioBlock<float>& block) noexcept;

    /** A consistent copy of the display coefficients, safe against a listener rewriting them. */
    void readDisplayCoefficients (juce::dsp::IIR::Coefficients<float>& dest) const;

    std::atomic<bool> active { true };
    const juce::String onId, freqId, gainId, qId;
    std::atomic<float>* onValue = nullptr;
    std::atomic<float>* freqValue = nullptr;
    std::atomic<float>* gainValue = nullptr;
    std::atomic<float>* qValue = nullptr;
    /** The audio filter's coefficients, normalised by the framework's rules. */
    juce::dsp::IIR::Coefficients<float> processingCoefficients { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    /** Transposed direct form II state of each channel's filter. */
    float filterLevels[2][2] = { { 0.0f, 0.0f }, { 0.0f, 0.0f } };
    BandFilterState filterState;
    juce::dsp::IIR::Coefficients<float>::Ptr displayCoefficients { new juce::dsp::IIR::Coefficients<float> (
        1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f) };
    OmbriveProcessor* owner;
    int bandNumber;

    /** The highest centre frequency a band takes at a sample rate; higher settings are moved down to it. */
    static float highestFrequency (double sampleRate);

private:
    /** The peak filter both the display and the audio use, for a frequency kept below Nyquist. */
    static std::array<float, 6> peakCoefficients (double sampleRate, float frequency, float q, float gainDb);

    CoefficientPublisher displayPublisher { *displayCoefficients };

    JUCE_DECLARE_NON_COPYABLE (Band)
};
