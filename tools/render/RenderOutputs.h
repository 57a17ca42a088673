#pragma once

#include "MidiFileOutput.h"
#include "WavFileOutput.h"

namespace starlyre::render
{
/** Finishes the files of a finished render, the WAV and the MIDI file when one was asked for
    (null otherwise), and moves them over their targets, both or neither: when either cannot be
    written or moved, both targets stay as they were. `renderedSamples` is the render's length. */
juce::Result commitOutputs (WavFileOutput& wav, MidiFileOutput* midi, const TempoMap& tempo,
                            std::int64_t renderedSamples, double sampleRate);
} // namespace starlyre::render
