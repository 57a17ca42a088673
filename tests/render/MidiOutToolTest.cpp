// starlyre-render --midi-out: the notes the instrument plays, as a type-1 Standard MIDI File on the
// song's tempo map, written as carefully as the WAV, with the sound unchanged.
#include "MidiFileFixture.h"
#include "MidiFileOutput.h"
#include "OfflineRenderer.h"
#include "StartingPoint.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace render_test;
using namespace starlyre::render;

namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 256;
constexpr double tail = 0.5;

struct Note
{
    double seconds;
    int channel;
    bool on;
    int note;
    int velocity;
};

Note noteOf (const juce::MidiMessage& message, double seconds)
{
    return { seconds, message.getChannel(), message.isNoteOn(), message.getNoteNumber(),
             message.isNoteOn() ? (int) message.getVelocity() : 0 };
}

/** Per channel and key, in time order: the order both lists can be compared in. */
std::vector<Note> byKey (std::vector<Note> notes)
{
    std::stable_sort (notes.begin(), notes.end(),
                      [] (const Note& a, const Note& b) { return std::tie (a.channel, a.note) < std::tie (b.channel, b.note); });
    return notes;
}

/** What the processor sends for the song, rendered in this process as the tool renders it. */
std::vector<Note> sentWhileRendering (const juce::File& song)
{
    Performance performance;
    EXPECT_TRUE (loadMidiFile (song, performance).wasOk());
    StarlyreProcessor processor;
    processor.set ("rhythmOn", 1.0f, false);
    processor.set ("midiOut", 1.0f, false);

    RenderSettings settings;
    settings.sampleRate = rate;
    settings.tailSeconds = tail;
    auto sizes = BlockSizes::fixed (blockSize);
    std::vector<Note> notes;
    renderPerformance (
        processor, performance, settings, sizes, [&] (const ParameterChange& change) { writeParameter (processor, change); },
        [] (const juce::AudioBuffer<float>&, std::int64_t) { return true; },
        [&] (const juce::MidiBuffer& sent, std::int64_t firstSample)
        {
            for (const auto metadata : sent)
                notes.push_back (noteOf (metadata.getMessage(), (double) (firstSample + metadata.samplePosition) / rate));
        });
    return notes;
}

struct WrittenFile
{
    int type = -1;
    std::vector<std::pair<double, double>> tempos; // (seconds, seconds per quarter note)
    juce::StringArray trackNames;
    std::vector<std::set<int>> channelsOfTrack;
    std::vector<Note> notes;
};

WrittenFile readWritten (const juce::File& file)
{
    WrittenFile written;
    juce::FileInputStream input (file);
    juce::MidiFile midi;
    if (input.failedToOpen() || ! midi.readFrom (input, false, &written.type))
        return written;
    midi.convertTimestampTicksToSeconds();

    for (int t = 0; t < midi.getNumTracks(); ++t)
    {
        written.channelsOfTrack.emplace_back();
        for (const auto* event : *midi.getTrack (t))
        {
            const auto& message = event->message;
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
    EXPECT_EQ (written.type, 1);
    ASSERT_EQ (written.tempos.size(), 2u);
    EXPECT_EQ (written.tempos[0], std::make_pair (0.0, 0.5));
    EXPECT_NEAR (written.tempos[1].first, 2.0, 1.0e-9);
    EXPECT_EQ (written.tempos[1].second, 0.75);
    EXPECT_EQ (written.trackNames.joinIntoString (","), "Starlyre harp,Starlyre chord pad,Starlyre bass,Starlyre rhythm");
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
        EXPECT_NEAR (notes[i].seconds, expected[i].seconds, 0.5 * 0.75 / MidiFileOutput::ticksPerQuarterNote);
        EXPECT_EQ (std::tie (notes[i].channel, notes[i].on, notes[i].note, notes[i].velocity),
                   std::tie (expected[i].channel, expected[i].on, expected[i].note, expected[i].velocity));
        channelsPlayed.insert (expected[i].channel);
    }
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
    EXPECT_GT (plain.getSize(), 44100u);
    EXPECT_TRUE (plain == withMidi);
}

TEST (RenderToolMidiOut, AnUnwritableTargetStopsTheRenderAndLeavesNothing)
{
    ScratchFolder scratch;
    writeTempoChangeSong (scratch.file ("song.mid"));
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
        EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1)
            << "neither the WAV nor a temporary file is left";
    }
}
