// A MIDI file's tempo map decides where its events land and what the play head reports.
#include "MidiFileFixture.h"
#include "OfflineRenderer.h"
#include "Performance.h"
#include "PerformancePlayHead.h"

#include <gtest/gtest.h>

using namespace starlyre::render;
using namespace render_test;

namespace
{
// 120 bpm in 4/4 for four beats, then 80 bpm; 3/4 from beat 8.
juce::MidiMessageSequence tempoTrack()
{
    // 500000 µs per quarter note is 120 bpm, and 750000 µs is 80 bpm.
    return track ({ { 0.0, juce::MidiMessage::tempoMetaEvent (500000) },
                    { 0.0, juce::MidiMessage::timeSignatureMetaEvent (4, 4) },
                    { 4.0, juce::MidiMessage::tempoMetaEvent (750000) },
                    { 8.0, juce::MidiMessage::timeSignatureMetaEvent (3, 4) } });
}

juce::MidiMessageSequence noteTrack()
{
    // Events sit on both sides of the tempo change; the end of track at beat 12 sets the length.
    return track ({ { 0.0, juce::MidiMessage::noteOn (1, 60, 0.8f) },
                    { 1.0, juce::MidiMessage::noteOff (1, 60) },
                    { 6.0, juce::MidiMessage::noteOn (2, 57, 0.5f) },
                    { 7.0, juce::MidiMessage::noteOff (2, 57) },
                    { 9.0, juce::MidiMessage::controllerEvent (1, 64, 127) },
                    { 12.0, juce::MidiMessage::endOfTrack() } });
}

// Beat 6 gives 2 + 2 × 0.75 = 3.5 s, and beat 12 gives 2 + 8 × 0.75 = 8 s.
double secondsAtBeat (double beat) { return beat <= 4.0 ? beat * 0.5 : 2.0 + (beat - 4.0) * 0.75; }

Performance load (const juce::File& file)
{
    Performance performance;
    const auto result = loadMidiFile (file, performance);
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    return performance;
}
} // namespace

TEST (MidiFilePerformance, TempoChangesMoveEventsInTypeZeroAndTypeOneFiles)
{
    ScratchFolder scratch;
    writeMidiFile (scratch.file ("one.mid"), 1, { tempoTrack(), noteTrack() });

    // The type-0 file carries both tracks merged into one; updateMatchedPairs relinks each note-on
    // to its note-off after the merge.
    auto merged = tempoTrack();
    merged.addSequence (noteTrack(), 0.0);
    merged.updateMatchedPairs();
    writeMidiFile (scratch.file ("zero.mid"), 0, { merged });

    for (const auto* name : { "one.mid", "zero.mid" })
    {
        SCOPED_TRACE (name);
        const auto performance = load (scratch.file (name));

        const double beats[] = { 0.0, 1.0, 6.0, 7.0, 9.0 };
        // Two note pairs and one controller; the tempo, time-signature and end-of-track events are
        // not counted.
        ASSERT_EQ (performance.midi.getNumEvents(), 5); // the meta events stay out
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR (performance.midi.getEventTime (i), secondsAtBeat (beats[i]), 1.0e-9);

        // The fifth event is controller 64 at 127, a sustain pedal press.
        EXPECT_TRUE (performance.midi.getEventPointer (4)->message.isSustainPedalOn());
        // The length comes from the end of track at beat 12, which is 8 s.
        EXPECT_NEAR (performance.lengthSeconds, secondsAtBeat (12.0), 1.0e-9);
    }
}

TEST (MidiFilePerformance, PlayHeadReportsTempoPositionAndBarsOfTheFile)
{
    ScratchFolder scratch;
    writeMidiFile (scratch.file ("map.mid"), 1, { tempoTrack(), noteTrack() });
    const auto performance = load (scratch.file ("map.mid"));

    struct Case
    {
        double beat, bpm;
        std::int64_t bars;
        double lastBarStart;
        int numerator;
    };
    // Bars follow the file's time signatures: 4/4 bars start at beats 0 and 4, and from beat 8 the
    // 3/4 bars start at 8 and 11. So beat 11.5 is in bar 3, which started at beat 11.
    const Case cases[] {
        { 0.0, 120.0, 0, 0.0, 4 },  { 2.0, 120.0, 0, 0.0, 4 },  { 4.0, 80.0, 1, 4.0, 4 },
        { 5.0, 80.0, 1, 4.0, 4 },   { 9.0, 80.0, 2, 8.0, 3 },   { 11.5, 80.0, 3, 11.0, 3 },
    };

    constexpr double rate = 48000.0;
    PerformancePlayHead head (performance.tempo, rate);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.beat);
        // Beat 9 is 2 + 5 × 0.75 = 5.75 s, which is sample 276000 at 48000 Hz.
        const auto sample = samplePosition (secondsAtBeat (c.beat), rate);
        head.moveTo (sample);
        const auto position = head.getPosition();
        ASSERT_TRUE (position.hasValue());
        EXPECT_TRUE (position->getIsPlaying());
        EXPECT_EQ (*position->getTimeInSamples(), sample);
        EXPECT_DOUBLE_EQ (*position->getBpm(), c.bpm);
        EXPECT_NEAR (*position->getPpqPosition(), c.beat, 1.0e-9);
        EXPECT_EQ (*position->getBarCount(), c.bars);
        EXPECT_NEAR (*position->getPpqPositionOfLastBarStart(), c.lastBarStart, 1.0e-9);
        EXPECT_EQ (position->getTimeSignature()->numerator, c.numerator);
    }
}

TEST (MidiFilePerformance, FilesThatCannotBePlayedAreRefusedWithTheirReason)
{
    ScratchFolder scratch;
    // Starts with the right four bytes but is not a MIDI file.
    scratch.file ("text.mid").replaceWithText ("MThd is not enough to be MIDI\n");
    // Type 2 is written on purpose; the loader is expected to refuse it by name.
    writeMidiFile (scratch.file ("patterns.mid"), 2, { tempoTrack(), noteTrack() });

    struct Case
    {
        juce::File file;
        const char* reason;
    };
    const Case cases[] {
        { scratch.file ("missing.mid"), "no such file" },
        { scratch.folder, "it is a folder" },
        { scratch.file ("text.mid"), "is not a Standard MIDI File" },
        { scratch.file ("patterns.mid"), "type 2" },
    };

    for (const auto& c : cases)
    {
        Performance performance;
        // A value the loader must not overwrite, which shows that a refused file leaves the
        // performance as it was.
        performance.lengthSeconds = 42.0;
        const auto result = loadMidiFile (c.file, performance);
        EXPECT_TRUE (result.failed()) << c.reason;
        EXPECT_TRUE (result.getErrorMessage().contains (c.reason)) << result.getErrorMessage();
        // Each reason also names the file it concerns.
        EXPECT_TRUE (result.getErrorMessage().contains (c.file.getFileName())) << result.getErrorMessage();
        EXPECT_EQ (performance.lengthSeconds, 42.0); // a refused file changes nothing
    }
}
