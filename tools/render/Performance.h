#pragma once

#include "TempoMap.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace starlyre::render
{
/** A parameter set to a plain (not normalised) value at a moment of the performance. */
struct ParameterChange
{
    double seconds = 0.0;
    juce::String id;
    float value = 0.0f;
};

/** What a host plays into the instrument: MIDI, the tempo map its play head follows, and
    parameter automation. Times are in seconds, so one performance renders at any sample rate. */
struct Performance
{
    juce::MidiMessageSequence midi;
    TempoMap tempo;
    std::vector<ParameterChange> automation; // in time order
    double lengthSeconds = 0.0;              // the end of the last event; a tail follows
};

/** Reads a Standard MIDI File of type 0 or 1: every track's channel messages, with the file's
    tempo and metre changes. The error message is one finished line naming the file. */
juce::Result loadMidiFile (const juce::File& file, Performance& performance);

/** Sample position of a moment in a performance rendered at a rate. */
std::int64_t samplePosition (double seconds, double sampleRate);
} // namespace starlyre::render
