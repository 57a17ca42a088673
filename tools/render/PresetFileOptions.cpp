/*
 * Connects the --preset and --save-preset options to the preset file format, turning each failure
 * into one line that names the option and the file.
 */
#include "PresetFileOptions.h"

namespace starlyre::render
{
namespace
{
    juce::String quoted (const juce::File& file) { return "'" + file.getFullPathName() + "'"; }
} // namespace

juce::Result loadPresetFile (StarlyreProcessor& processor, const juce::File& file)
{
    presets::UserPreset preset;
    if (const auto read = presets::readFile (file, preset); read.failed())
        return juce::Result::fail ("--preset " + quoted (file) + ": " + read.getErrorMessage());

    processor.loadUserPreset (preset);
    return juce::Result::ok();
}

juce::Result savePresetFile (const StarlyreProcessor& processor, const juce::File& file)
{
    // The preset's name is the file name without its extension, cut to the longest name a preset
    // may have and then trimmed, so the cut cannot leave trailing spaces.
    const auto name = file.getFileNameWithoutExtension().substring (0, presets::maxNameLength).trim();
    if (const auto written = presets::writeFile (file, processor.currentSound (name)); written.failed())
        return juce::Result::fail ("--save-preset " + quoted (file) + ": " + written.getErrorMessage());
    return juce::Result::ok();
}
} // namespace starlyre::render
