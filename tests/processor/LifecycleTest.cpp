/*
 * These tests pin down how a StarlyreProcessor presents itself to a host and how it behaves across
 * its lifecycle: its identity and buses, a buffer of the wrong width, where the tempo comes from,
 * the host's transport stopping, ALL OFF, and MIDI stamped outside a block. Most of them play the
 * processor through a Harness, which renders blocks and keeps a sample clock. They then read the
 * processor's atomics (activeRoot, activeStep, activeString) and its inner timing through
 * ProcessorProbe. Apart from the layout table, each case builds its own processor or harness, so
 * no state carries from one case to the next.
 */
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (Lifecycle, IdentityAsAHostSeesIt)
{
    StarlyreProcessor processor;
    EXPECT_EQ (processor.getName(), "Starlyre");
    // Eight seconds of tail is reported to the host, beyond the last block that carries notes.
    EXPECT_EQ (processor.getTailLengthSeconds(), 8.0);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_TRUE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), StarlyreProcessor::presetCount);
    EXPECT_EQ (processor.getBusCount (true), 0);
    // ASSERT rather than EXPECT, because the next two lines dereference getBus (false, 0), which
    // only exists when there is one output bus.
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Stereo");
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
}

TEST (Lifecycle, OnlyAStereoOutputWithoutInputIsSupported)
{
    using Set = juce::AudioChannelSet;
    // One requested layout and whether the processor must accept it.
    struct Case
    {
        std::vector<Set> inputs;
        Set output;
        bool supported;
    };
    // The first two rows show that a disabled input counts as no input at all; any real input, or
    // any output other than stereo, is refused.
    const Case cases[] = {
        { {}, Set::stereo(), true },
        { { Set::disabled() }, Set::stereo(), true },
        { {}, Set::mono(), false },
        { {}, Set::create5point1(), false },
        { {}, Set::disabled(), false },
        { { Set::stereo() }, Set::stereo(), false },
        { { Set::mono() }, Set::stereo(), false },
    };

    // A single processor serves every row, since isBusesLayoutSupported only answers for the
    // layout it is given.
    StarlyreProcessor processor;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        for (const auto& input : c.inputs)
            layout.inputBuses.add (input);
        layout.outputBuses.add (c.output);
        // The streamed input count and output description name the failing row, because the table
        // has no names.
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.supported)
            << c.inputs.size() << " inputs -> " << c.output.getDescription();
    }
}

TEST (Lifecycle, AMonoBufferConsumesMidiAndStaysSilent)
{
    Harness h;
    // One channel of 256 samples. The lone 0.5 at sample 10 shows that the buffer is cleared, not
    // passed through.
    juce::AudioBuffer<float> mono (1, 256);
    mono.clear();
    mono.setSample (0, 10, 0.5f);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, 0.9f), 0);

    h.processor.processBlock (mono, midi);

    // The note-on is taken out of the buffer, yet activeRoot and the root parameter below show it
    // was never played.
    EXPECT_TRUE (midi.isEmpty());
    EXPECT_EQ (mono.getMagnitude (0, 0, 256), 0.0f);
    EXPECT_EQ (h.processor.activeRoot.load(), -1);
    EXPECT_EQ (h.processor.value ("root"), 0.0f);
    // The clock still reads 0, because processBlock was called directly here and not through the
    // harness's block.
    EXPECT_EQ (h.clock(), 0);
}

TEST (Lifecycle, TempoFollowsTheHostOnlyWithSyncAndStaysWithinLimits)
{
    struct Case
    {
        bool sync;
        bool hasPosition;
        std::optional<double> hostBpm;
        double expectedTempo;
    };
    // Host 20 bpm clamps up to 30 and 400 clamps down to 300, while 120 is followed as sent. A NaN
    // tempo, no tempo or no position falls back to the internal 110. With sync off, even an
    // out-of-range host tempo is ignored.
    const Case cases[] = {
        { true, true, 20.0, 30.0 },    { true, true, 400.0, 300.0 }, { true, true, 120.0, 120.0 },
        { true, true, std::nan (""), 110.0 }, { true, true, std::nullopt, 110.0 }, { true, false, 90.0, 110.0 },
        { false, true, 400.0, 110.0 }, { false, true, 20.0, 110.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "sync " << c.sync << " host " << c.hostBpm.value_or (-1));
        Harness h;
        h.setParameter ("sync", c.sync ? 1.0f : 0.0f);
        h.setParameter ("rhythmOn", 1.0f);
        h.playHead.hasPosition = c.hasPosition;
        h.playHead.bpm = c.hostBpm;

        // The start is taken before the block because the first step falls on it, so the next tick
        // is exactly one step later.
        const auto start = h.clock();
        h.block (64);
        // Rock steps are a quarter beat apart: the next step shows the tempo in effect.
        const double stepSamples = 48000.0 * 60.0 / c.expectedTempo / 4.0;
        EXPECT_DOUBLE_EQ (ProcessorProbe::nextRhythmTick (h.processor), (double) start + stepSamples);
        EXPECT_DOUBLE_EQ (ProcessorProbe::tempo (h.processor), c.expectedTempo);
    }
}

TEST (Lifecycle, HostStopResetsAndTheRhythmWaitsForTheHostToPlayAgain)
{
    Harness h;
    h.playHead.playing = true;
    h.playHead.bpm = 120.0;
    h.setParameter ("rhythmOn", 1.0f);
    h.setParameter ("autoStrum", 0.0f);
    // Key 62 is D, so activeRoot reads 62 mod 12 = 2.
    h.note (1, 62);
    // At 120 bpm steps are 6000 samples apart, so 20000 samples reach at least step 1.
    h.run (20000);
    ASSERT_EQ (h.processor.activeRoot.load(), 2);
    ASSERT_GE (h.processor.activeStep.load(), 1);

    // Stopping the transport resets root, step and chord, but leaves the rhythmOn switch as it
    // was.
    h.playHead.playing = false;
    h.block (64);
    EXPECT_EQ (h.processor.activeRoot.load(), -1);
    EXPECT_EQ (h.processor.activeStep.load(), -1);
    EXPECT_FALSE (ProcessorProbe::chordSounding (h.processor));
    EXPECT_EQ (h.processor.value ("rhythmOn"), 1.0f);

    h.run (30000);
    EXPECT_EQ (h.processor.activeStep.load(), -1) << "the rhythm must not resume on its own";

    h.playHead.playing = true;
    const auto restart = h.clock();
    h.block (64);
    // The rhythm starts over at step 0 on the restart block, and its next tick comes 6000 samples
    // later at the host's 120 bpm.
    EXPECT_EQ (h.processor.activeStep.load(), 0);
    EXPECT_DOUBLE_EQ (ProcessorProbe::nextRhythmTick (h.processor), (double) restart + 6000.0);
}

TEST (Lifecycle, AllOffStopsEverythingAndDropsTheBlocksMidiAndQueuedEvents)
{
    Harness h;
    h.setParameter ("rhythmOn", 1.0f);
    h.note (1, 60);
    h.run (4096);
    ASSERT_EQ (h.processor.activeRoot.load(), 0);
    ASSERT_NE (h.processor.activeStep.load(), -1);

    // The chord press is queued before ALL OFF, so it tests that queued requests are dropped, not
    // replayed.
    h.processor.requestChord (7, 0, true);
    h.processor.requestAllOff();
    // The F key (65) arrives in the very block that carries the ALL OFF.
    h.block (256, { { 0, juce::MidiMessage::noteOn (1, 65, 0.8f) } });

    // ALL OFF also switches the rhythm parameter itself off, not only the steps that were
    // sounding.
    EXPECT_EQ (h.processor.value ("rhythmOn"), 0.0f);
    EXPECT_EQ (h.processor.activeRoot.load(), -1);
    EXPECT_EQ (h.processor.activeString.load(), -1);
    EXPECT_EQ (h.processor.activeStep.load(), -1);
    EXPECT_FALSE (ProcessorProbe::chordSounding (h.processor));

    // Neither the queued G press nor the F key of that block is played later.
    h.block (256);
    EXPECT_EQ (h.processor.activeRoot.load(), -1);
    EXPECT_EQ (h.processor.value ("root"), 0.0f);
}

TEST (Lifecycle, MidiEventsStampedOutsideTheBlockAreHandledAtItsNearestEdge)
{
    Harness h;
    h.setParameter ("autoStrum", 0.0f);

    // Stamped at 100 in a 64-sample block: handled after all 64 samples are rendered.
    h.block (64, { { 100, juce::MidiMessage::noteOn (1, 64, 0.8f) } });
    // Key 64 is E, root 4. The clock of 64 shows the whole block was rendered before the key took
    // effect.
    EXPECT_EQ (h.processor.activeRoot.load(), 4);
    EXPECT_EQ (h.clock(), 64);

    // A stamp before the block start is handled at its start.
    h.block (64, { { -5, juce::MidiMessage::noteOn (1, 69, 0.8f) } });
    // Key 69 gives root 9 at the start of the second block, with the clock then at 128.
    EXPECT_EQ (h.processor.activeRoot.load(), 9);
    EXPECT_EQ (h.clock(), 128);
}
