#pragma once

#include <array>

/** The drive's memoryless stage over a run of samples: a wave's nine-term series, the pre gain, the
    wave's curve and the post gain, the same for every sample, so it runs four samples at a time.

    The exponentials, tanh and atan come from SLEEF (exp within 1 ulp in single precision, "TUBE"'s atan within
    3.5; "DRIVE"'s tanh in double, rounded to float, within half a float step), its SSE2 code called directly: SLEEF's dispatcher would pick
    SSE4.1 or AVX2 code on newer processors, whose last bits differ, and a session must sound the same on every
    x86-64 machine. The scalar forms compute the same with the standard library, one sample at a time: the
    reference the vector forms are held to. Nothing here allocates. */
class DriveShaper
{
public:
    static constexpr int numWaves = 5;
    static constexpr int numCoefficients = 9;
    using Series = std::array<float, numCoefficients>;

    /** The factors around the curve, 10^1.5 and 10^-1.1, in single precision. */
    static float preGain() noexcept;
    static float postGain() noexcept;

    /** One wave's curve at v: "DRIVE" in double precision, the others in single. */
    static float curve (int wave, float v) noexcept;

    /** c0 + c1 x + ... + c8 x^8 by Horner's rule. */
    static float evaluateSeries (const Series& c, float x) noexcept;

    /** out[j] = post x S(pre x P(in[j])), for the wave's curve S and the series P. in may equal out. */
    static void shape (int wave, const Series& series, const float* in, float* out, int numSamples) noexcept;

    /** A crossfade from one wave to another with the weights g = min(1, (position + j + 1) / length):
        v = pre x ((1 - g) P_from(x) + g P_to(x)) and out = post x ((1 - g) S_from(v) + g S_to(v)). The old
        series takes no part once g is 1: loud input overflows a series, and 0 x inf would be NaN. */
    static void shapeCrossfade (int fromWave, const Series& from, int toWave, const Series& to, const float* in,
                                float* out, int numSamples, int position, int length) noexcept;

    /** The same, one sample at a time with the standard library's functions. */
    static void shapeScalar (int wave, const Series& series, const float* in, float* out, int numSamples) noexcept;
    static void shapeCrossfadeScalar (int fromWave, const Series& from, int toWave, const Series& to, const float* in,
                                      float* out, int numSamples, int position, int length) noexcept;
};
