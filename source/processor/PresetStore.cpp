// The user's preset folder: listing, saving, renaming, deleting and importing.
#include "processor/PresetStore.h"

#include <algorithm>

namespace starlyre::presets
{
namespace
{
// Bytes, not characters: file systems count bytes, and 255 is the common limit.
constexpr int maxStemBytes = 120;

// Matches case-insensitively on the part before the first dot, trimmed, so "Lpt3 .x" counts as
// "LPT3".
bool isReservedOnWindows (const juce::String& stem)
{
    static const juce::StringArray reserved { "CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "COM5",
                                              "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4",
                                              "LPT5", "LPT6", "LPT7", "LPT8", "LPT9" };
    // Windows refuses the device names with any extension too ("nul.txt").
    return reserved.contains (stem.upToFirstOccurrenceOf (".", false, false).trim(), true);
}

// Drops whole characters from the end until the UTF-8 size fits, so a multi-byte character is
// never split: 121 bytes ending in a two-byte character becomes 119 bytes.
juce::String cutToBytes (const juce::String& text, int maxBytes)
{
    auto cut = text;
    while ((int) cut.getNumBytesAsUTF8() > maxBytes)
        cut = cut.dropLastCharacters (1);
    return cut;
}

// Shared by rename and remove when the entry's file is gone or no longer holds the entry's name.
juce::Result missing (const juce::String& name)
{
    return juce::Result::fail ("The preset \"" + name + "\" is no longer in the presets folder; it may have been moved or deleted.");
}
} // namespace

juce::File PresetStore::defaultFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Kiv Instruments")
        .getChildFile ("Starlyre")
        .getChildFile ("Presets");
}

// Each control character, DEL or character from the set becomes one underscore; then spaces,
// leading dots and trailing dots and spaces go. For example "...My:Pad. " becomes "My_Pad". An
// empty result becomes "Preset", and a device name gains "_", so "con" gives "con_".
juce::String PresetStore::safeFileStem (const juce::String& name)
{
    juce::String stem;
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        stem += (c < 0x20 || c == 0x7f || juce::String ("<>:\"/\\|?*").containsChar (c)) ? juce::juce_wchar ('_') : c;
    }

    // The second trim is needed because cutting at the byte limit can leave a space at the new
    // end.
    stem = cutToBytes (stem.trim().trimCharactersAtStart (".").trimCharactersAtEnd (". "), maxStemBytes).trim();
    if (stem.isEmpty())
        return "Preset";
    return isReservedOnWindows (stem) ? stem + "_" : stem;
}

// Only files with the preset extension directly in the folder are read. Unreadable ones are
// skipped, and of two files whose names differ only in case, the first one found is kept.
std::vector<PresetStore::Entry> PresetStore::list() const
{
    std::vector<Entry> entries;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + fileExtension))
    {
        UserPreset preset;
        if (readFile (file, preset).wasOk() && ! std::any_of (entries.begin(), entries.end(), [&] (const Entry& e) { return e.name.equalsIgnoreCase (preset.name); }))
            entries.push_back ({ preset.name, file });
    }

    // Natural order puts "Pad 2" before "Pad 10"; plain comparison breaks ties so the order is
    // strict when natural comparison calls two names equal.
    std::sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b)
               {
                   const int order = a.name.compareNatural (b.name);
                   return order != 0 ? order < 0 : a.name < b.name;
               });
    return entries;
}

// Each call rereads every preset file through list().
std::optional<PresetStore::Entry> PresetStore::find (const juce::String& name) const
{
    for (auto& entry : list())
        if (entry.name.equalsIgnoreCase (name))
            return entry;
    return std::nullopt;
}

// A listed name reuses its file, so saving overwrites it. Otherwise the bare stem is tried, then
// "stem (2)", "stem (3)" and so on. So "a:b" gets "a_b" and a later "a?b" gets "a_b (2)".
juce::File PresetStore::fileFor (const juce::String& name) const
{
    if (const auto existing = find (name))
        return existing->file;

    // Two names may make the same file name ("a:b" and "a?b"); the later one takes a number.
    const auto stem = safeFileStem (name);
    // Taken once before the loop, and it includes folders, since a folder of that name blocks the
    // file too.
    const auto present = folder.findChildFiles (juce::File::findFilesAndDirectories, false);
    for (int number = 1;; ++number)
    {
        const auto candidate = (number == 1 ? stem : stem + " (" + juce::String (number) + ")") + fileExtension;
        const bool taken = std::any_of (present.begin(), present.end(),
                                        [&] (const juce::File& f) { return f.getFileName().equalsIgnoreCase (candidate); });
        if (! taken)
            return folder.getChildFile (candidate);
    }
}

juce::Result PresetStore::folderMissing() const
{
    return juce::Result::fail ("Could not create the presets folder " + folder.getFullPathName()
                               + ". Check that it can be written.");
}

// createDirectory also succeeds when the folder already exists.
juce::Result PresetStore::save (const UserPreset& preset) const
{
    if (auto named = checkName (preset.name); named.failed())
        return named;
    if (! folder.createDirectory().wasOk())
        return folderMissing();
    return writeFile (fileFor (preset.name), preset);
}

// Rereads the file so a preset changed or removed on disk since listing is reported as missing,
// not overwritten.
juce::Result PresetStore::rename (const Entry& entry, const juce::String& newName) const
{
    if (auto named = checkName (newName); named.failed())
        return named;

    UserPreset preset;
    if (readFile (entry.file, preset).failed() || ! preset.name.equalsIgnoreCase (entry.name))
        return missing (entry.name);

    // The same file is allowed, so "pad" can be renamed to "Pad".
    if (const auto other = find (newName); other && other->file != entry.file)
        return juce::Result::fail ("There is already a preset named \"" + other->name + "\".");

    preset.name = newName;
    // When the new stem matches the current file name ignoring case ("pad" to "Pad"), the file is
    // rewritten in place.
    const bool sameFileName = safeFileStem (newName).equalsIgnoreCase (entry.file.getFileNameWithoutExtension());
    const auto target = sameFileName ? entry.file : fileFor (newName);
    if (auto written = writeFile (target, preset); written.failed())
        return written;

    // The new file is written before the old one is deleted, so a failure never loses the preset.
    // If the old file cannot be deleted, the new copy is removed so the name is not listed twice.
    if (target != entry.file && ! entry.file.deleteFile())
    {
        target.deleteFile();
        return juce::Result::fail ("Could not rename \"" + entry.name + "\": its file cannot be changed.");
    }
    return juce::Result::ok();
}

juce::Result PresetStore::remove (const Entry& entry) const
{
    // Checked first so a vanished file gets the missing message instead of the delete failure.
    if (! entry.file.existsAsFile())
        return missing (entry.name);
    if (! entry.file.deleteFile())
        return juce::Result::fail ("Could not delete \"" + entry.name + "\": its file cannot be removed.");
    return juce::Result::ok();
}

juce::Result PresetStore::import (const juce::File& source, juce::String& savedName) const
{
    UserPreset preset;
    // The source file name is prefixed so the message says which import failed.
    if (auto read = readFile (source, preset); read.failed())
        return juce::Result::fail (source.getFileName() + ": " + read.getErrorMessage());

    // Importing never replaces a preset the person already has.
    const auto base = preset.name;
    // Suffixes always go on the original name: if "Pad" and "Pad 2" are taken, the next try is
    // "Pad 3", not "Pad 2 3".
    for (int number = 2; find (preset.name).has_value(); ++number)
    {
        const auto suffix = " " + juce::String (number);
        // The base is cut by the suffix's length in characters so the numbered name still fits
        // maxNameLength.
        preset.name = base.substring (0, maxNameLength - suffix.length()).trimEnd() + suffix;
    }

    if (auto saved = save (preset); saved.failed())
        return saved;
    // Set only on success, so the caller's string is untouched on failure.
    savedName = preset.name;
    return juce::Result::ok();
}
} // namespace starlyre::presets
