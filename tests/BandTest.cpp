/*
 * Tests the three peak bands and the two cut filters. Parameter IDs and their place in the layout
 * come first. The display coefficients are compared with JUCE's peak filter and with the cut
 * designs written out here, at new rates, before prepare, near Nyquist, and while other threads
 * write parameters or move the cuts during prepare. The BandAudioTest cases render audio through a
 * wet-only processor and read single DFT bins. They check the response against the drawn curve,
 * click-free changes, the 10 ms crossfade, bit-exact bypass, no allocation and stability over ten
 * seconds of noise.
 */
#include "AllocationGuard.h"
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <cstring>
#include <thread>

using namespace testing_helpers;

namespace
{
using Coefficients = juce::dsp::IIR::Coefficients<float>;
constexpr float pi = 3.1415927f;
constexpr float damping = 1.4142271f;

// The five raw values are b0, b1, b2, a1, a2 with a0 divided out, which is why magnitude rebuilds
// them with a0 = 1.
std::array<float, 5> coefficientsOf (const Coefficients& c)
{
    const auto* r = c.getRawCoefficients();
    return { r[0], r[1], r[2], r[3], r[4] };
}

std::array<float, 5> readBand (const OmbriveProcessor& p, int index)
{
    Coefficients c;
    p.bands[(size_t) index].readDisplayCoefficients (c);
    return coefficientsOf (c);
}

std::array<float, 5> peak (double fs, float frequency, float q, float gainDb)
{
    // The framework takes linear gain: 6 dB becomes 10^0.3, about 1.995.
    return coefficientsOf (Coefficients (juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (
        fs, frequency, q, std::pow (10.0f, gainDb / 20.0f))));
}

// The cut curves' own second-order design, written out independently.
std::array<float, 5> lowCut (float fs, float f)
{
    // Bilinear prewarp. The numerator n, -2n, n sums to zero, so the low cut has a zero at DC.
    const float k = std::tan (pi * f / fs);
    const float n = 1.0f / (k * damping + 1.0f + k * k);
    return { n, -2.0f * n, n, 2.0f * n * (k * k - 1.0f), n * (1.0f - damping * k + k * k) };
}

std::array<float, 5> highCut (float fs, float f)
{
    // The high cut mirrors it with 1/tan, and its numerator n, 2n, n has alternating sum zero, so
    // it has a zero at Nyquist.
    const float c = 1.0f / std::tan (pi * f / fs);
    const float n = 1.0f / (c * damping + 1.0f + c * c);
    return { n, 2.0f * n, n, 2.0f * n * (1.0f - c * c), n * (1.0f - damping * c + c * c) };
}

double magnitude (const std::array<float, 5>& c, double frequency, double fs)
{
    return Coefficients (c[0], c[1], c[2], 1.0f, c[3], c[4]).getMagnitudeForFrequency (frequency, fs);
}

void expectNear (const std::array<float, 5>& actual, const std::array<float, 5>& expected, float tolerance = 1.0e-6f)
{
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], tolerance) << "coefficient " << i;
}

std::array<float, 5> readCut (const OmbriveProcessor& p, bool low)
{
    Coefficients c;
    if (low)
        p.readLowCutDisplayCoefficients (c);
    else
        p.readHighCutDisplayCoefficients (c);
    return coefficientsOf (c);
}
} // namespace

TEST (BandTest, MakeBandParameterIdJoinsPeakNumberAndSuffix)
{
    const struct { int band; const char* suffix; const char* id; } cases[] = {
        { 1, "On", "Peak1On" }, { 3, "Q", "Peak3Q" }, { 2, "Gain", "Peak2Gain" }, { 1, "Freq", "Peak1Freq" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (makeBandParameterID (c.band, c.suffix), juce::String (c.id));
}

TEST (BandTest, LayoutAndBandsUseTheSameBandIds)
{
    OmbriveProcessor p;
    const auto& parameters = p.getParameters();
    const char* suffixes[] = { "On", "Freq", "Gain", "Q" };

    // Parameters 18 to 29 are the bands', four each in On, Freq, Gain, Q order: i = 5 is band 2's
    // Freq.
    for (int i = 0; i < 12; ++i)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[18 + i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->paramID, makeBandParameterID (1 + i / 4, suffixes[i % 4]));
    }

    for (int b = 0; b < 3; ++b)
    {
        EXPECT_EQ (p.bands[(size_t) b].bandNumber, b + 1);
        // The band reads gain through the same atomic the tree owns, not a copy.
        EXPECT_EQ (p.bands[(size_t) b].gainValue, p.apvts.getRawParameterValue (makeBandParameterID (b + 1, "Gain")));
        EXPECT_TRUE (p.bands[(size_t) b].active.load()) << "a new processor's bands are active";
    }
}

TEST (BandTest, ActiveFollowsOnAndGainAndOnLeavesCoefficients)
{
    OmbriveProcessor p;
    p.prepareToPlay (48000.0, 512);
    auto& band = p.bands[1];

    setParameter (p, "Peak2Gain", 0.0f);
    // A band at exactly 0 dB counts as inactive, and any nonzero gain makes it active.
    EXPECT_FALSE (band.active.load());
    setParameter (p, "Peak2Gain", 0.01f);
    EXPECT_TRUE (band.active.load());

    const auto before = readBand (p, 1);
    setParameter (p, "Peak2On", 0.0f);
    EXPECT_FALSE (band.active.load());
    // Switching off leaves the curve untouched, so switching on again resumes the same
    // coefficients.
    EXPECT_EQ (readBand (p, 1), before);
    EXPECT_EQ (coefficientsOf (*band.displayCoefficients), before);
}

TEST (BandTest, DisplayCoefficientsAreTheFrameworksPeakFilterAndUnityAtZeroDb)
{
    OmbriveProcessor p;
    p.prepareToPlay (48000.0, 512);

    setParameter (p, "Peak1Freq", 1000.0f);
    setParameter (p, "Peak1Gain", 6.0f);
    const auto expected = peak (48000.0, 1000.0f, raw (p, "Peak1Q"), raw (p, "Peak1Gain"));
    expectNear (readBand (p, 0), expected);
    expectNear (coefficientsOf (*p.bands[0].displayCoefficients), expected);

    setParameter (p, "Peak1Gain", 0.0f);
    const auto unity = readBand (p, 0);
    // At 0 dB the peak's numerator equals its denominator (b0 = 1, b1 = a1, b2 = a2), a flat
    // transfer of 1.
    EXPECT_FLOAT_EQ (unity[0], 1.0f);
    EXPECT_FLOAT_EQ (unity[1], unity[3]);
    EXPECT_FLOAT_EQ (unity[2], unity[4]);
}

TEST (BandTest, CutCurvesFollowTheirDesign)
{
    OmbriveProcessor p;
    p.prepareToPlay (44100.0, 512);
    setParameter (p, "LowCut", 150.0f);
    setParameter (p, "HighCut", 8000.0f);

    const auto low = readCut (p, true);
    const auto high = readCut (p, false);
    expectNear (low, lowCut (44100.0f, 150.0f));
    expectNear (high, highCut (44100.0f, 8000.0f));
    // A tolerance of zero: the display filter must hold the very values that readCut returns.
    expectNear (coefficientsOf (*p.lowCutDisplayFilter.state), low, 0.0f);

    // Low cut: silence at DC and unity at Nyquist. High cut: the opposite, each within a small
    // tolerance.
    EXPECT_NEAR (magnitude (low, 0.0, 44100.0), 0.0, 1.0e-6);
    EXPECT_NEAR (magnitude (low, 22050.0, 44100.0), 1.0, 1.0e-3);
    EXPECT_NEAR (magnitude (high, 0.0, 44100.0), 1.0, 1.0e-5);
    EXPECT_NEAR (magnitude (high, 22050.0, 44100.0), 0.0, 1.0e-5);
}

TEST (BandTest, NewSampleRateRedrawsEveryCurve)
{
    OmbriveProcessor p;
    p.prepareToPlay (44100.0, 512);
    const float gains[] = { 6.0f, -4.0f, 3.0f };
    for (int b = 0; b < 3; ++b)
        setParameter (p, makeBandParameterID (b + 1, "Gain"), gains[b]);

    // Only the rate changes; prepare alone must recompute all five curves.
    p.prepareToPlay (96000.0, 512);

    for (int b = 0; b < 3; ++b)
    {
        const auto id = [b] (const char* suffix) { return makeBandParameterID (b + 1, suffix); };
        expectNear (readBand (p, b), peak (96000.0, raw (p, id ("Freq")), raw (p, id ("Q")), gains[b]));
    }

    expectNear (readCut (p, true), lowCut (96000.0f, raw (p, "LowCut")));
    expectNear (readCut (p, false), highCut (96000.0f, raw (p, "HighCut")));
}

TEST (BandTest, ChangesBeforeTheFirstPrepareLeaveFiniteCoefficients)
{
    OmbriveProcessor p;
    setParameter (p, "Peak1Gain", 6.0f);
    setParameter (p, "LowCut", 300.0f);
    setParameter (p, "HighCut", 5000.0f);

    // Before any prepare, the curves must still come out as finite numbers.
    for (const auto& set : { readBand (p, 0), readCut (p, true), readCut (p, false) })
        for (float c : set)
            EXPECT_TRUE (std::isfinite (c));
}

// Two threads rewrite the same band while the editor reads: every read is one whole set, and the
// last change is never lost when writers collide.
TEST (BandTest, ReadersSeeWholeSetsWhileTwoThreadsWrite)
{
    OmbriveProcessor p;
    p.prepareToPlay (48000.0, 512);
    const float gains[] = { -12.0f, 12.0f };
    const float qs[] = { 0.5f, 4.0f };
    const float frequency = raw (p, "Peak1Freq");

    // The four gain and Q pairs are the only whole sets; a read mixing one write's gain with
    // another's Q matches none of them.
    std::vector<std::array<float, 5>> allowed;
    for (float g : gains)
        for (float q : qs)
        {
            setParameter (p, "Peak1Gain", g);
            setParameter (p, "Peak1Q", q);
            allowed.push_back (readBand (p, 0));
        }

    std::atomic<bool> stop { false };
    auto writer = [&p, &stop] (const char* id, const float* values)
    {
        for (int i = 0; ! stop.load(); ++i)
            setParameter (p, id, values[i & 1]);
    };
    std::thread gainWriter (writer, "Peak1Gain", gains);
    std::thread qWriter (writer, "Peak1Q", qs);

    int torn = 0;
    for (int i = 0; i < 20000; ++i)
        if (std::find (allowed.begin(), allowed.end(), readBand (p, 0)) == allowed.end())
            ++torn;

    stop = true;
    gainWriter.join();
    qWriter.join();

    EXPECT_EQ (torn, 0);
    // With both writers joined, the display must match the parameters' final values; a lost last
    // change would leave an older curve.
    expectNear (readBand (p, 0), peak (48000.0, frequency, raw (p, "Peak1Q"), raw (p, "Peak1Gain")));
}

namespace
{
constexpr double audioRate = 48000.0;
constexpr int audioBlock = 512;

/** A processor whose wet signal is the input as directly as the chain allows, at full wet. */
std::unique_ptr<OmbriveProcessor> makeWetProcessor()
{
    auto p = std::make_unique<OmbriveProcessor>();
    // Full wet, no sync, a fixed delay, no feedback and cuts at their extremes, so the bands are
    // what shapes the wet signal.
    setParameter (*p, "Mix", 100.0f);
    setParameter (*p, "Sync", 0.0f);
    setParameter (*p, "Delay", 20.0f);
    setParameter (*p, "Feedback", 0.0f);
    setParameter (*p, "LowCut", 10.0f);
    setParameter (*p, "HighCut", 22000.0f);
    p->prepareToPlay (audioRate, audioBlock);
    return p;
}

/** Runs the input through in blocks; before(blockStart) may change parameters between blocks. */
template <typename BeforeBlock>
std::vector<float> render (OmbriveProcessor& p, const std::vector<float>& input, BeforeBlock&& before)
{
    std::vector<float> output (input.size());
    juce::AudioBuffer<float> buffer (2, audioBlock);
    juce::MidiBuffer midi;

    for (size_t start = 0; start < input.size(); start += audioBlock)
    {
        before (start);
        // The last block can be short. setSize's last argument avoids reallocating, since the
        // buffer only ever shrinks from 512.
        const int n = (int) std::min ((size_t) audioBlock, input.size() - start);
        buffer.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            std::copy (input.begin() + (long) start, input.begin() + (long) start + n, buffer.getWritePointer (ch));
        p.processBlock (buffer, midi);
        // Both channels carry the same input, and only the left output is kept.
        std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + n, output.begin() + (long) start);
    }

    return output;
}

std::vector<float> render (OmbriveProcessor& p, const std::vector<float>& input)
{
    return render (p, input, [] (size_t) {});
}

std::complex<double> dft (const std::vector<float>& x, size_t from, double frequency)
{
    // A single DFT bin, summed from `from` onward with time measured from there.
    std::complex<double> sum;
    for (size_t n = from; n < x.size(); ++n)
        sum += (double) x[n] * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * frequency * (double) (n - from) / audioRate);
    return sum;
}

std::vector<float> sine (double frequency, float amplitude, size_t length)
{
    std::vector<float> x (length);
    for (size_t n = 0; n < length; ++n)
        x[n] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (double) n / audioRate);
    return x;
}
} // namespace

// The wet signal carries the bands exactly as the equaliser curve draws them.
TEST (BandAudioTest, ResponseMatchesTheDisplayMagnitude)
{
    auto flat = makeWetProcessor();
    auto shaped = makeWetProcessor();
    setParameter (*shaped, "Peak2Freq", 1000.0f);
    setParameter (*shaped, "Peak2Gain", 9.0f);
    setParameter (*shaped, "Peak2Q", 1.5f);
    setParameter (*shaped, "Peak3Freq", 5000.0f);
    setParameter (*shaped, "Peak3Gain", -6.0f);
    setParameter (*shaped, "Peak3Q", 0.7f);

    // Let the output gain and mix ramps of a new processor settle, then send one impulse.
    const size_t settle = 24 * audioBlock;
    // 24 blocks of settling, then 32768 samples of impulse response after the impulse.
    std::vector<float> input (settle + 32768, 0.0f);
    input[settle] = 0.5f;
    const auto reference = render (*flat, input);
    const auto response = render (*shaped, input);

    for (double f : { 100.0, 300.0, 700.0, 1000.0, 1500.0, 3000.0, 5000.0, 10000.0 })
    {
        double expectedDb = 0.0;
        for (int b = 0; b < 3; ++b)
        {
            juce::dsp::IIR::Coefficients<float> c;
            shaped->bands[(size_t) b].readDisplayCoefficients (c);
            expectedDb += juce::Decibels::gainToDecibels (c.getMagnitudeForFrequency (f, audioRate), -200.0);
        }

        // The ratio to the flat processor divides out everything both share (delay, cuts, ramps),
        // leaving the bands' own gain. The expected value sums each band's dB, with -200 dB as the
        // floor.
        const double measuredDb = juce::Decibels::gainToDecibels (std::abs (dft (response, settle, f))
                                                                  / std::abs (dft (reference, settle, f)));
        EXPECT_NEAR (measuredDb, expectedDb, 0.05) << f << " Hz";
    }
}

// A sine at the band's centre: a jump of gain or a switch may change its level only as fast as the
// 50 ms smoothers and the 10 ms crossfade allow, never in one step.
TEST (BandAudioTest, ChangesWhileProcessingGlideWithoutClicks)
{
    const struct { const char* name; const char* id; float from, to; } cases[] = {
        { "gain jump", "Peak1Gain", 1.0f, 13.0f },
        { "gain drop", "Peak1Gain", 13.0f, -11.0f },
        { "band on", "Peak1On", 0.0f, 1.0f },
        { "band off", "Peak1On", 1.0f, 0.0f },
    };
    constexpr double frequency = 200.0; // one period is 240 samples
    constexpr float amplitude = 0.25f;
    const size_t change = 40 * audioBlock;
    const auto input = sine (frequency, amplitude, change + 20 * audioBlock);

    for (const auto& c : cases)
    {
        auto p = makeWetProcessor();
        setParameter (*p, "Peak1Freq", (float) frequency);
        setParameter (*p, "Peak1Gain", 12.0f);
        setParameter (*p, c.id, c.from);

        const auto output = render (*p, input, [&] (size_t start) { if (start == change) setParameter (*p, c.id, c.to); });

        float largestStep = 0.0f, peakLevel = 0.0f;
        // The window starts 4800 samples, 100 ms, before the change, so steady playing and the
        // change are both measured.
        for (size_t n = change - 4800; n < output.size(); ++n)
        {
            largestStep = std::max (largestStep, std::abs (output[n] - output[n - 1]));
            peakLevel = std::max (peakLevel, std::abs (output[n]));
        }

        // The steepest a sine of that peak can move between two samples, with a little room.
        const float sineStep = peakLevel * (float) (2.0 * juce::MathConstants<double>::pi * frequency / audioRate);
        EXPECT_LT (largestStep, 1.1f * sineStep) << c.name;

        if (juce::String (c.id) == "Peak1Gain")
        {
            // 5 ms after the change at most a quarter of the way in dB (a tenth plus room).
            float early = 0.0f;
            // Samples 240 to 480 after the change are the 5 to 10 ms window.
            for (size_t n = change + 240; n < change + 480; ++n)
                early = std::max (early, std::abs (output[n]));
            const float earlyDb = juce::Decibels::gainToDecibels (early / amplitude);
            // For the 1 to 13 dB jump, the early level must stay within 3 dB of 1 dB.
            EXPECT_LT (std::abs (earlyDb - c.from), 0.25f * std::abs (c.to - c.from)) << c.name;

            float settled = 0.0f;
            // The last 480 samples are two periods, long after the 50 ms smoothers settle.
            for (size_t n = output.size() - 480; n < output.size(); ++n)
                settled = std::max (settled, std::abs (output[n]));
            EXPECT_NEAR (juce::Decibels::gainToDecibels (settled / amplitude), c.to, 0.1f) << c.name;
        }
    }
}

TEST (BandAudioTest, SwitchingOnCrossfadesFromTheDrySignalOverTenMilliseconds)
{
    OmbriveProcessor p;
    setParameter (p, "Peak1Freq", 1000.0f);
    setParameter (p, "Peak1Gain", 12.0f);
    setParameter (p, "Peak1Q", 1.0f);
    setParameter (p, "Peak1On", 0.0f);
    // 64-sample blocks at 44100 Hz, so the 441-sample crossfade spans several blocks.
    p.prepareToPlay (44100.0, 64);

    juce::Random random (7);
    juce::AudioBuffer<float> buffer (2, 64);
    auto processNoise = [&] (std::vector<float>* input, std::vector<float>* output)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 64; ++i)
                buffer.setSample (ch, i, random.nextFloat() - 0.5f);
        if (input != nullptr)
            input->insert (input->end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 64);
        juce::dsp::AudioBlock<float> block (buffer);
        // Only band 1 runs, directly on the block, bypassing the rest of the chain.
        p.bands[0].process (block);
        if (output != nullptr)
            output->insert (output->end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 64);
    };

    for (int i = 0; i < 50; ++i)
        processNoise (nullptr, nullptr);

    setParameter (p, "Peak1On", 1.0f);
    std::vector<float> input, output;
    for (int i = 0; i < 20; ++i)
        processNoise (&input, &output);

    // The filter starts from rest when the band comes on.
    juce::dsp::IIR::Filter<float> reference (new juce::dsp::IIR::Coefficients<float> (
        juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (44100.0, raw (p, "Peak1Freq"),
                                                                  raw (p, "Peak1Q"), std::pow (10.0f, 0.6f))));
    for (size_t n = 0; n < input.size(); ++n)
    {
        const float filtered = reference.processSample (input[n]);
        // The mix weight rises linearly over 441 samples (10 ms at 44100 Hz): 1/441 at n = 0, full
        // from n = 440.
        const float g = std::min (1.0f, (float) (n + 1) / 441.0f);
        ASSERT_NEAR (output[n], input[n] + (filtered - input[n]) * g, 2.0e-5f) << "sample " << n;
    }
}

TEST (BandAudioTest, InactiveBandPassesTheSignalBitExact)
{
    const struct { const char* name; float on, gain; } cases[] = {
        { "switched off", 0.0f, 6.0f },
        { "at 0 dB", 1.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        OmbriveProcessor p;
        setParameter (p, "Peak2Gain", 6.0f);
        p.prepareToPlay (48000.0, 256);

        juce::Random random (3);
        juce::AudioBuffer<float> buffer (2, 256), original (2, 256);
        auto run = [&]
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (ch, i, random.nextFloat() - 0.5f);
            original.makeCopyOf (buffer);
            juce::dsp::AudioBlock<float> block (buffer);
            p.bands[1].process (block);
            // memcmp asks for bit-exact equality, stricter than any tolerance.
            return std::memcmp (buffer.getReadPointer (0), original.getReadPointer (0), 256 * sizeof (float)) == 0
                && std::memcmp (buffer.getReadPointer (1), original.getReadPointer (1), 256 * sizeof (float)) == 0;
        };

        // Each case starts with band 2 active at 6 dB, so the band must visibly filter.
        for (int i = 0; i < 20; ++i)
            EXPECT_FALSE (run()) << c.name << ": an active band filters";

        setParameter (p, "Peak2On", c.on);
        setParameter (p, "Peak2Gain", c.gain);
        // 10 ms at 48000 Hz is 480 samples, so the fade covers this 256-sample block and most of
        // the next.
        EXPECT_FALSE (run()) << c.name << ": the band fades out instead of cutting";
        run(); // the rest of the 10 ms fade

        for (int i = 0; i < 10; ++i)
            EXPECT_TRUE (run()) << c.name << " block " << i;
    }
}

TEST (BandAudioTest, ProcessingAndAutomationOnTheAudioThreadAllocateNothing)
{
    auto p = makeWetProcessor();
    setParameter (*p, "Peak1Gain", 6.0f);
    juce::AudioBuffer<float> buffer (2, audioBlock);
    juce::MidiBuffer midi;

    // Looked up first: the IDs' strings are the test's, not the audio path's.
    auto* gain = p->apvts.getParameter ("Peak1Gain");
    auto* on = p->apvts.getParameter ("Peak3On");
    auto* lowCut = p->apvts.getParameter ("LowCut");

    for (int i = 0; i < 40; ++i)
    {
        buffer.clear();
        buffer.setSample (0, 0, 1.0f);
        AllocationGuard guard;
        // Gain cycles in steps of 1/12, the band toggles and the low cut sweeps, all inside the
        // guard with a block processed after each.
        gain->setValueNotifyingHost ((float) (i % 13) / 12.0f);
        on->setValueNotifyingHost ((float) (i % 2));
        lowCut->setValueNotifyingHost ((float) i / 40.0f);
        p->processBlock (buffer, midi);
        EXPECT_EQ (guard.count(), 0u) << "block " << i;
    }
}

namespace
{
/** Largest pole radius of a normalised second-order section, in double from its float coefficients. */
double largestPoleRadius (const std::array<float, 5>& c)
{
    const double a1 = c[3], a2 = c[4];
    // Poles of z² + a1·z + a2. A complex pair has radius √a2; real roots are (-a1 ± √D)/2.
    const double discriminant = a1 * a1 - 4.0 * a2;
    if (discriminant < 0.0)
        return std::sqrt (a2);
    const double root = std::sqrt (discriminant);
    return std::max (std::abs (-a1 + root), std::abs (-a1 - root)) / 2.0;
}

constexpr double lowRates[] = { 8000.0, 16000.0, 22050.0, 32000.0, 44100.0 };
} // namespace

// Below 40 kHz a band at 20 kHz lies at or above Nyquist. Capped at Nyquist itself, float rounding put a pole
// outside the unit circle (radius up to 1.000346), so 10 s of noise grew to 1e37 and then to infinity.
TEST (BandTest, BandsNearTheTopAreCappedBelowNyquistWithPolesInside)
{
    for (double fs : { 8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 38000.0, 40000.0, 44100.0, 48000.0 })
    {
        OmbriveProcessor p;
        p.prepareToPlay (fs, 512);
        // The frequency a band set to 20 kHz is expected to use: 0.499·fs below 40 kHz, e.g. 3992
        // Hz at 8000 Hz; from 44100 Hz up, 20 kHz itself.
        const float top = std::min (20000.0f, (float) (0.499 * fs));

        for (int b = 0; b < 3; ++b)
        {
            const auto id = [b] (const char* suffix) { return makeBandParameterID (b + 1, suffix); };
            setParameter (p, id ("Freq"), 20000.0f);

            for (float gain : { -24.0f, -0.1f, 6.0f, 24.0f })
            {
                for (float q : { 0.2f, 0.7071f, 20.0f })
                {
                    setParameter (p, id ("Gain"), gain);
                    setParameter (p, id ("Q"), q);
                    const auto drawn = readBand (p, b);
                    SCOPED_TRACE (testing::Message() << fs << " Hz, band " << b + 1 << ", " << gain << " dB, Q " << q);
                    EXPECT_LT (largestPoleRadius (drawn), 1.0);
                    expectNear (drawn, peak (fs, top, raw (p, id ("Q")), raw (p, id ("Gain"))), 1.0e-5f);
                }
            }
        }
    }

    // 0.499 × 32000 = 15968. The 40100 Hz case shows highestFrequency itself is not capped at 20
    // kHz.
    EXPECT_EQ (OmbriveProcessor::Band::highestFrequency (32000.0), 15968.0f);
    EXPECT_EQ (OmbriveProcessor::Band::highestFrequency (8000.0), 3992.0f);
    EXPECT_GT (OmbriveProcessor::Band::highestFrequency (40100.0), 20000.0f);
}

TEST (BandAudioTest, BandsAtTwentyKilohertzStayBoundedOnTenSecondsOfNoise)
{
    for (double fs : lowRates)
    {
        const int second = (int) fs;
        juce::AudioBuffer<float> noise (2, 10 * second), work (2, 10 * second);
        juce::Random random (29);
        fillNoise (noise, random);

        OmbriveProcessor p;
        p.prepareToPlay (fs, 512);

        for (int b = 0; b < 3; ++b)
        {
            auto& band = p.bands[(size_t) b];
            const auto id = [b] (const char* suffix) { return makeBandParameterID (b + 1, suffix); };
            setParameter (p, id ("Freq"), 20000.0f);

            for (float gain : { -24.0f, 6.0f, 24.0f })
            {
                for (float q : { 0.2f, 20.0f })
                {
                    SCOPED_TRACE (testing::Message() << fs << " Hz, band " << b + 1 << ", " << gain << " dB, Q " << q);
                    setParameter (p, id ("Gain"), gain);
                    setParameter (p, id ("Q"), q);
                    // Each combination runs from a fresh prepare of the band, over the same ten
                    // seconds of noise.
                    band.prepare (p.spec);
                    work.makeCopyOf (noise, true);
                    juce::dsp::AudioBlock<float> block (work);
                    band.process (block);

                    float firstPeak = 0.0f;
                    for (int s = 0; s < 10; ++s)
                    {
                        float peakOfSecond = 0.0f;
                        for (int ch = 0; ch < 2; ++ch)
                            for (int i = s * second; i < (s + 1) * second; ++i)
                            {
                                const float x = work.getSample (ch, i);
                                // A non-finite sample makes the second's peak infinite, which
                                // fails the bound below.
                                peakOfSecond = std::isfinite (x) ? std::max (peakOfSecond, std::abs (x)) : INFINITY;
                            }

                        if (s == 0)
                            firstPeak = peakOfSecond;
                        // Growing output shows as a later second louder than half again the first.
                        ASSERT_LE (peakOfSecond, 1.5f * firstPeak) << "second " << s;
                    }
                    // Keeps the check meaningful: the filtered noise must not be near silence.
                    EXPECT_GT (firstPeak, 0.1f);
                }
            }
        }
    }
}

// Preparing read the cut curves' shared coefficients while a listener on another thread rewrote them in place
// (the assignment empties and refills the array): heap corruption, an overflow in the filter's reset under ASan.
TEST (BandTest, PreparingWhileAnotherThreadMovesTheCutFilters)
{
    OmbriveProcessor p;
    prepareStereo (p, 44100.0, 512);

    std::atomic<bool> stop { false };
    std::thread mover ([&p, &stop]
                       {
                           for (int i = 0; ! stop.load(); ++i)
                           {
                               setParameter (p, "LowCut", (i & 1) != 0 ? 40.0f : 900.0f);
                               setParameter (p, "HighCut", (i & 1) != 0 ? 12000.0f : 3000.0f);
                           }
                       });

    // Rates, block sizes and channel counts all change, so the filters are added, removed and reset.
    const double rates[] = { 48000.0, 96000.0, 22050.0, 192000.0, 44100.0 };
    const int blocks[] = { 512, 1, 4096, 441 };
    for (int i = 0; i < 600; ++i)
    {
        if (i % 3 == 2)
            prepareMono (p, rates[i % 5], blocks[i % 4]);
        else
            prepareStereo (p, rates[i % 5], blocks[i % 4]);
    }

    stop = true;
    mover.join();

    // The last prepare (i = 599) is at 44100 Hz. Both cuts must match the mover's final values at
    // that rate.
    const auto fs = (float) p.spec.sampleRate;
    expectNear (readCut (p, true), lowCut (fs, raw (p, "LowCut")));
    expectNear (readCut (p, false), highCut (fs, raw (p, "HighCut")));
}
