/*
 * Tests Grain<float>, the drive unit. The tests cover its wave table, its output sample by sample
 * against a plain model, silence, the drive clamp, crossfades on wave changes, the tone cutoff
 * near half the sample rate, finiteness under loud input and at low rates, freedom from
 * allocation, and how the processor copies DriveType into the wave. ReferenceWet rebuilds the wet
 * branch one sample at a time. GrainSwitchTest runs the real unit with wave writes or prepares
 * before given blocks, then compares each stretch of output with the reference driven by that
 * stretch's waves, blend weights and cutoff.
 */
#include "AllocationGuard.h"
#include "Grain.h"
#include "OmbriveProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using Drive = Grain<float>;

constexpr double rate = 44100.0;
constexpr int blockSize = 256;

juce::dsp::ProcessSpec makeSpec (double sampleRate, int maxBlock = blockSize)
{
    // Always two channels, matching the left and right pointers that processBlock wraps.
    return { sampleRate, (juce::uint32) maxBlock, 2 };
}

/** Runs one block of the two channels through the drive, in place. */
void processBlock (Drive& drive, float* left, float* right, int numSamples)
{
    float* channels[] = { left, right };
    juce::dsp::AudioBlock<float> block (channels, 2, (size_t) numSamples);
    drive.process (juce::dsp::ProcessContextReplacing<float> (block));
}

float naiveSeries (const Drive::Coefficients& c, float x)
{
    // Term by term with pow, independent of Drive::evaluateSeries; the k = 0 term uses pow (x, 0)
    // = 1.
    float sum = 0.0f;
    for (size_t k = 0; k < c.size(); ++k)
        sum += c[k] * std::pow (x, (float) k);
    return sum;
}

/** The wet branch written out plainly: series, gains, curve, one-pole TPT low-pass. */
struct ReferenceWet
{
    // The filter memory carries on from stretch to stretch, as the unit's own does, unless a
    // prepare comes before the stretch.
    float state = 0.0f;
    float coefficient = 0.0f;

    void setCutoff (float cutoff, double sampleRate)
    {
        // For 8000 Hz at 44.1 kHz, g = tan (0.570), about 0.641, and the coefficient is about
        // 0.39.
        const auto g = (float) std::tan (juce::MathConstants<double>::pi * cutoff / sampleRate);
        coefficient = g / (1.0f + g);
    }

    float process (float x, int fromWave, int toWave, float g)
    {
        const auto& waves = Drive::getWaves();
        const auto& to = waves[(size_t) toWave];
        // Gain before the curve, 10^1.5, about 31.6 (+30 dB); the gain after it is 10^-1.1, about
        // 0.0794 (-22 dB).
        const float pre = std::pow (10.0f, 1.5f);
        const float post = std::pow (10.0f, -1.1f);

        float shaped;
        if (fromWave < 0)
        {
            shaped = to.shaper (naiveSeries (to.coefficients, x) * pre);
        }
        else
        {
            const auto& from = waves[(size_t) fromWave];
            // In a blend the two series are mixed before the gain. Both curves then see that same
            // v, and their outputs are mixed with the same weights, 1 - g and g.
            const float v = ((1.0f - g) * naiveSeries (from.coefficients, x) + g * naiveSeries (to.coefficients, x)) * pre;
            shaped = (1.0f - g) * from.shaper (v) + g * to.shaper (v);
        }

        // One trapezoidal step: v = a (x - s), y = v + s, s = y + v. A constant input settles with
        // y equal to it.
        const float v = coefficient * (shaped * post - state);
        const float y = v + state;
        state = y + v;
        return y;
    }
};

float testSignal (int channel, int i)
{
    const auto t = (double) i / rate;
    // Left is 0.3 at 220 Hz. Right is 0.2 at 330 Hz plus a 0.05 offset, so the channels differ and
    // one carries a constant part.
    return channel == 0 ? (float) (0.3 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * t))
                        : (float) (0.2 * std::sin (juce::MathConstants<double>::twoPi * 330.0 * t) + 0.05);
}

/** One stretch of expected output: a wave alone (from < 0) or a blend from -> to with
    weights 1/n, 2/n, ... counted from the stretch's start; prepared again before it if asked. */
struct Stretch
{
    // Samples in the stretch. The last stretch may run past the rendered blocks and is then cut
    // short.
    int length;
    int from;
    int to;
    // The low-pass cutoff used through the stretch. A blend runs at the cutoff of the wave it
    // moves to.
    float cutoff;
    bool preparedBefore = false;
};

struct WaveWrite
{
    // The block before which the write happens.
    int block;
    int wave; // -1: prepare instead
};

struct SwitchCase
{
    const char* name;
    std::vector<WaveWrite> writes;
    std::vector<Stretch> expected;
};

constexpr int prepareEvent = -1;
// 0.02 * 44100 = 882 samples, longer than three blocks of 256.
constexpr int blend = 882; // 20 ms at 44.1 kHz
// Samples of the wave alone after a blend, to show the blend has finished.
constexpr int tail = 3000;

// The cases show the rules the expected stretches encode. A wave written before block 1 only
// sounds from block 2, and its blend starts from sample 512. A write during a blend restarts the
// blend from the wave it was heading to. The first change after a prepare switches at once with no
// blend. A prepare ends a blend and clears the filter. Output starts at the 8000 Hz cutoff, not
// wave 0's own 10000 Hz.
const SwitchCase switchCases[] = {
    { "switchKeepsBlockThenBlends882",
      { { 1, 2 } },
      { { 2 * blockSize, -1, 0, 8000.0f }, { blend, 0, 2, 7000.0f }, { tail, -1, 2, 7000.0f } } },
    { "secondSwitchMidBlendRestartsFromLastInstalled",
      { { 1, 2 }, { 3, 3 } },
      { { 2 * blockSize, -1, 0, 8000.0f }, { 2 * blockSize, 0, 2, 7000.0f }, { blend, 2, 3, 6000.0f }, { tail, -1, 3, 6000.0f } } },
    { "firstSwitchAfterPrepareIsInstantAndLaterOnesBlend",
      { { 0, 1 }, { 1, 0 } },
      { { blockSize, -1, 0, 8000.0f }, { blockSize, -1, 1, 11000.0f }, { blend, 1, 0, 10000.0f }, { tail, -1, 0, 10000.0f } } },
    { "prepareEndsBlend",
      { { 1, 2 }, { 3, prepareEvent } },
      { { 2 * blockSize, -1, 0, 8000.0f }, { blockSize, 0, 2, 7000.0f }, { tail, -1, 2, 7000.0f, true } } },
};

// Lets gtest print a case by its name in failure messages.
void PrintTo (const SwitchCase& c, std::ostream* os)
{
    *os << c.name;
}

class GrainSwitchTest : public ::testing::TestWithParam<SwitchCase>
{
};
} // namespace

TEST (GrainTest, WaveTableHoldsTheSeriesSumsCutoffsAndCurveBounds)
{
    const auto& waves = Drive::getWaves();
    const float sumAtOne[] = { 9.3f, 8.1f, 13.8f, 28.2f, 16.0f };
    const float sumAtMinusOne[] = { 6.7f, 6.7f, 11.8f, -9.2f, -2.0f };
    const float cutoffs[] = { 10000.0f, 11000.0f, 7000.0f, 6000.0f, 4000.0f };

    for (size_t w = 0; w < waves.size(); ++w)
    {
        SCOPED_TRACE (w);
        // A zero constant term makes every series, and so silence, pass through as zero.
        EXPECT_EQ (waves[w].coefficients[0], 0.0f);
        EXPECT_NEAR (Drive::evaluateSeries (waves[w].coefficients, 1.0f), sumAtOne[w], 1e-5f);
        EXPECT_NEAR (Drive::evaluateSeries (waves[w].coefficients, -1.0f), sumAtMinusOne[w], 1e-5f);
        EXPECT_EQ (waves[w].toneCutoff, cutoffs[w]);
        EXPECT_EQ (waves[w].shaper (0.0f), 0.0f);
        // -0.0 must also give exactly 0.
        EXPECT_EQ (waves[w].shaper (-0.0f), 0.0f); // a sign taken as v / |v| would give NaN here
        // The series overflows for loud input; every curve must still give a finite level.
        EXPECT_TRUE (std::isfinite (waves[w].shaper (std::numeric_limits<float>::infinity())));
        EXPECT_TRUE (std::isfinite (waves[w].shaper (-std::numeric_limits<float>::infinity())));
    }

    struct CurvePoint
    {
        int wave;
        float v;
        float expected;
    };

    // Wave 1 at 20 matches its value at 10, its clamp. Wave 4 differs on the two sides: 0.1 gives
    // 1 - e^-1 and -0.1 gives e^-0.4 - 1.
    const CurvePoint points[] = {
        { 0, 100.0f, 1.0f },       { 0, -100.0f, -1.0f },
        { 1, 20.0f, 2.1639f },     { 1, -20.0f, -2.1639f }, // held at the clamp of 10
        { 1, 10.0f, 2.1639f },
        { 2, 1.0f, 1.0f },         { 2, 1.0e6f, 1.6525f }, { 2, -1.0e6f, -1.6525f },
        { 3, 1.0f, 1.0f },         { 3, 50.0f, 1.0187f },  { 3, -1.0f, -1.0f },
        { 4, 10.0f, 1.0f },        { 4, -10.0f, -1.0f },
        { 4, 0.1f, 1.0f - std::exp (-1.0f) }, { 4, -0.1f, std::exp (-0.4f) - 1.0f },
    };

    for (const auto& p : points)
        EXPECT_NEAR (waves[(size_t) p.wave].shaper (p.v), p.expected, 1e-4f) << "wave " << p.wave << " at " << p.v;
}

TEST (GrainTest, DriveWaveWorkedExamplesAtFullDrive)
{
    const auto& driveWave = Drive::getWaves()[0];
    const float pre = std::pow (10.0f, 1.5f);

    struct Example
    {
        float x, series, afterPre, afterCurve, afterPost;
    };

    // afterPost = afterCurve * 10^-1.1. For x = 0.1 that is 0.99964 * 0.0794328, about 0.079405.
    const Example examples[] = {
        { 0.1f, 0.0910010f, 2.87770f, 0.99964f, 0.079405f },
        { -0.1f, -0.0501990f, -1.58743f, -0.98305f, -0.078087f },
    };

    for (const auto& e : examples)
    {
        SCOPED_TRACE (e.x);
        const float p = Drive::evaluateSeries (driveWave.coefficients, e.x);
        EXPECT_NEAR (p, e.series, 1e-7f);
        EXPECT_NEAR (p * pre, e.afterPre, 1e-5f);
        EXPECT_NEAR (driveWave.shaper (p * pre), e.afterCurve, 1e-5f);

        // Through the whole unit a steady input settles at the value before the low-pass.
        Drive drive;
        drive.prepare (makeSpec (rate));
        drive.drive = 100.0f;
        std::vector<float> left (blockSize), right (blockSize);
        // Eight blocks of a constant, 2048 samples, let the low-pass settle onto its input, so the
        // last sample equals the value after the gain.
        for (int b = 0; b < 8; ++b)
        {
            std::fill (left.begin(), left.end(), e.x);
            std::fill (right.begin(), right.end(), e.x);
            processBlock (drive, left.data(), right.data(), blockSize);
        }
        EXPECT_NEAR (left.back(), e.afterPost, 2e-6f);
        EXPECT_NEAR (right.back(), e.afterPost, 2e-6f);
    }
}

TEST (GrainTest, SilenceStaysSilenceThroughEveryWaveAndBlend)
{
    Drive drive;
    drive.prepare (makeSpec (rate));
    drive.drive = 100.0f;
    std::vector<float> left (blockSize), right (blockSize);

    // Each new wave starts a blend, and six blocks (1536 samples) outlast the 882-sample
    // crossfade, so both blends and waves alone are checked.
    for (int w : { 1, 2, 3, 4, 0 })
    {
        drive.wave = w;
        for (int b = 0; b < 6; ++b)
        {
            std::fill (left.begin(), left.end(), 0.0f);
            std::fill (right.begin(), right.end(), 0.0f);
            processBlock (drive, left.data(), right.data(), blockSize);

            for (int i = 0; i < blockSize; ++i)
                ASSERT_TRUE (left[(size_t) i] == 0.0f && right[(size_t) i] == 0.0f) << "wave " << w << " block " << b;
        }
    }
}

TEST (GrainTest, DriveAmountIsClampedAndZeroPassesOnceSettled)
{
    struct Case
    {
        float drive;
        float actsAs; // 0: the input, 100: the wet branch alone
    };

    // -20 must act as 0 (the input unchanged) and 150 as 100 (a unit set to 100).
    const Case cases[] = { { 0.0f, 0.0f }, { -20.0f, 0.0f }, { 150.0f, 100.0f } };
    // 2205 + 256 = 2461 samples. The first block checked starts at 2560, and four blocks are
    // compared.
    const int settle = (int) (0.05 * rate) + blockSize; // the mixer's own 50 ms ramp

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.drive);
        Drive drive, reference;
        drive.prepare (makeSpec (rate));
        reference.prepare (makeSpec (rate));
        drive.drive = c.drive;
        reference.drive = c.actsAs;

        std::vector<float> left (blockSize), right (blockSize), refLeft (blockSize), refRight (blockSize);
        for (int start = 0; start < settle + 4 * blockSize; start += blockSize)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                // The unit under test and the reference get the same input.
                refLeft[(size_t) i] = left[(size_t) i] = testSignal (0, start + i);
                refRight[(size_t) i] = right[(size_t) i] = testSignal (1, start + i);
            }
            processBlock (drive, left.data(), right.data(), blockSize);
            processBlock (reference, refLeft.data(), refRight.data(), blockSize);

            if (start < settle)
                continue;

            for (int i = 0; i < blockSize; ++i)
            {
                // At 0 the output must equal the input itself; otherwise it must equal the
                // reference unit's output.
                const float expectedLeft = c.actsAs == 0.0f ? testSignal (0, start + i) : refLeft[(size_t) i];
                const float expectedRight = c.actsAs == 0.0f ? testSignal (1, start + i) : refRight[(size_t) i];
                ASSERT_NEAR (left[(size_t) i], expectedLeft, 1e-6f) << "sample " << start + i;
                ASSERT_NEAR (right[(size_t) i], expectedRight, 1e-6f) << "sample " << start + i;
            }
        }
    }
}

TEST_P (GrainSwitchTest, OutputFollowsTheWavesAndWeightsOfEachStretch)
{
    const auto& param = GetParam();

    int total = 0;
    for (const auto& s : param.expected)
        total += s.length;

    // Integer division renders only whole blocks; the comparison loop below stops at the last
    // rendered sample.
    const int numBlocks = total / blockSize;
    std::vector<float> input[2], output[2];
    for (int ch = 0; ch < 2; ++ch)
    {
        input[ch].resize ((size_t) (numBlocks * blockSize));
        for (int i = 0; i < numBlocks * blockSize; ++i)
            input[ch][(size_t) i] = testSignal (ch, i);
        output[ch] = input[ch];
    }

    Drive drive;
    drive.prepare (makeSpec (rate));
    drive.drive = 100.0f;

    for (int b = 0; b < numBlocks; ++b)
    {
        for (const auto& write : param.writes)
        {
            if (write.block != b)
                continue;
            if (write.wave == prepareEvent)
                drive.prepare (makeSpec (rate));
            else
                drive.wave = write.wave;
        }

        processBlock (drive, output[0].data() + b * blockSize, output[1].data() + b * blockSize, blockSize);
    }

    ReferenceWet reference[2];
    int start = 0;
    for (const auto& s : param.expected)
    {
        for (auto& r : reference)
        {
            // A prepare clears the unit's filter, so the reference clears its own filter too.
            if (s.preparedBefore)
                r.state = 0.0f;
            r.setCutoff (s.cutoff, rate);
        }

        for (int k = 0; k < s.length && start + k < numBlocks * blockSize; ++k)
        {
            // The weight at the k-th sample of a blend is (k + 1) / 882. It is 1/882 on the first
            // sample and 1 from k = 881 on, and it is ignored when the stretch has a single wave.
            const float g = std::min (1.0f, (float) (k + 1) / (float) blend);
            const auto i = (size_t) (start + k);
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_NEAR (output[ch][i], reference[ch].process (input[ch][i], s.from, s.to, g), 2e-6f)
                    << "channel " << ch << " sample " << i << " (" << k << " into the stretch to wave " << s.to << ")";
        }
        start += s.length;
    }
}

INSTANTIATE_TEST_SUITE_P (GrainTest, GrainSwitchTest, ::testing::ValuesIn (switchCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (GrainTest, NewDriveUsesDarkerCutoffUntilTheFirstWaveChange)
{
    Drive drive;
    EXPECT_EQ (drive.activeWave, 0);
    // A new unit is on wave 0 but with an 8000 Hz cutoff, not wave 0's 10000 Hz, until its first
    // wave change.
    EXPECT_EQ (drive.getToneCutoff(), 8000.0f);

    drive.prepare (makeSpec (rate));
    EXPECT_EQ (drive.getToneCutoff(), 8000.0f);
    // The crossfade is 20 ms: 882 samples at 44.1 kHz and 960 at 48 kHz.
    EXPECT_EQ (drive.crossfadeLength, 882);

    drive.prepare (makeSpec (48000.0));
    EXPECT_EQ (drive.crossfadeLength, 960);
}

// Only a cutoff at or above half the sample rate is moved, and only to 0.499 fs: a clamp at 0.45 fs used to
// darken SOFT and DRIVE at 22050 Hz to 9922.5 Hz and SOFT at 24000 Hz to 10800 Hz.
TEST (GrainTest, ToneCutoffMovesOnlyAtOrAboveHalfTheSampleRate)
{
    // 11000 Hz stays below 11025 at 22050 Hz. 11000 is at least 11000 at 22000 Hz, so it moves to
    // 0.499 * 22000 = 10978. 10000 at 16 kHz becomes 7984, while 7000 is kept. At 8 kHz both 6000
    // and 4000 become 3992.
    const struct { double rate; int wave; float cutoff; } cases[] = {
        { 22050.0, 1, 11000.0f }, { 22050.0, 0, 10000.0f }, { 24000.0, 1, 11000.0f },
        { 22000.0, 1, 10978.0f }, { 16000.0, 0, 7984.0f },  { 16000.0, 2, 7000.0f },
        { 8000.0, 3, 3992.0f },   { 8000.0, 4, 3992.0f },   { 44100.0, 1, 11000.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, wave " << c.wave);
        Drive drive;
        drive.prepare (makeSpec (c.rate));
        // The wave is first set to another one, so the target is reached through a change and gets
        // its own cutoff.
        drive.wave = c.wave == 0 ? 1 : 0; // wave 0 gets its own cutoff only through a change
        std::vector<float> left (blockSize), right (blockSize);
        processBlock (drive, left.data(), right.data(), blockSize);
        drive.wave = c.wave;
        processBlock (drive, left.data(), right.data(), blockSize);
        EXPECT_EQ (drive.getToneCutoff(), c.cutoff);

        // A new rate moves the wave's own cutoff afresh.
        drive.prepare (makeSpec (48000.0));
        EXPECT_EQ (drive.getToneCutoff(), Drive::getWaves()[(size_t) c.wave].toneCutoff);
    }
}

TEST (GrainTest, LoudInputStaysFiniteThroughEveryWaveAndCrossfade)
{
    // 1e6 overflows every series to infinity; the curves, the crossfade's end and the blend must stay finite.
    for (int from = 0; from < Drive::numWaves; ++from)
    {
        for (int to = 0; to < Drive::numWaves; ++to)
        {
            SCOPED_TRACE (testing::Message() << "wave " << from << " to " << to);
            Drive drive;
            drive.prepare (makeSpec (rate, 512));
            // Left and right get +1e6 and -1e6, so both sides of each curve are driven into
            // overflow, for all 25 pairs of from and to waves.
            drive.drive = 0.0f;
            drive.wave = from;
            std::vector<float> left (512), right (512);
            processBlock (drive, left.data(), right.data(), 512);
            drive.wave = to;

            // Blocks until the 20 ms crossfade has run out, and one after.
            for (int block = 0; block < 4; ++block)
            {
                std::fill (left.begin(), left.end(), 1.0e6f);
                std::fill (right.begin(), right.end(), -1.0e6f);
                processBlock (drive, left.data(), right.data(), 512);
                for (int i = 0; i < 512; ++i)
                    ASSERT_TRUE (std::isfinite (left[(size_t) i]) && std::isfinite (right[(size_t) i])) << "block " << block;
            }
        }
    }
}

TEST (GrainTest, EveryWaveStaysFiniteAtLowSampleRates)
{
    for (double sampleRate : { 22050.0, 22000.0, 16000.0, 11025.0, 8000.0 })
    {
        for (int w = 0; w < Drive::numWaves; ++w)
        {
            SCOPED_TRACE (testing::Message() << sampleRate << " Hz, wave " << w);
            Drive drive;
            drive.prepare (makeSpec (sampleRate, 512));
            drive.drive = 100.0f;
            drive.wave = w == 0 ? 1 : w; // wave 0 is reached through another, to get its own cutoff
            std::vector<float> left (512), right (512);
            processBlock (drive, left.data(), right.data(), 512);
            drive.wave = w;

            float peak = 0.0f;
            // One second of near full-scale sines at 1000 and 3100 Hz, both below half the lowest
            // rate, 4000 Hz.
            for (int start = 0; start < (int) sampleRate; start += 512)
            {
                for (int i = 0; i < 512; ++i)
                {
                    const auto t = (double) (start + i) / sampleRate;
                    left[(size_t) i] = (float) (0.99 * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * t));
                    right[(size_t) i] = (float) (0.99 * std::sin (juce::MathConstants<double>::twoPi * 3100.0 * t));
                }
                processBlock (drive, left.data(), right.data(), 512);
                for (int i = 0; i < 512; ++i)
                {
                    ASSERT_TRUE (std::isfinite (left[(size_t) i]) && std::isfinite (right[(size_t) i]));
                    peak = std::max ({ peak, std::abs (left[(size_t) i]), std::abs (right[(size_t) i]) });
                }
            }

            EXPECT_EQ (drive.activeWave, w);
            // The cutoff must end below half the sample rate, and the peak below 0.5.
            EXPECT_LT (drive.getToneCutoff(), sampleRate / 2.0);
            EXPECT_LT (peak, 0.5f);
        }
    }
}

TEST (GrainTest, ProcessAndWaveChangesDoNotAllocate)
{
    Drive drive;
    drive.prepare (makeSpec (48000.0, 512));
    drive.drive = 60.0f;
    std::vector<float> left (512, 0.25f), right (512, -0.25f);

    // The first block runs outside the guard, so any one-time setup is not counted.
    processBlock (drive, left.data(), right.data(), 512);

    AllocationGuard guard;
    for (int b = 0; b < 20; ++b)
    {
        if (b % 3 == 0)
            drive.wave = (b / 3) % Drive::numWaves;
        // The wave changes every third block (0, 1, 2, 3, 4, 0, 1), and block sizes alternate
        // between 512 and 37, both within the prepared maximum.
        processBlock (drive, left.data(), right.data(), b % 2 == 0 ? 512 : 37);
    }
    EXPECT_EQ (guard.count(), 0u);
}

TEST (GrainTest, ProcessorCopiesTheTruncatedDriveTypeIntoTheWave)
{
    OmbriveProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    // The raw value is written directly, as the audio thread reads it, without notifying a host.
    auto& driveType = *processor.apvts.getRawParameterValue ("DriveType");
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    const auto runBlock = [&]
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
        return processor.grain.wave.load();
    };

    // 2.7 is truncated to 2.
    driveType = 2.7f;
    EXPECT_EQ (runBlock(), 2);

    // A wave the editor stores ahead of its "DriveType" write yields to the parameter.
    processor.grain.wave = 4;
    EXPECT_EQ (runBlock(), 2);
    EXPECT_EQ (processor.grain.activeWave, 2);

    driveType = 1.0f;
    EXPECT_EQ (runBlock(), 1);

    driveType = 5.0f; // beyond the last wave
    // 5 is past the last wave, 4, and the processor then writes wave 0.
    EXPECT_EQ (runBlock(), 0);
}

TEST (GrainTest, ProcessorEffectsSectionWithDriveWowAndWideDoesNotAllocate)
{
    OmbriveProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    // Drive, Wow and Wide at 80 put all three effects in the path.
    for (const auto* id : { "Drive", "Wow", "Wide" })
        *processor.apvts.getRawParameterValue (id) = 80.0f;

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    juce::Random random (8);
    const auto fill = [&]
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, random.nextFloat() - 0.5f);
    };

    fill();
    processor.processBlock (buffer, midi);

    AllocationGuard guard;
    for (int b = 0; b < 40; ++b)
    {
        // DriveType changes at blocks 5, 15, 25 and 35, to 0, 1, 2 and 3, while the guard counts.
        if (b % 10 == 5)
            *processor.apvts.getRawParameterValue ("DriveType") = (float) (b / 10);
        fill();
        processor.processBlock (buffer, midi);
    }
    EXPECT_EQ (guard.count(), 0u);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
}
