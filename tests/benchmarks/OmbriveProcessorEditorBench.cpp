#include "OmbriveProcessorEditor.h"

#include "../EditorCloser.h"

#include <benchmark/benchmark.h>

namespace
{
/** One repaint of the spectrum's area, as its timer asks for, in a window the host gives the editor. The
    window may be larger than the layout (a host that imposes its own size), which leaves a margin. */
void repaintSpectrum (benchmark::State& state, int windowWidth, int windowHeight)
{
    static auto* framework = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (framework);

    OmbriveProcessor processor;
    auto editor = testing_helpers::openEditor (processor);
    // As the VST3 wrapper passes a host's size on: unchecked.
    editor->setBounds (0, 0, windowWidth, windowHeight);

    const auto area = editor->getLocalArea (&editor->spectrumAnalyzer, editor->spectrumAnalyzer.getLocalBounds());
    juce::Image window (juce::Image::ARGB, windowWidth, windowHeight, true);

    for (auto _ : state)
    {
        juce::Graphics g (window);
        g.reduceClipRegion (area);
        editor->paintEntireComponent (g, true);
    }

    state.counters["px"] = (double) area.getWidth() * area.getHeight();
}

void SpectrumRepaintAtLargestSize (benchmark::State& state) { repaintSpectrum (state, 1800, 1200); }
void SpectrumRepaintWithMargins (benchmark::State& state) { repaintSpectrum (state, 2200, 1500); }
} // namespace

BENCHMARK (SpectrumRepaintAtLargestSize)->Unit (benchmark::kMicrosecond);
BENCHMARK (SpectrumRepaintWithMargins)->Unit (benchmark::kMicrosecond);
