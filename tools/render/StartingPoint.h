#pragma once

#include "DemoPerformance.h"
#include "Performance.h"
#include "RenderOptions.h"
#include "processor/PluginProcessor.h"

namespace starlyre::render
{
/** The instrument as a render starts: the state file, then the preset (a preset file, a factory
    preset, or else the demo's), the demo's settings, then each --param. */
juce::Result applyStartingPoint (StarlyreProcessor& processor, const RenderOptions& options, const Demo* demo);

/** Restores a saved state: the binary blob the standalone saves, or the same document as XML text. */
juce::Result loadStateFile (StarlyreProcessor& processor, const juce::File& file);

/** Loads a factory preset as the user counts them: 1 is the first. */
juce::Result selectPreset (StarlyreProcessor& processor, int presetNumber);

/** Sets a parameter from a command-line setting; a value outside its range (or not a finite
    number, for continuous parameters) is refused and the parameter keeps its value. */
juce::Result applySetting (StarlyreProcessor& processor, const ParameterSetting& setting);

/** Writes a plain parameter value as host automation does; used for a performance's automation. */
void writeParameter (StarlyreProcessor& processor, const ParameterChange& change);

/** Every parameter with what it accepts, one per line, for --help. */
juce::String parameterTable (StarlyreProcessor& processor);
} // namespace starlyre::render
