/*
 * Animates the delay screen. A 33 ms timer eases the shown delay time toward the engine's target,
 * reads the effect parameters, captures or releases the freeze and advances the particle scroll,
 * then repaints. Painting draws the cached background, clips to the rounded screen and moves the
 * origin to its corner. It then derives the geometry, reads the meter rings into two smoothed
 * trails, draws the particle layers, cuts the trails into one ribbon per delay period drawn in
 * three passes, and lays a moving noise tile on top. resized sets the screen area and both images
 * that paint uses.
 */
#include "DelayDisplay.h"

#include "Palette.h"

#include <BinaryData.h>

#include <cmath>

namespace
{
const juce::Colour warmColour { 0xFFEBD78C };
// The mask assumes meterRingSize is a power of two. Then & wraps any index into the ring,
// including the negative ones that updateTrails forms.
constexpr int ringMask = DelayEngine::meterRingSize - 1;
} // namespace

DelayDisplay::DelayDisplay (DelayEngine& engine, juce::AudioProcessorValueTreeState& state)
    : delayEngine (engine), valueTreeState (state)
{
    setInterceptsMouseClicks (false, false);

    // The fixed seed gives the same particle field each time. Averaging two draws bunches x toward
    // the middle, and the min keeps layer within the six layerRects lists.
    juce::Random random (2026);
    for (auto& p : particles)
    {
        const auto first = random.nextFloat();
        p.x = (first + random.nextFloat()) * 0.5f;
        p.y = random.nextFloat();
        p.size = random.nextFloat() * 0.8f + 0.6f;
        p.layer = std::min ((int) (random.nextFloat() * 6.0f), 5);
        p.phase = random.nextFloat() * 6.28f;
    }

    // 33 ms is about 30 frames a second. The scroll step in timerCallback assumes 1/30 s per tick.
    startTimer (33);
}

DelayDisplay::~DelayDisplay()
{
    stopTimer();
}

float DelayDisplay::raw (const char* parameterID) const
{
    // The ID must name a parameter in the state, because the returned pointer is dereferenced with
    // no check.
    return valueTreeState.getRawParameterValue (parameterID)->load (std::memory_order_relaxed);
}

void DelayDisplay::resized()
{
    const auto width = (float) getWidth();
    // Everything scales with the width against a 730-unit layout. At 365 px wide, u = 0.5 and the
    // screen is 240.5 x 365.5 at (61.5, 70.5).
    const auto u = width / 730.0f;
    screenArea = { 123.0f * u, 141.0f * u, std::max (0.0f, 481.0f * u), std::max (0.0f, 731.0f * u) };
    screenCornerSize = 38.0f * u;

    // The picture is rendered once at twice the component size, at least 2 x 2, and paint draws it
    // back scaled down. If the picture fails to load, the image stays transparent.
    backgroundImage = juce::Image (juce::Image::ARGB, 2 * std::max (getWidth(), 1), 2 * std::max (getHeight(), 1), true);
    {
        const auto picture = juce::ImageCache::getFromMemory (BinaryData::delayDisplayBackground_png,
                                                              BinaryData::delayDisplayBackground_pngSize);
        juce::Graphics g (backgroundImage);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        if (picture.isValid())
            g.drawImage (picture, backgroundImage.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    }

    // A 64 x 64 white tile with random alpha from 0 to 11. The fixed seed gives the same grain
    // each time.
    noiseImage = juce::Image (juce::Image::ARGB, 64, 64, true);
    juce::Random random (7);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            noiseImage.setPixelAt (x, y, juce::Colour ((juce::uint8) 255, (juce::uint8) 255, (juce::uint8) 255,
                                                       (juce::uint8) random.nextInt (12)));
}

void DelayDisplay::timerCallback()
{
    const auto target = delayEngine.targetDelayMs.load (std::memory_order_relaxed);
    // Each tick covers a quarter of the remaining distance, so 500 ms toward 100 ms reads 400
    // after one tick. Targets below 1 ms count as 1, which keeps the value above zero for the
    // divisions below.
    smoothedDelayMs += (std::max (target, 1.0f) - smoothedDelayMs) * 0.25f;

    // The parameters are percentages scaled to 0..1. Only feedback is clamped here.
    wideAmount = raw ("Wide") * 0.01f;
    driveAmount = raw ("Drive") * 0.01f;
    noiseAmount = raw ("Noise") * 0.01f;
    animationTime += 0.12f;
    feedbackAmount = juce::jlimit (0.0f, 1.0f, raw ("Feedback") * 0.01f);
    randomAmount = raw ("Random") * 0.01f;

    const bool freezeOn = raw ("Freeze") >= 0.5f;
    // On the tick when freeze turns on, the push count and write index are captured together, so
    // every later paint reads the same ring positions. While frozen, the scroll stops.
    if (freezeOn && ! frozen)
    {
        frozenPushCount = (std::uint32_t) delayEngine.meterPushCount.load (std::memory_order_acquire);
        frozenWriteIndex = delayEngine.meterWriteIndex.load (std::memory_order_relaxed);
        frozen = true;
    }
    else
    {
        frozen = freezeOn;
        if (! freezeOn)
            scrollPhase += 0.033333335f / (smoothedDelayMs * 0.001f * 6.0f);
    }

    // Keeps the phase in [0, 1) so it does not lose float precision over time.
    scrollPhase -= std::floor (scrollPhase);
    repaint();
}

//==============================================================================
int DelayDisplay::visibleParticleCount (float feedback) noexcept
{
    // The count rises with the square of feedback: 0 gives 80, 0.5 gives 810 and 1 gives 3000. It
    // is capped at numParticles.
    return juce::jlimit (0, numParticles, juce::roundToInt (feedback * feedback * 2920.0f + 80.0f));
}

float DelayDisplay::layerAlpha (int layer, bool isFrozen) noexcept
{
    // Higher layers are more opaque: layer 0 gives about 0.14 and layer 5 about 0.33 unfrozen.
    // Frozen scales both by 0.55 instead of 0.35.
    return (isFrozen ? 0.55f : 0.35f) * (((float) layer + 0.5f) * 0.65f / 6.0f + 0.35f);
}

float DelayDisplay::trailLevel (float magnitude) noexcept
{
    // Maps -60..0 dB onto 0..1, so -30 dB gives 0.5. Anything at or below -60 dB, silence
    // included, clamps to 0.
    return juce::jlimit (0.0f, 1.0f, (juce::Decibels::gainToDecibels (magnitude) + 60.0f) / 60.0f);
}

juce::Colour DelayDisplay::traceColour() const
{
    // Drive pulls the accent colour up to 60 % of the way toward warmColour.
    return accentColour.interpolatedWith (warmColour, driveAmount * 0.6f);
}

DelayDisplay::PaintGeometry DelayDisplay::paintGeometry() const
{
    PaintGeometry geometry;
    geometry.width = screenArea.getWidth();
    geometry.height = screenArea.getHeight();
    geometry.scale = std::min (0.4f * geometry.height, geometry.width);
    geometry.centreX = 0.5f * geometry.width;
    // Example: 500 ms gives 200 entries per period and a span of 800 entries. The span is capped
    // at 2040.
    geometry.entriesPerPeriod = smoothedDelayMs / 2.5f;
    geometry.span = std::min (4.0f * geometry.entriesPerPeriod, 2040.0f);

    const auto n = (int) (0.5f * geometry.height);
    // One point per two pixels of height. The minimum of 2 keeps n - 1 from being zero in the
    // divisions that use it.
    geometry.numPoints = n < 2 ? 2 : std::min (n, maxTrailPoints);
    return geometry;
}

float DelayDisplay::updateTrails (const PaintGeometry& geometry)
{
    const int n = geometry.numPoints;
    const int newest = frozen ? frozenWriteIndex : delayEngine.meterWriteIndex.load (std::memory_order_relaxed);

    for (int i = 0; i < n; ++i)
    {
        // Points spread evenly back over the span, newest at the top: i = 0 reads the entry just
        // before newest, and i = n - 1 reads span entries further back.
        const auto k = (int) ((float) i / (float) (n - 1) * geometry.span);
        const auto slot = (newest - k - 1) & ringMask;
        leftTrail[i] = trailLevel (delayEngine.meterRings[0][slot].load (std::memory_order_relaxed));
        rightTrail[i] = trailLevel (delayEngine.meterRings[1][slot].load (std::memory_order_relaxed));
    }

    float peak = 0.0f;
    for (auto* trail : { leftTrail, rightTrail })
    {
        // A forward pass then a backward pass of the same one-pole blend smooths the trail without
        // dragging its peaks toward one end.
        for (int i = 1; i < n; ++i)
            trail[i] += (trail[i - 1] - trail[i]) * 0.45f;
        for (int j = n - 1; j >= 1; --j)
            trail[j - 1] += (trail[j] - trail[j - 1]) * 0.45f;
        for (int i = 0; i < n; ++i)
            peak = std::max (peak, trail[i]);
    }

    return peak;
}

int DelayDisplay::findSegments (double readPosition, double span, double periodLength, int numPoints, Segment* out)
{
    // Point j maps to a ring position that lies its share of the span before readPosition. A run
    // of consecutive points in one period, each at least 3 % of a period from either boundary,
    // forms a segment. Example: a period of 200 makes offsets 6..194 usable. A run of a single
    // point is dropped, and writing stops at maxSegments.
    const double margin = 0.5 * (0.06 * periodLength);

    const auto periodOf = [&] (int j)
    {
        const double position = readPosition - (double) j / (double) (numPoints - 1) * span;
        return (std::int64_t) std::floor (position / periodLength);
    };

    const auto usable = [&] (int j)
    {
        const double position = readPosition - (double) j / (double) (numPoints - 1) * span;
        const double offset = position - (double) periodOf (j) * periodLength;
        return margin <= offset && offset <= periodLength - margin;
    };

    int count = 0;
    for (int j = 0; j < numPoints;)
    {
        if (! usable (j))
        {
            ++j;
            continue;
        }

        const int first = j;
        const auto period = periodOf (j);
        while (j + 1 < numPoints && usable (j + 1) && periodOf (j + 1) == period)
            ++j;

        if (j > first && count < maxSegments)
            out[count++] = { first, j, period };

        ++j;
    }

    return count;
}

int DelayDisplay::drawEchoTrails (juce::Graphics& g, const PaintGeometry& geometry, float peak)
{
    // Written as a negation so that a NaN peak also draws nothing.
    if (! (peak > 0.01f))
        return 0;

    const auto W = geometry.width;
    const auto H = geometry.height;
    const auto S = geometry.scale;
    const int n = geometry.numPoints;

    const auto pushCount = frozen ? frozenPushCount
                                  : (std::uint32_t) delayEngine.meterPushCount.load (std::memory_order_acquire);
    // The ribbons' sideways reach grows with feedback, from 0.14 to 0.22 of a width between the
    // scale and the full screen.
    const auto amp = ((W - S) * 0.35f + S) * (0.14f + 0.08f * feedbackAmount);
    // A period of at least one entry keeps floor(position / periodLength) finite.
    const auto periodLength = std::max ((double) geometry.entriesPerPeriod, 1.0);
    const int numSegments = findSegments ((double) pushCount, (double) geometry.span, periodLength, n, segments);

    const auto trace = traceColour();
    // Three passes: a wide faint glow, a narrower glow, then the solid core.
    const float glows[] = { 0.2f * S, 0.09f * S, 0.0f };

    for (int pass = 0; pass < 3; ++pass)
    {
        const auto reach = 0.36f * S + glows[pass];
        ribbonPath.clear();

        for (int s = 0; s < numSegments; ++s)
        {
            const auto& segment = segments[s];
            float loudest = 0.0f;
            for (int j = segment.first; j <= segment.last; ++j)
                loudest = std::max ({ loudest, leftTrail[j], rightTrail[j] });

            // A quiet segment collapses toward the centre line. From a level of 1/3 upward, it
            // swings fully to its side.
            const auto swing = std::min (3.0f * loudest, 1.0f);
            const auto side = (float) ribbonSide (segment.period);

            const auto offsetAt = [&] (int j)
            {
                return (side * amp + std::sin ((float) j / (float) n * 9.0f + animationTime) * S * wideAmount * 0.06f)
                       * swing;
            };
            const auto yAt = [&] (int j) { return H * (float) j / (float) (n - 1); };

            // One closed outline per segment: down the left edge pushed out by the left level,
            // then back up the right edge pushed out by the right level.
            ribbonPath.startNewSubPath (geometry.centreX + offsetAt (segment.first) - leftTrail[segment.first] * reach,
                                        yAt (segment.first));
            for (int j = segment.first + 1; j <= segment.last; ++j)
                ribbonPath.lineTo (geometry.centreX + offsetAt (j) - leftTrail[j] * reach, yAt (j));
            for (int j = segment.last; j >= segment.first; --j)
                ribbonPath.lineTo (geometry.centreX + offsetAt (j) + rightTrail[j] * reach, yAt (j));
            ribbonPath.closeSubPath();
        }

        if (ribbonPath.isEmpty())
            continue;

        // The alphas are 15 and 31 for the glows. The core runs from 128 at the top to 242 at the
        // bottom.
        if (pass == 0)
            g.setColour (trace.withAlpha ((juce::uint8) 15));
        else if (pass == 1)
            g.setColour (trace.withAlpha ((juce::uint8) 31));
        else
            g.setGradientFill (juce::ColourGradient (trace.withAlpha ((juce::uint8) 128), 0.0f, 0.0f,
                                                     trace.withAlpha ((juce::uint8) 242), 0.0f, H, false));

        g.fillPath (ribbonPath);
    }

    return numSegments;
}

void DelayDisplay::drawParticles (juce::Graphics& g, const PaintGeometry& geometry)
{
    const auto W = geometry.width;
    const auto H = geometry.height;
    const auto S = geometry.scale;

    const int count = visibleParticleCount (feedbackAmount);
    const auto unit = std::max (0.022f * S, 1.0f);
    // On a log scale, 20 ms gives 0 and 3500 ms (20 x 175) gives 1, so long delays draw particles
    // up to 1.9 times taller.
    const auto delayFactor = juce::jlimit (0.0f, 1.0f, std::log (std::max (smoothedDelayMs, 1.0f) / 20.0f)
                                                           / std::log (175.0f));
    const auto stretch = 1.0f + 0.9f * delayFactor;
    const auto spread = 1.0f + 0.7f * wideAmount;
    const auto colour = frozen ? juce::Colours::white : textColour.interpolatedWith (traceColour(), 0.4f);

    for (auto& list : layerRects)
        list.clear(); // keeps the storage

    for (int i = 0; i < count; ++i)
    {
        const auto& p = particles[i];
        const auto v = p.y + scrollPhase;
        // Wraps each particle's position so it re-enters at the top after leaving the bottom.
        const auto f = v - std::floor (v);
        const auto centreY = H * f;
        const auto wobble = std::sin (animationTime * 0.5f + f * 8.0f + p.phase) * randomAmount * W * 0.06f;
        const auto centreX = (p.x - 0.5f) * W * 0.95f * spread + geometry.centreX + wobble;
        const auto w = unit * p.size;
        const auto h = stretch * unit * p.size;

        if (w > 0.0f && h > 0.0f)
            layerRects[p.layer].addWithoutMerging ({ centreX - w / 2.0f, centreY - h / 2.0f, w, h });
    }

    for (int layer = 0; layer < 6; ++layer)
    {
        if (layerRects[layer].isEmpty())
            continue;

        g.setColour (colour.withAlpha (layerAlpha (layer, frozen)));
        g.fillRectList (layerRects[layer]);
    }
}

void DelayDisplay::paint (juce::Graphics& g)
{
    if (backgroundImage.isValid())
        g.drawImage (backgroundImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);

    // The clip and the origin shift are undone by restoreState at the end.
    g.saveState();

    juce::Path screen;
    screen.addRoundedRectangle (screenArea.getX(), screenArea.getY(), screenArea.getWidth(), screenArea.getHeight(),
                                screenCornerSize, screenCornerSize, true, true, true, true);
    g.reduceClipRegion (screen);
    g.addTransform (juce::AffineTransform::translation (screenArea.getX(), screenArea.getY()));

    const auto geometry = paintGeometry();
    // updateTrails must run before drawEchoTrails, which reads the trails it fills. Particles are
    // drawn first so the ribbons sit over them.
    const auto peak = updateTrails (geometry);

    drawParticles (g, geometry);
    drawEchoTrails (g, geometry, peak);

    if (noiseAmount > 0.0f)
    {
        // The tile slides sideways 37 px per unit of animation time, wrapping at 64. Its opacity
        // is capped at 1.
        g.setTiledImageFill (noiseImage, ((int) (animationTime * 37.0f)) % 64, 0, std::min (noiseAmount, 1.0f));
        g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, geometry.width, geometry.height));
    }

    g.restoreState();
}
