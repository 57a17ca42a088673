#pragma once

#include "processor/PluginProcessor.h"

namespace starlyre::render
{
/** Loads a user preset file as the window does; a file that is not one fails with its reason. */
juce::Result loadPresetFile (StarlyreProcessor& processor, const juce::File& file);

/** Writes the processor's sound as a preset file named after the file. */
juce::Result savePresetFile (const StarlyreProcessor& processor, const juce::File& file);
} // namespace starlyre::render
