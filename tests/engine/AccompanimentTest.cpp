/*
 * Checks the synth's chord pad and bass voices through SynthProbe, on a synth that PreparedSynth
 * prepares at 48 kHz. Chord tests call setChord with up to four notes, a count and a flag, then
 * read each voice's gate, note, phase, increment and level. Bass tests call bass with a note and
 * velocity, then read activity, gain, level and declick. renderFor advances time between calls:
 * 480 samples is 10 ms, 288 is 6 ms and 48 is 1 ms. One test shows that an unprepared synth
 * ignores every call and leaves render buffers untouched.
 */
#include "EngineFixture.h"

#include <cmath>
#include <limits>

namespace
{
using starlyre::Synth;
using starlyre::SynthProbe;

using ChordVoices = PreparedSynth;

TEST_F (ChordVoices, AFreshChordStartsEachVoiceAtItsOwnPhase)
{
    synth.setChord ({ 60, 64, 55, 0 }, 3, true);
    const std::array<int, 3> notes { 60, 64, 55 };
    for (int k = 0; k < 3; ++k)
    {
        const auto v = SynthProbe::chord (synth, k);
        EXPECT_TRUE (v.gate);
        EXPECT_EQ (v.note, notes[(size_t) k]);
        // Voice k starts at phase 0.17 k and its detuned copy starts 0.07 further on, so voices 0,
        // 1 and 2 start at 0, 0.17 and 0.34. A fresh voice does not glide, so its increment
        // already equals its target.
        EXPECT_DOUBLE_EQ (v.phase, 0.17 * k);
        EXPECT_DOUBLE_EQ (v.detunedPhase, 0.17 * k + 0.07);
        EXPECT_DOUBLE_EQ (v.increment, v.targetIncrement);
    }
    // 261.6255653 Hz is the frequency of note 60, so the increment is cycles per sample at 48 kHz.
    EXPECT_NEAR (SynthProbe::chord (synth, 0).targetIncrement, 261.6255653 / 48000.0, 1.0e-10);
    EXPECT_FALSE (SynthProbe::chord (synth, 3).gate);
}

TEST_F (ChordVoices, CommonTonesStayAndTheOthersGlide)
{
    synth.setChord ({ 60, 64, 55, 0 }, 3, true);
    renderFor (480);
    const double incrementOf64 = SynthProbe::chord (synth, 1).increment;
    const double phaseOf64 = SynthProbe::chord (synth, 1).phase;

    // 60 is in both chords, so it is expected to stay in slot 0. The slots that held 64 and 55
    // take 65 and 57.
    synth.setChord ({ 65, 57, 60, 0 }, 3, true);
    EXPECT_EQ (SynthProbe::chord (synth, 0).note, 60);
    EXPECT_EQ (SynthProbe::chord (synth, 1).note, 65);
    EXPECT_EQ (SynthProbe::chord (synth, 2).note, 57);
    // Still sounding: keeps its phase and pitch, then glides with a 6 ms time constant.
    EXPECT_DOUBLE_EQ (SynthProbe::chord (synth, 1).phase, phaseOf64);
    EXPECT_DOUBLE_EQ (SynthProbe::chord (synth, 1).increment, incrementOf64);
    renderFor (288);
    const auto v = SynthProbe::chord (synth, 1);
    // This is the fraction of the pitch step still left after 288 samples. With a 6 ms exponential
    // glide it is e^-1, about 0.368.
    const double remaining = (v.targetIncrement - v.increment) / (v.targetIncrement - incrementOf64);
    EXPECT_NEAR (remaining, std::exp (-1.0), 0.01);
}

TEST_F (ChordVoices, AFadingVoiceKeepsItsNoteForTheNextChord)
{
    synth.setChord ({ 60, 64, 55, 0 }, 3, true);
    renderFor (480);
    synth.setChord ({}, 0, true);
    renderFor (480);
    // Slot 2 has faded but still holds 55, so the new 55 reopens it. 70 takes slot 0, and slot 1
    // stays closed with its old 64.
    synth.setChord ({ 55, 70, 0, 0 }, 2, true);
    EXPECT_EQ (SynthProbe::chord (synth, 2).note, 55);
    EXPECT_TRUE (SynthProbe::chord (synth, 2).gate);
    EXPECT_EQ (SynthProbe::chord (synth, 0).note, 70);
    EXPECT_FALSE (SynthProbe::chord (synth, 1).gate);
    EXPECT_EQ (SynthProbe::chord (synth, 1).note, 64);
}

TEST_F (ChordVoices, DuplicateAndInvalidNotesAreSkipped)
{
    // The repeated 60 and the out-of-range 200 are skipped, so the two valid notes fill slots 0
    // and 1.
    synth.setChord ({ 60, 60, 200, 64 }, 4, true);
    EXPECT_EQ (SynthProbe::chord (synth, 0).note, 60);
    EXPECT_EQ (SynthProbe::chord (synth, 1).note, 64);
    EXPECT_FALSE (SynthProbe::chord (synth, 2).gate);
    EXPECT_FALSE (SynthProbe::chord (synth, 3).gate);
    // A count beyond four reads only four entries.
    synth.setChord ({ -1, 130, 128, -5 }, 99, true);
    for (int k = 0; k < 4; ++k)
        EXPECT_FALSE (SynthProbe::chord (synth, k).gate);
}

TEST_F (ChordVoices, ReleasingOnlyClosesTheGates)
{
    synth.setChord ({ 60, 64, 55, 0 }, 3, true);
    renderFor (100);
    // A count of zero, a false flag and a negative count each release the chord, while slot 1
    // keeps its note, phase and level.
    for (const auto& release : { std::pair { 0, true }, std::pair { 3, false }, std::pair { -2, true } })
    {
        synth.setChord ({ 60, 64, 55, 0 }, 3, true);
        const auto before = SynthProbe::chord (synth, 1);
        synth.setChord ({ 70, 71, 72, 0 }, release.first, release.second);
        const auto after = SynthProbe::chord (synth, 1);
        EXPECT_FALSE (after.gate);
        EXPECT_EQ (after.note, before.note);
        EXPECT_EQ (after.phase, before.phase);
        EXPECT_EQ (after.level, before.level);
    }
}

TEST (ChordVoicesUnprepared, IgnoresEveryCall)
{
    Synth synth;
    synth.setChord ({ 60, 64, 55, 0 }, 3, true);
    synth.bass (40, 1.0f);
    synth.harp (60, 1.0f);
    synth.drum (0, 1.0f);
    synth.allOff (false);
    EXPECT_FALSE (SynthProbe::harp (synth, 0).released);
    EXPECT_FALSE (SynthProbe::chord (synth, 0).gate);
    EXPECT_FALSE (SynthProbe::bass (synth, 0).active);
    EXPECT_FALSE (SynthProbe::harp (synth, 0).active);
    EXPECT_FALSE (SynthProbe::drum (synth, 0).active);
    std::array<float, 8> left {}, right {};
    left.fill (0.5f);
    right.fill (0.5f);
    // Render must add nothing to the 0.5 already in both buffers.
    synth.render (left.data(), right.data(), 0, 8, {});
    for (size_t i = 0; i < left.size(); ++i)
    {
        EXPECT_EQ (left[i], 0.5f);
        EXPECT_EQ (right[i], 0.5f);
    }
}

using BassVoices = PreparedSynth;

TEST_F (BassVoices, UnplayableVelocitiesAndNotesAreIgnored)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Zero, negative, infinite and NaN velocities each leave every bass voice idle, as do notes
    // outside 0..127.
    for (const auto& call : { std::pair { 40, 0.0f }, std::pair { 40, -1.0f }, std::pair { 40, inf }, std::pair { 40, nan },
                              std::pair { 128, 0.5f }, std::pair { -1, 0.5f } })
        synth.bass (call.first, call.second);
    for (int k = 0; k < 4; ++k)
        EXPECT_FALSE (SynthProbe::bass (synth, k).active);
}

TEST_F (BassVoices, VelocityFollowsAPowerCurve)
{
    // A tiny velocity of 0.0005 still gives a gain near 0.0079, and a velocity of 7.0 is clamped
    // to full gain.
    synth.bass (40, 0.0005f);
    EXPECT_NEAR (SynthProbe::bass (synth, 0).gain, 0.0079433f, 1.0e-6f);
    synth.bass (40, 7.0f);
    EXPECT_FLOAT_EQ (SynthProbe::bass (synth, 1).gain, 1.0f);
}

TEST_F (BassVoices, ANewNoteDampsThePreviousOne)
{
    synth.bass (40, 1.0f);
    renderFor (480);
    synth.bass (47, 1.0f);
    const auto first = SynthProbe::bass (synth, 0);
    const auto second = SynthProbe::bass (synth, 1);
    EXPECT_TRUE (first.released);
    EXPECT_FALSE (second.released);
    EXPECT_FLOAT_EQ (second.level, 1.0f);

    renderFor (2640); // 55 ms
    // 55 ms after the new note, the damped voice is expected at about a thousandth of its level at
    // that moment, 60 dB down, while the new note keeps sounding.
    EXPECT_NEAR (SynthProbe::bass (synth, 0).level / first.level, 0.001f, 0.0001f);
    EXPECT_TRUE (SynthProbe::bass (synth, 1).active);
}

TEST_F (BassVoices, TheQuietestVoiceIsReusedWithoutAClick)
{
    // Four notes 1 ms apart fill the four voices, so voice 0 is the oldest and has decayed
    // furthest.
    for (int note : { 36, 38, 40, 41 })
    {
        synth.bass (note, 1.0f);
        renderFor (48);
    }
    renderFor (24);
    // All four sound; voice 0 has decayed the longest and is replaced, its output carried on as a declick.
    synth.bass (43, 1.0f);
    const auto replaced = SynthProbe::bass (synth, 0);
    EXPECT_FLOAT_EQ (replaced.level, 1.0f);
    // A non-zero declick shows that the replaced voice's output is carried on rather than cut off.
    EXPECT_NE (replaced.declick, 0.0f);
}
} // namespace
