// How far the output moves when every input sample moves up by one float step: the chain's own sensitivity to a
// last-bit difference, which bounds how closely two builds whose curves differ in their last bit can agree.
// Per setting: the largest difference of a sample, and the difference's RMS in dB below full scale and relative
// to the output's RMS; four seconds of stereo noise bursts over sines.
//
//   OmbriveSensitivity

#include "OmbriveProcessor.h"

#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace
{
using Settings = std::vector<std::pair<const char*, float>>;

struct Case
{
    const char* name;
    double sampleRate;
    Settings settings;
};

/** The bench's "every section active" setting without its band gains, then the given settings. */
Settings everySection (const Settings& more = {})
{
    Settings settings { { "Wow", 50.0f },    { "Wide", 50.0f },   { "Noise", 30.0f },  { "NoiseType", 1.0f },
                        { "Drive", 60.0f },  { "DriveType", 2.0f }, { "Pong", 50.0f }, { "Random", 50.0f },
                        { "Feedback", 70.0f } };
    settings.insert (settings.end(), more.begin(), more.end());
    return settings;
}

const Case cases[] {
    { "defaults", 48000.0, {} },
    { "every section active, bands flat", 48000.0, everySection() },
    { "every section active, bands +6, -4, +3 dB", 48000.0,
      everySection ({ { "Peak1Gain", 6.0f }, { "Peak2Gain", -4.0f }, { "Peak3Gain", 3.0f } }) },
    { "every section active, band 1 at 170 Hz, Q 0.8, +24 dB", 48000.0, everySection ({ { "Peak1Gain", 24.0f } }) },
    { "defaults, band 1 at 170 Hz, Q 0.8, +24 dB", 48000.0, { { "Peak1Gain", 24.0f } } },
    { "defaults, band 1 at 20 Hz, Q 20, +24 dB, 96 kHz", 96000.0,
      { { "Peak1Freq", 20.0f }, { "Peak1Q", 20.0f }, { "Peak1Gain", 24.0f } } },
};

constexpr int blockSize = 512;
constexpr double seconds = 4.0;

/** Noise bursts over two sines, one per channel, each sample moved up by nudge float steps. */
juce::AudioBuffer<float> makeInput (double sampleRate, int nudge)
{
    const int n = (int) (seconds * sampleRate);
    juce::AudioBuffer<float> audio (2, n);
    juce::Random random (20240601);
    for (int i = 0; i < n; ++i)
    {
        const float burst = i % 24000 < 6000 ? 0.5f * (2.0f * random.nextFloat() - 1.0f) : 0.0f;
        const double t = i / sampleRate;
        float left = burst + 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * t);
        float right = 0.7f * burst + 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * 331.0 * t);
        for (int k = 0; k < nudge; ++k)
        {
            left = std::nextafter (left, INFINITY);
            right = std::nextafter (right, INFINITY);
        }
        audio.setSample (0, i, left);
        audio.setSample (1, i, right);
    }
    return audio;
}

juce::AudioBuffer<float> render (const Case& c, int nudge)
{
    OmbriveProcessor p;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    p.setBusesLayout (layout);
    for (const auto& [id, value] : c.settings)
    {
        auto* parameter = p.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
    p.setRateAndBufferSizeDetails (c.sampleRate, blockSize);
    p.prepareToPlay (c.sampleRate, blockSize);

    auto audio = makeInput (c.sampleRate, nudge);
    juce::MidiBuffer midi;
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, start,
                                       std::min (blockSize, audio.getNumSamples() - start));
        p.processBlock (view, midi);
    }
    return audio;
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    std::printf ("%-56s %10s %11s %15s\n", "setting", "largest", "RMS", "RMS re output");

    for (const auto& c : cases)
    {
        const auto a = render (c, 0);
        const auto b = render (c, 1);
        double largest = 0.0, differenceSquares = 0.0, outputSquares = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < a.getNumSamples(); ++i)
            {
                const double d = (double) a.getSample (ch, i) - (double) b.getSample (ch, i);
                largest = std::max (largest, std::abs (d));
                differenceSquares += d * d;
                outputSquares += (double) a.getSample (ch, i) * (double) a.getSample (ch, i);
            }
        const double frames = 2.0 * a.getNumSamples();
        std::printf ("%-56s %10.2g %7.1f dBFS %12.1f dB\n", c.name, largest,
                     10.0 * std::log10 (differenceSquares / frames), 10.0 * std::log10 (differenceSquares / outputSquares));
    }
    return 0;
}
