// With MIDI out on, the processor sends what it plays as note events on the sample each sound starts.
#include "NoteRecording.h"
#include "ProcessorHarness.h"

#include "engine/Chords.h"
#include "processor/NoteOutput.h"
#include "processor/RhythmPatterns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace
{
namespace noteout = starlyre::noteout;

constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr std::int64_t stringGap = 1248; // the sweep's 26 ms between strings, at 48 kHz
constexpr int harpChannel = 1, padChannel = 2, bassChannel = 3, drumChannel = 10;
constexpr int defaultVelocity = 102;     // the chord velocity 0.8 of pads and the window's buttons
// Root 0 and quality 0 are the root and type defaults (C, Major), so this is the chord a press
// with those values voices.
const std::array<int, 4> cMajor = starlyre::voiceChord (0, 0);

// Rounds to the nearest sample: the default sustain of 1.4 s gives 67200.
std::int64_t samples (double seconds) { return std::llround (seconds * rate); }

/** A processor with MIDI out on, played block by block, keeping everything it sent. */
struct Performance
{
    // MIDI out is off by default, so each performance switches it on before anything plays.
    Performance() { h.setParameter ("midiOut", 1.0f); }

    // The clock is read before rendering so that each event's position in the block turns into an
    // absolute sample.
    void block (const std::vector<std::pair<int, juce::MidiMessage>>& input = {})
    {
        const auto start = h.clock();
        h.block (blockSize, input);
        recordBlock (h.midi, start, sent);
    }

    // Runs whole blocks only, so it stops at the first block edge at or past the sample: 5120 is
    // exactly 10 blocks, while 96000 stops at 96256.
    void runUntil (std::int64_t sample)
    {
        while (h.clock() < sample)
            block();
    }

    /** ALL OFF in the next block; returns the sample that block starts on. */
    std::int64_t allOff()
    {
        // The block start is read before the request, because the expected note-offs all fall on
        // that sample.
        const auto at = h.clock();
        h.processor.requestAllOff();
        block();
        return at;
    }

    // The sustain parameter in seconds, as samples: the length after which a plucked string's note
    // ends.
    std::int64_t ring() const { return samples ((double) h.processor.value ("sustain")); }

    Harness h { rate, blockSize };
    std::vector<SentNote> sent;
};

/** What a list should hold, built from the rules: one note per key at a time (a new one ends the
    old), each note ending after its own length unless something ends it earlier. */
class Expected
{
public:
    // The largest int64, so a note with no length only ends through off or offAll.
    static constexpr std::int64_t noEnd = std::numeric_limits<std::int64_t>::max();

    void on (int channel, int note, int velocity, std::int64_t at, std::int64_t length = noEnd)
    {
        // Ending the same key first mirrors the rule that a new note on a key ends the old one.
        off (channel, note, at);
        notes.push_back ({ at, channel, true, note, velocity });
        // For example, a string at 1248 with a ring of 67200 is due to end at 68448.
        open[{ channel, note }] = length == noEnd ? noEnd : at + length;
    }

    /** Ends a key at `at`, or at its own end when that comes first; nothing when it is not on. */
    void off (int channel, int note, std::int64_t at)
    {
        const auto it = open.find ({ channel, note });
        if (it == open.end())
            return;
        // Whichever comes first: a string struck at 0 with a ring of 67200, then ended by ALL OFF
        // at 96256, expects its note-off at 67200.
        notes.push_back ({ std::min (it->second, at), channel, false, note, 0 });
        open.erase (it);
    }

    void offAll (std::int64_t at)
    {
        // off erases each key it ends, so the loop keeps taking the first open key until none is
        // left.
        while (! open.empty())
            off (open.begin()->first.first, open.begin()->first.second, at);
    }

    // One harp note per listed string, each `step` samples after the last, so the list's order is
    // the order of the sweep.
    void strings (const std::array<int, 4>& tones, std::initializer_list<int> which, std::int64_t first, int step,
                  std::int64_t length, int velocity = defaultVelocity)
    {
        std::int64_t at = first;
        for (const int s : which)
        {
            on (harpChannel, starlyre::stringNote (tones, s, 0), velocity, at, length);
            at += step;
        }
    }

    // Only the first three of the chord's four tones go to the pad, and they have no length of
    // their own.
    void pad (const std::array<int, 4>& tones, std::int64_t at)
    {
        for (int k = 0; k < 3; ++k)
            on (padChannel, tones[(size_t) k], defaultVelocity, at);
    }

    /** C major pressed at sample 0: its pad, and the automatic sweep's strings. */
    void cMajorPressed (std::initializer_list<int> swept, std::int64_t ring)
    {
        // The pad starts on the press itself, and the sweep's first string starts on the same
        // sample 0.
        pad (cMajor, 0);
        strings (cMajor, swept, 0, stringGap, ring);
    }

    std::vector<SentNote> notes;

private:
    // Each (channel, note) still on, with the sample its own length ends it, or noEnd.
    std::map<std::pair<int, int>, std::int64_t> open;
};

/** One step of the rock pattern from its first tick: drums, the bass and the pad's stabs. */
void expectRockStep (Expected& e, int step, std::int64_t at)
{
    // 110 bpm is the internal tempo default, about 26181.8 samples a beat.
    const double samplesPerBeat = rate * 60.0 / 110.0;
    const auto hit = starlyre::rhythmHit (starlyre::rock, step);
    // hit.drums is a bit mask with one bit per kit instrument.
    for (int instrument = 0; instrument < starlyre::drumkit::count; ++instrument)
        if ((hit.drums >> instrument) & 1u)
        {
            const int note = noteout::generalMidiDrumNotes[(size_t) instrument];
            // A closed hat chokes a ringing open hat on the same sample.
            if (instrument == starlyre::drumkit::closedHat)
                e.off (drumChannel, noteout::generalMidiDrumNotes[starlyre::drumkit::openHat], at);
            // Closed hat and shaker get velocity 76; every other drum gets 114.
            const bool soft = instrument == starlyre::drumkit::closedHat || instrument == starlyre::drumkit::shaker;
            e.on (drumChannel, note, soft ? 76 : 114, at, samples (starlyre::drumkit::shapes[(size_t) instrument].decaySeconds));
        }

    if (hit.bassTone != 0)
    {
        // Bass tone 1 plays note 36, any other tone 43. Starting one ends the other first, so only
        // one bass note sounds at a time.
        const int note = hit.bassTone == 1 ? 36 : 43;
        e.off (bassChannel, note == 36 ? 43 : 36, at);
        e.on (bassChannel, note, defaultVelocity, at, samples (noteout::bassNoteSeconds));
    }

    if (hit.chordStab || step == 0)
    {
        if (step != 0) // the press itself started the pad
            e.pad (cMajor, at);
        // Stabs are gated at 0.32 of a beat: floor (26181.8 * 0.32) = 8378 samples after the step.
        const auto gate = at + (std::int64_t) std::floor (samplesPerBeat * 0.32);
        for (int k = 0; k < 3; ++k)
            e.off (padChannel, cMajor[(size_t) k], gate);
    }
}

struct Case
{
    const char* name;
    std::function<void (Performance&, Expected&)> play;
};

// Each entry plays a scene on a fresh Performance and writes down what it should have sent.
const Case performances[] = {
    { "a chord with hold on rings until ALL OFF",
      [] (Performance& p, Expected& e)
      {
          p.h.processor.requestChord (0, 0, true);
          p.block();
          p.h.processor.requestChord (0, 0, false);
          // Hold is on by default, so releasing after one block leaves the chord ringing, and the
          // sweep reaches all thirteen strings.
          p.runUntil (96000);
          e.cMajorPressed ({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 }, p.ring());
          e.offAll (p.allOff());
      } },
    { "a chord with hold off stops the pad and the sweep on release",
      [] (Performance& p, Expected& e)
      {
          p.h.setParameter ("hold", 0.0f);
          p.h.processor.requestChord (0, 0, true);
          // 5120 is exactly ten blocks; by then the sweep has struck strings 0 to 4 (string 4 at
          // 4992, string 5 not until 6240).
          p.runUntil (5120);
          p.h.processor.requestChord (0, 0, false);
          p.runUntil (96000);
          e.cMajorPressed ({ 0, 1, 2, 3, 4 }, p.ring());
          for (int k = 0; k < 3; ++k)
              e.off (padChannel, cMajor[(size_t) k], 5120);
          e.offAll (p.allOff()); // the plucked strings end by themselves before
      } },
    { "a mouse brush, one string struck twice",
      [] (Performance& p, Expected& e)
      {
          // String 3 is struck twice, so Expected::on ends its first note on the second strike.
          const std::pair<int, float> strokes[] { { 3, 0.5f }, { 4, 0.7f }, { 5, 1.0f }, { 3, 0.9f } };
          for (const auto& [string, velocity] : strokes)
          {
              // The expected note is written at the block start before the strum is requested,
              // because the strum is due on that block's first sample.
              e.on (harpChannel, starlyre::stringNote (cMajor, string, 0), noteout::midiVelocity (velocity),
                    p.h.clock(), p.ring());
              p.h.processor.requestStrum (string, velocity);
              p.block();
          }
          p.runUntil (96000);
          e.offAll (p.allOff());
      } },
    { "an automatic sweep down",
      [] (Performance& p, Expected& e)
      {
          // Sweeping down with no chord pressed uses the default C major, from string 12 to string
          // 0.
          p.h.processor.requestSweep (false);
          p.runUntil (96000);
          e.strings (cMajor, { 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0 }, 0, stringGap, p.ring());
          e.offAll (p.allOff());
      } },
    { "the rhythm with auto bass and stabs",
      [] (Performance& p, Expected& e)
      {
          p.h.setParameter ("rhythmOn", 1.0f);
          p.h.processor.requestChord (0, 0, true);
          // Sixteen steps of about 6545.45 samples end near 104727; runUntil stops at 104448 (204
          // blocks), just before that.
          p.runUntil (104000); // one cycle of sixteen steps, short of the next cycle's first
          e.cMajorPressed ({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 }, p.ring());
          const double samplesPerStep = rate * 60.0 / 110.0 * 0.25;
          for (int step = 0; step < 16; ++step)
              expectRockStep (e, step, (std::int64_t) std::ceil (step * samplesPerStep - 0.5));
          e.offAll (p.allOff());
      } },
    { "a preset change mid-chord ends every note and leaves MIDI out on",
      [] (Performance& p, Expected& e)
      {
          p.h.processor.requestChord (0, 0, true);
          p.runUntil (5120);
          // Loading a preset in the 11th block, while strings 0 to 4 have sounded, must end all of
          // them on that block's first sample, 5120.
          p.h.processor.loadPreset (1);
          p.block();
          e.cMajorPressed ({ 0, 1, 2, 3, 4 }, p.ring());
          e.offAll (5120);

          EXPECT_EQ (p.h.processor.value ("midiOut"), 1.0f);
          const auto minor = starlyre::voiceChord (0, 1); // the preset's chord type
          // The clock is read before the strum so that its note is expected on the next block's
          // first sample.
          e.on (harpChannel, starlyre::stringNote (minor, 0, 0), defaultVelocity, p.h.clock(), p.ring());
          p.h.processor.requestStrum (0, 0.8f);
          p.runUntil (20000);
          e.offAll (p.allOff());
      } },
    { "ALL OFF during a strum",
      [] (Performance& p, Expected& e)
      {
          p.h.processor.requestChord (0, 0, true);
          // At 2560 the sweep has struck strings 0 to 2 (2496); string 3 would have come at 3744.
          p.runUntil (2560);
          e.cMajorPressed ({ 0, 1, 2 }, p.ring());
          e.offAll (p.allOff());
          // Running on after ALL OFF adds nothing, because the sweep it stopped must not resume.
          p.runUntil (96000);
      } },
    { "MIDI out switched off and on while strings ring",
      [] (Performance& p, Expected& e)
      {
          p.h.processor.requestChord (0, 0, true);
          p.runUntil (5120);
          // Switching MIDI out off at 5120 ends each open note on that sample.
          p.h.setParameter ("midiOut", 0.0f);
          p.runUntil (10240);
          p.h.setParameter ("midiOut", 1.0f);
          p.runUntil (96000);
          e.cMajorPressed ({ 0, 1, 2, 3, 4 }, p.ring());
          e.offAll (5120);
          // Only sounds that start while it is on are sent: strings 9 to 12, not the ringing pad.
          e.strings (cMajor, { 9, 10, 11, 12 }, 9 * stringGap, stringGap, p.ring());
          e.offAll (p.allOff());
      } },
    { "the host's transport stopping",
      [] (Performance& p, Expected& e)
      {
          p.h.playHead.playing = true;
          p.h.processor.requestChord (0, 0, true);
          // At 3072 strings 0 to 2 have sounded; the stop in the next block ends everything on
          // 3072.
          p.runUntil (3072);
          p.h.playHead.playing = false;
          p.block();
          e.cMajorPressed ({ 0, 1, 2 }, p.ring());
          e.offAll (3072);
          p.runUntil (96000);
      } },
};
} // namespace

TEST (MidiOut, PerformancesSendTheirNotesOnTheSampleEachSoundStarts)
{
    for (const auto& c : performances)
    {
        SCOPED_TRACE (c.name);
        Performance p;
        Expected e;
        c.play (p, e);
        // Every performance must expect something, so an empty list cannot pass by matching an
        // empty recording.
        ASSERT_FALSE (e.notes.empty());
        EXPECT_EQ (problemsWith (p.sent), "");
        // canonical sorts both lists the same way, so events on one sample may be sent in any
        // order.
        EXPECT_EQ (canonical (p.sent), canonical (e.notes));
    }
}

TEST (MidiOut, OffByDefaultAndThenSendsNothing)
{
    Harness h (rate, blockSize);
    EXPECT_EQ (h.processor.value ("midiOut"), 0.0f);
    h.setParameter ("rhythmOn", 1.0f);
    h.processor.requestChord (2, 1, true);
    for (int b = 0; b < 200; ++b)
    {
        // Rhythm, a held chord and a key in every block, yet not one message may come out while
        // the switch is off.
        h.block (blockSize, { { 7, juce::MidiMessage::noteOn (1, 62, 0.9f) } });
        ASSERT_TRUE (h.midi.isEmpty()) << "block " << b;
    }
}

TEST (MidiOut, KeysAndControllersThatComeInAreNotEchoed)
{
    Performance p;
    p.h.processor.controllerMap.setBinding (0, { 1, 10, 36, 0, true }); // a learned pad
    // A key on channel 5, a controller, a key on channel 10 and a pitch wheel come in. Only the
    // harp and pad channels may show up in what goes out.
    p.block ({ { 0, juce::MidiMessage::noteOn (5, 65, 0.9f) }, { 3, juce::MidiMessage::controllerEvent (1, 7, 90) },
               { 9, juce::MidiMessage::noteOn (10, 36, 0.9f) }, { 11, juce::MidiMessage::pitchWheel (1, 900) } });
    p.block ({ { 0, juce::MidiMessage::noteOff (5, 65) }, { 5, juce::MidiMessage::noteOff (10, 36) } });
    p.allOff();

    EXPECT_EQ (problemsWith (p.sent), "");
    ASSERT_FALSE (p.sent.empty()) << "the key's chord and sweep are played";
    for (const auto& n : p.sent)
        EXPECT_TRUE (n.channel == harpChannel || n.channel == padChannel) << n;
}

TEST (MidiOut, SoundIsTheSameBitForBitWithMidiOutOnOrOff)
{
    // Renders 900 blocks of 256 with chords, strums and keys on a fixed schedule, keeping both
    // channels; it runs once starting with MIDI out on and once with it off.
    const auto play = [] (bool midiOut)
    {
        Harness h (rate, 256);
        h.setParameter ("midiOut", midiOut ? 1.0f : 0.0f);
        h.setParameter ("rhythmOn", 1.0f);
        h.setParameter ("sustain", 6.0f);
        std::vector<float> all;
        for (int b = 0; b < 900; ++b)
        {
            if (b % 40 == 0)
                h.processor.requestChord (b / 40 % 12, b / 40 % 7, true);
            if (b % 7 == 0)
                h.processor.requestStrum (b % 13, 0.6f);
            if (b == 500)
                h.setParameter ("midiOut", midiOut ? 0.0f : 1.0f); // switched over halfway
            h.block (256, b % 9 == 0 ? std::vector<std::pair<int, juce::MidiMessage>> { { b % 256, juce::MidiMessage::noteOn (1, 40 + b % 30, 0.7f) } }
                                      : std::vector<std::pair<int, juce::MidiMessage>> {});
            for (int channel = 0; channel < 2; ++channel)
                all.insert (all.end(), h.buffer.getReadPointer (channel), h.buffer.getReadPointer (channel) + 256);
        }
        return all;
    };

    const auto withOut = play (true), without = play (false);
    ASSERT_EQ (withOut.size(), without.size());
    // memcmp compares bytes, so any difference in the sound at all fails.
    EXPECT_EQ (std::memcmp (withOut.data(), without.data(), withOut.size() * sizeof (float)), 0);
}

TEST (MidiOut, ResetAndPrepareEndEveryOpenNoteInTheNextBlock)
{
    for (const bool prepareAgain : { false, true })
    {
        SCOPED_TRACE (prepareAgain ? "prepareToPlay" : "reset");
        Performance p;
        p.h.processor.requestChord (0, 0, true);
        p.runUntil (2048);
        const auto at = p.h.clock();
        if (prepareAgain)
            p.h.processor.prepareToPlay (rate, blockSize);
        else
            p.h.processor.reset();
        p.block();
        EXPECT_EQ (problemsWith (p.sent), "");
        // After reset or prepareToPlay, every note-off sent falls on the first sample of the next
        // block, `at`; note-ons may fall anywhere.
        EXPECT_TRUE (std::all_of (p.sent.begin(), p.sent.end(), [&] (const SentNote& n) { return n.on || n.sample == at; }));
    }
}

TEST (MidiOut, StateKeepsTheSwitchAndPresetsLeaveIt)
{
    Harness h;
    h.setParameter ("midiOut", 1.0f);
    juce::MemoryBlock saved;
    h.processor.getStateInformation (saved);

    StarlyreProcessor restored;
    // A fresh processor restored from the saved bytes must read the switch as on.
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (restored.value ("midiOut"), 1.0f);

    // A preset is a sound setup: where the notes go stays the player's choice.
    restored.loadPreset (4);
    EXPECT_EQ (restored.value ("midiOut"), 1.0f);

    // A state saved with it off, or before it existed, has no entry for it and switches it off.
    Harness off;
    juce::MemoryBlock savedOff;
    off.processor.getStateInformation (savedOff);
    const auto document = juce::AudioProcessor::getXmlFromBinary (savedOff.getData(), (int) savedOff.getSize());
    ASSERT_NE (document, nullptr);
    // The default state holds no midiOut entry at all, which the restore below must read as off.
    EXPECT_FALSE (document->toString().contains ("midiOut"));
    restored.setStateInformation (savedOff.getData(), (int) savedOff.getSize());
    EXPECT_EQ (restored.value ("midiOut"), 0.0f);
}
