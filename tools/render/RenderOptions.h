#pragma once

#include "WavFileOutput.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace starlyre::render
{
constexpr int lowestSampleRate = 22050;
constexpr int highestSampleRate = 192000;
constexpr int largestBlockSize = 16384;
constexpr double longestTailSeconds = 60.0;
constexpr double defaultTailSeconds = 3.0;

/** One --param ID=VALUE as typed; the processor's parameters check it. */
struct ParameterSetting
{
    juce::String id;
    juce::String value;
};

/** The command line of starlyre-render. */
struct RenderOptions
{
    std::optional<int> preset; // as the user counts: 1 is the first preset
    juce::File presetFile;     // a user preset file given to --preset instead of a number
    juce::File savePreset;     // none: render; else write the starting point there as a preset
    juce::File stateFile;
    std::vector<ParameterSetting> parameters;
    int sampleRate = 48000;
    int blockSize = 512;
    double tailSeconds = defaultTailSeconds;
    SampleFormat format = SampleFormat::pcm24;
    juce::File output;   // the default depends on what is rendered
    juce::File midiFile; // none: the built-in demo
    juce::File midiOut;  // none: no MIDI file of the notes played
    bool showHelp = false;
};

/** Reads the arguments (without the program name); the error is one finished line. */
juce::Result parseOptions (const juce::StringArray& arguments, RenderOptions& options);

/** Where the WAV goes when no -o is given: the MIDI file's name in the current folder, or the demo's. */
juce::File defaultOutput (const RenderOptions& options);

/** The --help text; parameterTable lists the instrument's parameters and their ranges. */
juce::String helpText (const juce::String& parameterTable);
} // namespace starlyre::render
