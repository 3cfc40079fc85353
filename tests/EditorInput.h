#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

/** Mouse input as the framework delivers it to one component, and what the host hears of gestures. */
namespace testing_helpers
{
/** An event on c at a position in c's coordinates, from the main mouse source, at the given time. */
inline juce::MouseEvent mouseEventOn (juce::Component& c, juce::Point<float> position,
                                      juce::Time time = juce::Time::getCurrentTime(), int clicks = 1)
{
    return { juce::Desktop::getInstance().getMainMouseSource(), position, {}, juce::MouseInputSource::defaultPressure,
             0.0f, 0.0f, 0.0f, 0.0f, &c, &c, time, position, time, clicks, false };
}

/** Counts the host's gesture notifications per parameter index. */
struct GestureCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { begins[index]++; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ends[index]++; }

    std::map<int, int> begins, ends;
};

/** Listens to a processor for one scope. */
struct ScopedGestureCounter : GestureCounter
{
    explicit ScopedGestureCounter (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~ScopedGestureCounter() override { processor.removeListener (this); }

    juce::AudioProcessor& processor;
};
} // namespace testing_helpers
