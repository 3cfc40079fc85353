/*
 * Crossfades a section's output with a saved copy of its input, so that switching the section on
 * or off ramps over 20 ms. begin sets the target and copies the dry input only when a fade is
 * under way; end mixes the two sample by sample. The first block after prepare jumps straight to
 * the target.
 */
#include "SectionFader.h"

void SectionFader::prepare (double sampleRate, int maxBlock, int numChannels)
{
    // 48000 Hz gives a ramp of 960 samples; the ramp never takes fewer than one sample.
    step = 1.0f / std::max ((float) (sampleRate * 0.02), 1.0f);

    const int channels = std::max (1, numChannels);
    const int samples = std::max (1, maxBlock);
    if (dryCopy.getNumChannels() != channels || dryCopy.getNumSamples() != samples)
        dryCopy.setSize (channels, samples);

    started = false;
}

bool SectionFader::begin (juce::dsp::AudioBlock<float>& block, bool enabled)
{
    target = enabled ? 1.0f : 0.0f;

    if (! started)
    {
        started = true;
        gain = target;
    }

    blockSamples = (int) block.getNumSamples();
    blockChannels = std::min (dryCopy.getNumChannels(), (int) block.getNumChannels());

    // A block larger than the prepared copy jumps to the target without a fade.
    if (gain == target || blockSamples > dryCopy.getNumSamples())
    {
        fading = false;
    }
    else
    {
        fading = true;
        // An empty block has no channel data to copy (and keeps the fade where it is).
        for (int ch = 0; blockSamples > 0 && ch < blockChannels; ++ch)
            juce::FloatVectorOperations::copy (dryCopy.getWritePointer (ch),
                                               block.getChannelPointer ((size_t) ch),
                                               blockSamples);
    }

    // False only when the section is off and has fully faded out, so it can be skipped.
    return target > 0.0f || gain > 0.0f;
}

void SectionFader::end (juce::dsp::AudioBlock<float>& block)
{
    if (! fading)
    {
        gain = target;
        return;
    }

    float g = gain;
    for (int i = 0; i < blockSamples; ++i)
    {
        // Moves one step toward the target per sample and stops exactly on it.
        g = target > g ? std::min (g + step, target) : std::max (g - step, target);

        for (int ch = 0; ch < blockChannels; ++ch)
        {
            auto* out = block.getChannelPointer ((size_t) ch);
            // g = 0 gives the dry input, g = 1 the section's output.
            out[i] = (1.0f - g) * dryCopy.getSample (ch, i) + g * out[i];
        }
    }

    gain = g;
}
