#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <initializer_list>

namespace render_test
{
/** A scratch folder that disappears with the test. */
struct ScratchFolder
{
    ScratchFolder() : folder (juce::File::createTempFile ("starlyre-render-test"))
    {
        folder.createDirectory();
    }
    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File file (const char* name) const { return folder.getChildFile (name); }

    juce::File folder;
};

constexpr int ticksPerQuarter = 480;

/** A MIDI event at a position in quarter notes. */
struct At
{
    double quarterNotes;
    juce::MidiMessage message;
};

inline juce::MidiMessageSequence track (std::initializer_list<At> events)
{
    juce::MidiMessageSequence sequence;
    for (const auto& event : events)
        sequence.addEvent (juce::MidiMessage (event.message, event.quarterNotes * ticksPerQuarter));
    return sequence;
}

/** Writes a Standard MIDI File of the given type with 480 ticks per quarter note. */
inline void writeMidiFile (const juce::File& file, int type, std::initializer_list<juce::MidiMessageSequence> tracks)
{
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (ticksPerQuarter);
    for (const auto& t : tracks)
        midi.addTrack (t);

    file.deleteFile();
    juce::FileOutputStream out (file);
    midi.writeTo (out, type);
}

// 120 bpm for four beats (2 s), then 80 bpm; a C chord at once, an A chord on beat 6 (3.5 s).
inline void writeTempoChangeSong (const juce::File& file)
{
    writeMidiFile (file, 1,
                   { track ({ { 0.0, juce::MidiMessage::tempoMetaEvent (500000) },
                              { 4.0, juce::MidiMessage::tempoMetaEvent (750000) } }),
                     track ({ { 0.0, juce::MidiMessage::noteOn (1, 60, 0.8f) },
                              { 1.0, juce::MidiMessage::noteOff (1, 60) },
                              { 6.0, juce::MidiMessage::noteOn (2, 57, 0.6f) },
                              { 7.0, juce::MidiMessage::noteOff (2, 57) },
                              { 8.0, juce::MidiMessage::endOfTrack() } }) });
}
} // namespace render_test
