/*
 * Decodes up to three embedded MP3 streams into slots 1 to 3 and cuts each into a loop that
 * repeats without a click. The constructor skips any entry that is missing, undecodable or too
 * short, and hands the rest to cutLoop, which fills the slot; slot 0 always stays empty.
 */
#include "NoiseLibrary.h"

#include <BinaryData.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace
{
struct EmbeddedStreams
{
    const char* const noiseLoop1Data = BinaryData::noiseLoop1_mp3;
    const char* const noiseLoop2Data = BinaryData::noiseLoop2_mp3;
    const char* const noiseLoop3Data = BinaryData::noiseLoop3_mp3;

    const void* const data[NoiseLibrary::numSlots] = { nullptr, noiseLoop1Data, noiseLoop2Data, noiseLoop3Data };
    const int sizes[NoiseLibrary::numSlots] = { 0, BinaryData::noiseLoop1_mp3Size, BinaryData::noiseLoop2_mp3Size,
                                                BinaryData::noiseLoop3_mp3Size };
};

// Built on first use rather than at static initialisation, so the order of initialisers never matters.
const EmbeddedStreams& embeddedStreams()
{
    static const EmbeddedStreams streams;
    return streams;
}
} // namespace

NoiseLibrary::NoiseLibrary() : NoiseLibrary (embeddedStreams().data, embeddedStreams().sizes)
{
}

NoiseLibrary::NoiseLibrary (const void* const* streamData, const int* streamSizes)
{
    juce::MP3AudioFormat format;

    for (int s = 1; s < numSlots; ++s)
    {
        if (streamData[s] == nullptr || streamSizes[s] <= 0)
            continue;

        // The stream only points at the embedded bytes; once a reader opens it, the reader owns
        // it.
        auto* stream = new juce::MemoryInputStream (streamData[s], (size_t) streamSizes[s], false);
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (stream, true));

        // A stream without a single decodable frame gives no reader; the format deletes the stream then.
        if (reader == nullptr || reader->lengthInSamples < 1 || ! (reader->sampleRate > 0.0))
            continue;

        // Each decoded stream overwrites the shared rate, so the last slot decoded sets it.
        sampleRate = reader->sampleRate;

        const auto len = (int) reader->lengthInSamples;
        const int half = (int) (0.5 * sampleRate);

        // The same length test as cutLoop, made before decoding so a too-short stream is never
        // read into a buffer.
        if (len - half - 2 * skippedSamples < half)
            continue;

        juce::AudioBuffer<float> decoded ((int) reader->numChannels, len);
        reader->read (&decoded, 0, len, 0, true, true);
        cutLoop (decoded, sampleRate, slots[s]);
    }
}

bool NoiseLibrary::cutLoop (const juce::AudioBuffer<float>& decoded, double sourceSampleRate,
                            juce::AudioBuffer<float>& loop)
{
    const int len = decoded.getNumSamples();
    const int half = (int) (0.5 * sourceSampleRate);
    // At 44100 Hz with 441000 samples, half is 22050 and the loop is 441000 - 22050 - 4096 =
    // 414854 samples.
    const int loopLength = len - half - 2 * skippedSamples;

    if (loopLength < half || decoded.getNumChannels() == 0)
    {
        loop.setSize (0, 0);
        return false;
    }

    loop.setSize (decoded.getNumChannels(), loopLength);

    for (int ch = 0; ch < decoded.getNumChannels(); ++ch)
    {
        const float* t = decoded.getReadPointer (ch, skippedSamples);
        float* out = loop.getWritePointer (ch);

        std::copy (t, t + loopLength, out);

        // The half second after the loop's end fades out into the loop's own start.
        for (int k = 0; k < half; ++k)
        {
            // The angle runs from just above 0 to just below pi/2, so cos² + sin² stays 1. At k =
            // 0 the output is nearly all tail, and at k = half - 1 it is nearly all start. The
            // last read is the last sample before the skipped end.
            const float a = ((float) k + 0.5f) / (float) half * 1.5707964f;
            out[k] = std::cos (a) * t[loopLength + k] + std::sin (a) * t[k];
        }
    }

    return true;
}
