/*
 * Collects the note messages the processor sends while rendering, splits them by channel into one
 * seconds-stamped sequence per part, and counts per part and key the note-ons not yet ended. The
 * calls go in order: open, add for each rendered block, finish, then moveIntoPlace. finish closes
 * the open notes, converts every time stamp to ticks through the tempo map, writes a type-1 file
 * to a hidden temporary beside the target and reads it back to check it. Only moveIntoPlace
 * touches the target, and the destructor deletes the temporary.
 */
#include "MidiFileOutput.h"

#include "OutputTarget.h"
#include "processor/NoteOutput.h"

#include <algorithm>

namespace starlyre::render
{
namespace
{
    // Indexed by part, the same position a channel has in noteout::channels, so each track takes
    // the name at its part's index.
    const std::array<const char*, noteout::partCount> trackNames { "Starlyre harp", "Starlyre chord pad",
                                                                   "Starlyre bass", "Starlyre rhythm" };

    /** The part a channel carries, or -1 for a channel the instrument does not send on. */
    int partOfChannel (int channel)
    {
        // The part is the channel's index in noteout::channels: a channel found third there is
        // part 2, the bass track by trackNames.
        const auto& channels = noteout::channels;
        const auto found = std::find (channels.begin(), channels.end(), channel);
        return found == channels.end() ? -1 : (int) (found - channels.begin());
    }

    // Rounds to whole ticks at 960 per quarter note: 1.5 quarter notes gives 1440 ticks.
    double ticksOf (double quarterNotes) { return std::round (quarterNotes * MidiFileOutput::ticksPerQuarterNote); }

    juce::MidiMessageSequence tempoTrack (const TempoMap& tempo)
    {
        juce::MidiMessageSequence track;
        for (const auto& change : tempo.tempoChanges())
        {
            // A MIDI tempo event holds microseconds per quarter note: 120 bpm gives 60000000 / 120
            // = 500000.
            const auto microsecondsPerQuarter = (int) std::lround (60.0e6 / change.bpm);
            track.addEvent (juce::MidiMessage (juce::MidiMessage::tempoMetaEvent (microsecondsPerQuarter),
                                               ticksOf (change.quarterNotes)));
        }
        return track;
    }

    // Counts note-ons and note-offs alike, as notesKept does, so the read-back check in finish can
    // compare the two.
    int notesIn (const juce::MidiFile& file)
    {
        int notes = 0;
        for (int t = 0; t < file.getNumTracks(); ++t)
            for (const auto* event : *file.getTrack (t))
                notes += event->message.isNoteOnOrOff() ? 1 : 0;
        return notes;
    }
} // namespace

MidiFileOutput::MidiFileOutput (const juce::File& targetFile)
    : target (targetFile), temporary (targetFile, juce::TemporaryFile::useHiddenFile)
{
}

MidiFileOutput::~MidiFileOutput() { temporary.deleteTemporaryFile(); }

// `output` is set only on success and left untouched on any failure, so callers keep whatever they
// held.
juce::Result MidiFileOutput::open (const juce::File& target, std::unique_ptr<MidiFileOutput>& output)
{
    if (const auto problem = targetProblem (target); problem.isNotEmpty())
        return juce::Result::fail (cannotWrite (target, problem));

    std::unique_ptr<MidiFileOutput> opened (new MidiFileOutput (target));
    if (const auto created = opened->temporary.getFile().create(); created.failed())
        return juce::Result::fail (cannotWrite (target, created.getErrorMessage()));

    output = std::move (opened);
    return juce::Result::ok();
}

void MidiFileOutput::add (const juce::MidiBuffer& block, std::int64_t firstSample, double sampleRate)
{
    for (const auto metadata : block)
    {
        const auto message = metadata.getMessage();
        const int part = partOfChannel (message.getChannel());
        // Other messages, and notes on channels no part uses, are dropped and never counted.
        if (! message.isNoteOnOrOff() || part < 0)
            continue;
        // The time is the absolute sample over the rate: block start 44100 plus position 100 at
        // 44100 Hz is about 1.0023 s.
        parts[(size_t) part].addEvent (juce::MidiMessage (message, (double) (firstSample + metadata.samplePosition) / sampleRate));
        ++notesKept;

        // A second note-on of a sounding key counts 2 and gets two closing note-offs. A note-off
        // with nothing open stays at 0 rather than going negative.
        auto& open = sounding[(size_t) part][(size_t) message.getNoteNumber()];
        open = message.isNoteOn() ? open + 1 : std::max (0, open - 1);
    }
}

void MidiFileOutput::endSoundingNotes (std::int64_t lastSample, double sampleRate)
{
    // A negative last sample is clamped to time 0.
    const double end = (double) std::max ((std::int64_t) 0, lastSample) / sampleRate;

    for (size_t part = 0; part < parts.size(); ++part)
        for (int key = 0; key < keyCount; ++key)
            for (auto& open = sounding[part][(size_t) key]; open > 0; --open)
            {
                // One note-off per open note-on, on the part's own channel; each is counted so the
                // read-back total still matches.
                parts[part].addEvent (juce::MidiMessage::noteOff (noteout::channels[part], key), end);
                ++notesKept;
            }
}

juce::Result MidiFileOutput::finish (const TempoMap& tempo, std::int64_t lastSample, double sampleRate)
{
    // Runs before the tracks are built, so the closing note-offs are in the file and in notesKept.
    endSoundingNotes (lastSample, sampleRate);

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarterNote);
    file.addTrack (tempoTrack (tempo));

    for (size_t part = 0; part < parts.size(); ++part)
    {
        juce::MidiMessageSequence track;
        // Meta event type 3 is the standard track name, put at tick 0 before the part's notes.
        track.addEvent (juce::MidiMessage::textMetaEvent (3, trackNames[part]), 0.0);
        for (const auto* event : parts[part])
            track.addEvent (juce::MidiMessage (event->message, ticksOf (tempo.at (event->message.getTimeStamp()).quarterNotes)));
        file.addTrack (track);
    }

    {
        // The stream lives in its own scope, so it is closed before the file is read back.
        juce::FileOutputStream stream (temporary.getFile());
        const bool written = ! stream.failedToOpen() && file.writeTo (stream, 1);
        stream.flush();
        if (! written || stream.getStatus().failed())
            return juce::Result::fail (cannotWrite (target, "the disk refused the data (is it full?)"));
    }

    // Read it back: a file the disk cut short must not replace anything.
    juce::FileInputStream input (temporary.getFile());
    juce::MidiFile written;
    int type = -1;
    // Checks the format, the track count (tempo track plus one per part) and the note count; any
    // mismatch means a short or damaged write.
    if (input.failedToOpen() || ! written.readFrom (input, false, &type) || type != 1
        || written.getNumTracks() != 1 + (int) parts.size() || notesIn (written) != notesKept)
        return juce::Result::fail (cannotWrite (target, "the written file is incomplete (is the disk full?)"));
    return juce::Result::ok();
}

juce::Result MidiFileOutput::moveIntoPlace()
{
    // Replaces the target with the checked temporary in one step.
    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail (cannotWrite (target, "the finished file could not be moved into place"));
    return juce::Result::ok();
}
} // namespace starlyre::render
