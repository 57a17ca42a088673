#pragma once

#include "processor/UserPreset.h"

#include <optional>
#include <vector>

namespace starlyre::presets
{
/** The user's preset folder: one file per preset, listed in name order. Names are told apart
    without regard to case, as the file systems of macOS and Windows do. Message thread only. */
class PresetStore
{
public:
    struct Entry
    {
        juce::String name;
        juce::File file;
    };

    /** Beside the controller profiles: application data, the maker, the instrument, "Presets". */
    static juce::File defaultFolder();

    explicit PresetStore (juce::File folderToUse = defaultFolder()) : folder (std::move (folderToUse)) {}

    const juce::File& location() const noexcept { return folder; }

    /** Every readable preset in the folder, in name order; files that are not presets are left out. */
    std::vector<Entry> list() const;

    /** The listed preset of this name, case aside. */
    std::optional<Entry> find (const juce::String& name) const;

    /** Saves the preset, replacing one of the same name (the window asks first). */
    juce::Result save (const UserPreset& preset) const;

    /** Gives a listed preset a new name; fails when another preset has it. */
    juce::Result rename (const Entry& entry, const juce::String& newName) const;

    juce::Result remove (const Entry& entry) const;

    /** Copies a preset file into the folder; a name already taken gets a number added.
        Reports the name it was saved under. */
    juce::Result import (const juce::File& source, juce::String& savedName) const;

    /** A file name for a preset name that every common file system takes: no separators or
        characters Windows refuses, no reserved device names, no leading or trailing dots and
        spaces, and short enough for any of them. */
    static juce::String safeFileStem (const juce::String& name);

private:
    /** The file a preset of this name goes to: its own file when listed, else a free one. */
    juce::File fileFor (const juce::String& name) const;
    juce::Result folderMissing() const;

    juce::File folder;
};
} // namespace starlyre::presets
