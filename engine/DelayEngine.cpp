/*
 * A stereo or mono feedback delay with a ring of about six seconds per channel. prepare sizes the
 * rings and derives smoothing coefficients from the sample rate. setParameters turns milliseconds,
 * percent and hertz into targets, and snaps to them on the first call after prepare. For each
 * sample, process glides delay, feedback, Pong, freeze and filter mix towards those targets and
 * reads the ring behind the write index by Catmull-Rom. It filters and DC-blocks that read, writes
 * the soft-clipped input plus feedback back, and pushes peaks into meter rings that another thread
 * reads.
 */
#include "DelayEngine.h"

#include "CubicInterpolate.h"
#include "Lcg48.h"

#include <cmath>
#include <emmintrin.h>
#include <limits>

namespace
{
// With the largest random offset (+15 %) and jump (+20 %) the read distance is 1.38 times the target.
constexpr double maxReadFactor = 1.38;
// Random offsets move the delay goal by up to ±15 % of the target, scaled by randomAmount.
constexpr double randomOffsetDepth = 0.15;
// Jumps scale the read distance by up to ±20 % more, on top of the smoothed delay.
constexpr double jumpDepth = 0.2;
// While a cut frequency glides, its filters are rebuilt once every 32 samples rather than every
// sample.
constexpr int cutRefreshInterval = 32;

// Transposed direct form II with a0 taken as 1: state holds the two delayed partial sums carried
// to the next sample.
inline void biquad (const BiquadCoefficients& c, double (&state)[2], double x, double& out) noexcept
{
    out = c.b0 * x + state[0];
    state[0] = c.b1 * x - c.a1 * out + state[1];
    state[1] = c.b2 * x - c.a2 * out;
}

/** A written sample: never non-finite, and bounded by the soft clip. */
inline float guardedClip (double w) noexcept
{
    // The value is narrowed to float before the test, so a finite double too large for float also
    // counts as non-finite and writes silence.
    const auto x = (float) w;
    return std::isfinite (x) ? DelayEngine::softClip (x) : 0.0f;
}

/** A cut frequency that cannot be taken to a log falls to the filter's lowest frequency. */
inline float usableCutHz (float hz, float lowest) noexcept
{
    // NaN fails both tests, so it also falls to lowest.
    return std::isfinite (hz) && hz > 0.0f ? hz : lowest;
}

/** Where a read at a position in [0, length) of a ring falls: its four neighbours and the fraction. */
struct RingTap
{
    // Ring indices of the samples one before, at, one after and two after the read point.
    int iMinus1, i0, i1, i2;
    double t;
};

inline RingTap tapAt (int length, double position) noexcept
{
    RingTap tap;
    // process wraps its positions to be non-negative first, so truncation acts as a floor and t
    // lies in [0, 1).
    tap.i0 = (int) position;
    tap.t = position - tap.i0;

    // A position just below zero that had the length added can round up to the length itself.
    if (tap.i0 >= length)
        tap.i0 -= length;

    // The ring wraps on both sides of the read point, so a read across the end stays continuous.
    tap.iMinus1 = tap.i0 == 0 ? length - 1 : tap.i0 - 1;
    // Example with length 100 and position 99.5: i0 is 99, t is 0.5, iMinus1 is 98, i1 wraps to 0
    // and i2 to 1.
    tap.i1 = tap.i0 + 1;
    if (tap.i1 >= length)
        tap.i1 -= length;
    tap.i2 = tap.i1 + 1;
    if (tap.i2 >= length)
        tap.i2 -= length;

    return tap;
}

/** Catmull-Rom read of a ring at a tap. */
inline double readRing (const float* b, const RingTap& tap) noexcept
{
    return cubicInterpolate ((double) b[tap.iMinus1], (double) b[tap.i0], (double) b[tap.i1], (double) b[tap.i2], tap.t);
}

/** The two channels' read, feedback filters and DC blocker side by side in one register each: every lane
    takes the scalar code's operations in its order, so each channel rounds exactly as alone. */
class StereoFeedbackPath
{
public:
    // Channel 0 goes into the low lane and channel 1 into the high lane of each register; loading
    // dcIn unaligned puts element 0 low as well.
    StereoFeedbackPath (const double (&highPass)[2][2], const double (&lowPass)[2][2], const double (&dcIn)[2],
                        const double (&dcOut)[2]) noexcept
        : hp0 (pair (highPass[0][0], highPass[1][0])), hp1 (pair (highPass[0][1], highPass[1][1])),
          lp0 (pair (lowPass[0][0], lowPass[1][0])), lp1 (pair (lowPass[0][1], lowPass[1][1])),
          dcInput (_mm_loadu_pd (dcIn)), dcOutput (_mm_loadu_pd (dcOut))
    {
    }

    // process must call this after its loop for stereo, or the next block starts from stale filter
    // and DC-blocker state.
    void store (double (&highPass)[2][2], double (&lowPass)[2][2], double (&dcIn)[2], double (&dcOut)[2]) const noexcept
    {
        unpair (hp0, highPass[0][0], highPass[1][0]);
        unpair (hp1, highPass[0][1], highPass[1][1]);
        unpair (lp0, lowPass[0][0], lowPass[1][0]);
        unpair (lp1, lowPass[0][1], lowPass[1][1]);
        _mm_storeu_pd (dcIn, dcInput);
        _mm_storeu_pd (dcOut, dcOutput);
    }

    // Both channels share one set of coefficients, so each value is copied into both lanes.
    void setCoefficients (const BiquadCoefficients& highPass, const BiquadCoefficients& lowPass, double dcCoef) noexcept
    {
        hpCoefficients = broadcast (highPass);
        lpCoefficients = broadcast (lowPass);
        dc = _mm_set1_pd (dcCoef);
    }

    /** One sample of both channels: the reads into read, the DC blocker's outputs into f. */
    void process (float* const (&lines)[2], const RingTap& tap, bool fading, const RingTap& fadeTap, double jumpPosition,
                  float mix, double (&read)[2], double (&f)[2]) noexcept
    {
        // While fading, the read moves linearly from the current tap to the jump target as
        // jumpPosition goes from 0 to 1.
        auto r = readPair (lines, tap);
        if (fading)
            r = _mm_add_pd (r, _mm_mul_pd (_mm_sub_pd (readPair (lines, fadeTap), r), _mm_set1_pd (jumpPosition)));

        // High-pass, then low-pass, then a blend with the unfiltered read by mix, then the DC
        // blocker: out = y − previous y + dc × previous out.
        const auto h = biquad (hpCoefficients, hp0, hp1, r);
        const auto l = biquad (lpCoefficients, lp0, lp1, h);
        const auto y = _mm_add_pd (r, _mm_mul_pd (_mm_sub_pd (l, r), _mm_set1_pd ((double) mix)));
        const auto out = _mm_add_pd (_mm_sub_pd (y, dcInput), _mm_mul_pd (dc, dcOutput));
        dcInput = y;
        dcOutput = out;

        _mm_storeu_pd (read, r);
        _mm_storeu_pd (f, out);
    }

private:
    struct Coefficients
    {
        __m128d b0, b1, b2, a1, a2;
    };

    // _mm_set_pd takes the high lane first, so channel 0 lands in the low lane.
    static __m128d pair (double channel0, double channel1) noexcept { return _mm_set_pd (channel1, channel0); }

    static void unpair (__m128d v, double& channel0, double& channel1) noexcept
    {
        channel0 = _mm_cvtsd_f64 (v);
        // The high lane is copied down so that its value can be extracted as a scalar.
        channel1 = _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v));
    }

    static Coefficients broadcast (const BiquadCoefficients& c) noexcept
    {
        return { _mm_set1_pd (c.b0), _mm_set1_pd (c.b1), _mm_set1_pd (c.b2), _mm_set1_pd (c.a1), _mm_set1_pd (c.a2) };
    }

    // The same recurrence as the scalar biquad, lane for lane, with the same operation order.
    static __m128d biquad (const Coefficients& c, __m128d& s0, __m128d& s1, __m128d x) noexcept
    {
        const auto out = _mm_add_pd (_mm_mul_pd (c.b0, x), s0);
        s0 = _mm_add_pd (_mm_sub_pd (_mm_mul_pd (c.b1, x), _mm_mul_pd (c.a1, out)), s1);
        s1 = _mm_sub_pd (_mm_mul_pd (c.b2, x), _mm_mul_pd (c.a2, out));
        return out;
    }

    /** cubicInterpolate of both rings at one tap. */
    static __m128d readPair (float* const (&lines)[2], const RingTap& tap) noexcept
    {
        // The coefficients are formed in the same order as in cubicInterpolate, and the result is
        // evaluated in the same Horner order.
        const auto at = [&lines] (int i) { return pair ((double) lines[0][i], (double) lines[1][i]); };
        const auto yMinus1 = at (tap.iMinus1), y0 = at (tap.i0), y1 = at (tap.i1), y2 = at (tap.i2);
        const auto half = _mm_set1_pd (0.5);
        const auto c1 = _mm_mul_pd (half, _mm_sub_pd (y1, yMinus1));
        const auto c2 = _mm_sub_pd (_mm_add_pd (_mm_sub_pd (yMinus1, _mm_mul_pd (_mm_set1_pd (2.5), y0)),
                                                _mm_mul_pd (_mm_set1_pd (2.0), y1)),
                                    _mm_mul_pd (half, y2));
        const auto c3 = _mm_add_pd (_mm_mul_pd (_mm_set1_pd (1.5), _mm_sub_pd (y0, y1)),
                                    _mm_mul_pd (half, _mm_sub_pd (y2, yMinus1)));
        const auto t = _mm_set1_pd (tap.t);
        return _mm_add_pd (_mm_mul_pd (_mm_add_pd (_mm_mul_pd (_mm_add_pd (_mm_mul_pd (c3, t), c2), t), c1), t), y0);
    }

    // Lane 0 holds channel 0 and lane 1 holds channel 1; hp0/hp1 and lp0/lp1 are the two state
    // words of each filter.
    __m128d hp0, hp1, lp0, lp1, dcInput, dcOutput;
    Coefficients hpCoefficients {}, lpCoefficients {};
    __m128d dc {};
};
} // namespace

// Zeroing the meter rings means a reader that runs before the first process sees silence.
DelayEngine::DelayEngine()
{
    for (auto& ring : meterRings)
        for (auto& entry : ring)
            entry.store (0.0f, std::memory_order_relaxed);
}

DelayEngine::~DelayEngine() = default;

void DelayEngine::prepare (double newSampleRate, int newNumChannels)
{
    sampleRate = newSampleRate;
    // Clamped to the range 1 to 2: process leaves any third channel and beyond untouched, and a
    // request for none still gets one.
    numChannels = juce::jlimit (1, 2, newNumChannels);

    // Six seconds plus 8 guard samples; at 48 kHz that is 288008 samples per channel.
    bufferLength = (int) std::ceil (6.0 * sampleRate) + 8;
    for (auto& buffer : delayBuffers)
        buffer.assign ((size_t) bufferLength, 0.0f);

    // Each stage of the two-stage delay glide is a one-pole filter. Growing delays use a time
    // constant of 0.3 s and shrinking ones 0.175 s, so the delay shortens faster than it
    // lengthens.
    delayCoefUp = 1.0 - std::exp (-1.0 / (0.6 * 0.5 * sampleRate));
    delayCoefDown = 1.0 - std::exp (-1.0 / (0.35 * 0.5 * sampleRate));
    // A one-pole coefficient with a 20 ms time constant, shared by feedback, Pong, freeze and
    // filter mix; jump crossfades are linear over 20 ms.
    smoothCoef = 1.0 - std::exp (-1.0 / (0.02 * sampleRate));
    jumpFadeStep = 1.0 / (0.02 * sampleRate);

    // Round half to even: 110 samples per entry at 44.1 kHz, 120 at 48 kHz.
    meterInterval = std::max (1, (int) std::nearbyint (sampleRate * 2.5 * 0.001));

    // The pole of the one-pole DC blocker applied after the feedback filters; it moves closer to 1
    // as the sample rate rises.
    dcCoef = std::exp (-62.83185307179586 / sampleRate);

    // Cut frequencies glide on their logarithm over floor(0.05 × sampleRate) steps, and
    // refreshCutFilters advances them 32 steps at a time.
    const int cutRampSteps = (int) std::floor (0.05 * sampleRate);
    lowCutLog.reset (cutRampSteps);
    highCutLog.reset (cutRampSteps);

    // Clearing every per-sample state makes a re-prepare start silent; initialised being false
    // makes the next setParameters snap to its targets.
    writeIndex = 0;
    for (int ch = 0; ch < 2; ++ch)
    {
        highPassState[ch][0] = highPassState[ch][1] = 0.0;
        lowPassState[ch][0] = lowPassState[ch][1] = 0.0;
        dcInput[ch] = dcOutput[ch] = 0.0;
    }
    currentJump = nextJump = randomOffset = 0.0;
    jumpCounter = randomCountdown = 0;
    freezeFade = smoothedPong = 0.0f;
    jumpFade = 1.0;
    primed = initialised = false;
    // After usableCutHz no cut frequency can be −1, so the first setParameters always sets both
    // filters.
    lastLowCutHz = lastHighCutHz = -1.0f;
}

void DelayEngine::setParameters (double delayMs, float feedbackPercent, float lowCutHz, float highCutHz)
{
    // Written so that a NaN delay also lands on the 4-sample floor.
    const double d = delayMs * 0.001 * sampleRate;
    // Example at 48 kHz: 500 ms gives 24000 samples. The ceiling of 288000 / 1.38 ≈ 208696 keeps
    // even the longest read inside the ring.
    targetDelay = d >= 4.0 ? std::min ((bufferLength - 8) / maxReadFactor, d) : 4.0;

    // A NaN would stick in the feedback smoother for good.
    const float feedback = std::isfinite (feedbackPercent) ? feedbackPercent * 0.01f : 0.0f;
    // The range 0 to 1.2 lets feedback exceed unity; guardedClip keeps each written sample below 1
    // in magnitude.
    feedbackTarget = juce::jlimit (0.0f, 1.2f, feedback);

    // These floors match makeButterworth's lowest frequencies: 5 Hz for the high-pass and 20 Hz
    // for the low-pass.
    lowCutHz = usableCutHz (lowCutHz, 5.0f);
    highCutHz = usableCutHz (highCutHz, 20.0f);

    // Only a changed frequency restarts its glide. Before the first call after prepare, the glide
    // is skipped and the coefficients are built at once.
    if (lowCutHz != lastLowCutHz)
    {
        lowCutLog.setTargetValue (std::log ((double) lowCutHz));
        if (! initialised)
        {
            lowCutLog.setCurrentAndTargetValue (std::log ((double) lowCutHz));
            highPass = makeHighPassCoefficients (lowCutHz);
        }
        lastLowCutHz = lowCutHz;
    }

    if (highCutHz != lastHighCutHz)
    {
        highCutLog.setTargetValue (std::log ((double) highCutHz));
        if (! initialised)
        {
            highCutLog.setCurrentAndTargetValue (std::log ((double) highCutHz));
            lowPass = makeLowPassCoefficients (highCutHz);
        }
        lastHighCutHz = highCutHz;
    }

    // The first call after prepare snaps delay and feedback to their targets rather than gliding
    // from stale values.
    if (! initialised)
    {
        delayStage1 = smoothedDelay = targetDelay;
        smoothedFeedback = feedbackTarget;
        initialised = true;
    }
}

BiquadCoefficients DelayEngine::makeButterworth (double hz, double lowestHz, bool highPassType) const
{
    // The clamp keeps w below Nyquist; at 48 kHz no cut frequency goes above 21600 Hz.
    const double f = juce::jlimit (lowestHz, 0.45 * sampleRate, hz);
    const double w = juce::MathConstants<double>::twoPi * f / sampleRate;
    const double c = std::cos (w);
    // Q is 1/√2; every coefficient is divided by a0 = 1 + alpha, so the biquads can take a0 as 1.
    const double alpha = std::sin (w) / std::sqrt (2.0);
    const double d = 1.0 + alpha;

    BiquadCoefficients k {};
    k.a1 = -2.0 * c / d;
    k.a2 = (1.0 - alpha) / d;

    if (highPassType)
    {
        k.b0 = k.b2 = (1.0 + c) / 2.0 / d;
        k.b1 = -(1.0 + c) / d;
    }
    else
    {
        k.b0 = k.b2 = (1.0 - c) / 2.0 / d;
        k.b1 = (1.0 - c) / d;
    }

    return k;
}

BiquadCoefficients DelayEngine::makeHighPassCoefficients (double hz) const
{
    return makeButterworth (hz, 5.0, true);
}

BiquadCoefficients DelayEngine::makeLowPassCoefficients (double hz) const
{
    return makeButterworth (hz, 20.0, false);
}

// Linear up to a magnitude of 0.7, then a tanh knee that approaches but never reaches 1; value and
// slope are continuous at 0.7. Example: 1.0 maps to 0.7 + 0.3 × tanh(1) ≈ 0.928.
float DelayEngine::softClip (float x) noexcept
{
    const float magnitude = std::abs (x);
    if (magnitude <= 0.7f)
        return x;

    const float shaped = 0.7f + 0.3f * std::tanh ((magnitude - 0.7f) / 0.3f);
    return x < 0.0f ? -shaped : shaped;
}

double DelayEngine::readInterpolated (int channel, double position) const noexcept
{
    return readRing (delayBuffers[channel].data(), tapAt (bufferLength, position));
}

// Once a glide has ended, the exact last frequency is used instead of exp of its logarithm.
void DelayEngine::refreshCutFilters()
{
    lowCutLog.skip (cutRefreshInterval);
    highCutLog.skip (cutRefreshInterval);

    highPass = makeHighPassCoefficients (lowCutLog.isSmoothing() ? std::exp (lowCutLog.getCurrentValue())
                                                                 : (double) lastLowCutHz);
    lowPass = makeLowPassCoefficients (highCutLog.isSmoothing() ? std::exp (highCutLog.getCurrentValue())
                                                                : (double) lastHighCutHz);
}

void DelayEngine::process (juce::AudioBuffer<float>& block)
{
    // With a mono prepare, only channel 0 of a stereo block is processed.
    const int n = std::min (block.getNumChannels(), numChannels);
    const int numSamples = block.getNumSamples();

    if (n > 0 && bufferLength > 0)
    {
        const bool stereo = n == 2;
        const float freezeTarget = freeze ? 1.0f : 0.0f;
        const float filterTarget = filtersEnabled ? 1.0f : 0.0f;
        bool ramping = lowCutLog.isSmoothing() || highCutLog.isSmoothing();
        // Zero makes the first sample of a ramping block refresh at once.
        int refreshCountdown = 0;

        float* out[2] = { block.getWritePointer (0), stereo ? block.getWritePointer (1) : nullptr };
        float* lines[2] = { delayBuffers[0].data(), delayBuffers[1].data() };
        const auto c20 = (float) smoothCoef;
        const double jumpMinimum = 0.02 * sampleRate;
        const int ringLength = bufferLength;
        const double length = (double) ringLength;

        // The per-sample state lives in locals for the loop: the block and ring writes are floats too,
        // so float members would have to be reloaded after every one of them.
        double stage1 = delayStage1, delay = smoothedDelay;
        float feedback = smoothedFeedback, pong = smoothedPong, fade = freezeFade, mix = filterMix;
        double jump = currentJump, upcomingJump = nextJump, jumpPosition = jumpFade, offset = randomOffset;
        int jumpCount = jumpCounter, randomCount = randomCountdown, write = writeIndex, meterCount = meterCounter;
        std::uint64_t rng = rngState;
        float peaks[2] = { meterPeaks[0], meterPeaks[1] };
        BiquadCoefficients hp = highPass, lp = lowPass;

        StereoFeedbackPath stereoPath (highPassState, lowPassState, dcInput, dcOutput);
        stereoPath.setCoefficients (hp, lp, dcCoef);

        // The Pong loudness correction changes only while its smoother moves.
        float gainPong = std::numeric_limits<float>::quiet_NaN();
        double pongGain = 1.0;

        for (int i = 0; i < numSamples; ++i)
        {
            if (ramping && --refreshCountdown <= 0)
            {
                refreshCountdown = cutRefreshInterval;
                refreshCutFilters();
                hp = highPass;
                lp = lowPass;
                stereoPath.setCoefficients (hp, lp, dcCoef);
                ramping = lowCutLog.isSmoothing() || highCutLog.isSmoothing();
            }

            // The countdown starts at zero after prepare, so the first sample draws. Each draw
            // sets a new interval of 0.7 to 2.5 s; while frozen, the offset is kept.
            if (--randomCount <= 0)
            {
                const double u = Lcg48::nextFraction (rng);
                randomCount = (int) ((0.7 + 1.8 * u) * sampleRate);
                if (! freeze)
                    offset = (2.0 * Lcg48::nextFraction (rng) - 1.0) * randomAmount * randomOffsetDepth;
            }

            // Example: a target of 24000 samples with an offset of 0.1 gives a goal of 26400, and
            // two cascaded one-pole stages glide towards it.
            const double delayGoal = (1.0 + offset) * targetDelay;
            const double k = delayGoal > delay ? delayCoefUp : delayCoefDown;
            stage1 += (delayGoal - stage1) * k;
            delay += (stage1 - delay) * k;

            feedback += (feedbackTarget - feedback) * c20;
            pong += (pongAmount - pong) * c20;
            fade += (freezeTarget - fade) * c20;
            mix += (filterTarget - mix) * c20;

            // Only a draw clears the count and none comes while frozen, so a long freeze must not overflow it.
            if (jumpCount < std::numeric_limits<int>::max())
                ++jumpCount;
            // A jump is drawn once at least one delay length, and at least 20 ms, has passed since
            // the last draw. The previous crossfade must have ended and freeze must be off. A draw
            // equal to the current jump starts no fade.
            if (jumpCount >= std::max (delay, jumpMinimum) && jumpPosition >= 1.0 && ! freeze)
            {
                jumpCount = 0;
                upcomingJump = (2.0 * Lcg48::nextFraction (rng) - 1.0) * randomAmount * jumpDepth;
                if (upcomingJump != jump)
                    jumpPosition = 0.0;
            }

            const bool fading = jumpPosition < 1.0;
            double read[2] = { 0.0, 0.0 };
            double f[2] = { 0.0, 0.0 };

            // Both channels read at the same points.
            double p = write - (1.0 + jump) * delay;
            // The read point is wrapped into [0, length) before tapAt splits it.
            while (p < 0.0)
                p += length;
            const auto tap = tapAt (ringLength, p);
            RingTap fadeTap {};
            if (fading)
            {
                // The second tap reads at the upcoming jump's distance so the crossfade can move
                // towards it.
                double p2 = write - (1.0 + upcomingJump) * delay;
                while (p2 < 0.0)
                    p2 += length;
                fadeTap = tapAt (ringLength, p2);
            }

            if (stereo)
            {
                stereoPath.process (lines, tap, fading, fadeTap, jumpPosition, mix, read, f);
            }
            else
            {
                // Mono runs the same steps as one stereo lane, but on the member state directly.
                double r = readRing (lines[0], tap);
                if (fading)
                    r += (readRing (lines[0], fadeTap) - r) * jumpPosition;

                read[0] = r;

                double h, l;
                biquad (hp, highPassState[0], r, h);
                biquad (lp, lowPassState[0], h, l);

                // A mix of 0 passes the unfiltered read and a mix of 1 passes the fully filtered
                // one.
                const double y = r + (l - r) * (double) mix;
                f[0] = y - dcInput[0] + dcCoef * dcOutput[0];
                dcInput[0] = y;
                dcOutput[0] = f[0];
            }

            const double fb = feedback;

            if (stereo)
            {
                const float left = out[0][i];
                const float right = out[1][i];
                // The Pong crossfade is full from a Pong of 0.1 upwards; for example, a Pong of
                // 0.05 gives a cf of 0.5.
                const float cf = std::min (10.0f * pong, 1.0f);
                const double c = cf;

                // At full cf, the left line takes the mono sum of the input and the right line
                // takes no input.
                const float inputLeft = left + cf * ((left + right) / 2.0f - left);
                const float inputRight = (1.0f - cf) * right;
                // At full cf, an echo passes from left to right at full level and returns scaled
                // by fb², so a loop of both lines costs fb². At zero cf, each line feeds itself by
                // fb.
                const float w0 = guardedClip ((c * fb * fb * f[1] + (1.0 - c) * fb * f[0]) + inputLeft);
                const float w1 = guardedClip ((c * f[0] + (1.0 - c) * fb * f[1]) + inputRight);

                // As fade nears 1 under freeze, the lines rewrite what they read, crossed over at
                // full cf so the ping-pong keeps alternating; input and feedback fade out.
                const double a0 = read[0] + (read[1] - read[0]) * c;
                const double a1 = read[1] + (read[0] - read[1]) * c;
                const auto written0 = (float) (w0 + (a0 - w0) * (double) fade);
                const auto written1 = (float) (w1 + (a1 - w1) * (double) fade);
                lines[0][write] = written0;
                lines[1][write] = written1;

                const double pd = pong;
                if (! (pong == gainPong))
                {
                    gainPong = pong;
                    // Example: a Pong of 0.1 gives a cf of 1, a pongGain of about 0.990 and a
                    // width of 0.1, so the output is near-mono and almost doubled. A Pong of 1
                    // gives about 0.414 and full width.
                    pongGain = 2.0 / std::sqrt (1.0 + pd * pd) - 1.0;
                }
                const double g = 1.0 + c * pongGain;
                const double m = (f[0] + f[1]) / 2.0;
                const double s = (f[0] - f[1]) / 2.0;
                const double width = 1.0 - c + c * pd;
                // The output carries only the wet signal built from f; the dry input is not passed
                // through.
                out[0][i] = (float) (g * (m + s * width));
                out[1][i] = (float) (g * (m - s * width));

                peaks[0] = std::max (peaks[0], std::abs (written0));
                peaks[1] = std::max (peaks[1], std::abs (written1));
            }
            else
            {
                const float w = guardedClip (fb * f[0] + out[0][i]);
                const auto written = (float) (w + (read[0] - w) * (double) fade);
                lines[0][write] = written;
                out[0][i] = (float) f[0];

                peaks[0] = std::max (peaks[0], std::abs (written));
                // The single channel's peak fills both meter lanes.
                peaks[1] = peaks[0];
            }

            if (++meterCount >= meterInterval)
            {
                // Both rings first, then the index, then the count: a reader that sees the count sees the entry.
                const int slot = meterWriteIndex.load (std::memory_order_relaxed);
                meterRings[0][slot].store (peaks[0], std::memory_order_relaxed);
                meterRings[1][slot].store (peaks[1], std::memory_order_relaxed);
                // The mask wraps correctly only if meterRingSize is a power of two.
                meterWriteIndex.store ((slot + 1) & (meterRingSize - 1), std::memory_order_relaxed);
                meterPushCount.fetch_add (1, std::memory_order_release);
                // Because the peaks reset for each entry, every entry holds the peak of
                // meterInterval written samples.
                peaks[0] = peaks[1] = 0.0f;
                meterCount = 0;
            }

            if (fading)
            {
                jumpPosition += jumpFadeStep;
                if (jumpPosition >= 1.0)
                {
                    jumpPosition = 1.0;
                    // After the crossfade completes, the upcoming jump becomes current, and later
                    // reads use a single tap until the next draw.
                    jump = upcomingJump;
                }
            }

            if (++write >= ringLength)
                write = 0;
        }

        // The mono path updated the member state directly, so only the stereo registers need
        // writing back.
        if (stereo)
            stereoPath.store (highPassState, lowPassState, dcInput, dcOutput);

        // Saving the locals back carries the glide, jump, random, ring and meter state into the
        // next block.
        delayStage1 = stage1;
        smoothedDelay = delay;
        smoothedFeedback = feedback;
        smoothedPong = pong;
        freezeFade = fade;
        filterMix = mix;
        currentJump = jump;
        nextJump = upcomingJump;
        jumpFade = jumpPosition;
        randomOffset = offset;
        jumpCounter = jumpCount;
        randomCountdown = randomCount;
        writeIndex = write;
        meterCounter = meterCount;
        rngState = rng;
        meterPeaks[0] = peaks[0];
        meterPeaks[1] = peaks[1];
    }

    // This is stored even when no channel is processed, so a reader always sees the clamped delay
    // in milliseconds; the 4-sample floor at 48 kHz reads as about 0.083 ms.
    targetDelayMs.store ((float) (targetDelay * 1000.0 / sampleRate), std::memory_order_relaxed);
}
