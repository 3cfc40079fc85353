/*
 * Turns the processor's analyser feed into a painted spectrum. A 33 ms timer drains whole frames
 * from the processor's ring, transforms them and folds each magnitude spectrum into a running
 * average of the last numSpectra, then repaints. Bins are grouped by the pixel column they land on
 * along a ten-octave log axis from 20 Hz, and the groups are rebuilt when the width or sample rate
 * changes. Paint draws each group's peak as a level curve, a glow and a smoothed copy, reading the
 * history under the same lock the timer writes it under.
 */
#include "SpectrumAnalyzer.h"

#include "Palette.h"

#include <cmath>

SpectrumAnalyzer::SpectrumAnalyzer (OmbriveProcessor& p) : processor (p)
{
    setPaintingIsUnclipped (true);
    history.clear();
    // Each group holds at least one bin, so numBins groups is the most a rebuild can fill.
    binGroups.resize ((size_t) numBins);

    {
        const juce::ScopedLock sl (lock);
        smoothedPath.preallocateSpace (2 * fftSize);
        levelPath.preallocateSpace (2 * fftSize);
    }

    startTimer (33);
}

SpectrumAnalyzer::~SpectrumAnalyzer()
{
    stopTimer();
}

void SpectrumAnalyzer::resized()
{
    // Holds off both processing and painting for five timer ticks, about 165 ms, before the groups
    // are rebuilt for the new width.
    rebuildCountdown = 5;
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    gradient = juce::ColourGradient (spectrumTopColour, 0.5f * w, 0.3f * h, spectrumBottomColour, 0.5f * w, 0.9f * h,
                                     false);
}

void SpectrumAnalyzer::timerCallback()
{
    if (! isVisible() || ! processor.analyserHasNewData.load())
        return;

    if (rebuildCountdown <= 0)
    {
        // A new sample rate moves every bin's frequency, as a new width moves its column.
        if (binGroupsSampleRate != processor.spec.sampleRate)
            rebuildBinGroups();

        processAnalyserBlocks();
        processor.analyserHasNewData.exchange (false);
        repaint();
        return;
    }

    // Let the layout settle before grouping the bins for the new width.
    if (--rebuildCountdown == 0 && isVisible())
        rebuildBinGroups();
}

void SpectrumAnalyzer::rebuildBinGroups()
{
    // Pixels per octave: ten octaves span the width, so 20 Hz lands at the left edge and 20480 Hz
    // at the right.
    const auto scale = (float) getWidth() / 10.0f;
    binGroupsSampleRate = processor.spec.sampleRate;
    const auto sampleRate = (float) binGroupsSampleRate;
    const auto ln2 = std::log (2.0f);

    numBinGroups = 0;
    int bin = 0;
    int x = 0;

    while (bin < numBins)
    {
        auto& group = binGroups[(size_t) numBinGroups];
        group.firstBin = bin;
        group.x = x;

        while (bin < numBins)
        {
            ++bin;
            // At 44100 Hz, bin 1 is 10.8 Hz, below 20 Hz, so it lands in column 0; bin 2 is 21.5
            // Hz, 0.107 octaves up, which at width 1000 gives 10.7 + 0.5, column 11.
            const auto octaves = std::log ((float) bin * sampleRate / (float) fftSize / 20.0f) / ln2;
            const auto column = octaves > 0.0f ? octaves * scale + 0.5f : 0.0f;
            x = (int) std::nearbyint (column);

            // The bin that reaches a new column ends this group and becomes the next group's first
            // bin, so high frequencies crowd many bins into one column.
            if (x > group.x)
                break;
        }

        group.lastBin = bin - 1;
        ++numBinGroups;
    }
}

void SpectrumAnalyzer::processAnalyserBlocks()
{
    auto& fifo = processor.analyserFifo;
    const auto* source = processor.analyserBuffer.getReadPointer (0);

    // Only the frames that were waiting when the tick began: an audio thread that runs faster than real
    // time (an offline render) would otherwise keep refilling the ring, and this loop would never end.
    int framesLeft = std::max (0, (fifo.getNumReady() - fftSize) / (fftSize / 2) + 1);

    while (isVisible() && framesLeft-- > 0 && fifo.getNumReady() >= fftSize)
    {
        fftData.clear();
        auto* frame = fftData.getWritePointer (0);

        int start1, size1, start2, size2;
        fifo.prepareToRead (fftSize, start1, size1, start2, size2);
        std::copy (source + start1, source + start1 + size1, frame);
        std::copy (source + start2, source + start2 + size2, frame + size1);

        // Half a frame on: consecutive frames overlap by half.
        fifo.finishedRead ((size1 + size2) / 2);

        window.multiplyWithWindowingTable (frame, (size_t) fftSize);
        fft.performFrequencyOnlyForwardTransform (frame);

        const juce::ScopedLock sl (lock);
        auto* average = history.getWritePointer (0);
        auto* slot = history.getWritePointer (historyIndex);
        juce::FloatVectorOperations::subtract (average, slot, numBins);
        // Row 0 is the running sum of the slots: the oldest slot's share is taken out, replaced by
        // the new spectrum scaled by 1 / (numSpectra · numBins), and added back.
        juce::FloatVectorOperations::multiply (slot, frame, 1.0f / (float) (numSpectra * numBins), numBins);
        juce::FloatVectorOperations::add (average, slot, numBins);
        // Cycles through rows 1 to numSpectra, skipping row 0: 4 % 4 + 1 = 1.
        historyIndex = historyIndex % numSpectra + 1;
    }
}

void SpectrumAnalyzer::paint (juce::Graphics& g)
{
    if (! isVisible() || rebuildCountdown > 0)
        return;

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    const juce::ScopedLock sl (lock);

    smoothedPath.clear();
    levelPath.clear();
    smoothedPath.startNewSubPath (w, 800.0f);
    levelPath.startNewSubPath (w, 800.0f);

    if ((int) smoothedLevels.size() != numBinGroups)
        smoothedLevels.assign ((size_t) numBinGroups, 0.0f);

    const auto* average = history.getReadPointer (0);

    for (int i = numBinGroups - 1; i >= 0; --i)
    {
        const auto& group = binGroups[(size_t) i];
        float peak = 0.0f;

        for (int bin = group.firstBin; bin <= group.lastBin; ++bin)
            peak = juce::jmax (peak, average[bin]);

        // Silent or quiet groups are floored at −84 dB.
        const auto dB = peak > 0.0f ? juce::jmax (20.0f * std::log10 (peak), -84.0f) : -84.0f;
        // Maps −84 dB to the bottom edge and +6 dB to the top, both offset by half a pixel.
        const auto y = (dB + 84.0f) * -h / 90.0f + h + 0.5f;
        auto& smoothed = smoothedLevels[(size_t) i];
        // Each paint moves the smoothed level a third of the way toward the new one.
        smoothed = (2.0f * smoothed + y) / 3.0f;

        levelPath.lineTo ((float) group.x, y);
        smoothedPath.lineTo ((float) group.x, smoothed);
    }

    // Closing past the left edge at the bottom lets the fills cover the whole area under the
    // curve.
    levelPath.lineTo (-w, h);
    smoothedPath.lineTo (-w, h);

    glowStroke.createStrokedPath (glowPath, levelPath.createPathWithRoundedCorners (70.0f), {}, 1.0f);
    g.setColour (peakCurveCentreColour);
    g.fillPath (glowPath);

    g.setColour (spectrumBottomColour);
    g.fillPath (levelPath.createPathWithRoundedCorners (25.0f));

    g.setGradientFill (gradient);
    g.fillPath (smoothedPath.createPathWithRoundedCorners (30.0f));
}
