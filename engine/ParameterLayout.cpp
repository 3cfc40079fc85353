/*
 * Builds the processor's parameter layout and the helpers it shares with the engine. Each
 * parameter is wrapped in FiniteFloatParameter or FiniteBoolParameter under version hint 1. Each
 * float parameter's display text comes from numberText, which formats through std::to_chars, so a
 * comma locale set by the host never reaches it. The kind of parameter picks the text function:
 * percent parameters show a word at zero, ranged ones show as many decimals as their interval, and
 * EQ frequencies switch to whole numbers from 100 Hz. The same file turns a normalised Delay value
 * into a tempo-synced division index and into milliseconds.
 */
#include "OmbriveProcessor.h"

#include "FiniteBoolParameter.h"
#include "FiniteFloatParameter.h"

#include <charconv>
#include <cmath>

namespace
{
// Every parameter ID carries this hint.
constexpr int versionHint = 1;

// Exactly 0 shows the given word, anything else one decimal: 0 gives "OFF" and 12.34 gives "12.3".
juce::String zeroText (float value, const juce::String& textForZero)
{
    return value == 0.0f ? textForZero : numberText (value, 1);
}

juce::String twoDecimals (float value, int)
{
    return numberText (value, 2);
}

// Below 100 it shows one decimal, so 56.78 reads "56.8".
juce::String frequencyText (float value, int)
{
    // General format from 100 up, at most six significant digits: 800, 1234.57, 20000.
    return numberText (value, value < 100.0f ? 1 : 0);
}

/** The framework's default text: as many decimals as the interval has, none for a whole-number interval,
    cut to the length the host asks for. */
juce::String defaultText (float value, int maximumLength, int decimals)
{
    const auto text = numberText (value, decimals);
    // A maximumLength of 0 or less means no cut; "1234.5" cut to 4 gives "1234".
    return maximumLength > 0 ? text.substring (0, maximumLength) : text;
}

int decimalsOf (float interval)
{
    if (std::abs (interval - std::floor (interval)) == 0.0f)
        return 0;

    int decimals = 7;
    for (auto v = std::abs (juce::roundToInt (interval * 1.0e7)); v % 10 == 0 && decimals > 0; v /= 10)
        --decimals;
    return decimals;
}

float parseFloat (const juce::String& text)
{
    return text.getFloatValue();
}
} // namespace

juce::String numberText (double value, int decimals)
{
    char buffer[512];
    // Fixed point when decimals is positive; otherwise the general format with six significant
    // digits, so 1234.567 gives "1234.57" and 20000 gives "20000".
    const auto result = decimals > 0 ? std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed, decimals)
                                     : std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::general, 6);
    // A to_chars error gives an empty string.
    return result.ec == std::errc() ? juce::String (buffer, (size_t) (result.ptr - buffer)) : juce::String();
}

float skewForCentre (float start, float end, float centre)
{
    // JUCE's skewed range maps p to start + (end - start) * p^(1/skew). Solving for p = 0.5
    // landing on centre gives this. For 20..3500 with centre 350 the ratio is 330/3480 ≈ 0.095, so
    // the skew is about 0.29.
    return std::log (0.5f) / std::log ((centre - start) / (end - start));
}

int syncIndexForNormalisedDelay (double normalisedDelay) noexcept
{
    const double position = 13.0 * normalisedDelay;
    // Zero, negative values and NaN all fail this test and select row 0.
    if (! (position > 0.0))
        return 0;

    // nearbyint rounds halves to even in the default rounding mode.
    return (int) std::nearbyint (std::min (position, 13.0));
}

double syncDelayMs (int index, double bpm) noexcept
{
    // Out-of-range indices clamp to the first or last row. Row 8 ("1/4", one beat) at 120 BPM
    // gives 500 ms; at 10 BPM the floor of 20 applies, giving 3000 ms.
    const auto& division = syncDivisions[(size_t) juce::jlimit (0, (int) syncDivisions.size() - 1, index)];
    // An infinite tempo is no tempo: it would shrink every division to nothing. Such tempos, and NaN, play at the floor.
    return division.beats * 60000.0 / (bpm > 20.0 && std::isfinite (bpm) ? bpm : 20.0);
}

namespace eq
{
// The normalised value p maps exponentially to 20 * 2^(10p), so p = 0.5 gives 640 Hz; the inverse
// takes log2 of the ratio to 20 Hz.
std::unique_ptr<juce::RangedAudioParameter> makePrmFreq (const juce::String& id, const juce::String& name,
                                                         float defaultValue, const juce::String& label)
{
    // Ten octaves from 20 Hz; the range's end still caps a snapped value at 20000.
    juce::NormalisableRange<float> range (
        20.0f, 20000.0f,
        [] (float, float, float p) { return 20.0f * std::pow (2.0f, 10.0f * p); },
        [] (float, float, float v) { return std::log2 (v / 20.0f) / 10.0f; });

    return std::make_unique<FiniteFloatParameter> (
        juce::ParameterID { id, versionHint }, name, range, defaultValue,
        juce::AudioParameterFloatAttributes().withLabel (label).withStringFromValueFunction (frequencyText));
}

// A linear range of -24 to +24 dB in 0.01 steps, shown with two decimals; the category is passed
// on to the host.
std::unique_ptr<juce::RangedAudioParameter> makePrmDb (const juce::String& id, const juce::String& name,
                                                       float defaultValue, const juce::String& label,
                                                       juce::AudioProcessorParameter::Category category)
{
    return std::make_unique<FiniteFloatParameter> (
        juce::ParameterID { id, versionHint }, name, juce::NormalisableRange<float> (-24.0f, 24.0f, 0.01f, 1.0f),
        defaultValue,
        juce::AudioParameterFloatAttributes()
            .withLabel (label)
            .withCategory (category)
            .withStringFromValueFunction (twoDecimals)
            .withValueFromStringFunction (parseFloat));
}

std::unique_ptr<juce::RangedAudioParameter> makePrmFloat (const juce::String& id, const juce::String& name,
                                                          float start, float end, float skew, float defaultValue,
                                                          const juce::String& label)
{
    return std::make_unique<FiniteFloatParameter> (
        juce::ParameterID { id, versionHint }, name, juce::NormalisableRange<float> (start, end, 0.01f, skew),
        defaultValue,
        juce::AudioParameterFloatAttributes()
            .withLabel (label)
            .withStringFromValueFunction (twoDecimals)
            .withValueFromStringFunction (parseFloat));
}
} // namespace eq

// Parameters are pushed in the order they are listed here, and the layout keeps that order.
juce::AudioProcessorValueTreeState::ParameterLayout OmbriveProcessor::createParameters()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> params;

    // One range serves every percent parameter: 0 to 100 in 0.1 steps, linear.
    const juce::NormalisableRange<float> percentRange (0.0f, 100.0f, 0.1f, 1.0f);

    // Parameters made by this lambda always default to on.
    auto addBoolParameter = [&params] (const char* id, const char* name)
    {
        params.push_back (std::make_unique<FiniteBoolParameter> (juce::ParameterID { id, versionHint }, name, true));
    };

    // The display text follows the interval's decimals: a 0.1 interval shows one decimal, a 1.0
    // interval none.
    auto addFloatParameter = [&params] (const char* id, const char* name, juce::NormalisableRange<float> range,
                                        float defaultValue)
    {
        const int decimals = decimalsOf (range.interval);
        params.push_back (std::make_unique<FiniteFloatParameter> (
            juce::ParameterID { id, versionHint }, name, range, defaultValue,
            juce::AudioParameterFloatAttributes().withStringFromValueFunction (
                [decimals] (float value, int maximumLength) { return defaultText (value, maximumLength, decimals); })));
    };

    // The zero word is copied into a String because the lambda outlives the char pointer it was
    // given. Every percent parameter starts at 0.
    auto addPercentParameter = [&params, &percentRange] (const char* id, const char* name, const char* textForZero)
    {
        const juce::String zero (textForZero);
        params.push_back (std::make_unique<FiniteFloatParameter> (
            juce::ParameterID { id, versionHint }, name, percentRange, 0.0f,
            juce::AudioParameterFloatAttributes().withStringFromValueFunction (
                [zero] (float value, int) { return zeroText (value, zero); })));
    };

    // The skew puts 350 ms at the middle of the 20 to 3500 ms travel.
    const juce::NormalisableRange<float> delayRange (20.0f, 3500.0f, 0.1f, skewForCentre (20.0f, 3500.0f, 350.0f));

    addBoolParameter ("On", "ON");
    addPercentParameter ("Wow", "WOW", "OFF");
    addPercentParameter ("Wide", "WIDE", "OFF");
    addPercentParameter ("Noise", "NOISE", "OFF");
    addFloatParameter ("NoiseType", "NOISE TYPE", { 0.0f, 3.0f, 1.0f, 1.0f }, 0.0f);
    addPercentParameter ("Drive", "DRIVE", "OFF");
    addFloatParameter ("DriveType", "DRIVE TYPE", { 0.0f, 4.0f, 1.0f, 1.0f }, 0.0f);
    // Normalised 8/13 gives 13 × 8/13 = 8 in syncIndexForNormalisedDelay, the "1/4" row. In free
    // mode the same position is roughly 690 ms.
    addFloatParameter ("Delay", "DELAY", delayRange, delayRange.convertFrom0to1 (8.0f / 13.0f));
    addFloatParameter ("Feedback", "FEEDBACK", { 0.0f, 120.0f, 0.1f, 1.0f }, 35.0f);
    // Freeze is built directly, because addBoolParameter always defaults to on, and this one must
    // start off and not be automatable.
    params.push_back (std::make_unique<FiniteBoolParameter> (
        juce::ParameterID { "Freeze", versionHint }, "FREEZE", false,
        juce::AudioParameterBoolAttributes().withAutomatable (false)));
    addBoolParameter ("Sync", "SYNC");
    addPercentParameter ("Pong", "PONG", "OFF");
    addFloatParameter ("Output", "OUTPUT", { -24.0f, 12.0f, 0.1f, 1.0f }, 0.0f);
    // At zero this parameter shows "MODERNE" rather than "OFF".
    addPercentParameter ("Random", "RANDOM", "MODERNE");
    addFloatParameter ("Mix", "MIX", { 0.0f, 100.0f, 1.0f, 1.0f }, 30.0f);
    addBoolParameter ("EqOn", "EQ ON");
    // The skew puts 500 Hz at mid-travel, in 10 Hz steps.
    addFloatParameter ("LowCut", "LOW CUT", { 10.0f, 2000.0f, 10.0f, skewForCentre (10.0f, 2000.0f, 500.0f) }, 150.0f);
    addFloatParameter ("HighCut", "HIGH CUT", { 300.0f, 22000.0f, 10.0f, skewForCentre (300.0f, 22000.0f, 3000.0f) },
                       8000.0f);

    // Default centre frequency of each band, indexed by band - 1.
    const float bandFrequencies[] = { 170.0f, 800.0f, 3000.0f };
    for (int band = 1; band <= 3; ++band)
    {
        const auto number = juce::String (band);
        params.push_back (std::make_unique<FiniteBoolParameter> (
            juce::ParameterID { makeBandParameterID (band, "On"), versionHint }, "PEAK " + number + " ON", true));
        params.push_back (eq::makePrmFreq (makeBandParameterID (band, "Freq"), "PEAK " + number + " FREQ",
                                           bandFrequencies[band - 1], {}));
        params.push_back (eq::makePrmDb (makeBandParameterID (band, "Gain"), "PEAK " + number + " GAIN", 0.0f, {},
                                         juce::AudioProcessorParameter::genericParameter));
        // Q runs from 0.2 to 20 with skew 0.1, which gives more travel to low values; it defaults
        // to 0.8.
        params.push_back (eq::makePrmFloat (makeBandParameterID (band, "Q"), "PEAK " + number + " Q", 0.2f, 20.0f, 0.1f,
                                            0.8f, {}));
    }

    // The layout takes ownership of every parameter in the vector.
    return { params.begin(), params.end() };
}
