/*
 * Evaluates the equaliser's display coefficients at fixed log-spaced frequencies and paints two
 * filled areas: the product of the enabled peak bands and the product of the two cut filters.
 * Parameter listeners only set an atomic stale flag; refreshIfStale, resized and paint rebuild
 * under curveMutex, and also rebuild whenever the processor's sample rate has changed. The paths
 * start and end on the 0 dB line.
 */
#include "FrequencyCurve.h"

#include "Palette.h"

FrequencyCurve::FrequencyCurve (OmbriveProcessor& processor) : processorRef (processor)
{
    setPaintingIsUnclipped (true);

    const std::lock_guard<std::mutex> guard (curveMutex);

    frequencies.resize (numPoints);
    // Sixty points per octave from 20 Hz: i = 60 is 40 Hz and i = 599 is about 20.2 kHz.
    for (size_t i = 0; i < frequencies.size(); ++i)
        frequencies[i] = 20.0 * std::pow (2.0, (double) i / ((double) numPoints * 0.1));

    // Every response starts at unity, 0 dB, so a curve that has not been built yet draws flat.
    for (auto* v : { &bandMagnitudes[0], &bandMagnitudes[1], &bandMagnitudes[2], &cutMagnitudes[0],
                     &cutMagnitudes[1], &peakResponse, &cutResponse })
        v->assign ((size_t) numPoints, 1.0);

    // Three coordinates per lineTo, plus the closing corners.
    for (auto* path : { &peakPath, &cutPath })
    {
        path->clear();
        path->preallocateSpace (3 * (numPoints + 4));
    }

    // listenedParameterIDs yields the same fourteen IDs on each call, so the destructor removes
    // exactly these.
    for (const auto& id : listenedParameterIDs())
        processorRef.apvts.addParameterListener (id, this);
}

FrequencyCurve::~FrequencyCurve()
{
    for (const auto& id : listenedParameterIDs())
        processorRef.apvts.removeParameterListener (id, this);
}

juce::StringArray FrequencyCurve::listenedParameterIDs()
{
    juce::StringArray ids;

    for (int band = 1; band <= 3; ++band)
        for (auto* suffix : { "On", "Freq", "Gain", "Q" })
            ids.add (makeBandParameterID (band, suffix));

    ids.add ("LowCut");
    ids.add ("HighCut");
    return ids;
}

void FrequencyCurve::parameterChanged (const juce::String&, float)
{
    curvesStale.store (true);
}

void FrequencyCurve::refreshIfStale()
{
    const std::lock_guard<std::mutex> guard (curveMutex);

    // A new sample rate changes the response without any parameter change, so it is checked too.
    if (curvesStale.load() || builtForSampleRate != processorRef.spec.sampleRate)
        updateCurves();
}

void FrequencyCurve::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const juce::Point<float> centre (w * 0.5f, h * 0.5f);

    peakGradient = juce::ColourGradient (peakCurveCentreColour, centre, peakCurveEdgeColour, {}, true);
    cutGradient = juce::ColourGradient (cutCurveCentreColour, centre, cutCurveEdgeColour, {}, true);

    const std::lock_guard<std::mutex> guard (curveMutex);
    updateCurves();
}

float FrequencyCurve::responseToY (double magnitude, float height)
{
    const auto m = (float) magnitude;
    const auto dB = m > 0.0f ? juce::jmax (20.0f * std::log10 (m), -100.0f) : -100.0f;
    // +24 dB maps to the top, 0 dB to mid-height and -24 dB to the bottom: a magnitude of 2 (about
    // +6 dB) gives 0.375 × height.
    return (1.0f - (dB + 24.0f) / 48.0f) * height;
}

void FrequencyCurve::updateCurves()
{
    // Cleared first, so a change heard during the rebuild sets it again and is not lost.
    curvesStale.store (false);

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto sampleRate = processorRef.spec.sampleRate;
    builtForSampleRate = sampleRate;

    // The responses are products, so each rebuild restarts them at unity.
    std::fill (peakResponse.begin(), peakResponse.end(), 1.0);
    std::fill (cutResponse.begin(), cutResponse.end(), 1.0);

    // Unprepared, there is no sample rate to evaluate the filters at: both curves stay flat.
    if (sampleRate > 0.0)
    {
        for (size_t k = 0; k < processorRef.bands.size(); ++k)
        {
            const auto& band = processorRef.bands[k];

            if (band.onValue == nullptr || band.onValue->load() <= 0.5f)
                continue;

            band.readDisplayCoefficients (coefficientCopy);
            coefficientCopy.getMagnitudeForFrequencyArray (frequencies.data(), bandMagnitudes[k].data(),
                                                           frequencies.size(), sampleRate);
            juce::FloatVectorOperations::multiply (peakResponse.data(), bandMagnitudes[k].data(), numPoints);
        }

        // A cut filter is drawn only if it already attenuates at its test frequency: below 0.88
        // (about -1.1 dB) at 20 Hz for the low cut, below 0.79 (about -2 dB) at 20 kHz for the
        // high cut.
        const auto cutCurve = [&] (std::vector<double>& magnitudes, double testFrequency, double flatAbove)
        {
            if (coefficientCopy.getMagnitudeForFrequency (testFrequency, sampleRate) < flatAbove)
                coefficientCopy.getMagnitudeForFrequencyArray (frequencies.data(), magnitudes.data(),
                                                               frequencies.size(), sampleRate);
            else
                std::fill (magnitudes.begin(), magnitudes.end(), 1.0);

            juce::FloatVectorOperations::multiply (cutResponse.data(), magnitudes.data(), numPoints);
        };

        // coefficientCopy is shared, so each read must directly precede its evaluation.
        processorRef.readLowCutDisplayCoefficients (coefficientCopy);
        cutCurve (cutMagnitudes[0], 20.0, 0.88);
        processorRef.readHighCutDisplayCoefficients (coefficientCopy);
        cutCurve (cutMagnitudes[1], 20000.0, 0.79);
    }

    peakPath.clear();
    cutPath.clear();

    const auto y0 = h * 0.5f;
    peakPath.startNewSubPath (0.0f, y0);
    cutPath.startNewSubPath (0.0f, y0);

    for (size_t i = 1; i < frequencies.size(); ++i)
    {
        // x = log2(f / 20) / 10 × width: 20 Hz lands at 0 and 20 kHz near 0.997 × width.
        const auto x = std::log ((float) frequencies[i] / 20.0f) / std::log (2.0f) / 10.0f * w;
        peakPath.lineTo (x, responseToY (peakResponse[i], h) - 0.5f);
        cutPath.lineTo (x, responseToY (cutResponse[i], h) - 0.5f);
    }

    // Both outlines return along the 0 dB line and close, so each fill lies between 0 dB and the
    // response.
    for (auto* path : { &peakPath, &cutPath })
        path->lineTo (w, y0);
    for (auto* path : { &peakPath, &cutPath })
    {
        path->lineTo (0.0f, y0);
        path->closeSubPath();
    }
}

void FrequencyCurve::paint (juce::Graphics& g)
{
    const std::lock_guard<std::mutex> guard (curveMutex);

    if (curvesStale.load() || builtForSampleRate != processorRef.spec.sampleRate)
        updateCurves();

    // When bypassed or with the equaliser off, both areas take the flat overlay colour instead of
    // their gradients.
    if (processorRef.bypassed.load() || processorRef.eqOff.load())
    {
        g.setColour (highlightOverlayColour);
        g.fillPath (peakPath);
        g.fillPath (cutPath);
        return;
    }

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // Stretches the radial gradients to twice the width and a fifth of the height, so their
    // colours change mostly vertically.
    const auto flatten = juce::AffineTransform::scale (2.0f, 0.2f, w * 0.5f, h * 0.5f);

    g.setFillType (juce::FillType (peakGradient).transformed (flatten));
    g.fillPath (peakPath);
    g.setFillType (juce::FillType (cutGradient).transformed (flatten));
    g.fillPath (cutPath);
}
