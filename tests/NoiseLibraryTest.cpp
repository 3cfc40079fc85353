/*
 * Tests NoiseLibrary, which decodes embedded MP3 streams into looping noise buffers held in
 * numbered slots. A loop skips 2048 samples at each edge of the decoded stream. Its first half
 * second is a crossfade of the tail over the head, so its length is the decoded length minus 4096
 * minus that half second. Helpers decode a stream the same way, rebuild an expected crossfade
 * sample, and strip an MP3 down to bare audio frames to make one that is too short. The last test
 * checks that processors share one reference-counted library.
 */
#include "NoiseLibrary.h"
#include "OmbriveProcessor.h"

#include <BinaryData.h>
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// Pairs a slot index with its embedded stream and the channel count that slot should end up with.
struct EmbeddedStream
{
    int slot;
    const char* data;
    int size;
    int channels;
};

const EmbeddedStream embeddedStreams[] = {
    { 1, BinaryData::noiseLoop1_mp3, BinaryData::noiseLoop1_mp3Size, 2 },
    { 2, BinaryData::noiseLoop2_mp3, BinaryData::noiseLoop2_mp3Size, 1 },
    { 3, BinaryData::noiseLoop3_mp3, BinaryData::noiseLoop3_mp3Size, 1 },
};

/** The whole stream as the framework decodes it. */
juce::AudioBuffer<float> decode (const void* data, int size)
{
    juce::MP3AudioFormat format;
    // The input stream borrows the bytes without copying, and the reader takes ownership of it.
    // Decoding with the framework's own MP3 reader keeps the expected samples consistent with what
    // the library sees.
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (new juce::MemoryInputStream (data, (size_t) size, false), true));

    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> decoded ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&decoded, 0, decoded.getNumSamples(), 0, true, true);
    return decoded;
}

/** The first frames of a stream after its Info frame, so the length comes from the byte count. */
std::vector<char> audioFramesOnly (const char* data, int size, int numFrames)
{
    const auto header = (const unsigned char*) data;
    const int bitRates[] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0 };
    // Frame size is 144 times the bit rate over the sample rate, plus the padding bit. For
    // example, 160 kbit/s gives 144 * 160000 / 44100 = 522, or 523 with padding, the per-frame
    // bound used below.
    const int frameBytes = 144 * bitRates[header[2] >> 4] * 1000 / 44100 + ((header[2] >> 1) & 1);
    // Drops the first frame, which holds the Info tag, and keeps at most numFrames frames. With no
    // Info frame, the decoder must work out the length from the bytes.
    const int bytes = std::min (size - frameBytes, numFrames * 523);
    return std::vector<char> (data + frameBytes, data + frameBytes + bytes);
}

// Equal-power crossfade for loop sample k: the sample loopLength further on fades out by cosine
// while the head sample fades in by sine. The angle is (k + 0.5) / half of a quarter turn, so k =
// 0 gives pi / (4 * half).
float crossfadeSample (const float* t, int half, int loopLength, int k)
{
    const float a = ((float) k + 0.5f) / (float) half * 1.5707964f;
    return std::cos (a) * t[2048 + loopLength + k] + std::sin (a) * t[2048 + k];
}
} // namespace

TEST (NoiseLibraryTest, SlotsHoldOneLoopOfEachEmbeddedStream)
{
    juce::SharedResourcePointer<NoiseLibrary> library;

    EXPECT_EQ (library->slots[0].getNumChannels(), 0);
    EXPECT_EQ (library->slots[0].getNumSamples(), 0);
    EXPECT_EQ (library->sampleRate, 44100.0);

    for (const auto& stream : embeddedStreams)
    {
        SCOPED_TRACE (stream.slot);
        const auto decoded = decode (stream.data, stream.size);
        const auto& loop = library->slots[stream.slot];
        const int len = decoded.getNumSamples();
        // 26146 is 2048 skipped at each end plus the 22050-sample half second at 44.1 kHz.
        const int loopLength = len - 26146;
        const int half = 22050;

        ASSERT_EQ (loop.getNumChannels(), stream.channels);
        ASSERT_EQ (loop.getNumSamples(), loopLength);

        for (int ch = 0; ch < stream.channels; ++ch)
        {
            const float* t = decoded.getReadPointer (ch);
            const float* s = loop.getReadPointer (ch);

            // Nearly the sample that follows the loop's end, so playing on from the last sample is seamless.
            const auto w = (float) (juce::MathConstants<double>::pi / (4.0 * half));
            EXPECT_NEAR (s[0], std::cos (w) * t[2048 + loopLength] + std::sin (w) * t[2048], 1.0e-6f);
            EXPECT_FLOAT_EQ (s[half / 2], crossfadeSample (t, half, loopLength, half / 2));
            // From sample half onward no crossfade applies, so samples copy the decoded stream
            // exactly.
            EXPECT_EQ (s[half], t[2048 + half]);
            EXPECT_EQ (s[loopLength - 1], t[2048 + loopLength - 1]);
        }
    }
}

TEST (NoiseLibraryTest, EmbeddedStreamsHaveTheirFormats)
{
    const int expectedBytes[] = { 493190, 154644, 308244 };
    const int expectedKbits[] = { 256, 160, 160 };

    for (int i = 0; i < 3; ++i)
    {
        const auto& stream = embeddedStreams[i];
        const auto header = (const unsigned char*) stream.data;
        SCOPED_TRACE (stream.slot);

        EXPECT_EQ (stream.size, expectedBytes[i]);
        EXPECT_EQ (header[0], 0xFF);
        EXPECT_EQ (header[1], 0xFB) << "MPEG-1 Layer III without CRC";
        // The sample-rate bits of the third header byte must be zero. Its top four bits index the
        // bit-rate table: 13 for 256 kbit/s, 10 for 160. A channel mode of 3 in the fourth byte
        // means one channel.
        EXPECT_EQ ((header[2] >> 2) & 3, 0) << "44.1 kHz";
        EXPECT_EQ (header[2] >> 4, expectedKbits[i] == 256 ? 13 : 10);
        EXPECT_EQ ((header[3] >> 6) == 3 ? 1 : 2, stream.channels);
        EXPECT_NE (std::string (stream.data, (size_t) stream.size).find ("Info"), std::string::npos);
    }
}

TEST (NoiseLibraryTest, CutLoopSkipsTheEdgesAndCrossfadesHalfASecond)
{
    struct Case
    {
        double sampleRate;
        int length;
        int expectedLoop;
    };

    // At 44.1 kHz, 2 * 22050 + 4096 = 48196 samples gives a loop of exactly 22050, all of it
    // crossfade; one sample fewer fails. At 8 kHz the half second is 4000.
    const Case cases[] = {
        { 44100.0, 2 * 22050 + 4096, 22050 }, // all of it crossfade
        { 44100.0, 2 * 22050 + 4095, 0 },
        { 44100.0, 100000, 100000 - 26146 },
        { 8000.0, 20000, 20000 - 4000 - 4096 },
        { 8000.0, 2 * 4000 + 4095, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.length);
        juce::AudioBuffer<float> decoded (2, c.length);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < c.length; ++i)
                decoded.setSample (ch, i, (float) (ch + 1) * std::sin (0.001f * (float) i));

        // Starts in the wrong shape, so the checks show cutLoop resizing it, down to zero channels
        // and samples on failure.
        juce::AudioBuffer<float> loop (1, 7);
        EXPECT_EQ (NoiseLibrary::cutLoop (decoded, c.sampleRate, loop), c.expectedLoop > 0);
        ASSERT_EQ (loop.getNumSamples(), c.expectedLoop);
        ASSERT_EQ (loop.getNumChannels(), c.expectedLoop > 0 ? 2 : 0);

        const int half = (int) (0.5 * c.sampleRate);
        for (int ch = 0; ch < loop.getNumChannels(); ++ch)
            for (int k = 0; k < c.expectedLoop; ++k)
            {
                const float* t = decoded.getReadPointer (ch);
                const float expected = k < half ? crossfadeSample (t, half, c.expectedLoop, k) : t[2048 + k];
                ASSERT_EQ (loop.getSample (ch, k), expected) << "sample " << k;
            }
    }
}

TEST (NoiseLibraryTest, ShortOrCorruptStreamsLeaveTheirSlotsEmpty)
{
    const juce::String text = juce::String::repeatedString ("these bytes hold no audio frame at all. ", 500);
    const std::vector<char> garbage (text.toRawUTF8(), text.toRawUTF8() + text.getNumBytesAsUTF8());

    // 41 frames decode to 47232 samples, below the 48196 a loop needs at 44.1 kHz.
    const auto tooShort = audioFramesOnly (BinaryData::noiseLoop2_mp3, BinaryData::noiseLoop2_mp3Size, 41);
    const auto longEnough = audioFramesOnly (BinaryData::noiseLoop2_mp3, BinaryData::noiseLoop2_mp3Size, 60);
    // Each stripped frame decodes to exactly 1152 samples, so 41 frames fail on length rather than
    // on decoding, while 60 frames give 69120.
    ASSERT_EQ (decode (tooShort.data(), (int) tooShort.size()).getNumSamples(), 41 * 1152);

    {
        // The four entries feed slots 0 to 3. A null pointer or a zero size leaves a slot empty,
        // as slot 3 below shows even with garbage bytes behind it.
        const void* data[] = { nullptr, garbage.data(), tooShort.data(), nullptr };
        const int sizes[] = { 0, (int) garbage.size(), (int) tooShort.size(), 0 };
        NoiseLibrary library (data, sizes);

        for (const auto& slot : library.slots)
        {
            EXPECT_EQ (slot.getNumChannels(), 0);
            EXPECT_EQ (slot.getNumSamples(), 0);
        }
        // The sample rate stays 44100 even when no slot decodes.
        EXPECT_EQ (library.sampleRate, 44100.0);
    }

    {
        const void* data[] = { nullptr, garbage.data(), longEnough.data(), garbage.data() };
        const int sizes[] = { 0, (int) garbage.size(), (int) longEnough.size(), 0 };
        NoiseLibrary library (data, sizes);

        EXPECT_EQ (library.slots[1].getNumSamples(), 0);
        EXPECT_EQ (library.slots[2].getNumChannels(), 1);
        EXPECT_EQ (library.slots[2].getNumSamples(), decode (longEnough.data(), (int) longEnough.size()).getNumSamples() - 26146);
        EXPECT_EQ (library.slots[3].getNumSamples(), 0);
    }
}

TEST (NoiseLibraryTest, ProcessorsShareOneLibraryThatOutlivesEachOfThem)
{
    auto first = std::make_unique<OmbriveProcessor>();
    auto second = std::make_unique<OmbriveProcessor>();

    // Both mixers resolve to one library object, and the pointer counts both owners.
    NoiseLibrary* shared = &first->noiseMixer.library.get();
    EXPECT_EQ (&second->noiseMixer.library.get(), shared);
    EXPECT_EQ (first->noiseMixer.library.getReferenceCount(), 2);

    const auto& loop = shared->slots[1];
    const int length = loop.getNumSamples();
    // A copy of slot 1, channel 1, taken before the first owner goes, to compare against
    // afterwards.
    const std::vector<float> before (loop.getReadPointer (1), loop.getReadPointer (1) + length);

    // Destroying one processor drops the count to one and leaves the loop data unchanged.
    first.reset();

    const auto& kept = second->noiseMixer.library->slots[1];
    ASSERT_EQ (kept.getNumSamples(), length);
    EXPECT_TRUE (std::equal (before.begin(), before.end(), kept.getReadPointer (1)));
    EXPECT_EQ (second->noiseMixer.library.getReferenceCount(), 1);
}
