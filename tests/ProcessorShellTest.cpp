/*
 * Checks what a new OmbriveProcessor reports before any audio runs: its identity and defaults,
 * which bus layouts it accepts, what prepareToPlay stores, and that program calls leave everything
 * unchanged.
 */
#include "ProcessorFixture.h"

using namespace testing_helpers;

TEST (ProcessorShell, NewProcessorIdentity)
{
    OmbriveProcessor p;
    EXPECT_EQ (p.getName(), "Ombrive Demo");
    EXPECT_EQ (p.getTailLengthSeconds(), 10.0);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "");
    EXPECT_EQ (p.hostBpm.load(), 120.0f);
    EXPECT_EQ (p.editorWidth, 900);
    EXPECT_EQ (p.editorHeight, 600);
    // A sample rate of 0 shows that spec stays empty until prepareToPlay fills it.
    EXPECT_EQ (p.spec.sampleRate, 0.0);
    EXPECT_EQ (p.apvts.state.getType().toString(), "Parameters");
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (p.getMainBusNumOutputChannels(), 2);
}

TEST (ProcessorShell, BusLayouts)
{
    OmbriveProcessor p;
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto off = juce::AudioChannelSet::disabled();
    const auto surround = juce::AudioChannelSet::create5point1();

    struct Case { juce::AudioChannelSet in, out; bool accepted; };
    // Only mono to mono, mono to stereo and stereo to stereo are accepted. Stereo to mono, a
    // disabled bus on either side, and 5.1 are refused.
    const Case cases[] = {
        { mono, stereo, true },  { mono, mono, true },  { stereo, stereo, true }, { stereo, mono, false },
        { off, stereo, false }, { off, mono, false }, { stereo, surround, false }, { surround, surround, false },
        { stereo, off, false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (ProcessorShell, PrepareTakesSpecAndChannelCounts)
{
    OmbriveProcessor p;
    // EqOn is switched off before preparing, so the fade starts at 0 rather than ramping. The
    // second processor keeps its default and starts at 1.
    setParameter (p, "EqOn", 0.0f);
    prepareStereo (p, 48000.0, 512);
    EXPECT_EQ (p.spec.sampleRate, 48000.0);
    EXPECT_EQ (p.spec.maximumBlockSize, 512u);
    EXPECT_EQ (p.spec.numChannels, 2u);
    EXPECT_EQ (p.mainInputChannels, 2);
    EXPECT_EQ (p.totalOutputChannels, 2);
    EXPECT_EQ (p.eqFade.getCurrentValue(), 0.0f);
    // The fade buffer is sized to the maximum block size given to prepare.
    EXPECT_EQ (p.eqFadeBuffer.getNumSamples(), 512);

    OmbriveProcessor monoIn;
    prepareStereo (monoIn, 44100.0, 256, true);
    // The input count follows the mono input bus, while the output stays at two channels.
    EXPECT_EQ (monoIn.mainInputChannels, 1);
    EXPECT_EQ (monoIn.totalOutputChannels, 2);
    EXPECT_EQ (monoIn.eqFade.getCurrentValue(), 1.0f);
}

TEST (ProcessorShell, ProgramCallsDoNothing)
{
    OmbriveProcessor p;
    // With a single program, index 3 is out of range.
    p.setCurrentProgram (3);
    p.changeProgramName (0, "x");
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "");
}
