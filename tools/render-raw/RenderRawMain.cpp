#include "PluginHost.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>

// Every DRIVE TYPE in turn, each with a noise type of its own, through wow, widening, noise, feedback with
// PONG and RANDOM and boosted and cut peak bands: the chain's libm and SLEEF calls all run. The input is made
// from integers only, so that it is itself the same on every processor.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numWaves = 5;
constexpr int blocksPerWave = 75;
constexpr int leadInBlocks = 4;
constexpr int floatsPerWave = blocksPerWave * blockSize * 2;

const char* const settings[][2] {
    { "DRIVE", "80" },    { "WOW", "60" },       { "WIDE", "60" },         { "NOISE", "30" },
    { "SYNC", "Off" },    { "DELAY", "150" },    { "FEEDBACK", "70" },     { "PONG", "50" },
    { "RANDOM", "50" },   { "MIX", "50" },       { "PEAK 1 GAIN", "12" }, { "PEAK 2 GAIN", "-6" },
    { "PEAK 3 GAIN", "6" },
};

bool set (juce::AudioPluginInstance& plugin, const juce::String& setting)
{
    return PluginHost::setParameterText (plugin, setting.upToFirstOccurrenceOf ("=", false, false),
                                         setting.fromFirstOccurrenceOf ("=", false, false));
}

/** Seeded noise bursts over a triangle wave, a different mix in each channel. */
void fillInput (juce::AudioBuffer<float>& block, juce::Random& random, int firstSample)
{
    for (int i = 0; i < block.getNumSamples(); ++i)
    {
        const int n = firstSample + i;
        const float burst = n % 9600 < 2400 ? 0.5f * (2.0f * random.nextFloat() - 1.0f) : 0.0f;
        const float triangle = (float) std::abs (n % 218 - 109) / 109.0f - 0.5f;
        block.setSample (0, i, burst + 0.4f * triangle);
        block.setSample (1, i, 0.7f * burst - 0.3f * triangle);
    }
}

int render (const juce::File& bundle, const juce::File& file, const juce::StringArray& extraSettings)
{
    juce::String error;
    auto plugin = PluginHost::load (bundle, sampleRate, blockSize, error);
    if (plugin == nullptr)
        return std::cerr << error << "\n", 1;

    for (const auto& [name, text] : settings)
        if (! PluginHost::setParameterText (*plugin, name, text))
            return std::cerr << "unknown parameter " << name << "\n", 1;
    for (const auto& setting : extraSettings)
        if (! set (*plugin, setting))
            return std::cerr << "cannot set " << setting << "\n", 1;

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    plugin->setBusesLayout (layout);
    plugin->setRateAndBufferSizeDetails (sampleRate, blockSize);

    file.deleteFile();
    juce::FileOutputStream out (file);
    if (out.failedToOpen())
        return std::cerr << "cannot write " << file.getFullPathName() << "\n", 1;

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (20261216);

    for (int wave = 0; wave < numWaves; ++wave)
    {
        // Each wave's stretch starts afresh, so a difference shows in the stretch of the wave that makes it; a few
        // blocks of another wave lead in, so the crossfade into it runs too.
        plugin->prepareToPlay (sampleRate, blockSize);
        set (*plugin, "NOISE TYPE=" + juce::String (wave % 4));

        for (int b = 0; b < blocksPerWave; ++b)
        {
            if (b == 0 || b == leadInBlocks)
                set (*plugin, "DRIVE TYPE=" + juce::String (b == 0 ? (wave + 4) % numWaves : wave));

            fillInput (block, random, (wave * blocksPerWave + b) * blockSize);
            plugin->processBlock (block, midi);
            for (int i = 0; i < blockSize; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    out.writeFloat (block.getSample (ch, i));
        }
        plugin->releaseResources();
    }
    return 0;
}

/** Prints the largest difference within each wave's stretch; 0 when the two files hold the same bytes. */
int compare (const juce::File& a, const juce::File& b)
{
    juce::MemoryBlock x, y;
    if (! a.loadFileAsData (x) || ! b.loadFileAsData (y) || x.getSize() != y.getSize()
        || x.getSize() != (size_t) numWaves * floatsPerWave * sizeof (float))
        return std::cerr << "cannot compare " << a.getFullPathName() << " and " << b.getFullPathName() << "\n", 1;

    const auto* p = static_cast<const float*> (x.getData());
    const auto* q = static_cast<const float*> (y.getData());
    for (int wave = 0; wave < numWaves; ++wave)
    {
        float largest = 0.0f;
        int differing = 0;
        for (int i = wave * floatsPerWave; i < (wave + 1) * floatsPerWave; ++i)
        {
            differing += std::memcmp (p + i, q + i, sizeof (float)) != 0 ? 1 : 0;
            largest = std::max (largest, std::abs (p[i] - q[i]));
        }
        std::cout << "DRIVE TYPE " << wave << ": " << differing << " samples differ, by up to " << largest << "\n";
    }
    return x == y ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::StringArray args (argv + 1, argc - 1);

    if (args.size() == 3 && args[0] == "compare")
        return compare (juce::File (args[1]), juce::File (args[2]));

    juce::StringArray extraSettings;
    for (int i = 2; i + 1 < args.size() && args[i] == "--set"; i += 2)
        extraSettings.add (args[i + 1]);

    if (args.size() < 2 || args.size() != 2 + 2 * extraSettings.size())
    {
        std::cerr << "usage: OmbriveRenderRaw <bundle> <output file> [--set NAME=TEXT]...\n"
                     "       OmbriveRenderRaw compare <file> <file>\n";
        return 2;
    }
    return render (juce::File (args[0]), juce::File (args[1]), extraSettings);
}
