#include "DriveShaper.h"

#include <juce_core/juce_core.h>

#include <sleef.h>

#include <algorithm>
#include <cmath>
#include <emmintrin.h>

namespace
{
constexpr float euler = juce::MathConstants<float>::euler;

// The standard library's curves, one sample at a time.
float driveCurve (float v)
{
    return (float) std::tanh (1.5 * (double) v);
}

float softCurve (float v)
{
    const float u = juce::jlimit (-10.0f, 10.0f, v);
    const float rise = std::exp (1.1f * u);
    return (rise - 1.0f) * (euler + 1.0f) / ((rise + 1.0f) * (euler - 1.0f));
}

float tubeCurve (float v)
{
    return std::atan (1.4f * v) / std::atan (1.4f);
}

float tapeCurve (float v)
{
    // The sign of v, with 0 and -0 counted positive; v / |v| would be NaN for them and for an
    // infinite v, which a loud input gives through the series.
    const float a = std::abs (v);
    const float sign = v < 0.0f ? -1.0f : 1.0f;
    return sign * (1.0f - std::exp (-4.0f * a)) / (1.0f - std::exp (-4.0f));
}

float fuzzCurve (float v)
{
    return v < 0.0f ? std::exp (4.0f * v) - 1.0f : 1.0f - std::exp (-10.0f * v);
}

// The same curves four samples at a time, each operation rounded as the scalar one is; only the
// exponentials and tanh differ, by SLEEF's error of at most one unit in the last place, and atan by 3.5.
inline __m128 select (__m128 mask, __m128 ifTrue, __m128 ifFalse) noexcept
{
    return _mm_or_ps (_mm_and_ps (mask, ifTrue), _mm_andnot_ps (mask, ifFalse));
}

struct VectorDrive
{
    // The double result is rounded to float at once, so the 3.5-ulp tanh (double ulps, 2^-27 of a float step)
    // rounds like an exact one: the curve stays within half a float step, at less than half the 1-ulp's cost.
    __m128 operator() (__m128 v) const noexcept
    {
        const auto k = _mm_set1_pd (1.5);
        const auto low = Sleef_tanhd2_u35sse2 (_mm_mul_pd (k, _mm_cvtps_pd (v)));
        const auto high = Sleef_tanhd2_u35sse2 (_mm_mul_pd (k, _mm_cvtps_pd (_mm_movehl_ps (v, v))));
        return _mm_movelh_ps (_mm_cvtpd_ps (low), _mm_cvtpd_ps (high));
    }
};

struct VectorSoft
{
    __m128 operator() (__m128 v) const noexcept
    {
        // max and min in this operand order keep jlimit's answer for NaN (NaN) and -0 (-0).
        const auto u = _mm_min_ps (_mm_set1_ps (10.0f), _mm_max_ps (_mm_set1_ps (-10.0f), v));
        const auto rise = Sleef_expf4_u10sse2 (_mm_mul_ps (_mm_set1_ps (1.1f), u));
        const auto one = _mm_set1_ps (1.0f);
        const auto numerator = _mm_mul_ps (_mm_sub_ps (rise, one), _mm_set1_ps (euler + 1.0f));
        return _mm_div_ps (numerator, _mm_mul_ps (_mm_add_ps (rise, one), _mm_set1_ps (euler - 1.0f)));
    }
};

struct VectorTube
{
    // The 3.5-ulp atan: in SSE2 code the 1-ulp one costs five times as much (about 80 instructions per stereo
    // frame); three and a half float steps are some 130 dB below the curve's output.
    __m128 operator() (__m128 v) const noexcept
    {
        return _mm_div_ps (Sleef_atanf4_u35sse2 (_mm_mul_ps (_mm_set1_ps (1.4f), v)), _mm_set1_ps (std::atan (1.4f)));
    }
};

struct VectorTape
{
    __m128 operator() (__m128 v) const noexcept
    {
        const auto a = _mm_andnot_ps (_mm_set1_ps (-0.0f), v);
        const auto sign = select (_mm_cmplt_ps (v, _mm_setzero_ps()), _mm_set1_ps (-1.0f), _mm_set1_ps (1.0f));
        const auto rise = _mm_sub_ps (_mm_set1_ps (1.0f), Sleef_expf4_u10sse2 (_mm_mul_ps (_mm_set1_ps (-4.0f), a)));
        return _mm_div_ps (_mm_mul_ps (sign, rise), _mm_set1_ps (1.0f - std::exp (-4.0f)));
    }
};

struct VectorFuzz
{
    __m128 operator() (__m128 v) const noexcept
    {
        // One exponential per sample: each half's argument goes in, each half's formula comes out.
        const auto negative = _mm_cmplt_ps (v, _mm_setzero_ps());
        const auto e = Sleef_expf4_u10sse2 (select (negative, _mm_mul_ps (_mm_set1_ps (4.0f), v),
                                                    _mm_mul_ps (_mm_set1_ps (-10.0f), v)));
        const auto one = _mm_set1_ps (1.0f);
        return select (negative, _mm_sub_ps (e, one), _mm_sub_ps (one, e));
    }
};

/** Calls f with the vector curve of the wave. */
template <typename Function>
void withVectorCurve (int wave, Function&& f)
{
    switch (wave)
    {
        case 0:  f (VectorDrive {}); break;
        case 1:  f (VectorSoft {}); break;
        case 2:  f (VectorTube {}); break;
        case 3:  f (VectorTape {}); break;
        default: f (VectorFuzz {}); break;
    }
}

struct VectorSeries
{
    explicit VectorSeries (const DriveShaper::Series& c) noexcept
    {
        for (size_t k = 0; k < c.size(); ++k)
            coefficients[k] = _mm_set1_ps (c[k]);
    }

    __m128 operator() (__m128 x) const noexcept
    {
        auto acc = coefficients[DriveShaper::numCoefficients - 1];
        for (int k = DriveShaper::numCoefficients - 2; k >= 0; --k)
            acc = _mm_add_ps (_mm_mul_ps (acc, x), coefficients[(size_t) k]);
        return acc;
    }

    __m128 coefficients[DriveShaper::numCoefficients];
};

/** Runs f (first sample index, four inputs) -> four outputs over the samples; a last partial group
    is padded with zeros, so every sample goes through the same code. */
template <typename Function>
void forEachGroupOfFour (const float* in, float* out, int numSamples, Function&& f) noexcept
{
    int j = 0;
    for (; j + 4 <= numSamples; j += 4)
        _mm_storeu_ps (out + j, f (j, _mm_loadu_ps (in + j)));

    if (j < numSamples)
    {
        alignas (16) float group[4] = {};
        std::copy (in + j, in + numSamples, group);
        _mm_store_ps (group, f (j, _mm_load_ps (group)));
        std::copy (group, group + (numSamples - j), out + j);
    }
}

float crossfadeWeight (int position, int sampleIndex, int length) noexcept
{
    return std::min (1.0f, (float) (position + sampleIndex + 1) / (float) length);
}
} // namespace

float DriveShaper::preGain() noexcept
{
    return std::pow (10.0f, 1.5f);
}

float DriveShaper::postGain() noexcept
{
    return std::pow (10.0f, -1.1f);
}

float DriveShaper::curve (int wave, float v) noexcept
{
    switch (wave)
    {
        case 0:  return driveCurve (v);
        case 1:  return softCurve (v);
        case 2:  return tubeCurve (v);
        case 3:  return tapeCurve (v);
        default: return fuzzCurve (v);
    }
}

float DriveShaper::evaluateSeries (const Series& c, float x) noexcept
{
    auto acc = c[numCoefficients - 1];
    for (int k = numCoefficients - 2; k >= 0; --k)
        acc = acc * x + c[(size_t) k];
    return acc;
}

void DriveShaper::shape (int wave, const Series& series, const float* in, float* out, int numSamples) noexcept
{
    const VectorSeries p (series);
    const auto pre = _mm_set1_ps (preGain());
    const auto post = _mm_set1_ps (postGain());

    withVectorCurve (wave, [&] (auto s)
    {
        forEachGroupOfFour (in, out, numSamples,
                            [&] (int, __m128 x) { return _mm_mul_ps (s (_mm_mul_ps (p (x), pre)), post); });
    });
}

void DriveShaper::shapeCrossfade (int fromWave, const Series& from, int toWave, const Series& to, const float* in,
                                  float* out, int numSamples, int position, int length) noexcept
{
    const VectorSeries oldSeries (from), newSeries (to);
    const auto pre = _mm_set1_ps (preGain());
    const auto post = _mm_set1_ps (postGain());
    const auto one = _mm_set1_ps (1.0f);
    const auto lengths = _mm_set1_ps ((float) length);

    const auto blend = [&] (auto oldCurve, auto newCurve, int j, __m128 x)
    {
        const auto steps = _mm_add_epi32 (_mm_set1_epi32 (position + j), _mm_set_epi32 (4, 3, 2, 1));
        const auto g = _mm_min_ps (_mm_div_ps (_mm_cvtepi32_ps (steps), lengths), one);
        const auto rest = _mm_sub_ps (one, g);
        const auto oldPart = _mm_and_ps (_mm_cmplt_ps (g, one), _mm_mul_ps (rest, oldSeries (x)));
        const auto v = _mm_mul_ps (_mm_add_ps (oldPart, _mm_mul_ps (g, newSeries (x))), pre);
        return _mm_mul_ps (_mm_add_ps (_mm_mul_ps (rest, oldCurve (v)), _mm_mul_ps (g, newCurve (v))), post);
    };

    withVectorCurve (fromWave, [&] (auto oldCurve)
    {
        withVectorCurve (toWave, [&] (auto newCurve)
        {
            forEachGroupOfFour (in, out, numSamples, [&] (int j, __m128 x) { return blend (oldCurve, newCurve, j, x); });
        });
    });
}

void DriveShaper::shapeScalar (int wave, const Series& series, const float* in, float* out, int numSamples) noexcept
{
    const float pre = preGain(), post = postGain();
    for (int j = 0; j < numSamples; ++j)
        out[j] = curve (wave, evaluateSeries (series, in[j]) * pre) * post;
}

void DriveShaper::shapeCrossfadeScalar (int fromWave, const Series& from, int toWave, const Series& to,
                                        const float* in, float* out, int numSamples, int position, int length) noexcept
{
    const float pre = preGain(), post = postGain();
    for (int j = 0; j < numSamples; ++j)
    {
        const float g = crossfadeWeight (position, j, length);
        const float oldPart = g < 1.0f ? (1.0f - g) * evaluateSeries (from, in[j]) : 0.0f;
        const float v = (oldPart + g * evaluateSeries (to, in[j])) * pre;
        out[j] = ((1.0f - g) * curve (fromWave, v) + g * curve (toWave, v)) * post;
    }
}
