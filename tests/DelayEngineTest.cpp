/*
 * Tests DelayEngine directly, setting its inputs and reading its smoothers, filter coefficients,
 * random jumps, freeze state and meter rings. A few DelaySection tests instead go through
 * OmbriveProcessor and a host play head. applySettings and run reproduce the per-block sequence of
 * writing settings and then calling process. Expected values are worked by hand: sample delays
 * from rate and milliseconds, the framework's Butterworth designs, the engine's 48-bit generator
 * replayed, and one-time-constant decay after 20 ms. Each test builds and prepares its own engine,
 * so no state passes between tests.
 */
#include "AllocationGuard.h"
#include "DelayEngine.h"
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace testing_helpers;

namespace
{
// Defaults are a plain 20 ms echo with no feedback, EQ, pong, random or freeze; each test changes
// only what it exercises.
struct Settings
{
    double delayMs = 20.0;
    float feedback = 0.0f;
    float lowCut = 150.0f;
    float highCut = 8000.0f;
    bool eqOn = false;
    float pong = 0.0f;
    double random = 0.0;
    bool freeze = false;
};

/** Writes the inputs the way the block code does before each process call. */
void applySettings (DelayEngine& e, const Settings& s)
{
    e.filtersEnabled = s.eqOn;
    // filterMix is set straight to the EQ state only before the engine is initialised, so the
    // first block starts fully filtered or unfiltered. Later EQ changes fade, as
    // EqOffFadesFilterMixOverTwentyMilliseconds shows.
    if (! e.initialised)
        e.filterMix = s.eqOn ? 1.0f : 0.0f;
    e.setParameters (s.delayMs, s.feedback, s.lowCut, s.highCut);
    e.pongAmount = s.pong;
    e.randomAmount = s.random;
    e.freeze = s.freeze;
    // Runs once after each prepare, which clears primed. smoothedPong jumps to the target, and
    // freezeFade starts at 0, so a freeze that is on from the start still fades in.
    if (! e.primed)
    {
        e.smoothedPong = e.pongAmount;
        e.freezeFade = 0.0f;
        e.primed = true;
    }
}

/** Runs audio through in blocks of blockSize, with the settings applied before every block. */
void run (DelayEngine& e, const Settings& s, juce::AudioBuffer<float>& audio, int blockSize = 512)
{
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        // This constructor refers to audio's existing channel data, so each block is processed in
        // place; the last block is cut to the samples that remain.
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), audio.getNumChannels(), start,
                                       std::min (blockSize, audio.getNumSamples() - start));
        applySettings (e, s);
        e.process (view);
    }
}

juce::AudioBuffer<float> impulse (int channels, int samples, float height = 1.0f)
{
    juce::AudioBuffer<float> b (channels, samples);
    b.clear();
    // Only sample 0 of each channel is non-zero.
    for (int ch = 0; ch < channels; ++ch)
        b.setSample (ch, 0, height);
    return b;
}

juce::AudioBuffer<float> noise (int channels, int samples, float amplitude, int seed)
{
    juce::AudioBuffer<float> b (channels, samples);
    // Seeded, so the same seed gives the same buffer; values are uniform in plus or minus
    // amplitude.
    juce::Random random (seed);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            b.setSample (ch, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
    return b;
}

void expectCoefficients (const BiquadCoefficients& actual, const BiquadCoefficients& expected)
{
    EXPECT_NEAR (actual.b0, expected.b0, 1e-12);
    EXPECT_NEAR (actual.b1, expected.b1, 1e-12);
    EXPECT_NEAR (actual.b2, expected.b2, 1e-12);
    EXPECT_NEAR (actual.a1, expected.a1, 1e-12);
    EXPECT_NEAR (actual.a2, expected.a2, 1e-12);
}

/** The framework's own Butterworth designs (Q = 1/sqrt 2) as a reference. */
BiquadCoefficients reference (bool highPass, double fs, double hz)
{
    auto c = highPass ? juce::dsp::IIR::Coefficients<double>::makeHighPass (fs, hz)
                      : juce::dsp::IIR::Coefficients<double>::makeLowPass (fs, hz);
    // Biquad raw coefficients come already divided by a0, in the order b0, b1, b2, a1, a2,
    // matching BiquadCoefficients.
    const auto* k = c->getRawCoefficients();
    return { k[0], k[1], k[2], k[3], k[4] };
}

double readDistanceLimit (const DelayEngine& e)
{
    // The furthest a read can reach: the smoothed delay scaled by the larger of the current and
    // next jump.
    return std::max ((1.0 + e.currentJump) * e.smoothedDelay, (1.0 + e.nextJump) * e.smoothedDelay);
}
} // namespace

TEST (DelayEngine, ConstructedValues)
{
    DelayEngine e;
    EXPECT_EQ (e.sampleRate, 44100.0);
    EXPECT_EQ (e.numChannels, 2);
    EXPECT_EQ (e.bufferLength, 0);
    EXPECT_EQ (e.jumpFade, 1.0);
    EXPECT_EQ (e.meterInterval, 120);
    EXPECT_EQ (e.rngState, 201u);
    EXPECT_EQ (e.lastLowCutHz, -1.0f);
    EXPECT_TRUE (e.filtersEnabled);
    EXPECT_EQ (e.filterMix, 1.0f);
    // b0 = 1 with all other terms 0 passes the signal unchanged until a design is made.
    expectCoefficients (e.highPass, { 1.0, 0.0, 0.0, 0.0, 0.0 });
    EXPECT_EQ (e.meterRings[1][2047].load(), 0.0f);

    // Unprepared: nothing to read from, the block is left alone.
    auto block = impulse (2, 16);
    // With bufferLength 0 there is no line to read, and the impulse at sample 0 survives
    // untouched.
    e.process (block);
    EXPECT_EQ (block.getSample (0, 0), 1.0f);
}

TEST (DelayEngine, ImpulseArrivesExactlyTheTargetLater)
{
    struct Case { double fs; double ms; int channels; int expected; };
    // 20 ms at 44.1 kHz is 882 samples and 250 ms at 48 kHz is 12000; mono and stereo must agree.
    const Case cases[] = { { 44100.0, 20.0, 2, 882 }, { 44100.0, 20.0, 1, 882 }, { 48000.0, 250.0, 2, 12000 } };

    for (const auto& c : cases)
    {
        DelayEngine e;
        e.prepare (c.fs, c.channels);
        Settings s;
        s.delayMs = c.ms;
        // 0.5 stays below the soft clip's knee, so the echo keeps its height.
        auto audio = impulse (c.channels, c.expected + 200, 0.5f);
        // 256-sample blocks make the echo land in a different block from the impulse.
        run (e, s, audio, 256);

        for (int ch = 0; ch < c.channels; ++ch)
        {
            for (int i = 0; i < c.expected; ++i)
                ASSERT_NEAR (audio.getSample (ch, i), 0.0f, 1e-9f) << c.fs << " " << i;
            EXPECT_FLOAT_EQ (audio.getSample (ch, c.expected), 0.5f);
        }
        EXPECT_DOUBLE_EQ (e.targetDelay, (double) c.expected);
        EXPECT_FLOAT_EQ (e.targetDelayMs.load(), (float) c.ms);
    }
}

TEST (DelayEngine, TargetAndFeedbackAreClamped)
{
    DelayEngine e;
    e.prepare (48000.0, 2);
    // 288008 = 288000 + 8 samples at 48 kHz.
    EXPECT_EQ (e.bufferLength, 288008);

    struct Case { double ms; double expected; };
    // 12 s is a synchronised whole note at 20 BPM.
    const Case cases[] = { { 0.05, 4.0 }, { -5.0, 4.0 }, { std::nan (""), 4.0 },
                           { syncDelayMs (13, 20.0), 288000.0 / 1.38 }, { 1000.0, 48000.0 } };
    for (const auto& c : cases)
    {
        e.setParameters (c.ms, 35.0f, 150.0f, 8000.0f);
        EXPECT_DOUBLE_EQ (e.targetDelay, c.expected) << c.ms;
    }

    // Feedback percent becomes a fraction held to 0 to 1.2, with NaN read as 0.
    for (auto [percent, expected] : { std::pair { 150.0f, 1.2f }, { -10.0f, 0.0f }, { 35.0f, 0.35f },
                                      { std::nanf (""), 0.0f } })
    {
        e.setParameters (100.0, percent, 150.0f, 8000.0f);
        EXPECT_FLOAT_EQ (e.feedbackTarget, expected) << percent;
    }
}

TEST (DelayEngine, FirstBlockAfterPrepareIsSettled)
{
    DelayEngine e;
    e.prepare (44100.0, 2);
    Settings s;
    s.delayMs = 300.0;
    s.feedback = 50.0f;
    s.lowCut = 200.0f;
    s.highCut = 5000.0f;
    s.eqOn = true;
    s.pong = 0.5f;
    s.freeze = true;
    // One applySettings straight after prepare leaves every smoother at its target. The delay is
    // 300 ms x 44.1 = 13230 samples, both cut ramps are idle and both filters are already designed
    // for 200 Hz and 5 kHz.
    applySettings (e, s);

    EXPECT_DOUBLE_EQ (e.targetDelay, 13230.0);
    EXPECT_EQ (e.smoothedDelay, e.targetDelay);
    EXPECT_EQ (e.delayStage1, e.targetDelay);
    EXPECT_FLOAT_EQ (e.smoothedFeedback, 0.5f);
    EXPECT_EQ (e.smoothedPong, 0.5f);
    EXPECT_EQ (e.filterMix, 1.0f);
    EXPECT_EQ (e.freezeFade, 0.0f);
    EXPECT_FALSE (e.lowCutLog.isSmoothing());
    EXPECT_FALSE (e.highCutLog.isSmoothing());
    expectCoefficients (e.highPass, e.makeHighPassCoefficients (200.0));
    expectCoefficients (e.lowPass, e.makeLowPassCoefficients (5000.0));

    juce::AudioBuffer<float> block (2, 882);
    block.clear();
    // 882 samples is 20 ms at 44.1 kHz, one time constant of the smoother.
    e.process (block);
    EXPECT_EQ (e.smoothedDelay, e.targetDelay);
    // With Freeze on the recirculation fades in over the 20 ms smoother: 1 - 1/e after 882 samples.
    EXPECT_NEAR (e.freezeFade, 1.0f - std::exp (-1.0f), 1e-3f);
}

TEST (DelayEngine, ButterworthDesignsAndTheirClamps)
{
    DelayEngine e;
    e.prepare (48000.0, 2);
    // The low-pass side passes the 20 Hz floor to both calls, so 5 Hz compares against the clamped
    // design.
    for (double hz : { 5.0, 150.0, 1000.0, 8000.0, 21600.0 })
    {
        expectCoefficients (e.makeHighPassCoefficients (hz), reference (true, 48000.0, hz));
        expectCoefficients (e.makeLowPassCoefficients (std::max (hz, 20.0)), reference (false, 48000.0, std::max (hz, 20.0)));
    }

    // 5 Hz floor for the high-pass, 20 Hz for the low-pass, 0.45 fs ceiling for both.
    expectCoefficients (e.makeHighPassCoefficients (1.0), reference (true, 48000.0, 5.0));
    // At 48 kHz the 0.45 fs ceiling is 21600 Hz.
    expectCoefficients (e.makeLowPassCoefficients (5.0), reference (false, 48000.0, 20.0));
    expectCoefficients (e.makeHighPassCoefficients (30000.0), reference (true, 48000.0, 21600.0));
    expectCoefficients (e.makeLowPassCoefficients (22000.0), reference (false, 48000.0, 21600.0));

    // Unity at DC for the low-pass, zero at DC for the high-pass.
    const auto lp = e.makeLowPassCoefficients (1000.0);
    // Gain at DC is the transfer function at z = 1: the sum of the b terms over 1 + a1 + a2.
    EXPECT_NEAR ((lp.b0 + lp.b1 + lp.b2) / (1.0 + lp.a1 + lp.a2), 1.0, 1e-12);
    const auto hp = e.makeHighPassCoefficients (1000.0);
    EXPECT_NEAR (hp.b0 + hp.b1 + hp.b2, 0.0, 1e-12);
}

TEST (DelayEngine, SoftClip)
{
    struct Case { float in, out; };
    // Linear up to 0.7, then 0.7 + 0.3 tanh ((|x| - 0.7) / 0.3). At 1.0 the argument is exactly 1,
    // and 100 saturates to 1.
    const Case cases[] = { { 0.0f, 0.0f },
                           { 0.5f, 0.5f },
                           { 0.7f, 0.7f },
                           { -0.7f, -0.7f },
                           { 1.0f, 0.7f + 0.3f * std::tanh (1.0f) },
                           { -2.0f, -(0.7f + 0.3f * std::tanh (1.3f / 0.3f)) },
                           { 100.0f, 1.0f } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (DelayEngine::softClip (c.in), c.out) << c.in;
}

TEST (DelayEngine, ReadAcrossTheRingEndStaysContinuous)
{
    // A read between the last and the first sample must see the start of the ring, not silence.
    DelayEngine e;
    e.prepare (8000.0, 1);
    // Index i holds 0.5 + 0.001 x ((i + 10) mod n). Its only step is at i = n - 10, away from the
    // samples these reads use, so the data runs straight across the ring's end from n - 1 (9) to 0
    // (10).
    const int n = e.bufferLength;
    for (int i = 0; i < n; ++i)
        e.delayBuffers[0][(size_t) i] = 0.5f + 0.001f * (float) ((i + 10) % n);

    // n itself is what a position just below zero becomes once the length is added and rounded.
    for (double position : { (double) n - 2.5, (double) n - 1.5, (double) n - 1.0, (double) n - 0.25, (double) n, 0.0, 0.5 })
    {
        // The signal is linear across the ends (0.5 + 0.001 (i + 10) mod n), so Catmull-Rom reproduces it.
        const double unwrapped = position >= n - 10 ? position + 10 - n : position + 10;
        // For positions at n - 10 or beyond, the stored value matches position + 10 - n; elsewhere
        // it matches position + 10.
        EXPECT_NEAR (e.readInterpolated (0, position), 0.5 + 0.001 * unwrapped, 1e-6) << position;
    }
}

TEST (DelayEngine, LoudInputAtFullFeedbackStaysBoundedAndFinite)
{
    for (int channels : { 1, 2 })
    {
        for (float pong : { 0.0f, 1.0f })
        {
            DelayEngine e;
            e.prepare (8000.0, channels);
            Settings s;
            // 120 % feedback with noise at four times full scale, in mono and stereo, with pong
            // off and full.
            s.feedback = 120.0f;
            s.pong = pong;
            s.eqOn = true;
            s.random = 1.0;
            auto audio = noise (channels, 16000, 4.0f, 5);
            run (e, s, audio, 100);

            EXPECT_TRUE (allFinite (audio));
            for (int ch = 0; ch < channels; ++ch)
                for (float x : e.delayBuffers[ch])
                    ASSERT_LE (std::abs (x), 1.0f) << channels << " " << pong;
        }
    }
}

TEST (DelayEngine, NaNInputWritesZeroAndTheOutputStaysFinite)
{
    for (int channels : { 1, 2 })
    {
        // Two engines with identical settings; only the dirty one receives the NaN.
        DelayEngine clean, dirty;
        clean.prepare (8000.0, channels);
        dirty.prepare (8000.0, channels);
        Settings s;
        s.feedback = 60.0f;
        s.eqOn = true;

        auto reference = noise (channels, 4000, 0.5f, 9);
        auto poisoned = reference;
        run (clean, s, reference, 1000);

        // The NaN arrives at sample 1000; a 20 ms line at 8 kHz is 160 samples long.
        for (int ch = 0; ch < channels; ++ch)
            poisoned.setSample (ch, 1000, std::nanf (""));
        run (dirty, s, poisoned, 1000);

        EXPECT_TRUE (allFinite (poisoned));
        for (int ch = 0; ch < channels; ++ch)
        {
            // The poisoned sample's own output equals the clean run's.
            EXPECT_EQ (poisoned.getSample (ch, 1000), reference.getSample (ch, 1000));
            for (float x : dirty.delayBuffers[ch])
                ASSERT_TRUE (std::isfinite (x));
        }
        // The write index starts at 0 after prepare, so position 1000 is where the NaN sample was
        // written; 0 is stored there instead.
        EXPECT_EQ (dirty.delayBuffers[0][1000], 0.0f);
    }
}

TEST (DelayEngine, PongZeroIsTwoIndependentDelays)
{
    // Each stereo channel at Pong 0 behaves as a mono engine on that channel alone.
    Settings s;
    s.delayMs = 37.3;
    s.feedback = 70.0f;
    s.eqOn = true;
    s.lowCut = 300.0f;
    s.highCut = 3000.0f;

    DelayEngine stereo;
    stereo.prepare (44100.0, 2);
    auto audio = noise (2, 8000, 0.8f, 11);
    auto input = audio;
    run (stereo, s, audio);

    for (int ch = 0; ch < 2; ++ch)
    {
        DelayEngine mono;
        mono.prepare (44100.0, 1);
        juce::AudioBuffer<float> one (1, input.getNumSamples());
        one.copyFrom (0, 0, input, ch, 0, input.getNumSamples());
        // Each channel of the input runs alone through a fresh mono engine and must match the
        // stereo output within 1e-6.
        run (mono, s, one);
        for (int i = 0; i < one.getNumSamples(); ++i)
            ASSERT_NEAR (audio.getSample (ch, i), one.getSample (0, i), 1e-6f) << ch << " " << i;
    }
}

TEST (DelayEngine, PongFullCrossFeedsWithSqrtTwoGain)
{
    DelayEngine e;
    e.prepare (44100.0, 2);
    Settings s;
    s.pong = 1.0f;
    juce::AudioBuffer<float> audio (2, 2000);
    audio.clear();
    audio.setSample (0, 0, 1.0f);
    run (e, s, audio, 128);

    // The left impulse enters the left line as the mid (0.5), returns after 882 samples and crosses to the
    // right line, which returns it 882 samples later; each output is sqrt 2 times its own read.
    const float half = 0.5f * std::sqrt (2.0f);
    // 882 samples is 20 ms at 44.1 kHz; sqrt 2 x 0.5 restores the impulse's split height.
    EXPECT_FLOAT_EQ (audio.getSample (0, 882), half);
    EXPECT_EQ (audio.getSample (1, 882), 0.0f);
    EXPECT_FLOAT_EQ (audio.getSample (1, 1764), half);
    EXPECT_NEAR (audio.getSample (0, 1764), 0.0f, 1e-3f);
}

TEST (DelayEngine, MonoIgnoresPongAndMirrorsTheMeter)
{
    auto render = [] (float pong)
    {
        DelayEngine e;
        e.prepare (44100.0, 1);
        Settings s;
        s.pong = pong;
        s.feedback = 50.0f;
        auto audio = noise (1, 6000, 0.5f, 13);
        run (e, s, audio);
        // In mono the second ring copies the first for every written entry, and the non-zero entry
        // 10 shows metering ran.
        for (int k = 0; k < e.meterWriteIndex.load(); ++k)
            EXPECT_EQ (e.meterRings[1][k].load(), e.meterRings[0][k].load());
        EXPECT_GT (e.meterRings[0][10].load(), 0.0f);
        return audio;
    };

    const auto without = render (0.0f);
    const auto with = render (1.0f);
    // Bit-identical output shows Pong has no effect on one channel.
    for (int i = 0; i < without.getNumSamples(); ++i)
        ASSERT_EQ (without.getSample (0, i), with.getSample (0, i)) << i;
}

TEST (DelayEngine, RandomZeroKeepsTheTargetWhileDrawsGoOn)
{
    DelayEngine e;
    e.prepare (8000.0, 2);
    Settings s;
    s.delayMs = 250.0;
    s.feedback = 50.0f;

    juce::AudioBuffer<float> one (2, 1);
    one.clear();
    applySettings (e, s);
    e.process (one);

    // The first sample draws the countdown and the offset from the seed 201.
    std::uint64_t state = 201;
    // Replays the engine's 48-bit linear congruential step; the upper 32 of the 48 bits, divided
    // by 2 to the 32, give a value in [0, 1).
    auto draw = [&state]
    {
        state = (state * 25214903917ull + 11ull) & ((1ull << 48) - 1ull);
        return (double) (std::uint32_t) (state >> 16) / 4294967296.0;
    };
    // The first draw sets the countdown to 0.7 to 2.5 seconds of samples; the second is consumed
    // as well and the test checks it landed in rngState.
    const double u = draw();
    draw();
    EXPECT_EQ (e.rngState, state);
    EXPECT_EQ (e.randomCountdown, (int) ((0.7 + 1.8 * u) * 8000.0));

    auto audio = noise (2, 8000 * 20, 0.5f, 17);
    run (e, s, audio, 64);
    // Twenty seconds later the generator has moved on, yet Random 0 leaves the 2000-sample target
    // (250 ms at 8 kHz) with no offset and no jump in progress.
    EXPECT_NE (e.rngState, state);
    EXPECT_DOUBLE_EQ (e.targetDelay, 2000.0);
    EXPECT_EQ (e.smoothedDelay, e.targetDelay);
    EXPECT_EQ (e.randomOffset, 0.0);
    EXPECT_EQ (e.currentJump, 0.0);
    EXPECT_EQ (e.jumpFade, 1.0);
}

TEST (DelayEngine, RandomFullStaysWithinTheReadLimit)
{
    // At the largest target the read distance must still fit the line.
    DelayEngine e;
    e.prepare (2000.0, 2);
    Settings s;
    s.delayMs = 100000.0;
    s.random = 1.0;
    applySettings (e, s);
    const double target = e.targetDelay;
    // At 2 kHz a 6 s line is 12000 samples, so the 100 s request clamps to 12000 / 1.38.
    EXPECT_DOUBLE_EQ (target, 12000.0 / 1.38);

    juce::AudioBuffer<float> audio (2, 1);
    double largest = 0.0, smallest = 1e9;
    bool jumped = false;
    // One sample per call for 60 seconds. Each call records the furthest possible read, the lowest
    // smoothed delay and whether a jump crossfade ran.
    for (int i = 0; i < 2000 * 60; ++i)
    {
        audio.setSample (0, 0, 0.1f);
        audio.setSample (1, 0, -0.1f);
        applySettings (e, s);
        e.process (audio);
        largest = std::max (largest, readDistanceLimit (e));
        smallest = std::min (smallest, e.smoothedDelay);
        jumped = jumped || e.jumpFade < 1.0;
    }

    // Even the largest jump keeps the read within 1.38 times the target and 8 samples short of the
    // line's end.
    EXPECT_LE (largest, 1.38 * target + 1e-6);
    EXPECT_LE (largest, (double) e.bufferLength - 8.0);
    // Random must actually pull the delay below 97 % of the target at some point.
    EXPECT_LT (smallest, 0.97 * target);
    EXPECT_TRUE (jumped);
}

TEST (DelayEngine, EqOffFadesFilterMixOverTwentyMilliseconds)
{
    DelayEngine e;
    e.prepare (44100.0, 2);
    Settings s;
    s.eqOn = true;
    juce::AudioBuffer<float> audio (2, 882);
    audio.clear();
    run (e, s, audio);
    EXPECT_EQ (e.filterMix, 1.0f);

    s.eqOn = false;
    run (e, s, audio, 100);
    // filterMix shrinks by 1 - smoothCoef each sample, so 882 samples (20 ms) leave about 1/e.
    const float expected = std::pow (1.0f - (float) e.smoothCoef, 882.0f);
    EXPECT_NEAR (e.filterMix, expected, 1e-4f);
    EXPECT_NEAR (e.filterMix, std::exp (-1.0f), 1e-3f);

    juce::AudioBuffer<float> longer (2, 44100);
    longer.clear();
    // A further second leaves filterMix below 1e-6.
    run (e, s, longer);
    EXPECT_LT (e.filterMix, 1e-6f);
}

TEST (DelayEngine, CutRampAdvancesThirtyTwoStepsPerShortBlock)
{
    DelayEngine e;
    e.prepare (44100.0, 2);
    Settings s;
    s.lowCut = 100.0f;
    s.eqOn = true;
    applySettings (e, s);

    s.lowCut = 1000.0f;
    applySettings (e, s);
    ASSERT_TRUE (e.lowCutLog.isSmoothing());

    // The cutoff ramps in log Hz over 2205 equal steps.
    const double from = std::log (100.0), to = std::log (1000.0);
    const double step = (to - from) / 2205.0; // floor (0.05 x 44100) steps

    juce::AudioBuffer<float> block (2, 16);
    block.clear();
    for (int b = 1; b <= 5; ++b)
    {
        e.process (block);
        // A 16-sample block advances 32 steps, and the high-pass is redesigned from the ramp's
        // current value each time.
        EXPECT_NEAR (e.lowCutLog.getCurrentValue(), from + 32.0 * b * step, 1e-9) << b;
        expectCoefficients (e.highPass, e.makeHighPassCoefficients (std::exp (e.lowCutLog.getCurrentValue())));
    }

    // 2205 steps take 69 refreshes; the last one lands on the target exactly.
    for (int b = 6; b <= 69; ++b)
        e.process (block);
    // 2205 / 32 is 68.9, so the 69th block reaches the target.
    EXPECT_FALSE (e.lowCutLog.isSmoothing());
    expectCoefficients (e.highPass, e.makeHighPassCoefficients (1000.0));

    // Longer blocks refresh every 32 samples.
    s.lowCut = 100.0f;
    applySettings (e, s);
    juce::AudioBuffer<float> longer (2, 100);
    longer.clear();
    e.process (longer);
    // Ramping back down, a 100-sample block advances four refreshes of 32 steps each.
    EXPECT_NEAR (e.lowCutLog.getCurrentValue(), to - 4.0 * 32.0 * step, 1e-9);
}

TEST (DelayEngine, FreezeLoopsTheLinesAndReleasesBack)
{
    DelayEngine e;
    e.prepare (8000.0, 2);
    Settings s;
    // 400 samples at 8 kHz; Random is on so the test can check that no offset changes while
    // frozen.
    s.delayMs = 50.0; // 400 samples
    s.feedback = 30.0f;
    s.random = 1.0;
    auto audio = noise (2, 8000, 0.5f, 21);
    run (e, s, audio);

    s.freeze = true;
    applySettings (e, s);
    const double offset = e.randomOffset;
    auto loud = noise (2, 8000 * 8, 0.9f, 23);
    run (e, s, loud, 37);

    // The float smoother stalls a few steps of rounding short of 1.
    EXPECT_NEAR (e.freezeFade, 1.0f, 1e-5f);
    // While frozen the random offset stays put and no jump crossfade starts.
    EXPECT_EQ (e.randomOffset, offset);
    EXPECT_EQ (e.jumpFade, 1.0);

    // Settled: every sample written is the interpolated read one read distance back, not the loud input.
    auto more = noise (2, 64, 0.9f, 25);
    run (e, s, more, 64);
    const int n = e.bufferLength;
    // The read distance is worked out the same way as in readDistanceLimit, using the current
    // jump.
    const double distance = (1.0 + e.currentJump) * e.smoothedDelay;
    ASSERT_GT (distance, 100.0);
    for (int k = 1; k <= 64; ++k)
    {
        // The slot written k samples before the current write index.
        const int w = (e.writeIndex - k + n) % n;
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_NEAR (e.delayBuffers[ch][(size_t) w], e.readInterpolated (ch, std::fmod (w - distance + n, (double) n)),
                         5e-5)
                << ch << " " << k;
    }
    EXPECT_TRUE (allFinite (more));
    // The loop keeps sounding, so the output is not silent.
    EXPECT_GT (more.getMagnitude (0, 0, 64), 0.01f);

    // Released: the input reaches the lines again over the same smoother.
    s.freeze = false;
    // Feedback 0 means that, once the fade has passed, the lines hold only the input.
    s.feedback = 0.0f;
    juce::AudioBuffer<float> release (2, 160);
    release.clear();
    run (e, s, release);
    // 160 samples is 20 ms at 8 kHz, one time constant, so about 1/e of the freeze remains.
    EXPECT_NEAR (e.freezeFade, std::exp (-1.0f), 1e-2f);
    auto after = constantBuffer (2, 8000, 0.25f);
    run (e, s, after);
    // After a second of constant 0.25, the newest written sample is the input itself.
    EXPECT_NEAR (e.delayBuffers[0][(size_t) ((e.writeIndex - 1 + n) % n)], 0.25f, 1e-5f);
}

// Frozen, each line is rewritten with a0 = r0 + (r1 - r0) c and a1 = r1 + (r0 - r1) c, c = min(10 Pong, 1):
// at Pong 10 % and above the lines swap every pass, at 5 % both hold the mean. Input and feedback stay out.
TEST (DelayEngine, FreezeCrossesTheLoopsByPong)
{
    // Weights follow min (10 x Pong, 1): 0.02 gives 0.2, 0.05 gives 0.5 and 0.5 is held at 1.
    const struct { float pong; double c; } cases[] = { { 0.0f, 0.0 }, { 0.02f, 0.2 }, { 0.05f, 0.5 }, { 0.5f, 1.0 } };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (testing::Message() << "Pong " << k.pong);
        DelayEngine e;
        e.prepare (8000.0, 2);
        Settings s;
        s.delayMs = 62.5;
        s.feedback = 80.0f;
        s.pong = k.pong;
        auto audio = noise (2, 8000, 0.5f, 41);
        run (e, s, audio);

        // A whole-sample distance reads the stored samples exactly; a settled fade writes the crossed reads alone.
        const int distance = 500;
        // 62.5 ms at 8 kHz is exactly 500 samples, so the reads hit stored samples with no
        // interpolation.
        ASSERT_EQ (e.smoothedDelay, (double) distance);
        ASSERT_EQ (e.smoothedPong, k.pong);
        s.freeze = true;
        // Forcing the fade to 1 skips the ramp, so each written sample is the crossed read alone.
        e.freezeFade = 1.0f;
        const auto c = (double) std::min (10.0f * k.pong, 1.0f); // the engine's float weight
        ASSERT_NEAR (c, k.c, 1e-7);
        const auto before = e.delayBuffers;
        // After one second the write index is 8000, so neither start - distance nor start +
        // distance wraps the 48008-sample line.
        const int start = e.writeIndex;
        auto loud = noise (2, distance, 0.9f, 43);
        run (e, s, loud, 37);

        for (int i = 0; i < distance; ++i)
        {
            const double r0 = before[0][(size_t) (start - distance + i)];
            const double r1 = before[1][(size_t) (start - distance + i)];
            ASSERT_FLOAT_EQ (e.delayBuffers[0][(size_t) (start + i)], (float) (r0 + (r1 - r0) * c)) << i;
            ASSERT_FLOAT_EQ (e.delayBuffers[1][(size_t) (start + i)], (float) (r1 + (r0 - r1) * c)) << i;
        }
    }
}

// No jump is drawn while frozen, and only a draw clears the counter: 2^31 frozen samples (12.4 h at 48 kHz)
// overflowed it, and the next jump after the freeze stayed away for as long again.
TEST (DelayEngine, JumpCounterSaturatesThroughALongFreeze)
{
    DelayEngine e;
    e.prepare (8000.0, 2);
    Settings s;
    s.delayMs = 50.0;
    s.random = 1.0;
    s.freeze = true;
    auto audio = noise (2, 4000, 0.5f, 31); // lets a running jump crossfade end
    run (e, s, audio);
    ASSERT_EQ (e.jumpFade, 1.0);

    // Starts ten samples short of the int maximum, so 64 frozen samples would pass it.
    e.jumpCounter = std::numeric_limits<int>::max() - 10;
    auto frozen = noise (2, 64, 0.5f, 33);
    run (e, s, frozen);
    // The counter stops at the maximum instead of passing it.
    EXPECT_EQ (e.jumpCounter, std::numeric_limits<int>::max());

    s.freeze = false;
    auto released = noise (2, 1, 0.5f, 35);
    run (e, s, released);
    EXPECT_EQ (e.jumpCounter, 0) << "the first sample after the freeze draws a jump";
}

TEST (DelayEngine, MeterEntriesFollowTheRate)
{
    // The expected intervals equal 2.5 ms of samples: 110 at 44.1 kHz (110.25 truncated) and 120
    // at 48 kHz.
    for (auto [fs, interval] : { std::pair { 44100.0, 110 }, { 48000.0, 120 } })
    {
        DelayEngine e;
        e.prepare (fs, 2);
        EXPECT_EQ (e.meterInterval, interval);

        // A rising ramp: each entry holds the last (largest) written sample of its interval.
        const int samples = 5 * interval + 3;
        // Five full intervals and 3 extra samples give five entries, with the sixth not yet
        // written.
        juce::AudioBuffer<float> audio (2, samples);
        for (int i = 0; i < samples; ++i)
        {
            audio.setSample (0, i, 1e-4f * (float) (i + 1));
            audio.setSample (1, i, -2e-4f * (float) (i + 1));
        }
        Settings s;
        run (e, s, audio, 64);

        EXPECT_EQ (e.meterPushCount.load(), 5);
        EXPECT_EQ (e.meterWriteIndex.load(), 5);
        for (int k = 0; k < 5; ++k)
        {
            EXPECT_FLOAT_EQ (e.meterRings[0][k].load(), 1e-4f * (float) ((k + 1) * interval));
            // Entries store magnitudes, so the negative right ramp appears positive.
            EXPECT_FLOAT_EQ (e.meterRings[1][k].load(), 2e-4f * (float) ((k + 1) * interval));
        }
        EXPECT_EQ (e.meterRings[0][5].load(), 0.0f);
    }

    // One entry per sample at 400 Hz: the index wraps after 2048 entries while the count goes on.
    DelayEngine e;
    // 400 Hz gives an interval of one sample, one entry per sample.
    e.prepare (400.0, 1);
    EXPECT_EQ (e.meterInterval, 1);
    juce::AudioBuffer<float> audio (1, 2049);
    audio.clear();
    run (e, Settings {}, audio);
    EXPECT_EQ (e.meterPushCount.load(), 2049);
    // 2049 pushes wrap the 2048-entry index around to 1.
    EXPECT_EQ (e.meterWriteIndex.load(), 1);
}

TEST (DelayEngine, PrepareAgainRestartsSilentAndKeepsHistory)
{
    DelayEngine e;
    e.prepare (44100.0, 2);
    Settings s;
    s.feedback = 90.0f;
    s.random = 0.5;
    auto audio = noise (2, 44100, 0.5f, 31);
    run (e, s, audio);

    const auto state = e.rngState;
    const int pushes = e.meterPushCount.load();
    const int index = e.meterWriteIndex.load();
    const float entry = e.meterRings[0][index - 1].load();

    // Preparing again resizes and clears the lines and resets the write index and first-block
    // flags. It keeps the generator state and meter history.
    e.prepare (48000.0, 2);
    EXPECT_EQ (e.bufferLength, 288008);
    EXPECT_EQ (e.writeIndex, 0);
    EXPECT_FALSE (e.initialised);
    EXPECT_FALSE (e.primed);
    EXPECT_EQ (e.rngState, state);
    EXPECT_EQ (e.meterPushCount.load(), pushes);
    EXPECT_EQ (e.meterWriteIndex.load(), index);
    EXPECT_EQ (e.meterRings[0][index - 1].load(), entry);
    for (const auto& line : e.delayBuffers)
    {
        ASSERT_EQ ((int) line.size(), 288008);
        for (float x : line)
            ASSERT_EQ (x, 0.0f);
    }

    juce::AudioBuffer<float> silence (2, 4800);
    silence.clear();
    // With cleared lines, silence in gives silence out even at 90 % feedback.
    run (e, s, silence);
    EXPECT_EQ (silence.getMagnitude (0, 4800), 0.0f);
}

TEST (DelayEngine, AudioPathAllocatesNothing)
{
    DelayEngine e;
    e.prepare (48000.0, 2);
    Settings s;
    s.eqOn = true;
    s.feedback = 110.0f;
    auto audio = noise (2, 4096, 0.8f, 41);

    // guard.count() must stay 0 across rounds that change cuts, pong, random, freeze, EQ, delay
    // and block size (1, 98, 195 up to 486 samples).
    AllocationGuard guard;
    for (int round = 0; round < 6; ++round)
    {
        s.lowCut = round % 2 == 0 ? 100.0f : 1500.0f;
        s.highCut = round % 2 == 0 ? 2000.0f : 12000.0f;
        s.pong = 0.2f * (float) round;
        s.random = 0.2 * round;
        s.freeze = round == 3;
        s.eqOn = round != 4;
        s.delayMs = 20.0 + 300.0 * round;
        run (e, s, audio, 1 + 97 * round);
    }
    EXPECT_EQ (guard.count(), 0u);
}

TEST (DelaySection, SyncIndexRoundsHalvesToEven)
{
    struct Case { double product; int index; };
    // The normalised delay times 13 is rounded halves to even (0.5 to 0, 1.5 and 2.5 to 2) and
    // held to 0 to 13.
    const Case cases[] = { { 0.5, 0 }, { 1.5, 2 }, { 2.5, 2 }, { 8.0, 8 }, { 12.6, 13 }, { 13.0, 13 },
                           { -1.0, 0 }, { 20.0, 13 } };
    for (const auto& c : cases)
        EXPECT_EQ (syncIndexForNormalisedDelay (c.product / 13.0), c.index) << c.product;

    // Division 8 at 120 BPM is 500 ms. The same division takes 3000 ms at 10 BPM, and infinite
    // tempi of either sign also give 3000.
    EXPECT_DOUBLE_EQ (syncDelayMs (8, 120.0), 500.0);
    EXPECT_DOUBLE_EQ (syncDelayMs (8, 10.0), 3000.0);
    EXPECT_DOUBLE_EQ (syncDelayMs (13, 20.0), 12000.0);
    // A NaN tempo still gives a finite 375 ms for division 0.
    EXPECT_DOUBLE_EQ (syncDelayMs (0, std::nan ("")), 375.0);
    // A host reporting an infinite tempo gave every division 0 ms.
    EXPECT_DOUBLE_EQ (syncDelayMs (8, std::numeric_limits<double>::infinity()), 3000.0);
    EXPECT_DOUBLE_EQ (syncDelayMs (8, -std::numeric_limits<double>::infinity()), 3000.0);
}

TEST (DelaySection, SyncFollowsTheHostTempo)
{
    // A play head that reports only a tempo.
    struct Tempo : juce::AudioPlayHead
    {
        double bpm = 120.0;
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (bpm);
            return info;
        }
    } head;

    struct Case { double bpm; float normalised; float ms; const char* label; };
    // A normalised value of -1 leaves Delay at its default, which the label check shows to be 1/4.
    const Case cases[] = { { 120.0, -1.0f, 500.0f, "1/4" },
                           { 10.0, -1.0f, 3000.0f, "1/4" },
                           { 120.0, 1.0f, 2000.0f, "1/1" } };
    for (const auto& c : cases)
    {
        OmbriveProcessor p;
        auto* delay = p.apvts.getParameter ("Delay");
        if (c.normalised >= 0.0f)
            delay->setValueNotifyingHost (c.normalised);
        EXPECT_STREQ (syncDivisions[(size_t) syncIndexForNormalisedDelay (delay->getValue())].label, c.label);

        head.bpm = c.bpm;
        // The play head is attached before prepare, and one processed block puts the host tempo
        // into the engine's target.
        p.setPlayHead (&head);
        prepareStereo (p, 48000.0, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
        process (p, buffer);
        EXPECT_FLOAT_EQ (p.delayEngine.targetDelayMs.load(), c.ms) << c.bpm;
        // Detached before p goes out of scope at the end of the iteration.
        p.setPlayHead (nullptr);
    }
}

TEST (DelaySection, ImpulseThroughTheProcessorArrivesOnTime)
{
    OmbriveProcessor p;
    // Sync off at 250 ms, fully wet and with no feedback, so the only output is the single echo.
    setParameter (p, "Sync", 0.0f);
    setParameter (p, "Delay", 250.0f);
    setParameter (p, "Mix", 100.0f);
    setParameter (p, "Feedback", 0.0f);
    setParameter (p, "EqOn", 0.0f); // keeps the cut filters out of the echo
    prepareStereo (p, 48000.0, 512);

    // Let the dry/wet mix and the output gain finish their 50 ms ramps on silence first.
    auto settle = constantBuffer (2, 4800, 0.0f);
    processInBlocks (p, settle, 512);

    juce::AudioBuffer<float> audio (2, 24000);
    audio.clear();
    audio.setSample (0, 0, 0.5f);
    audio.setSample (1, 0, 0.5f);
    processInBlocks (p, audio, 512);

    for (int ch = 0; ch < 2; ++ch)
    {
        int loudest = 0;
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (std::abs (audio.getSample (ch, i)) > std::abs (audio.getSample (ch, loudest)))
                loudest = i;
        // The echo peaks at 250 ms x 48 kHz = 12000 samples with the impulse's 0.5 height; at Mix
        // 100 the dry impulse at sample 0 is nearly silent.
        EXPECT_EQ (loudest, 12000) << ch;
        EXPECT_NEAR (audio.getSample (ch, loudest), 0.5f, 1e-3f);
        EXPECT_LT (std::abs (audio.getSample (ch, 0)), 1e-3f);
    }
}
