/*
 * Tests the static helpers of PresetBrowser and the editor's preset stepping and menu handling.
 * One fixture builds a fake VST3 bundle in a temporary folder, so folderCandidates,
 * findPresetFolder and scan run against real folders, regular files, named pipes and symbolic
 * links. Tables of cases check the pure functions for display names, wrapping steps, menu layout
 * and menu filling. A second fixture writes three preset files from separate processors and gives
 * them to an editor. It checks that loads change parameters, keep Mix and rename the PRESETS
 * button, with posted messages delivered before anything that arrives asynchronously is checked.
 */
#include "OmbriveProcessorEditor.h"
#include "PresetBrowser.h"
#include "ProcessorFixture.h"
#include "PostedMessages.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
/** A fake VST3 bundle in a temporary folder: the module sits at Ombrive Demo.vst3/Contents/x86_64-linux. */
class PresetFolderTest : public ::testing::Test
{
protected:
    PresetFolderTest()
    {
        // root is a temporary file name used as a folder. It is created first, then the module's
        // parent folders and an empty module file that the search starts from.
        root.createDirectory();
        moduleFile.getParentDirectory().createDirectory();
        moduleFile.create();
    }

    // Removes the whole tree, including the pipes and links that tests add.
    ~PresetFolderTest() override { root.deleteRecursively(); }

    // Creates the folder if needed and an empty file inside it, and returns the file for
    // comparisons.
    juce::File touch (const juce::File& folder, const juce::String& name) const
    {
        folder.createDirectory();
        const auto file = folder.getChildFile (name);
        file.create();
        return file;
    }

    juce::File root { juce::File::createTempFile ("presets") };
    juce::File bundle { root.getChildFile ("Ombrive Demo.vst3") };
    juce::File moduleFile { bundle.getChildFile ("Contents/x86_64-linux/Ombrive Demo.so") };
};
} // namespace

TEST_F (PresetFolderTest, CandidatesAreTriedInOrder)
{
    const auto p1 = moduleFile.getParentDirectory();
    const auto candidates = PresetBrowser::folderCandidates (moduleFile);
    // The four candidates come back in the order findPresetFolder tries them.
    ASSERT_EQ (candidates.size(), 4);
    EXPECT_EQ (candidates[0], bundle.getChildFile ("Contents/Resources/Presets"));
    EXPECT_EQ (candidates[1], p1.getChildFile ("Resources/Presets"));
    EXPECT_EQ (candidates[2], bundle.getChildFile ("Contents/Resources/Presets"));
    EXPECT_EQ (candidates[3], p1.getChildFile ("Contents/Resources/Presets"));

    // With no candidate on disk, the folder is a default File and scan finds nothing.
    EXPECT_EQ (PresetBrowser::findPresetFolder (moduleFile), juce::File()) << "no candidate exists";
    EXPECT_TRUE (PresetBrowser::scan (moduleFile).isEmpty());

    // Later candidates are used only while the earlier ones are missing; a plain file is no folder.
    candidates[3].createDirectory();
    EXPECT_EQ (PresetBrowser::findPresetFolder (moduleFile), candidates[3]);
    candidates[1].getParentDirectory().createDirectory();
    // A plain file at candidate 1 does not count, so candidate 3 still wins.
    candidates[1].create();
    EXPECT_EQ (PresetBrowser::findPresetFolder (moduleFile), candidates[3]);
    candidates[1].deleteFile();
    // Once candidate 1 is a folder it takes over from 3, and candidate 0 then takes over from 1.
    candidates[1].createDirectory();
    EXPECT_EQ (PresetBrowser::findPresetFolder (moduleFile), candidates[1]);
    candidates[0].createDirectory();
    EXPECT_EQ (PresetBrowser::findPresetFolder (moduleFile), candidates[0]);
}

TEST_F (PresetFolderTest, ListsVisibleObvEntriesSortedByPathIgnoringCase)
{
    const auto folder = bundle.getChildFile ("Contents/Resources/Presets");
    const auto b = touch (folder, "B1 Bright.obv");
    const auto a = touch (folder, "a2 Dark.obv");
    const auto c = touch (folder, "c3 Wide.obv");
    // A hidden name, a non-obv extension and a file in a subfolder are all skipped, so only the
    // folder's top level is listed.
    touch (folder, ".e5 Hidden.obv");
    touch (folder, "notes.txt");
    touch (folder.getChildFile ("sub"), "f6 Nested.obv");
    // Only regular files can be loaded: a folder, a named pipe (whose open would block) and a dangling link are left out.
    folder.getChildFile ("d4 Folder.obv").createDirectory();
    ASSERT_EQ (::mkfifo (folder.getChildFile ("x.obv").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (folder.getChildFile ("gone").createSymbolicLink (folder.getChildFile ("y.obv"), true));
    const auto linked = folder.getChildFile ("z.obv");
    // A link to a regular file is listed under the link's own name, which sorts after c3.
    ASSERT_TRUE (c.createSymbolicLink (linked, true));

    const auto presets = PresetBrowser::scan (moduleFile);
    ASSERT_EQ (presets.size(), 4);
    EXPECT_EQ (presets[0], a); // a case-sensitive order would put "B1" first
    EXPECT_EQ (presets[1], b);
    EXPECT_EQ (presets[2], c);
    EXPECT_EQ (presets[3], linked);
}

TEST (PresetBrowserTest, DisplayNameDropsTheTwoCharacterPrefix)
{
    struct Case
    {
        const char* path;
        const char* name;
    };

    // The name is the file name without its last extension and its first two characters. "12" and
    // "7" leave nothing, "abc" leaves "c", and a dot inside the name survives.
    for (const auto c : { Case { "/x/Presets/01Tape Echo.obv", "Tape Echo" }, Case { "/x/Presets/12.obv", "" },
                          Case { "/x/Presets/7.obv", "" }, Case { "/x/Presets/abc.obv", "c" },
                          Case { "/x/Pre.sets/09Dub.Space.obv", "Dub.Space" } })
        EXPECT_EQ (PresetBrowser::presetDisplayName (juce::File (c.path)), juce::String (c.name)) << c.path;
}

TEST (PresetBrowserTest, StepsWrapAtBothEnds)
{
    struct Case
    {
        int current, step, count, next;
    };

    // Positions are 1-based, with 0 meaning none. From 0, +1 gives the first and -1 the last, and
    // stepping past either end wraps. An out-of-range 7 gives 1 in either direction, and a single
    // preset stays at 1.
    for (const auto c : { Case { 0, 1, 3, 1 }, Case { 0, -1, 3, 3 }, Case { 3, 1, 3, 1 }, Case { 1, -1, 3, 3 },
                          Case { 2, 1, 3, 3 }, Case { 2, -1, 3, 1 }, Case { 7, 1, 3, 1 }, Case { 7, -1, 3, 1 },
                          Case { 1, 1, 1, 1 } })
        EXPECT_EQ (PresetBrowser::stepPosition (c.current, c.step, c.count), c.next)
            << c.current << " " << c.step << " of " << c.count;
}

TEST (PresetBrowserTest, MenuColumnsItemHeightAndAnchor)
{
    struct Case
    {
        int presets, columns, anchorX;
    };

    // Editor 900 x 600, PRESETS at x 337: a column is 180 px, the anchor moves half of each extra column.
    for (const auto c : { Case { 0, 1, 337 }, Case { 24, 1, 337 }, Case { 25, 2, 247 }, Case { 49, 2, 247 },
                          Case { 50, 3, 157 } })
    {
        // One column holds up to 24 presets and a 25th starts another, so there are presets / 25 +
        // 1 columns. The anchor moves left half a column per extra column, for example 337 - 90 =
        // 247 for two columns.
        const auto layout = PresetBrowser::menuLayout (c.presets, 900, 600, 337);
        EXPECT_EQ (layout.columns, c.columns) << c.presets;
        EXPECT_EQ (layout.extraColumns, c.columns - 1) << c.presets;
        EXPECT_EQ (layout.anchorX, c.anchorX) << c.presets;
        EXPECT_EQ (layout.itemHeight, 21);
        // A column is a fifth of the editor width: 900 gives 180 and 805 gives 161.
        EXPECT_FLOAT_EQ (layout.columnWidth, 180.0f);
    }

    // Truncated toward zero: 337 - 0.5 x 161 = 256.5 -> 256; at 300 px high items are 10 px.
    EXPECT_EQ (PresetBrowser::menuLayout (30, 805, 300, 337).anchorX, 256);
    EXPECT_EQ (PresetBrowser::menuLayout (30, 805, 300, 337).itemHeight, 10);
}

TEST (PresetBrowserTest, MenuHoldsTheHeadersAndOneItemPerPreset)
{
    const juce::Array<juce::File> presets { juce::File ("/p/01Tape Echo.obv"), juce::File ("/p/02Ping Pong.obv"),
                                            juce::File ("/p/xy.obv") };
    juce::PopupMenu menu;
    // Section headers are recorded below with id -1, and item ids start at 1 in file order.
    PresetBrowser::fillMenu (menu, presets);

    juce::StringArray texts;
    juce::Array<int> ids;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        texts.add (item.text);
        ids.add (item.isSectionHeader ? -1 : item.itemID);
        if (! item.isSectionHeader)
        {
            EXPECT_TRUE (item.isEnabled);
            EXPECT_FALSE (item.isTicked);
        }
    }

    // xy.obv has an empty display name but still gets item 3, and a version header closes the
    // menu.
    EXPECT_EQ (texts, juce::StringArray ({ "FACTORY", "Tape Echo", "Ping Pong", "", "Version: 1.0.0" }));
    EXPECT_EQ (ids, juce::Array<int> ({ -1, 1, 2, 3, -1 }));
}

namespace
{
/** An editor with three presets of distinct Feedback, each storing Mix 90, and Mix at 40 before any load. */
class PresetStepTest : public ::testing::Test
{
protected:
    PresetStepTest()
    {
        folder.createDirectory();
        // Feedback values of 10, 20 and 30 show which preset is loaded.
        for (const auto& [name, feedback] : { std::pair<const char*, float> { "01First.obv", 10.0f },
                                              { "02Second.obv", 20.0f }, { "03Third.obv", 30.0f } })
            editor.presetFiles.add (writePreset (name, feedback));

        // Mix is 40 before any load while every file holds 90, so a load that applied the stored
        // Mix would show.
        testing_helpers::setParameter (processor, "Mix", 40.0f);
    }

    ~PresetStepTest() override { folder.deleteRecursively(); }

    juce::File writePreset (const char* name, float feedback)
    {
        // A separate processor produces the state, so the file holds a full parameter tree with
        // only two values changed.
        OmbriveProcessor source;
        testing_helpers::setParameter (source, "Feedback", feedback);
        testing_helpers::setParameter (source, "Mix", 90.0f);
        const auto file = folder.getChildFile (name);
        juce::FileOutputStream out (file);
        source.apvts.copyState().writeToStream (out);
        return file;
    }

    float raw (const char* id) { return testing_helpers::raw (processor, id); }
    // Loads finish through posted messages, so the message loop runs until those are delivered.
    void deliverAsync() { testing_helpers::deliverPostedMessages(); }

    juce::File folder { juce::File::createTempFile ("steps") };
    OmbriveProcessor processor;
    OmbriveProcessorEditor editor { processor, processor.apvts };
};
} // namespace

TEST_F (PresetStepTest, NextAndPreviousWrapAndKeepMix)
{
    struct Step
    {
        int step, position;
        float feedback;
        const char* name;
    };

    // From no preset, next loads the first.
    editor.nextPresetButton.onClick();
    EXPECT_EQ (editor.currentPreset, 1);
    EXPECT_FLOAT_EQ (raw ("Feedback"), 10.0f);
    EXPECT_EQ (editor.presetsButton.getButtonText(), "First");
    EXPECT_EQ ((int) editor.mixKnob.getValue(), 40) << "the knob shows the kept value at once";
    // The Mix parameter reaches 40 only after the posted messages run.
    deliverAsync();
    EXPECT_FLOAT_EQ (raw ("Mix"), 40.0f);

    // Previous from 1 wraps to 3. Next then walks 1, 2, 3 and wraps back to 1, and Mix stays 40
    // through every load.
    for (const auto s : { Step { -1, 3, 30.0f, "Third" }, Step { 1, 1, 10.0f, "First" }, Step { 1, 2, 20.0f, "Second" },
                          Step { 1, 3, 30.0f, "Third" }, Step { 1, 1, 10.0f, "First" } })
    {
        editor.stepPreset (s.step);
        deliverAsync();
        EXPECT_EQ (editor.currentPreset, s.position);
        EXPECT_FLOAT_EQ (raw ("Feedback"), s.feedback);
        EXPECT_EQ (editor.presetsButton.getButtonText(), s.name);
        EXPECT_FLOAT_EQ (raw ("Mix"), 40.0f);
    }
}

TEST_F (PresetStepTest, PreviousFromNoneLoadsTheLast)
{
    // From no preset, previous wraps to the last.
    editor.previousPresetButton.onClick();
    EXPECT_EQ (editor.currentPreset, 3);
    EXPECT_FLOAT_EQ (raw ("Feedback"), 30.0f);
}

TEST_F (PresetStepTest, MenuCompletion)
{
    // Takes a copy of the list, as the menu would hold it when opened.
    const auto menuFiles = editor.presetFiles;
    editor.presetsButton.setToggleState (true, juce::dontSendNotification);

    // Dismissed: PRESETS goes off and nothing loads.
    editor.loadPresetFromMenu (0, menuFiles);
    EXPECT_FALSE (editor.presetsButton.getToggleState());
    EXPECT_EQ (editor.currentPreset, 0);
    EXPECT_EQ (editor.presetsButton.getButtonText(), "PRESETS");
    EXPECT_FLOAT_EQ (raw ("Feedback"), 35.0f);

    editor.presetsButton.setToggleState (true, juce::dontSendNotification);
    // A result of 2 selects the second file of the copied list, which is loaded and named as the
    // step buttons would do.
    editor.loadPresetFromMenu (2, menuFiles);
    deliverAsync();
    EXPECT_FALSE (editor.presetsButton.getToggleState());
    EXPECT_EQ (editor.currentPreset, 2);
    EXPECT_FLOAT_EQ (raw ("Feedback"), 20.0f);
    EXPECT_EQ (editor.presetsButton.getButtonText(), "Second");
    EXPECT_FLOAT_EQ (raw ("Mix"), 40.0f);
}

TEST_F (PresetStepTest, BrokenFileChangesNoParameter)
{
    const auto broken = folder.getChildFile ("04Broken.obv");
    broken.replaceWithText ("not a value tree");
    editor.presetFiles.add (broken);
    editor.currentPreset = 3;
    testing_helpers::setParameter (processor, "Feedback", 77.0f);

    // Stepping from 3 reaches the broken file. The position and name move to it, but no parameter
    // changes.
    editor.stepPreset (1);
    deliverAsync();
    EXPECT_EQ (editor.currentPreset, 4);
    EXPECT_FLOAT_EQ (raw ("Feedback"), 77.0f);
    EXPECT_FLOAT_EQ (raw ("Mix"), 40.0f);
    EXPECT_EQ (editor.presetsButton.getButtonText(), "Broken");
}

TEST (PresetBrowserEditorTest, WithoutAFolderTheButtonsDoNothingAndTheMenuStaysShut)
{
    // The test binary has no preset folder near it.
    OmbriveProcessor processor;
    OmbriveProcessorEditor editor (processor, processor.apvts);
    // The state XML is taken before the clicks, so any change they make shows in the comparison.
    const auto before = processor.apvts.copyState().toXmlString();

    editor.previousPresetButton.onClick();
    editor.nextPresetButton.onClick();
    EXPECT_TRUE (editor.presetFiles.isEmpty());
    EXPECT_EQ (editor.currentPreset, 0);
    EXPECT_EQ (editor.presetsButton.getButtonText(), "PRESETS");
    EXPECT_EQ (processor.apvts.copyState().toXmlString(), before);

    // A click that does not come from the pointer over PRESETS opens nothing.
    editor.presetsButton.setToggleState (true, juce::dontSendNotification);
    // Calling this directly, without a pointer click, builds no menu and sets no anchor.
    editor.showPresetMenu();
    EXPECT_EQ (editor.presetMenu.getNumItems(), 0);
    EXPECT_EQ (editor.presetMenuAnchor, nullptr);
}
