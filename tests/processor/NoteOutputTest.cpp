// The note list behind MIDI out: pairing, ends in time order, stolen strings, the pad, and its fixed room.
#include "NoteRecording.h"

#include "processor/NoteOutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace starlyre::noteout;

// Turns each Event back into a SentNote: a high nibble of 0x90 marks a note-on, and the low nibble
// is the 0-based channel, hence the + 1.
std::vector<SentNote> drained (NoteOutput& output)
{
    std::vector<SentNote> notes;
    output.drain ([&] (const Event& e)
                  {
                      const bool on = (e.status & 0xf0) == 0x90;
                      notes.push_back ({ e.sample, (e.status & 0x0f) + 1, on, e.note, on ? e.velocity : 0 });
                  });
    return notes;
}

NoteOutput enabledOutput()
{
    NoteOutput output;
    // Switched on at sample 0, the point from which the output tracks notes.
    output.setEnabled (true, 0);
    return output;
}
} // namespace

TEST (NoteOutput, VelocitiesMapIntoTheMidiRange)
{
    // 0.8 * 127 = 101.6 gives 102, and 0.5 gives 63.5, rounded to 64. Anything above 1 gives 127,
    // while NaN, negative or tiny values give 1, so a note-on never carries velocity 0.
    const std::pair<float, int> cases[] { { 0.8f, 102 }, { 1.0f, 127 }, { 0.5f, 64 }, { 0.001f, 1 },
                                          { 2.0f, 127 }, { std::nanf (""), 1 }, { -1.0f, 1 } };
    for (const auto& [velocity, expected] : cases)
        EXPECT_EQ (midiVelocity (velocity), expected) << velocity;
}

TEST (NoteOutput, NotesEndAfterTheirLengthInTimeOrderAcrossParts)
{
    auto output = enabledOutput();
    output.noteOn (harp, 60, 0.8f, 0, 300);
    output.noteOn (drums, 36, 0.9f, 10, 50);
    output.noteOn (bass, 36, 0.8f, 20, 100);
    // The drum ends at 10 + 50 = 60 and the bass at 20 + 100 = 120, both due by 200; the harp's
    // end at 300 waits for endDue (1000). The harp, drum and bass parts come out on channels 1, 10
    // and 3.
    output.endDue (200);
    output.endDue (1000);

    const std::vector<SentNote> expected { { 0, 1, true, 60, 102 },  { 10, 10, true, 36, 114 }, { 20, 3, true, 36, 102 },
                                           { 60, 10, false, 36, 0 }, { 120, 3, false, 36, 0 },  { 300, 1, false, 60, 0 } };
    EXPECT_EQ (drained (output), expected);
    EXPECT_EQ (output.openNotes(), 0);
}

TEST (NoteOutput, AStrikeOnARingingKeyOrAStolenVoiceEndsTheOldNoteFirst)
{
    auto output = enabledOutput();
    output.noteOn (harp, 60, 0.8f, 0, 1000, 0);
    output.noteOn (harp, 64, 0.8f, 5, 1000, 1);
    // The last argument is the harp voice: the same key on another voice still ends its old note
    // first, on the new note's sample.
    output.noteOn (harp, 60, 1.0f, 7, 1000, 2);  // struck again on another voice
    output.noteOn (harp, 67, 0.8f, 9, 1000, 1);  // takes the voice of 64
    // A drum note on voice 1 leaves harp 67 on voice 1 ringing, because voice numbers only pair
    // harp notes.
    output.noteOn (drums, 64, 0.8f, 9, 1000, 1); // other parts own no harp voices
    output.endAll (12);

    const std::vector<SentNote> expected {
        { 0, 1, true, 60, 102 },  { 5, 1, true, 64, 102 },  { 7, 1, false, 60, 0 },  { 7, 1, true, 60, 127 },
        { 9, 1, false, 64, 0 },   { 9, 1, true, 67, 102 },  { 9, 10, true, 64, 102 }, { 12, 1, false, 60, 0 },
        { 12, 1, false, 67, 0 },  { 12, 10, false, 64, 0 },
    };
    EXPECT_EQ (drained (output), expected);
}

TEST (NoteOutput, ThePadKeepsSharedTonesAndEndsTheRest)
{
    auto output = enabledOutput();
    output.setPad ({ 60, 64, 67, 0 }, 3, 0.8f, 0);
    // Moving to 60-65-69 keeps 60 on, ends 64 and 67, then starts 65 and 69 at the new velocity
    // 0.5 (64).
    output.setPad ({ 60, 65, 69, 0 }, 3, 0.5f, 100);
    output.setPad ({ 60, 65, 69, 0 }, 3, 0.5f, 150); // a stab on the same chord: already sounding
    // An empty pad with count 0 ends all three tones still on.
    output.setPad ({}, 0, 0.5f, 200);

    const auto notes = drained (output);
    EXPECT_EQ (problemsWith (notes), "");
    const std::vector<SentNote> expected {
        { 0, 2, true, 60, 102 },   { 0, 2, true, 64, 102 },   { 0, 2, true, 67, 102 },   { 100, 2, false, 64, 0 },
        { 100, 2, false, 67, 0 },  { 100, 2, true, 65, 64 },  { 100, 2, true, 69, 64 },  { 200, 2, false, 60, 0 },
        { 200, 2, false, 65, 0 },  { 200, 2, false, 69, 0 },
    };
    EXPECT_EQ (notes, expected);
}

TEST (NoteOutput, SwitchedOffItEndsEverythingAndThenTracksNothing)
{
    auto output = enabledOutput();
    output.noteOn (pad, 50, 0.8f, 0, NoteOutput::noEnd);
    // Switching off at 40 ends the open pad note there, and the later note-on, pad and endDue are
    // not tracked.
    output.setEnabled (false, 40);
    output.noteOn (harp, 60, 0.8f, 50, 10);
    output.setPad ({ 61, 0, 0, 0 }, 1, 0.8f, 60);
    output.endDue (1000);

    const std::vector<SentNote> expected { { 0, 2, true, 50, 102 }, { 40, 2, false, 50, 0 } };
    EXPECT_EQ (drained (output), expected);
    EXPECT_EQ (output.openNotes(), 0);
}

TEST (NoteOutput, AFullBlockDropsNoteOnsButNeverANoteOff)
{
    auto output = enabledOutput();
    // Far more note-ons than one block holds, none drained, none ended by time.
    for (int i = 0; i < 4 * 128 * 2; ++i)
        output.noteOn ((Part) (i % partCount), (i / partCount) % 128, 0.7f, i, NoteOutput::noEnd);
    output.endAll (5000);

    const auto notes = drained (output);
    // The room is filled with note-ons, up to a few short, so the note-offs endAll needs still
    // fit. No note is left on.
    EXPECT_LE ((int) notes.size(), eventCapacity);
    EXPECT_GT ((int) notes.size(), eventCapacity - 4);
    EXPECT_EQ (problemsWith (notes), "");
    EXPECT_EQ (output.openNotes(), 0);
}
