// Chord selection from keys, buttons and the host, with auto strum and the rhythm start.
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

TEST (ChordSelection, AKeyChoosesItsPitchClassWithTheCurrentTypeAndVelocity)
{
    Harness h;
    // A one-sample block applies the chord type before the key arrives in the next block.
    h.setParameter ("quality", 1.0f);
    h.block (1);
    // Note 64 gives pitch class 64 mod 12 = 4, so the root is 4, shown as E; with type 1 this
    // becomes "Em", and the velocity is 100/127.
    h.block (1, { { 0, juce::MidiMessage::noteOn (3, 64, (juce::uint8) 100) } });
    EXPECT_EQ (h.processor.activeRoot.load(), 4);
    EXPECT_EQ (h.processor.activeQuality.load(), 1);
    EXPECT_EQ (h.processor.value ("root"), 4.0f);
    EXPECT_NEAR (ProcessorProbe::chordVelocity (h.processor), 100.0f / 127.0f, 1e-6f);
    EXPECT_EQ (h.processor.getChordDescription(), "Em");
}

TEST (ChordSelection, VelocityIsKeptWithinItsFloor)
{
    Harness h;
    h.block (1, { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 1) } });
    // Velocity 1 would give 1/127, about 0.0079, so it is raised to the floor of 0.02.
    EXPECT_FLOAT_EQ (ProcessorProbe::chordVelocity (h.processor), 0.02f);
}

TEST (ChordSelection, AutoStrumSweepsUpAndTheRhythmStartsAtStepZero)
{
    Harness h;
    // The switch goes on, off and on again, each time followed by a block; the last switch-on must
    // start the rhythm at step 0.
    h.setParameter ("rhythmOn", 1.0f);
    h.block (1);
    h.setParameter ("rhythmOn", 0.0f);
    h.block (1);
    h.setParameter ("rhythmOn", 1.0f); // on, and started by this block
    h.block (1);
    ASSERT_EQ (h.processor.activeStep.load(), 0);

    // Stop only the rhythm clock (host stop), keep the switch on: a chord restarts it.
    h.playHead.playing = true;
    h.block (1);
    h.playHead.playing = false;
    h.block (100);
    ASSERT_EQ (h.processor.activeStep.load(), -1);

    // The clock reading is taken before the request, so it is the sample at which the chord's
    // block begins.
    const auto start = h.clock();
    h.processor.requestChord (2, 0, true);
    h.block (1);
    EXPECT_EQ (h.processor.activeStep.load(), 0);
    // The next tick is one quarter of a beat at 110 beats per minute after the start: 48000 * 60 /
    // 110 / 4, about 6545.45 samples.
    EXPECT_EQ (ProcessorProbe::nextRhythmTick (h.processor), (double) start + 48000.0 * 60.0 / 110.0 / 4.0);
    EXPECT_EQ (h.processor.activeString.load(), 0) << "the sweep's first pluck is at once";
}

TEST (ChordSelection, HostChangesOfTheChordParametersRetuneOnlyASoundingChord)
{
    Harness h;
    h.setParameter ("autoStrum", 0.0f);
    // The root is set from the host while no chord sounds: the stored chord root becomes 7, but
    // activeRoot stays -1 because nothing sounds.
    h.setParameter ("root", 7.0f);
    h.block (32);
    EXPECT_FALSE (ProcessorProbe::chordSounding (h.processor));
    EXPECT_EQ (h.processor.activeRoot.load(), -1);
    EXPECT_EQ (ProcessorProbe::chordRoot (h.processor), 7);

    h.processor.requestChord (0, 0, true);
    h.block (32);
    // Changing the type from the host while the C chord sounds retunes it to type 2, named "C7".
    h.setParameter ("quality", 2.0f);
    h.block (32);
    EXPECT_TRUE (ProcessorProbe::chordSounding (h.processor));
    EXPECT_EQ (h.processor.getChordDescription(), "C7");
}

TEST (ChordSelection, ReleasedChordStaysOnShowAndItsStringsStillPluck)
{
    Harness h;
    h.setParameter ("hold", 0.0f);
    h.setParameter ("autoStrum", 0.0f);
    // Press and release both reach the processor before any block; with hold off, the chord stops
    // sounding but its name, root 10 with type 4, stays shown.
    h.processor.requestChord (10, 4, true);
    h.processor.requestChord (10, 4, false);
    h.block (16);
    EXPECT_FALSE (ProcessorProbe::chordSounding (h.processor));
    EXPECT_EQ (h.processor.getChordDescription(), "Bbm7");
    // A strum on the last string still plucks from the released chord.
    h.processor.requestStrum (starlyre::lastString, 0.9f);
    h.block (16);
    EXPECT_EQ (h.processor.activeString.load(), starlyre::lastString);
    EXPECT_EQ (h.processor.getChordDescription(), "Bbm7");
}
