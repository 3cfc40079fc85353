/*
 * Tests the processor's block handling without an editor: audio left alone before preparation,
 * long host blocks cut into sub-blocks no longer than the prepared size, empty blocks, mono input
 * feeding both outputs, the on/off and EQ fades, output gain with the first-block ramp, host tempo
 * capture, non-finite input samples, and freedom from allocation while processing. Each test
 * builds its own processor and drives it through the fixture's prepare, setParameter and process
 * helpers. The sub-block test relies on the processor asking the play head once per sub-block.
 */
#include "AllocationGuard.h"
#include "ProcessorFixture.h"

#include <limits>

using namespace testing_helpers;

namespace
{
/** The lengths of the sub-blocks the processor ran for one host block. Each sub-block asks the play head for
    the tempo once, before its delay section, so the delay's write position at each ask marks where a piece
    starts; a repeated or dropped piece shows as a length too many or too few. */
std::vector<int> subBlockLengths (OmbriveProcessor& p, int hostBlock)
{
    // Play head that answers every request with nothing but records where the delay's write index
    // stood at that moment.
    struct PieceStarts : juce::AudioPlayHead
    {
        explicit PieceStarts (const DelayEngine& d) : delay (d) {}

        juce::Optional<PositionInfo> getPosition() const override
        {
            // The vector is mutable because getPosition is const.
            starts.push_back (delay.writeIndex);
            return {};
        }

        const DelayEngine& delay;
        mutable std::vector<int> starts;
    } head { p.delayEngine };

    // The buffer is silent because only the write index matters here, not the audio.
    juce::AudioBuffer<float> buffer (2, hostBlock);
    buffer.clear();
    p.setPlayHead (&head);
    process (p, buffer);
    // Detached again so the head, a local, is never reached after this function returns.
    p.setPlayHead (nullptr);

    std::vector<int> lengths;
    // The end position closes the last piece. With a prepared maximum of 256 and a host block of
    // 1000, the asks come at w, w+256, w+512 and w+768, and the block ends at w+1000, giving 256,
    // 256, 256 and 232. A host block of 0 still brings one ask, so the result is one piece of
    // length 0.
    head.starts.push_back (p.delayEngine.writeIndex);
    for (size_t i = 1; i < head.starts.size(); ++i)
        lengths.push_back (head.starts[i] - head.starts[i - 1]);
    return lengths;
}
} // namespace

TEST (BlockProcessing, UnpreparedBlockIsUntouched)
{
    OmbriveProcessor p;
    // No prepare call is made, so the 0.5 input must come out exactly as it went in.
    auto buffer = constantBuffer (2, 128, 0.5f);
    process (p, buffer);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 128; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), 0.5f);
}

TEST (BlockProcessing, LongHostBlocksAreCutToThePreparedMaximum)
{
    OmbriveProcessor p;
    prepareStereo (p, 44100.0, 256);
    EXPECT_EQ (subBlockLengths (p, 1000), (std::vector<int> { 256, 256, 256, 232 }));
    EXPECT_EQ (subBlockLengths (p, 256), (std::vector<int> { 256 }));
    EXPECT_EQ (subBlockLengths (p, 0), (std::vector<int> { 0 }));
}

TEST (BlockProcessing, EmptyBlockUpdatesStateWithoutAdvancingFades)
{
    OmbriveProcessor p;
    prepareStereo (p, 44100.0, 256);
    // A full block first, so the processor has run once before the empty block.
    auto warm = constantBuffer (2, 256, 0.0f);
    process (p, warm);

    setParameter (p, "On", 0.0f);
    juce::AudioBuffer<float> empty (2, 0);
    // Zero samples: the bypass flag and the fader's target still follow the parameter, but the
    // gain stays at 1 because no sample has been processed to move it.
    process (p, empty);
    EXPECT_TRUE (p.bypassed.load());
    EXPECT_EQ (p.outputFader.target, 0.0f);
    EXPECT_EQ (p.outputFader.gain, 1.0f);
}

TEST (BlockProcessing, MonoInputReachesBothOutputs)
{
    for (bool on : { true, false })
    {
        OmbriveProcessor p;
        setParameter (p, "On", on ? 1.0f : 0.0f);
        // The final true asks for a mono input, so only channel 0 carries the sine and channel 1
        // starts silent.
        prepareStereo (p, 44100.0, 512, true);
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        for (int i = 0; i < 512; ++i)
            buffer.setSample (0, i, std::sin (0.05f * (float) i));

        process (p, buffer);
        for (int i = 0; i < 512; ++i)
        {
            ASSERT_EQ (buffer.getSample (0, i), buffer.getSample (1, i)) << i;
        }
        if (! on)
        {
            // Switched off, the processor copies the mono input unchanged to the second output, so
            // the sine value comes through exactly.
            EXPECT_EQ (buffer.getSample (1, 100), std::sin (0.05f * 100.0f));
        }
    }
}

TEST (BlockProcessing, OnOffPassesInputAfterTheFade)
{
    OmbriveProcessor p;
    prepareStereo (p, 44100.0, 512);
    juce::AudioBuffer<float> audio (2, 44100);
    juce::Random random (7);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (ch, i, random.nextFloat() - 0.5f);
    // One second through the running effect first, so there is state that the bypass fade has to
    // blend out.
    auto first = audio;
    processInBlocks (p, first, 512);

    setParameter (p, "On", 0.0f);
    auto faded = audio;
    processInBlocks (p, faded, 512);

    // 20 ms at 44.1 kHz is 882 samples; from then on the output is the input.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 882; i < audio.getNumSamples(); ++i)
            ASSERT_EQ (faded.getSample (ch, i), audio.getSample (ch, i)) << ch << " " << i;
    // Inside the fade the output still differs from the dry input.
    EXPECT_NE (faded.getSample (0, 100), audio.getSample (0, 100));
}

TEST (BlockProcessing, OutputGainAndTheFirstBlockRamp)
{
    OmbriveProcessor p;
    setParameter (p, "Output", -24.0f);
    // Mix at 0 leaves only the dry signal, so the output is the input times the output gain: -24
    // dB gives 10^(-24/20) = 10^-1.2, about 0.063.
    setParameter (p, "Mix", 0.0f);
    prepareStereo (p, 48000.0, 512);

    auto audio = constantBuffer (2, 9600, 1.0f);
    processInBlocks (p, audio, 512);

    // The first block rises from silence over 50 ms (2400 samples) towards 10^-1.2.
    const float target = std::pow (10.0f, -1.2f);
    // The first sample is within 1 % of the target plus a small tolerance, so the ramp starts from
    // near silence.
    EXPECT_LT (std::abs (audio.getSample (0, 0)), 0.01f * target + 1e-4f);
    // Halfway through the ramp, at sample 1200, the level is still under 90 % of the target.
    EXPECT_LT (audio.getSample (0, 1200), 0.9f * target);
    EXPECT_NEAR (audio.getSample (0, 4000), target, 1e-4f);
    EXPECT_NEAR (audio.getSample (1, 9599), target, 1e-4f);
    // The ramp never falls back over its 2400 samples.
    for (int i = 1; i < 2400; ++i)
        ASSERT_GE (audio.getSample (0, i), audio.getSample (0, i - 1));
}

TEST (BlockProcessing, HostTempoReachesHostBpm)
{
    struct FixedTempo : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (97.5);
            return info;
        }
    } head;

    OmbriveProcessor p;
    prepareStereo (p, 44100.0, 64);
    p.setPlayHead (&head);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    process (p, buffer);
    EXPECT_EQ (p.hostBpm.load(), 97.5f);
    p.setPlayHead (nullptr);
    // With no play head attached, the last tempo received is kept.
    process (p, buffer);
    EXPECT_EQ (p.hostBpm.load(), 97.5f);
}

TEST (BlockProcessing, EqOffFadesToZeroAndStays)
{
    OmbriveProcessor p;
    prepareStereo (p, 44100.0, 512);
    setParameter (p, "EqOn", 0.0f);
    // 4096 samples at 44.1 kHz is about 93 ms, long enough for the EQ fade to reach 0 and settle.
    auto audio = constantBuffer (2, 4096, 0.1f);
    processInBlocks (p, audio, 512);
    EXPECT_TRUE (p.eqOff.load());
    EXPECT_EQ (p.eqFade.getCurrentValue(), 0.0f);
    EXPECT_FALSE (p.eqFade.isSmoothing());
}

// One +Inf sample made the noise mixer's envelope NaN, and other recursive states held a NaN block, so the
// output stayed non-finite until the next prepare. Bad samples now enter the chain as silence.
TEST (BlockProcessing, NonFiniteInputSamplesActAsSilence)
{
    constexpr double rate = 48000.0;
    // Three seconds at 48 kHz is 144000 samples; the NaN block covers samples 3584 to 4095.
    constexpr int block = 512, length = 3 * (int) rate;

    for (bool monoInput : { false, true })
    {
        SCOPED_TRACE (monoInput ? "mono to stereo" : "stereo");
        juce::AudioBuffer<float> clean (2, length);
        juce::Random random (5);
        fillNoise (clean, random);
        clean.applyGain (0.5f);
        const int inputChannels = monoInput ? 1 : 2;

        // A NaN block, then one +Inf and one -Inf sample; the clean input has 0 in their places.
        auto bad = clean;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 7 * block; i < 8 * block; ++i)
            {
                clean.setSample (ch, i, 0.0f);
                bad.setSample (ch, i, std::numeric_limits<float>::quiet_NaN());
            }
        clean.setSample (0, 20000, 0.0f);
        bad.setSample (0, 20000, std::numeric_limits<float>::infinity());
        // With mono input this is channel 0, because render clears channel 1 anyway.
        clean.setSample (inputChannels - 1, 30001, 0.0f);
        bad.setSample (inputChannels - 1, 30001, -std::numeric_limits<float>::infinity());

        // Each render builds a fresh processor with the same settings, so the clean run and the
        // bad run start from identical state and can be compared sample by sample.
        auto render = [&] (juce::AudioBuffer<float>& audio)
        {
            OmbriveProcessor p;
            // Six effect amounts and a boosted first EQ band put recursive stages into use, where
            // a bad sample could otherwise linger.
            for (const char* id : { "Noise", "Wow", "Wide", "Drive", "Pong", "Random" })
                setParameter (p, id, 50.0f);
            setParameter (p, "Peak1Gain", 6.0f);
            prepareStereo (p, rate, block, monoInput);
            if (monoInput)
                audio.clear (1, 0, length); // the host's second channel holds nothing; the processor fills it
            processInBlocks (p, audio, block);
        };
        render (clean);
        render (bad);

        ASSERT_TRUE (allFinite (bad));
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (bad.getSample (ch, i), clean.getSample (ch, i)) << "channel " << ch << " sample " << i;
        // The last second still has level, so matching the clean run is not just both outputs
        // being silent.
        EXPECT_GT (bad.getMagnitude (0, length - (int) rate, (int) rate), 0.01f) << "the chain carries on";
    }
}

TEST (BlockProcessing, NoAllocationOnTheAudioPath)
{
    for (bool monoOut : { false, true })
    {
        OmbriveProcessor p;
        if (monoOut)
            prepareMono (p, 48000.0, 512);
        else
            prepareStereo (p, 48000.0, 512);

        const int channels = monoOut ? 1 : 2;
        juce::AudioBuffer<float> big (channels, 4096);
        juce::Random random (3);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < 4096; ++i)
                big.setSample (ch, i, random.nextFloat() - 0.5f);

        juce::MidiBuffer midi;
        AllocationGuard guard;
        // Sizes from 1 up to the prepared 512, plus 4096, which the processor must split into
        // sub-blocks.
        for (int size : { 1, 2, 17, 64, 511, 512, 4096 })
        {
            // The view refers to big's samples instead of copying them, so the same audio is
            // reused for each call.
            juce::AudioBuffer<float> view (big.getArrayOfWritePointers(), channels, size);
            p.processBlock (view, midi);
        }
        // Switching off and then running 40 more blocks puts the bypass change and its fade
        // through the guarded path too.
        p.apvts.getParameter ("On")->setValue (0.0f);
        for (int i = 0; i < 40; ++i)
        {
            juce::AudioBuffer<float> view (big.getArrayOfWritePointers(), channels, 512);
            p.processBlock (view, midi);
        }
        EXPECT_EQ (guard.count(), 0u) << (monoOut ? "mono" : "stereo");
    }
}
