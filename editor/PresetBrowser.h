#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Finding, listing, naming and laying out the factory presets; the editor drives the menu and the loads.
    Read-only: nothing here writes, renames or deletes a preset file. */
class PresetBrowser
{
public:
    static constexpr int itemsPerColumn = 25;

    /** The file of the module that holds this code (the plug-in's .so inside its bundle), not the host. */
    static juce::File pluginModuleFile();

    /** The four folders that may hold the presets, in the order they are tried. */
    static juce::Array<juce::File> folderCandidates (const juce::File& moduleFile);

    /** The first candidate that is a folder; a default File when there is none. */
    static juce::File findPresetFolder (const juce::File& moduleFile);

    /** The regular "*.obv" files of the preset folder (not its subfolders, no hidden ones), sorted by full path
        without regard to case. Empty when there is no folder. */
    static juce::Array<juce::File> scan (const juce::File& moduleFile);

    /** The file name without folder and extension, less its first two characters (the ordering prefix). */
    static juce::String presetDisplayName (const juce::File& file);

    /** The 1-based position after current by step, wrapping at both ends of count presets. */
    static int stepPosition (int current, int step, int count) noexcept;

    struct MenuLayout
    {
        int extraColumns, columns, itemHeight;
        float columnWidth;
        int anchorX;
    };

    /** The menu's columns and item height, and where its anchor sits so extra columns spread both ways. */
    static MenuLayout menuLayout (int numPresets, int editorWidth, int editorHeight, int presetsButtonX) noexcept;

    /** The "FACTORY" header, one item per preset with its 1-based position as ID, then the version header. */
    static void fillMenu (juce::PopupMenu& menu, const juce::Array<juce::File>& presets);
};
