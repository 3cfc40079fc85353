// Writes the fuzz targets' seed corpora from valid states and host scripts:
//   FuzzCorpusGenerator <corpus directory>
// makes <corpus directory>/StateFuzzer, /PresetFuzzer and /OperationsFuzzer.

#include "OmbriveProcessor.h"
#include "OperationScript.h"
#include "StateTrailer.h"
#include "../ProcessorDriver.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstring>
#include <limits>

namespace
{
// Creates the folder first so each corpus directory exists before its first seed, and replaces any
// file of the same name from an earlier run.
void write (const juce::File& folder, const char* name, const void* data, size_t size)
{
    folder.createDirectory();
    folder.getChildFile (name).replaceWithData (data, size);
}

// Seeds in the binary form that ValueTree::writeToStream produces, as opposed to the processor's
// own state bytes.
void writeTree (const juce::File& folder, const char* name, const juce::ValueTree& tree)
{
    juce::MemoryOutputStream stream;
    tree.writeToStream (stream);
    write (folder, name, stream.getData(), stream.getDataSize());
}

// Seeds whole processor states: defaults, every section active, three sweeps, a state wrapped as
// the VST3 wrapper stores it and a tree from a newer version.
void writeStates (const juce::File& folder)
{
    auto save = [&folder] (const char* name, OmbriveProcessor& processor)
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        write (folder, name, state.getData(), state.getSize());
    };

    OmbriveProcessor defaults;
    save ("defaults", defaults);

    OmbriveProcessor active;
    ProcessorDriver::activateEverySection (active);
    save ("every-section", active);

    OmbriveProcessor swept;
    // One processor is swept three times, so each later seed also carries the sweeps before it;
    // the seeds are named swept-5, swept-40 and swept-111.
    for (const int block : { 5, 40, 111 })
    {
        ProcessorDriver::sweepParameters (swept, block);
        save (juce::String ("swept-" + juce::String (block)).toRawUTF8(), swept);
    }

    // As the VST3 wrapper stores a state: 8 zero bytes, its tree of the host's bypass, the tree's size and the
    // identifier after the plug-in's own bytes.
    {
        juce::MemoryOutputStream tree;
        juce::ValueTree (StateTrailer::vst3Identifier, { { "Bypass", true } }).writeToStream (tree);
        juce::MemoryBlock state;
        active.getStateInformation (state);
        juce::MemoryOutputStream out;
        out << state;
        // MemoryOutputStream writes 64-bit integers little-endian, so the zeros and the size field
        // take 8 bytes each in that order.
        out.writeInt64 (0);
        out << tree.getMemoryBlock();
        out.writeInt64 ((juce::int64) tree.getDataSize());
        out << StateTrailer::vst3Identifier;
        write (folder, "wrapper-section", out.getData(), out.getDataSize());
    }

    // Copies the active state and raises its version one past what the processor writes, so the
    // fuzzer starts from a tree the processor should refuse.
    auto newer = active.apvts.copyState();
    newer.setProperty ("version", OmbriveProcessor::stateVersion + 1, nullptr);
    writeTree (folder, "newer-version", newer);
}

// Seeds bare parameter trees: a full one, the defaults, one holding only Mix, and one with
// malformed values.
void writePresets (const juce::File& folder)
{
    OmbriveProcessor active;
    ProcessorDriver::activateEverySection (active);
    writeTree (folder, "every-section", active.apvts.copyState());

    OmbriveProcessor defaults;
    writeTree (folder, "defaults", defaults.apvts.copyState());

    juce::ValueTree onlyMix ("Parameters");
    onlyMix.appendChild (juce::ValueTree ("PARAM", { { "id", "Mix" }, { "value", 80.0 } }), nullptr);
    writeTree (folder, "only-mix", onlyMix);

    // A PARAM with no value, a value stored as a string, and a value of 1e9 far outside any
    // parameter's range.
    juce::ValueTree odd ("Parameters");
    odd.appendChild (juce::ValueTree ("PARAM", { { "id", "Feedback" } }), nullptr);
    odd.appendChild (juce::ValueTree ("PARAM", { { "id", "Delay" }, { "value", "500" } }), nullptr);
    odd.appendChild (juce::ValueTree ("PARAM", { { "id", "Output" }, { "value", 1.0e9 } }), nullptr);
    writeTree (folder, "odd-values", odd);
}

// Each Writer records operations in the order called; the fuzzer replays them against one
// processor.
void writeScripts (const juce::File& folder)
{
    using namespace OperationScript;
    auto save = [&folder] (const char* name, const Writer& w) { write (folder, name, w.bytes.data(), w.bytes.size()); };

    Writer host;
    host.op (prepare).put (48000, 4).put (512, 2).put (2, 1);
    host.op (processBlock).put (512, 2).put (2, 1).put (unitNoise, 1).put (1, 4);
    // Sets parameters 0 to 29 with values stepping by 2100, from 0 up to 29 × 2100 = 60900.
    for (std::uint32_t p = 0; p < 30; ++p)
        host.op (setParameter).put (p, 1).put (p * 2100, 2);
    host.op (processBlock).put (1000, 2).put (2, 1).put (loud, 1).put (2, 4);
    host.op (saveAndRestore);
    host.op (processBlock).put (0, 2).put (2, 1).put (unitNoise, 1).put (3, 4);
    host.op (processBlock).put (512, 2).put (2, 1).put (denormal, 1).put (4, 4);
    save ("host-session", host);

    // Prepares at 8000 and then at 384000 without releasing in between, then processes once more
    // after releaseResources.
    Writer rates;
    rates.op (prepare).put (8000, 4).put (1, 2).put (0, 1);
    rates.op (processBlock).put (300, 2).put (1, 1).put (unitNoise, 1).put (5, 4);
    rates.op (prepare).put (384000, 4).put (4096, 2).put (1, 1);
    rates.op (processBlock).put (9000, 2).put (2, 1).put (unitNoise, 1).put (6, 4);
    rates.op (releaseResources);
    rates.op (processBlock).put (64, 2).put (2, 1).put (silence, 1).put (7, 4);
    save ("rates-and-layouts", rates);

    // Processes before any prepare, prepares with 0 where the other scripts give 512, prepares
    // twice with the same values, and feeds NaN and infinity as input.
    Writer hostile;
    hostile.op (processBlock).put (256, 2).put (2, 1).put (unitNoise, 1).put (8, 4);
    hostile.op (prepare).put (44100, 4).put (0, 2).put (2, 1);
    hostile.op (processBlock).put (256, 2).put (2, 1).put (unitNoise, 1).put (9, 4);
    hostile.op (prepare).put (96000, 4).put (128, 2).put (2, 1);
    hostile.op (setParameter).put (8, 1).put (65535, 2);
    hostile.op (processBlock).put (700, 2).put (2, 1).put (sprinkledNaN, 1).put (10, 4);
    hostile.op (processBlock).put (700, 2).put (2, 1).put (sprinkledInfinity, 1).put (11, 4);
    hostile.op (prepare).put (96000, 4).put (128, 2).put (2, 1);
    hostile.op (processBlock).put (700, 2).put (2, 1).put (unitNoise, 1).put (12, 4);
    save ("hostile-input", hostile);

    // Loud input overflows the drive's series whatever DRIVE is; every wave must keep the output finite.
    Writer loudDrive;
    loudDrive.op (prepare).put (48000, 4).put (512, 2).put (2, 1);
    for (std::uint32_t wave = 0; wave < 5; ++wave)
    {
        // wave * 65535 / 4 gives 0, 16383, 32767, 49151 and 65535 for waves 0 to 4, spanning the
        // field in quarter steps.
        loudDrive.op (setParameter).put (6, 1).put (wave * 65535 / 4, 2); // "DriveType"
        loudDrive.op (processBlock).put (512, 2).put (1, 1).put (loud, 1).put (20 + wave, 4);
    }
    save ("loud-through-every-drive-wave", loudDrive);

    // A host may hand any float as a normalised value; RANDOM at NaN with SYNC off crashed the delay's read.
    auto bitsOf = [] (float value)
    {
        // Copies the float's bit pattern rather than converting it, so NaN, the infinities and
        // out-of-range values reach the script exactly.
        std::uint32_t bits;
        std::memcpy (&bits, &value, sizeof (bits));
        return bits;
    };
    const float hostValues[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(), -0.25f, 1.75f, 3.0e38f };
    Writer nonFinite;
    nonFinite.op (prepare).put (48000, 4).put (512, 2).put (2, 1);
    // p % 6 cycles the six host values over the 30 parameters; after each sixth (p = 5, 11, 17,
    // 23, 29) a 4096-sample block runs, five in all.
    for (std::uint32_t p = 0; p < 30; ++p)
    {
        nonFinite.op (setParameterAsHost).put (p, 1).put (bitsOf (hostValues[p % 6]), 4);
        if (p % 6 == 5)
            nonFinite.op (processBlock).put (4096, 2).put (2, 1).put (unitNoise, 1).put (30 + p, 4);
    }
    // These settings come before Random so that its NaN is in place with the delay on and SYNC off
    // when the last block runs.
    nonFinite.op (setParameter).put (0, 1).put (65535, 2); // "On"
    nonFinite.op (setParameter).put (10, 1).put (0, 2); // "Sync" off
    nonFinite.op (setParameter).put (7, 1).put (3000, 2); // "Delay" about 20 ms
    nonFinite.op (setParameterAsHost).put (13, 1).put (bitsOf (hostValues[0]), 4); // "Random"
    nonFinite.op (processBlock).put (8192, 2).put (2, 1).put (unitNoise, 1).put (60, 4);
    save ("non-finite-parameters", nonFinite);
}
} // namespace

int main (int argc, char** argv)
{
    // Exits with 2 unless exactly one corpus directory is given.
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <corpus directory>\n", argv[0]);
        return 2;
    }

    // Keeps JUCE initialised, its message manager included, while the writers build and destroy
    // processors.
    juce::ScopedJuceInitialiser_GUI juce;
    // A relative argument is resolved against the current directory; an absolute one is used as it
    // stands.
    const auto root = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    writeStates (root.getChildFile ("StateFuzzer"));
    writePresets (root.getChildFile ("PresetFuzzer"));
    writeScripts (root.getChildFile ("OperationsFuzzer"));
    return 0;
}
