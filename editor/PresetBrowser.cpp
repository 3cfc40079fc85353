/*
 * This file finds the factory preset folder from where the plug-in module sits and lists its
 * preset files in case-insensitive order. It also gives the editor display names, wrap-around
 * stepping and the menu's size. Menu item IDs are 1-based positions in the list that scan
 * returned, so a menu result or a step maps back to one file of that list.
 */
#include "PresetBrowser.h"

#include "PresetFile.h"

juce::File PresetBrowser::pluginModuleFile()
{
    // Inside a plug-in this is the module's own file, which is what the bundle layout is found from.
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile);
}

juce::Array<juce::File> PresetBrowser::folderCandidates (const juce::File& moduleFile)
{
    const auto p1 = moduleFile.getParentDirectory();
    const auto p2 = p1.getParentDirectory();
    const auto p3 = p2.getParentDirectory();

    // For a module at X.vst3/Contents/x86_64-linux/X.so, p1 is x86_64-linux, p2 is Contents and p3
    // is X.vst3, so the first candidate is X.vst3/Contents/Resources/Presets.
    return { p3.getChildFile ("Contents/Resources/Presets"), p1.getChildFile ("Resources/Presets"),
             p2.getChildFile ("Resources/Presets"), p1.getChildFile ("Contents/Resources/Presets") };
}

juce::File PresetBrowser::findPresetFolder (const juce::File& moduleFile)
{
    for (const auto& candidate : folderCandidates (moduleFile))
        if (candidate.isDirectory())
            return candidate;

    return {};
}

juce::Array<juce::File> PresetBrowser::scan (const juce::File& moduleFile)
{
    juce::Array<juce::File> presets;
    const auto folder = findPresetFolder (moduleFile);

    // A default File means none of the candidates was a folder.
    if (folder == juce::File())
        return presets;

    presets = folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false,
                                     "*.obv");
    // A folder, pipe or device named like a preset cannot be loaded; a pipe would even block the load.
    presets.removeIf ([] (const juce::File& entry) { return ! PresetFile::isRegular (entry); });

    // The framework's File order is case-sensitive on Linux; the list is ordered without regard to case.
    struct FullPathIgnoringCase
    {
        static int compareElements (const juce::File& a, const juce::File& b)
        {
            return a.getFullPathName().compareIgnoreCase (b.getFullPathName());
        }
    };

    FullPathIgnoringCase order;
    presets.sort (order, true);
    return presets;
}

juce::String PresetBrowser::presetDisplayName (const juce::File& file)
{
    // For example, "01Warm.obv" gives "Warm".
    return file.getFileNameWithoutExtension().substring (2);
}

int PresetBrowser::stepPosition (int current, int step, int count) noexcept
{
    const auto next = current + step;
    // A result past either end is replaced by the opposite end, not reduced modulo count. For
    // example, current 1, step -1 and count 5 give 5.
    if (next < 1)
        return count;
    if (next > count)
        return 1;
    return next;
}

PresetBrowser::MenuLayout PresetBrowser::menuLayout (int numPresets, int editorWidth, int editorHeight,
                                                     int presetsButtonX) noexcept
{
    MenuLayout layout;
    const auto itemHeight = (float) ((double) editorHeight * 0.035);
    layout.itemHeight = (int) itemHeight;
    layout.columnWidth = (float) ((double) editorWidth * 0.2);
    // With 60 presets there are 2 extra columns, so 3 columns in all.
    layout.extraColumns = numPresets / itemsPerColumn;
    layout.columns = layout.extraColumns + 1;
    // The anchor moves left by half the width of the extra columns. For example, an editor 900
    // wide has 180-wide columns, so with 2 extra columns the anchor sits 180 left of the button.
    layout.anchorX = (int) ((float) presetsButtonX - ((float) layout.extraColumns * layout.columnWidth) * 0.5f);
    return layout;
}

void PresetBrowser::fillMenu (juce::PopupMenu& menu, const juce::Array<juce::File>& presets)
{
    menu.addSectionHeader ("FACTORY");

    // IDs start at 1 because a PopupMenu result of 0 means the menu was dismissed without a
    // choice.
    for (int i = 0; i < presets.size(); ++i)
        menu.addItem (i + 1, presetDisplayName (presets.getReference (i)), true, false);

    menu.addSectionHeader (juce::String ("Version: ") + JucePlugin_VersionString);
}
