#include "DriveShaper.h"
#include "Grain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

const DriveShaper::Series& seriesOf (int wave)
{
    return Grain<float>::getWaves()[(size_t) wave].coefficients;
}

/** Inputs over the range the drive sees (the series reaches overflow near 1e5), with zeros, signs and the
    values that are not finite; 37 of them, so the last group of four is a partial one. */
std::vector<float> testInputs()
{
    std::vector<float> inputs { 0.0f, -0.0f, infinity, -infinity, notANumber, 1.0e6f, -1.0e6f, 1.0e-30f, -1.0e-30f };
    for (int i = 0; i < 28; ++i)
        inputs.push_back (-1.4f + 0.1f * (float) i + 0.0137f);
    return inputs;
}

/** Same class (NaN, infinite, zero) and, for finite values, within a few float steps of each other. */
void expectAlike (float vector, float scalar, float ulps, const char* what, float input)
{
    if (std::isnan (scalar))
    {
        EXPECT_TRUE (std::isnan (vector)) << what << " at " << input;
        return;
    }

    ASSERT_FALSE (std::isnan (vector)) << what << " at " << input;
    if (scalar == 0.0f || std::isinf (scalar))
    {
        EXPECT_EQ (vector, scalar) << what << " at " << input;
        return;
    }

    const float step = std::nextafter (std::abs (scalar), infinity) - std::abs (scalar);
    EXPECT_LE (std::abs (vector - scalar), ulps * step) << what << " at " << input << ": " << vector << " vs " << scalar;
}
} // namespace

TEST (DriveShaperTest, VectorShapeMatchesTheScalarFormForEveryWave)
{
    const auto inputs = testInputs();
    const int n = (int) inputs.size();
    std::vector<float> vector ((size_t) n), scalar ((size_t) n);

    for (int wave = 0; wave < DriveShaper::numWaves; ++wave)
    {
        SCOPED_TRACE (testing::Message() << "wave " << wave);
        DriveShaper::shape (wave, seriesOf (wave), inputs.data(), vector.data(), n);
        DriveShaper::shapeScalar (wave, seriesOf (wave), inputs.data(), scalar.data(), n);

        // Each side's exp may be one step off the true value, the scalar atan one and the vector atan three, and
        // a curve's own arithmetic (the SOFT quotient, TAPE's 1 - e) can widen that by a step or two. "DRIVE"
        // rounds a double tanh to float, which both sides do well inside half a step: the same floats.
        const float ulps = wave == 0 ? 0.0f : 4.0f;
        for (int j = 0; j < n; ++j)
            expectAlike (vector[(size_t) j], scalar[(size_t) j], ulps, "shape", inputs[(size_t) j]);
    }
}

TEST (DriveShaperTest, ShapeWorksInPlaceAndGivesSilenceForSilence)
{
    for (int wave = 0; wave < DriveShaper::numWaves; ++wave)
    {
        std::vector<float> samples (7, 0.0f);
        samples[3] = -0.0f;
        DriveShaper::shape (wave, seriesOf (wave), samples.data(), samples.data(), (int) samples.size());
        for (float s : samples)
            EXPECT_EQ (s, 0.0f) << "wave " << wave;
    }

    // "DRIVE" at 0.1: the worked example, 0.079405 after the post gain.
    float x = 0.1f;
    DriveShaper::shape (0, seriesOf (0), &x, &x, 1);
    EXPECT_NEAR (x, 0.079405f, 1e-6f);
}

TEST (DriveShaperTest, VectorCrossfadeMatchesTheScalarFormForEveryPairOfWaves)
{
    const auto inputs = testInputs();
    const int n = (int) inputs.size();
    std::vector<float> vector ((size_t) n), scalar ((size_t) n);

    struct Span
    {
        int position, length;
    };

    // A blend's start, its middle, and one that reaches its end within the run (weight 1 from sample 5 on).
    const Span spans[] { { 0, 882 }, { 400, 960 }, { 955, 960 } };

    for (int from = 0; from < DriveShaper::numWaves; ++from)
    {
        for (int to = 0; to < DriveShaper::numWaves; ++to)
        {
            for (const auto& span : spans)
            {
                SCOPED_TRACE (testing::Message() << "wave " << from << " to " << to << " from " << span.position);
                DriveShaper::shapeCrossfade (from, seriesOf (from), to, seriesOf (to), inputs.data(), vector.data(), n,
                                             span.position, span.length);
                DriveShaper::shapeCrossfadeScalar (from, seriesOf (from), to, seriesOf (to), inputs.data(),
                                                   scalar.data(), n, span.position, span.length);

                for (int j = 0; j < n; ++j)
                    expectAlike (vector[(size_t) j], scalar[(size_t) j], 4.0f, "crossfade", inputs[(size_t) j]);

                // Past the blend's end an overflowed old series must not turn loud input into NaN.
                if (span.position == 955)
                {
                    EXPECT_FALSE (std::isnan (vector[5])) << "1e6 at weight 1";
                }
            }
        }
    }
}
