// starlyre-render --midi-out: the notes the instrument plays, as a type-1 Standard MIDI File on the
// song's tempo map, written as carefully as the WAV, with the sound unchanged.
#include "MidiFileFixture.h"
#include "MidiFileOutput.h"
#include "OfflineRenderer.h"
#include "RenderOutputs.h"
#include "StartingPoint.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace render_test;
using namespace starlyre::render;

namespace
{
// The same sample rate the tool is given in renderArguments, so the in-process render and the
// tool's render share one sample grid; it also turns sample positions into seconds.
constexpr double rate = 44100.0;
// Matches "--block-size 256" in renderArguments, so both renders are cut into the same blocks.
constexpr int blockSize = 256;
// Matches "--tail 0.5", so both renders end on the same last sample.
constexpr double tail = 0.5;

// One note-on or note-off, reduced to the fields that both the processor's output and the file
// read back can be compared on.
struct Note
{
    double seconds;
    int channel;
    bool on;
    int note;
    int velocity;
};

// Velocity is kept only for note-ons; a note-off always gets 0, so any release velocity is left
// out of the comparison.
Note noteOf (const juce::MidiMessage& message, double seconds)
{
    return { seconds, message.getChannel(), message.isNoteOn(), message.getNoteNumber(),
             message.isNoteOn() ? (int) message.getVelocity() : 0 };
}

/** Per channel and key, in time order: the order both lists can be compared in. */
std::vector<Note> byKey (std::vector<Note> notes)
{
    // Sorting is stable, so events of one channel and key keep the order they were gathered in,
    // which is time order. Events on different keys at the same instant, which the two lists may
    // order differently, end up in separate runs and still line up index by index.
    std::stable_sort (notes.begin(), notes.end(),
                      [] (const Note& a, const Note& b) { return std::tie (a.channel, a.note) < std::tie (b.channel, b.note); });
    return notes;
}

/** What the processor sends for the song, rendered in this process as the tool renders it, and
    the note-off the file adds on the render's last sample for each note still sounding then. */
std::vector<Note> sentWhileRendering (const juce::File& song)
{
    // Loads the same song the tool is given, so the events played match.
    Performance performance;
    EXPECT_TRUE (loadMidiFile (song, performance).wasOk());
    StarlyreProcessor processor;
    // rhythmOn matches the "--param rhythmOn=on" the tool gets; midiOut is switched on too,
    // because the notes sent out are what gets collected below.
    processor.set ("rhythmOn", 1.0f, false);
    processor.set ("midiOut", 1.0f, false);

    RenderSettings settings;
    settings.sampleRate = rate;
    settings.tailSeconds = tail;
    // Fixed 256-sample blocks, as "--block-size 256" asks of the tool.
    auto sizes = BlockSizes::fixed (blockSize);
    std::vector<Note> notes;
    // The audio sink always returns true, so the render runs to its end. The last callback gets
    // each block's outgoing MIDI with the block's first sample.
    renderPerformance (
        processor, performance, settings, sizes, [&] (const ParameterChange& change) { writeParameter (processor, change); },
        [] (const juce::AudioBuffer<float>&, std::int64_t) { return true; },
        [&] (const juce::MidiBuffer& sent, std::int64_t firstSample)
        {
            // The block start plus the offset within the block gives the absolute sample. For
            // example, offset 10 in the block starting at 44032 is sample 44042, which is 44042 /
            // 44100 ≈ 0.99870 s.
            for (const auto metadata : sent)
                notes.push_back (noteOf (metadata.getMessage(), (double) (firstSample + metadata.samplePosition) / rate));
        });

    // Counts the notes still open per channel and key. A surplus note-off is clamped at zero
    // rather than going negative, so it cannot cancel a later note-on.
    std::map<std::pair<int, int>, int> sounding;
    for (const auto& note : notes)
    {
        auto& open = sounding[{ note.channel, note.note }];
        open = note.on ? open + 1 : std::max (0, open - 1);
    }
    // The render's last sample is its length minus one. A 176400-sample render ends at 176399 /
    // 44100 ≈ 3.99998 s.
    const double lastSample = (double) (renderLength (performance, settings) - 1) / rate;
    // Adds one note-off for each note still open, so the expected list closes every note that
    // sounds to the end.
    for (const auto& [key, open] : sounding)
        for (int i = 0; i < open; ++i)
            notes.push_back ({ lastSample, key.first, false, key.second, 0 });
    return notes;
}

// What the tool's MIDI file holds once it is read back; type stays -1 when the file cannot be
// opened or parsed.
struct WrittenFile
{
    int type = -1;
    std::vector<std::pair<double, double>> tempos; // (seconds, seconds per quarter note)
    juce::StringArray trackNames;
    // One set of channels per track, in track order; a track without notes gets an empty set.
    std::vector<std::set<int>> channelsOfTrack;
    std::vector<Note> notes;
};

WrittenFile readWritten (const juce::File& file)
{
    WrittenFile written;
    juce::FileInputStream input (file);
    juce::MidiFile midi;
    // readFrom stores the file's SMF type through the pointer. On failure the empty result is
    // returned, and the test's type and tempo assertions then fail.
    if (input.failedToOpen() || ! midi.readFrom (input, false, &written.type))
        return written;
    // Turns tick timestamps into seconds through the file's own tempo events, so the times compare
    // directly with the processor's sample times.
    midi.convertTimestampTicksToSeconds();

    for (int t = 0; t < midi.getNumTracks(); ++t)
    {
        written.channelsOfTrack.emplace_back();
        for (const auto* event : *midi.getTrack (t))
        {
            const auto& message = event->message;
            // Tempo events are gathered from every track, not only the first.
            if (message.isTempoMetaEvent())
                written.tempos.emplace_back (message.getTimeStamp(), message.getTempoSecondsPerQuarterNote());
            if (message.isTrackNameEvent())
                written.trackNames.add (message.getTextFromTextMetaEvent());
            if (message.isNoteOnOrOff())
            {
                written.channelsOfTrack.back().insert (message.getChannel());
                written.notes.push_back (noteOf (message, message.getTimeStamp()));
            }
        }
    }
    return written;
}

// Mirrors the constants above (44100 Hz, 256-sample blocks, 0.5 s tail) with float samples. The
// output WAV is set with -o, and the song is the last argument.
juce::StringArray renderArguments (const ScratchFolder& scratch, const char* wav)
{
    return { "--param", "rhythmOn=on", "--sample-rate", "44100", "--block-size", "256", "--tail", "0.5",
             "--format", "float", "-o", scratch.file (wav).getFullPathName(), scratch.file ("song.mid").getFullPathName() };
}
} // namespace

TEST (RenderToolMidiOut, WritesTheNotesPlayedAsATypeOneFileOnTheSongsTempoMap)
{
    ScratchFolder scratch;
    writeTempoChangeSong (scratch.file ("song.mid"));
    auto arguments = renderArguments (scratch, "song.wav");
    arguments.addArray ({ "--midi-out", scratch.file ("played.mid").getFullPathName() });
    const auto run = runTool (arguments);
    ASSERT_EQ (run.exitCode, 0) << run.text;

    const auto written = readWritten (scratch.file ("played.mid"));
    // A type-1 file, with the tempo map and each channel on separate tracks.
    EXPECT_EQ (written.type, 1);
    ASSERT_EQ (written.tempos.size(), 2u);
    // 0.5 s per quarter note (120 bpm) from the start.
    EXPECT_EQ (written.tempos[0], std::make_pair (0.0, 0.5));
    // The 80 bpm change sits at four quarters × 0.5 s = 2 s.
    EXPECT_NEAR (written.tempos[1].first, 2.0, 1.0e-9);
    EXPECT_EQ (written.tempos[1].second, 0.75);
    EXPECT_EQ (written.trackNames.joinIntoString (","), "Starlyre harp,Starlyre chord pad,Starlyre bass,Starlyre rhythm");
    // Five tracks: the first holds no notes, and each of the other four carries a single channel,
    // 1, 2, 3 and 10 in that order.
    const std::vector<std::set<int>> channels { {}, { 1 }, { 2 }, { 3 }, { 10 } };
    EXPECT_EQ (written.channelsOfTrack, channels);

    // The same notes the processor sends, each within half a tick (at 80 bpm) of its sample.
    const auto expected = byKey (sentWhileRendering (scratch.file ("song.mid")));
    const auto notes = byKey (written.notes);
    ASSERT_EQ (notes.size(), expected.size());
    std::set<int> channelsPlayed;
    for (size_t i = 0; i < notes.size(); ++i)
    {
        SCOPED_TRACE (i);
        // At 80 bpm a quarter note lasts 0.75 s, so half a tick is 0.375 / ticksPerQuarterNote
        // seconds. That is the longest tick in this song, so the bound covers rounding under both
        // tempos.
        EXPECT_NEAR (notes[i].seconds, expected[i].seconds, 0.5 * 0.75 / MidiFileOutput::ticksPerQuarterNote);
        EXPECT_EQ (std::tie (notes[i].channel, notes[i].on, notes[i].note, notes[i].velocity),
                   std::tie (expected[i].channel, expected[i].on, expected[i].note, expected[i].velocity));
        channelsPlayed.insert (expected[i].channel);
    }
    // All four channels must have sounded, otherwise the comparison above could pass with a part
    // missing.
    EXPECT_EQ (channelsPlayed, (std::set<int> { 1, 2, 3, 10 })) << "strings, pad, bass and drums all played";
}

TEST (RenderToolMidiOut, TheWavIsTheSameWithOrWithoutIt)
{
    ScratchFolder scratch;
    writeTempoChangeSong (scratch.file ("song.mid"));
    ASSERT_EQ (runTool (renderArguments (scratch, "plain.wav")).exitCode, 0);
    auto arguments = renderArguments (scratch, "with-midi.wav");
    arguments.addArray ({ "--midi-out", scratch.file ("played.mid").getFullPathName() });
    ASSERT_EQ (runTool (arguments).exitCode, 0);

    juce::MemoryBlock plain, withMidi;
    ASSERT_TRUE (scratch.file ("plain.wav").loadFileAsData (plain));
    ASSERT_TRUE (scratch.file ("with-midi.wav").loadFileAsData (withMidi));
    // More than 44100 bytes, so an empty or header-only WAV cannot pass the byte comparison below.
    EXPECT_GT (plain.getSize(), 44100u);
    // Byte-for-byte equal: asking for MIDI out changes nothing in the audio file.
    EXPECT_TRUE (plain == withMidi);
}

TEST (RenderToolMidiOut, AnUnwritableTargetStopsTheRenderAndLeavesNothing)
{
    ScratchFolder scratch;
    writeTempoChangeSong (scratch.file ("song.mid"));
    // A target in a folder that does not exist, a target that is a folder, and a target that has
    // the WAV's own name.
    const std::pair<juce::File, const char*> cases[] {
        { scratch.file ("missing-folder/played.mid"), "does not exist" },
        { scratch.folder, "it is a folder" },
        { scratch.file ("song.wav"), "it is the WAV's name too" },
    };
    for (const auto& [target, message] : cases)
    {
        SCOPED_TRACE (message);
        auto arguments = renderArguments (scratch, "song.wav");
        arguments.addArray ({ "--midi-out", target.getFullPathName() });
        const auto run = runTool (arguments);
        EXPECT_EQ (run.exitCode, 1);
        EXPECT_TRUE (run.text.contains ("cannot write") && run.text.contains (message)) << run.text;
        // Only song.mid is left in the scratch folder: no WAV and no partial file from either
        // output.
        EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1)
            << "neither the WAV nor a temporary file is left";
    }
}

TEST (RenderToolMidiOut, EveryNoteStillSoundingAtTheEndIsClosedOnTheLastSample)
{
    // Keys 60, 67, 69 and 65 every 2 s (at 120 bpm), each let go after 1.5 s; hold is on by
    // default, so the last chord and its strings still sound when the render ends.
    ScratchFolder scratch;
    juce::MidiMessageSequence keys;
    const int notes[] { 60, 67, 69, 65 };
    for (int i = 0; i < 4; ++i)
    {
        keys.addEvent (juce::MidiMessage::noteOn (1, notes[i], 0.8f), 4.0 * i * ticksPerQuarter);
        keys.addEvent (juce::MidiMessage::noteOff (1, notes[i]), (4.0 * i + 3.0) * ticksPerQuarter);
    }
    writeMidiFile (scratch.file ("keys.mid"), 1, { keys });
    // No --block-size or --param is given here, so the tool runs with its own defaults for both.
    const auto run = runTool ({ "--sample-rate", "44100", "--tail", "0.5", "-o", scratch.file ("keys.wav").getFullPathName(),
                                "--midi-out", scratch.file ("played.mid").getFullPathName(),
                                scratch.file ("keys.mid").getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.text;

    juce::WavAudioFormat wav;
    // The last sample is taken from the WAV the tool actually wrote rather than recomputed. The
    // reader is given ownership of the stream.
    const std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (scratch.file ("keys.wav")), true));
    ASSERT_NE (reader, nullptr);
    const double lastSample = (double) (reader->lengthInSamples - 1) / rate;
    // Half a tick at 120 bpm (0.5 s per quarter note); the file has no tempo event, so 120 bpm
    // holds throughout.
    const double halfTick = 0.5 * 0.5 / MidiFileOutput::ticksPerQuarterNote;

    // Walked in time order per channel and key, every note-on is closed by a later note-off.
    std::map<std::pair<int, int>, int> sounding;
    // Per channel, how many note-ons and note-offs were written.
    std::map<int, std::pair<int, int>> onsAndOffs;
    double lastOff = 0.0;
    for (const auto& note : byKey (readWritten (scratch.file ("played.mid")).notes))
    {
        auto& open = sounding[{ note.channel, note.note }];
        // Walking in time order per key, the count falls below zero only if a note-off comes
        // before its note-on.
        open += note.on ? 1 : -1;
        EXPECT_GE (open, 0) << "a note-off without its note-on, channel " << note.channel << " key " << note.note;
        (note.on ? onsAndOffs[note.channel].first : onsAndOffs[note.channel].second)++;
        if (! note.on)
            lastOff = std::max (lastOff, note.seconds);
        // No event lies past the render's end by more than tick rounding.
        EXPECT_LE (note.seconds, lastSample + halfTick);
    }
    for (const auto& [key, open] : sounding)
        EXPECT_EQ (open, 0) << "channel " << key.first << " key " << key.second << " is left sounding";
    for (const auto& [channel, counts] : onsAndOffs)
        EXPECT_EQ (counts.first, counts.second) << "note-ons and note-offs on channel " << channel;
    // Channel 2 must have played; without it the held-chord check would not cover the pad.
    EXPECT_GT (onsAndOffs[2].first, 0) << "the chord pad played";
    EXPECT_NEAR (lastOff, lastSample, halfTick) << "the held chord ends on the render's last sample";
}

TEST (RenderToolMidiOut, AMidiFileThatCannotBeWrittenLeavesNoNewWav)
{
    ScratchFolder scratch;
    const auto wavTarget = scratch.file ("song.wav");
    // An earlier WAV sits at the target, so the test can show that a failed commit leaves it
    // untouched.
    ASSERT_TRUE (wavTarget.replaceWithText ("an earlier render"));
    const auto midiFolder = scratch.file ("midi");
    ASSERT_TRUE (midiFolder.createDirectory().wasOk());

    {
        std::unique_ptr<WavFileOutput> wav;
        // The outputs are opened directly rather than through the tool, so the MIDI folder can be
        // removed between writing and committing.
        ASSERT_TRUE (WavFileOutput::open (wavTarget, rate, 2, SampleFormat::float32, wav).wasOk());
        std::unique_ptr<MidiFileOutput> midi;
        ASSERT_TRUE (MidiFileOutput::open (midiFolder.getChildFile ("played.mid"), midi).wasOk());
        juce::AudioBuffer<float> block (2, blockSize);
        block.clear();
        // One silent block, so the WAV output has data to commit.
        ASSERT_TRUE (wav->write (block).wasOk());

        // The MIDI file's folder goes before the render ends, as an unplugged disk would.
        ASSERT_TRUE (midiFolder.deleteRecursively());
        // An empty tempo map and one block's worth of samples are enough, because the commit is
        // expected to fail on the MIDI file.
        const auto result = commitOutputs (*wav, midi.get(), TempoMap(), blockSize, rate);
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains ("played.mid")) << result.getErrorMessage();
    }

    // The earlier WAV's content is unchanged.
    EXPECT_EQ (wavTarget.loadFileAsString(), "an earlier render");
    // One entry remains, song.wav; the removed midi folder does not count.
    EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1)
        << "no temporary file is left";
}
