#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

/** One tempo-synchronised note division: its label and its length in quarter-note beats. */
struct SyncDivision
{
    const char* label;
    double beats;
};

/** The 14 divisions the Delay parameter selects in sync mode; the index is shared with the editor. */
inline constexpr std::array<SyncDivision, 14> syncDivisions { {
    { "1/32", 0.125 },
    { "1/16T", 1.0 / 6.0 },
    { "1/16", 0.25 },
    { "1/16D", 0.375 },
    { "1/8T", 1.0 / 3.0 },
    { "1/8", 0.5 },
    { "1/8D", 0.75 },
    { "1/4T", 2.0 / 3.0 },
    { "1/4", 1.0 },
    { "1/4D", 1.5 },
    { "1/2T", 4.0 / 3.0 },
    { "1/2", 2.0 },
    { "1/2D", 3.0 },
    { "1/1", 4.0 },
} };

/** The syncDivisions row a normalised Delay value selects: 13 x value rounded half to even, clamped to 0..13. */
int syncIndexForNormalisedDelay (double normalisedDelay) noexcept;

/** The length in milliseconds of a syncDivisions row at a tempo, with a floor of 20 BPM. */
double syncDelayMs (int index, double bpm) noexcept;

/** Makers of the peak-band parameters. */
namespace eq
{
std::unique_ptr<juce::RangedAudioParameter> makePrmFreq (const juce::String& id, const juce::String& name,
                                                         float defaultValue, const juce::String& label);

std::unique_ptr<juce::RangedAudioParameter> makePrmDb (const juce::String& id, const juce::String& name,
                                                       float defaultValue, const juce::String& label,
                                                       juce::AudioProcessorParameter::Category category);

/** A plain range from start to end with the given skew, in steps of 0.01. */
std::unique_ptr<juce::RangedAudioParameter> makePrmFloat (const juce::String& id, const juce::String& name,
                                                          float start, float end, float skew, float defaultValue,
                                                          const juce::String& label);
} // namespace eq

/** The value as juce::String (value, decimals) writes it in the classic locale: fixed point with that many
    decimals, or the general format with six significant digits for 0. That constructor formats through a stream
    that follows the global C++ locale a host may set ("1.234,57"), which no parser here reads back. */
juce::String numberText (double value, int decimals);

/** The skew that puts centre at the middle of the normalised travel of start..end, in float. */
float skewForCentre (float start, float end, float centre);
