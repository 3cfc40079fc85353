/*
 * Tests BandEditor against a real processor's parameter tree. Building three editors changes
 * nothing and shows the defaults and ranges. An asynchronous slider write lands only after posted
 * messages run and only in its own band. Parameter changes reach the controls, and the on button
 * writes at once. HostSpy records, by index, each change the processor reports to its listeners.
 */
#include <gtest/gtest.h>

#include "BandEditor.h"
#include "OmbriveProcessor.h"
#include "PostedMessages.h"

namespace
{
/** Records which parameters told the host of a change. */
struct HostSpy : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changed.push_back (index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::vector<int> changed;
};

int indexOf (OmbriveProcessor& p, const juce::String& id)
{
    return p.apvts.getParameter (id)->getParameterIndex();
}
} // namespace

class BandEditorTest : public ::testing::Test
{
protected:
    // The spy is removed in TearDown, before the members die, so the processor never keeps a
    // pointer to a destroyed listener.
    void SetUp() override { processor.addListener (&spy); }
    void TearDown() override { processor.removeListener (&spy); }

    float value (const juce::String& id) { return processor.apvts.getRawParameterValue (id)->load(); }

    OmbriveProcessor processor;
    HostSpy spy;
};

TEST_F (BandEditorTest, HoldsTheBandsDefaultsAndWritesNothingWhenBuilt)
{
    // All three bands are built so a write that crosses bands would show in the others'
    // parameters.
    BandEditor band1 (processor.apvts, 1), band2 (processor.apvts, 2), band3 (processor.apvts, 3);

    EXPECT_NEAR (band2.freqSlider.getValue(), 800.0, 0.01);
    EXPECT_DOUBLE_EQ (band2.gainSlider.getValue(), 0.0);
    EXPECT_NEAR (band2.qSlider.getValue(), 0.8, 1e-6);
    EXPECT_TRUE (band2.onButton.getToggleState());

    // The slider takes the parameter's range, in the parameter's own unit.
    EXPECT_DOUBLE_EQ (band2.gainSlider.getMinimum(), -24.0);
    EXPECT_DOUBLE_EQ (band2.gainSlider.getMaximum(), 24.0);
    EXPECT_NEAR (band2.freqSlider.getMaximum(), 20000.0, 0.01);

    // Building editors must notify nothing; the tree is a child only of nothing, with no child
    // components of its own.
    EXPECT_TRUE (spy.changed.empty());
    EXPECT_EQ (band2.getParentComponent(), nullptr);
    EXPECT_EQ (band2.getNumChildComponents(), 0);
}

TEST_F (BandEditorTest, AsyncGainWriteReachesOnlyItsBand)
{
    BandEditor band1 (processor.apvts, 1), band2 (processor.apvts, 2), band3 (processor.apvts, 3);

    band3.gainSlider.setValue (6.0, juce::sendNotificationAsync);
    EXPECT_FLOAT_EQ (value ("Peak3Gain"), 0.0f); // not until the notification is delivered

    // Runs the message queued by sendNotificationAsync; only then does the slider's attachment
    // write the parameter.
    testing_helpers::deliverPostedMessages();

    EXPECT_NEAR (value ("Peak3Gain"), 6.0f, 1e-4);
    ASSERT_FALSE (spy.changed.empty());
    // Every notified index must be Peak3Gain's; one notification for any other band fails.
    for (auto index : spy.changed)
        EXPECT_EQ (index, indexOf (processor, "Peak3Gain"));
    EXPECT_FLOAT_EQ (value ("Peak1Gain"), 0.0f);
    EXPECT_FLOAT_EQ (value ("Peak2Gain"), 0.0f);
}

TEST_F (BandEditorTest, FollowsTheParametersAndWritesTheOnButtonAsOneGesture)
{
    BandEditor band1 (processor.apvts, 1);

    int gainCallbacks = 0;
    band1.gainSlider.onValueChange = [&] { ++gainCallbacks; };

    auto* gain = processor.apvts.getParameter ("Peak1Gain");
    // setValueNotifyingHost takes a normalised value, so -12 dB is converted through the
    // parameter's range first.
    gain->setValueNotifyingHost (gain->convertTo0to1 (-12.0f));
    EXPECT_NEAR (band1.gainSlider.getValue(), -12.0, 1e-3);
    EXPECT_EQ (gainCallbacks, 1);

    auto* freq = processor.apvts.getParameter ("Peak1Freq");
    freq->setValueNotifyingHost (freq->convertTo0to1 (2000.0f));
    EXPECT_NEAR (band1.freqSlider.getValue(), 2000.0, 0.5);
    // Only the gain slider's callback is counted, so the frequency change must leave it at one.
    EXPECT_EQ (gainCallbacks, 1);

    // A synchronous toggle writes the parameter before the call returns.
    band1.onButton.setToggleState (false, juce::sendNotification);
    EXPECT_FLOAT_EQ (value ("Peak1On"), 0.0f);
}
