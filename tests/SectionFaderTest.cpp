/*
 * Checks SectionFader, which blends a block's processed output with its saved dry copy using a
 * gain that ramps toward 1 when the section is enabled and toward 0 when it is disabled. Each test
 * drives it through FaderRig, which fills both channels with 1 and clears the block between begin
 * and end, so each output sample reads 1 minus the gain applied there. The tests pin the 20 ms
 * ramp, the snap to the target on the first block after prepare, reversal mid-ramp, one step per
 * sample, and the jump when a block outgrows the copy.
 */
#include "SectionFader.h"

#include <gtest/gtest.h>

namespace
{
struct FaderRig
{
    juce::AudioBuffer<float> buffer { 2, 4096 };
    SectionFader fader;

    // maxBlock sizes the dry copy; a later run longer than it skips the ramp.
    explicit FaderRig (double rate = 44100.0, int maxBlock = 4096) { fader.prepare (rate, maxBlock, 2); }

    /** Runs one block whose section turns the input 1 into 0, so the output is the copy's weight. */
    bool run (int samples, bool enabled)
    {
        // Keeps the 4096-sample allocation, so every run up to that length reuses it.
        buffer.setSize (2, samples, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, samples);

        juce::dsp::AudioBlock<float> block (buffer);
        // False means the section is off and fully faded, so the block keeps its ones.
        if (! fader.begin (block, enabled))
            return false;

        // Clearing plays the section, which maps every 1 to 0.
        block.clear();
        fader.end (block);
        return true;
    }
};
} // namespace

TEST (SectionFader, SwitchingOffTakes882SamplesAt44100)
{
    FaderRig rig;
    ASSERT_TRUE (rig.run (64, true));
    ASSERT_TRUE (rig.run (882, false));

    // Output = 1 - g, so the first sample already uses g = 1 - 1/882.
    EXPECT_NEAR (rig.buffer.getSample (0, 0), 1.0f / 882.0f, 1e-6f);
    // Sample 880 has taken 881 steps, so g = 1/882 and the output is 881/882.
    EXPECT_NEAR (rig.buffer.getSample (1, 880), 881.0f / 882.0f, 1e-4f);
    // The 882nd step lands exactly on 0, so the dry copy passes alone.
    EXPECT_EQ (rig.buffer.getSample (0, 881), 1.0f);
    EXPECT_EQ (rig.fader.gain, 0.0f);
    // With the gain at 0 and no fade running, begin reports the section off.
    EXPECT_FALSE (rig.run (64, false));
}

TEST (SectionFader, StepIsOneOverTwentyMilliseconds)
{
    SectionFader f;
    EXPECT_FLOAT_EQ (f.step, 1.0f / 882.0f);
    f.prepare (48000.0, 512, 2);
    EXPECT_FLOAT_EQ (f.step, 1.0f / 960.0f);
    f.prepare (10.0, 512, 2);
    // At 10 Hz, 20 ms is 0.2 samples, so the step is held at 1 instead of growing to 5.
    EXPECT_FLOAT_EQ (f.step, 1.0f);
}

TEST (SectionFader, FirstBlockAfterPrepareSnapsToTarget)
{
    FaderRig off;
    // A fresh fader that starts disabled snaps to 0 and leaves the input untouched.
    EXPECT_FALSE (off.run (64, false));
    EXPECT_EQ (off.buffer.getSample (0, 0), 1.0f);

    FaderRig on;
    EXPECT_TRUE (on.run (64, true));
    EXPECT_FALSE (on.fader.fading);
    EXPECT_EQ (on.buffer.getSample (0, 10), 0.0f);

    // prepare re-arms the snap even after a fade-out.
    on.run (2000, false);
    on.fader.prepare (44100.0, 4096, 2);
    EXPECT_TRUE (on.run (64, true));
    EXPECT_EQ (on.fader.gain, 1.0f);
}

TEST (SectionFader, ReversalRampsBackFromHalfway)
{
    FaderRig rig;
    rig.run (64, true);
    rig.run (441, false);
    EXPECT_NEAR (rig.fader.gain, 0.5f, 1e-4f);
    rig.run (1, true);
    // One enabled sample moves the gain up by one step from 0.5 instead of snapping to 1.
    EXPECT_NEAR (rig.fader.gain, 0.5f + 1.0f / 882.0f, 1e-4f);
}

TEST (SectionFader, BlockOf64MovesGainBy64Steps)
{
    FaderRig rig;
    rig.run (64, true);
    rig.run (64, false);
    EXPECT_NEAR (rig.fader.gain, 1.0f - 64.0f / 882.0f, 1e-5f);
}

TEST (SectionFader, DegenerateSizesStillHoldOneSample)
{
    SectionFader f;
    f.prepare (44100.0, 0, 0);
    // Zero channels and zero samples are both raised to 1.
    EXPECT_EQ (f.dryCopy.getNumChannels(), 1);
    EXPECT_EQ (f.dryCopy.getNumSamples(), 1);
}

TEST (SectionFader, BlockLongerThanCopyJumpsToTarget)
{
    // The copy holds only 64 samples, so the 128-sample block below cannot be ramped.
    FaderRig rig (44100.0, 64);
    rig.run (64, true);
    ASSERT_TRUE (rig.run (128, false));
    EXPECT_FALSE (rig.fader.fading);
    EXPECT_EQ (rig.fader.gain, 0.0f);
}
