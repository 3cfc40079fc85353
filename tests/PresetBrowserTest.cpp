#include "PresetBrowser.h"

#include <gtest/gtest.h>

namespace
{
/** A fake VST3 bundle in a temporary folder: the module sits at Ombrive Demo.vst3/Contents/x86_64-linux. */
class PresetFolderTest : public ::testing::Test
{
protected:
    PresetFolderTest()
    {
        root.createDirectory();
        moduleFile.getParentDirectory().createDirectory();
        moduleFile.create();
    }

    ~PresetFolderTest() override { root.deleteRecursively(); }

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
    ASSERT_EQ (candidates.size(), 4);
    EXPECT_EQ (candidates[0], bundle.getChildFile ("Contents/Resources/Presets"));
    EXPECT_EQ (candidates[1], p1.getChildFile ("Resources/Presets"));
    EXPECT_EQ (candidates[2], bundle.getChildFile ("Contents/Resources/Presets"));
    EXPECT_EQ (candidates[3], p1.getChildFile ("Contents/Resources/Presets"));

    EXPECT_EQ (PresetBrowser::findPresetFolder (moduleFile), juce::File()) << "no candidate exists";
    EXPECT_TRUE (PresetBrowser::scan (moduleFile).isEmpty());

    // Later candidates are used only while the earlier ones are missing; a plain file is no folder.
    candidates[3].createDirectory();
    EXPECT_EQ (PresetBrowser::findPresetFolder (moduleFile), candidates[3]);
    candidates[1].getParentDirectory().createDirectory();
    candidates[1].create();
    EXPECT_EQ (PresetBrowser::findPresetFolder (moduleFile), candidates[3]);
    candidates[1].deleteFile();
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
    folder.getChildFile ("d4 Folder.obv").createDirectory();
    touch (folder, ".e5 Hidden.obv");
    touch (folder, "notes.txt");
    touch (folder.getChildFile ("sub"), "f6 Nested.obv");

    const auto presets = PresetBrowser::scan (moduleFile);
    ASSERT_EQ (presets.size(), 4);
    EXPECT_EQ (presets[0], a); // a case-sensitive order would put "B1" first
    EXPECT_EQ (presets[1], b);
    EXPECT_EQ (presets[2], c);
    EXPECT_EQ (presets[3], folder.getChildFile ("d4 Folder.obv"));
}

TEST (PresetBrowserTest, DisplayNameDropsTheTwoCharacterPrefix)
{
    struct Case
    {
        const char* path;
        const char* name;
    };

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
        const auto layout = PresetBrowser::menuLayout (c.presets, 900, 600, 337);
        EXPECT_EQ (layout.columns, c.columns) << c.presets;
        EXPECT_EQ (layout.extraColumns, c.columns - 1) << c.presets;
        EXPECT_EQ (layout.anchorX, c.anchorX) << c.presets;
        EXPECT_EQ (layout.itemHeight, 21);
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

    EXPECT_EQ (texts, juce::StringArray ({ "FACTORY", "Tape Echo", "Ping Pong", "", "Version: 1.0.0" }));
    EXPECT_EQ (ids, juce::Array<int> ({ -1, 1, 2, 3, -1 }));
}
