#pragma once

#include "TempoMap.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <memory>

namespace starlyre::render
{
/** The notes the instrument sent during a render, as a type-1 Standard MIDI File on the
    performance's tempo map: a tempo track, then one track per part (harp, pad, bass, rhythm).
    Like the WAV, it is written next to its target and moved into place only when complete. */
class MidiFileOutput
{
public:
    static constexpr int ticksPerQuarterNote = 960;

    /** Checks the target and opens the temporary file; errors are one finished line. */
    static juce::Result open (const juce::File& target, std::unique_ptr<MidiFileOutput>& output);

    ~MidiFileOutput();

    /** Keeps the note messages of one rendered block that started at `firstSample`. */
    void add (const juce::MidiBuffer& block, std::int64_t firstSample, double sampleRate);

    /** Writes the temporary file with each note at its place on the tempo map and every note
        still sounding ended at `lastSample`, the render's last, so that a sequencer importing it
        sees closed notes; then checks that it reads back whole. */
    juce::Result finish (const TempoMap& tempo, std::int64_t lastSample, double sampleRate);

    /** Moves the finished file over the target. */
    juce::Result moveIntoPlace();

    const juce::File& targetFile() const noexcept { return target; }

private:
    explicit MidiFileOutput (const juce::File& target);

    void endSoundingNotes (std::int64_t lastSample, double sampleRate);

    static constexpr int keyCount = 128;

    juce::File target;
    juce::TemporaryFile temporary;
    std::array<juce::MidiMessageSequence, 4> parts; // time stamps in seconds until finished
    std::array<std::array<int, keyCount>, 4> sounding {}; // note-ons not yet ended, per part and key
    int notesKept = 0;
};
} // namespace starlyre::render
