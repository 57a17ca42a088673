/*
 * Reads a Standard MIDI File into a Performance. The file is parsed and its tick times are
 * converted to seconds. Its tempo and time-signature events are fed to the tempo map in time
 * order, and every non-meta message from all tracks is merged into one sequence. samplePosition
 * later maps those seconds to samples at the render's rate.
 */
#include "Performance.h"

#include <cmath>

namespace starlyre::render
{
namespace
{
    juce::String quoted (const juce::File& file) { return "'" + file.getFullPathName() + "'"; }

    void addTempoAndMetre (const juce::MidiFile& timedInSeconds, TempoMap& tempo)
    {
        juce::MidiMessageSequence changes;
        timedInSeconds.findAllTempoEvents (changes);
        timedInSeconds.findAllTimeSigEvents (changes);
        // Sorting merges tempo and metre changes into one time order, so the tempo map receives
        // them as they occur.
        changes.sort();

        for (const auto* event : changes)
        {
            const auto& message = event->message;
            if (message.isTempoMetaEvent())
            {
                const double secondsPerQuarter = message.getTempoSecondsPerQuarterNote();
                // A tempo event with zero or negative seconds per quarter is skipped; 0.5 s per
                // quarter gives 120 bpm.
                if (secondsPerQuarter > 0.0)
                    tempo.addTempo (message.getTimeStamp(), 60.0 / secondsPerQuarter);
            }
            else
            {
                // Only time-signature events reach this branch; 4/4 is a starting value that
                // getTimeSignatureInfo replaces with the event's own.
                int numerator = 4, denominator = 4;
                message.getTimeSignatureInfo (numerator, denominator);
                tempo.addMetre (message.getTimeStamp(), { numerator, denominator });
            }
        }
    }
} // namespace

juce::Result loadMidiFile (const juce::File& file, Performance& performance)
{
    if (file.isDirectory())
        return juce::Result::fail ("cannot read MIDI file " + quoted (file) + ": it is a folder");
    if (! file.existsAsFile())
        return juce::Result::fail ("cannot read MIDI file " + quoted (file) + ": no such file");

    juce::FileInputStream stream (file);
    if (stream.failedToOpen())
        return juce::Result::fail ("cannot read MIDI file " + quoted (file) + ": "
                                   + stream.getStatus().getErrorMessage());

    juce::MidiFile midiFile;
    int type = 0;
    if (! midiFile.readFrom (stream, true, &type))
        return juce::Result::fail (quoted (file) + " is not a Standard MIDI File");
    if (type == 2)
        return juce::Result::fail (quoted (file) + " is a type 2 MIDI file (separate patterns); "
                                   "only types 0 and 1 can be played");

    // Must run before any timestamp is read below, so that tempo, metre, note times and the length
    // are all in seconds.
    midiFile.convertTimestampTicksToSeconds();

    Performance result;
    addTempoAndMetre (midiFile, result.tempo);

    for (int track = 0; track < midiFile.getNumTracks(); ++track)
        for (const auto* event : *midiFile.getTrack (track))
            if (! event->message.isMetaEvent())
                result.midi.addEvent (event->message);

    result.lengthSeconds = std::max (0.0, midiFile.getLastTimestamp());
    // The caller's performance is replaced only after every step has succeeded; on any failure
    // above it is left as it was.
    performance = std::move (result);
    return juce::Result::ok();
}

std::int64_t samplePosition (double seconds, double sampleRate)
{
    // Rounds to the nearest sample: 1.5 s at 44100 Hz gives 66150.
    return (std::int64_t) std::llround (seconds * sampleRate);
}
} // namespace starlyre::render
