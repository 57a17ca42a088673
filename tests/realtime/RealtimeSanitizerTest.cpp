// The audio path must never allocate, lock, sleep or touch files: the real-time sanitizer
// stops the process at the first such call made inside processBlock.
#include "RealtimeSession.h"
#include "standalone/StandalonePlayer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>

// Entry points of the real-time sanitizer runtime. Between enter and exit, the calling thread is
// treated as real-time, and the first allocating, locking, sleeping or file call aborts the
// process.
extern "C"
{
    void __rtsan_realtime_enter();
    void __rtsan_realtime_exit();
}

namespace
{
// Fits Session::play's audit parameter. It always reports 0 because a violation stops the process
// instead of being counted.
const auto inRealtimeContext = [] (auto&& audioWork) -> std::size_t
{
    __rtsan_realtime_enter();
    audioWork();
    __rtsan_realtime_exit();
    return 0;
};
} // namespace

TEST (RealtimeSanitizer, ProcessBlockMakesNoUnsafeCall)
{
    for (const double sampleRate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (sampleRate);
        realtime_test::Session session (sampleRate, 3);
        session.play (2000, inRealtimeContext);
        // A positive count shows processBlockBypassed ran inside the real-time region as well.
        EXPECT_GT (session.bypassedBlocks, 0) << "the bypass path should run too";
    }
}

TEST (RealtimeSanitizer, ProcessBlockSendingMidiMakesNoUnsafeCall)
{
    realtime_test::Session session (48000.0, 4, true);
    session.play (2000, inRealtimeContext);
    // A positive count shows the MIDI output path ran inside the region.
    EXPECT_GT (session.messagesSent, 0);
}

namespace
{
/** Counts what the standalone's sender thread sends. */
struct CountingSink : starlyre::standalone::MidiSink
{
    // Atomic because the sender thread increments it while the test thread reads it.
    std::atomic<int> sent { 0 };
    // Counts calls, not bytes.
    void send (const std::uint8_t*, int) override { ++sent; }
};
} // namespace

TEST (RealtimeSanitizer, StandalonePlayerWithMidiInAndOutMakesNoUnsafeCall)
{
    // The standalone's whole audio callback: MIDI in, the processor, its notes queued for the
    // sender; blocks of every length, some longer than prepared.
    constexpr int preparedBlock = 512;
    StarlyreProcessor processor;
    // With MIDI output on, the processor's notes are queued for the player's sender, which feeds
    // the sink.
    processor.set ("midiOut", 1.0f, false);
    juce::AudioDeviceManager devices;
    CountingSink sink;
    starlyre::standalone::StandalonePlayer player (devices);
    player.setProcessor (&processor);
    player.prepare (48000.0, preparedBlock, 256, &sink);

    // The device buffer is three prepared blocks long, so every length drawn below fits.
    juce::AudioBuffer<float> device (2, 3 * preparedBlock);
    std::mt19937 random (11);
    const auto uniform = [&random] (int low, int high) { return std::uniform_int_distribution<int> (low, high) (random); };
    for (int block = 0; block < 3000; ++block)
    {
        // Five of the thirteen outcomes do something; the rest leave this block unchanged. All of
        // them run outside the real-time region, as a UI or MIDI input thread would.
        switch (uniform (0, 12))
        {
            case 0: processor.requestChord (uniform (0, starlyre::rootCount - 1), uniform (0, starlyre::chordTypeCount - 1), uniform (0, 1) == 1); break;
            case 1: processor.requestStrum (uniform (0, starlyre::lastString), 0.8f); break;
            case 2: processor.requestSweep (uniform (0, 1) == 1); break;
            case 3: player.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (1, uniform (48, 72), (juce::uint8) 100)); break;
            case 4: player.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOff (1, uniform (48, 72))); break;
            default: break;
        }
        // Lengths from 1 to 1536, so many exceed the 512 the player was prepared for.
        const int length = uniform (1, 3 * preparedBlock);
        inRealtimeContext ([&]
        {
            // Only the device callback runs inside the real-time region.
            player.audioDeviceIOCallbackWithContext (nullptr, 0, device.getArrayOfWritePointers(), 2, length, {});
        });
    }
    player.release();
    // At least one message must have reached the sink.
    EXPECT_GT (sink.sent.load(), 0);
}

TEST (RealtimeSanitizerDeathTest, AnAllocationPlantedInTheAudioPathStopsTheProcess)
{
    // The threadsafe style re-runs the test binary for the death statement instead of forking the
    // current process.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // The expected text is matched against the sanitizer's report on stderr.
    EXPECT_DEATH (
        {
            realtime_test::Session session (48000.0, 7);
            session.playHead.plantAllocation = true;
            session.play (5, inRealtimeContext);
        },
        "Real-time violation");
}
