#pragma once

#include "editor/PresetDialog.h"
#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace starlyre::ui
{
/** The preset selector: the factory presets and the person's own in one list, with the preset
    actions added to its menu. */
class PresetBox : public juce::ComboBox
{
public:
    /** Builds the menu the box opens: its items, then whatever the owner adds. */
    std::function<juce::PopupMenu()> buildMenu;
    /** A menu item that is not a preset was chosen. */
    std::function<void (int itemId)> onAction;

    void showPopup() override;
};

/** The window's preset area: the list of factory and user presets, stepping through it, the
    changed marker, and saving, renaming, deleting, importing and exporting user presets. The
    files are the processor's preset store's business; this only asks and shows. */
class PresetBrowser
{
public:
    enum MenuItem
    {
        firstUserPreset = 101, // factory presets are 1 to 6
        savePreset = 1001,
        renamePreset,
        deletePreset,
        importPresets,
        exportPreset,
        showFolder
    };

    static constexpr const char* changedMarker = " *";
    static constexpr const char* userHeading = "My presets";

    PresetBrowser (StarlyreProcessor& processor, PresetBox& box, juce::Component& window);
    ~PresetBrowser();

    /** Reads the preset folder again and fills the box. */
    void refresh();
    /** Shows the loaded preset's name, marked when changed, when that is not what shows. */
    void poll();
    /** Loads the next (+1) or previous (-1) preset of both lists, wrapping around. */
    void step (int direction);
    /** The box's menu: the presets, then the actions. */
    juce::PopupMenu menu();
    void act (int itemId);

    /** The name as the box should show it. */
    juce::String shownName() const;

    /** The question or message showing in the window, if any. */
    PresetDialog* dialog() const noexcept { return openDialog.get(); }

    /** Where the actions put files when no chooser is wanted (tests); empty: ask with a chooser. */
    std::function<juce::Array<juce::File>()> chooseImports;
    std::function<juce::File()> chooseExport;

private:
    void choose();
    void loadUser (presets::PresetStore::Entry entry); // a copy: loading may read the folder again
    int position() const;
    void show();
    void askToSave();
    void save (const juce::String& name);
    void askToRename();
    void askToDelete();
    void import (const juce::Array<juce::File>& files);
    void exportTo (const juce::File& file);
    void revealFolder();
    void tell (const juce::String& title, const juce::String& text);
    void ask (const PresetDialog::Content& content, std::function<void (const juce::String& name)> onConfirm);

    StarlyreProcessor& processor;
    PresetBox& box;
    juce::Component& window;
    std::vector<presets::PresetStore::Entry> userPresets;
    std::unique_ptr<PresetDialog> openDialog;
    std::unique_ptr<juce::FileChooser> chooser;
};
} // namespace starlyre::ui
