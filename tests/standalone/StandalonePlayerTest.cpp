// The standalone's player: the processor's notes reach the MIDI output from the sender's thread,
// each at its sample's time, and MIDI input reaches the processor.
#include "StubProcessor.h"
#include "standalone/StandalonePlayer.h"
#include "standalone/SteadyClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using namespace starlyre::standalone;

constexpr double sampleRate = 48000.0;
constexpr int noteKey = 60;

/** Sends a note-on at each of the given sample positions of every block; keeps the MIDI it receives. */
class NotePlayingProcessor : public test_support::StubProcessor
{
public:
    explicit NotePlayingProcessor (std::vector<int> positions) : notePositions (std::move (positions)) {}

    void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override
    {
        for (const auto event : midi)
            received.push_back (event.getMessage());
        midi.clear();
        for (const int position : notePositions)
            if (position < audio.getNumSamples())
                midi.addEvent (juce::MidiMessage::noteOn (1, noteKey, (juce::uint8) 100), position);
        largestBlock = std::max (largestBlock, audio.getNumSamples());
    }

    std::vector<int> notePositions;
    std::vector<juce::MidiMessage> received;
    int largestBlock = 0;
};

/** What the sender sent, with the time and thread of each send. */
class RecordingSink : public MidiSink
{
public:
    void send (const std::uint8_t* bytes, int size) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        sends.push_back ({ juce::MidiMessage (bytes, size), steadyMilliseconds(), std::this_thread::get_id() });
    }

    struct Send
    {
        juce::MidiMessage message;
        double timeMs;
        std::thread::id thread;
    };

    std::vector<Send> waitFor (std::size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
        while (std::chrono::steady_clock::now() < deadline)
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                if (sends.size() >= count)
                    return sends;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        const std::lock_guard<std::mutex> lock (mutex);
        return sends;
    }

private:
    std::mutex mutex;
    std::vector<Send> sends;
};

struct PlayerFixture
{
    explicit PlayerFixture (std::vector<int> positions, int blockSize) : processor (std::move (positions))
    {
        player.setProcessor (&processor);
        player.prepare (sampleRate, blockSize, 0, &sink);
        audio.setSize (2, 4 * blockSize);
    }

    void play (int numSamples)
    {
        player.audioDeviceIOCallbackWithContext (nullptr, 0, audio.getArrayOfWritePointers(), 2, numSamples, {});
    }

    juce::AudioDeviceManager devices;
    NotePlayingProcessor processor;
    RecordingSink sink;
    StandalonePlayer player { devices };
    juce::AudioBuffer<float> audio;
};
} // namespace

TEST (StandalonePlayer, NotesAreSentFromAnotherThreadAtTheirSampleTimes)
{
    // Notes a quarter of a second apart inside one block: a block-wise send would bunch them.
    const int quarterSecond = (int) sampleRate / 4;
    PlayerFixture fixture ({ 0, quarterSecond, 2 * quarterSecond }, 2 * (int) sampleRate);

    const double playedAtMs = steadyMilliseconds();
    fixture.play (2 * (int) sampleRate);
    const double returnedAtMs = steadyMilliseconds();
    const auto sends = fixture.sink.waitFor (3);

    ASSERT_EQ (sends.size(), 3u);
    EXPECT_LT (returnedAtMs - playedAtMs, 200.0) << "the audio thread waited for the notes";
    for (std::size_t i = 0; i < sends.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_TRUE (sends[i].message.isNoteOn());
        EXPECT_NE (sends[i].thread, std::this_thread::get_id());
        EXPECT_GE (sends[i].timeMs, playedAtMs) << "sent before its block was played";
    }
    // Sent a block's notes at once, they would be 0 ms apart. The sender keeps the spacing to
    // well under a millisecond on an idle machine; a loaded one (a shared CI runner) may wake
    // it late for one note, hence the wide margin.
    constexpr double toleranceMs = 60.0;
    std::printf ("spacing of the sent notes: %.2f ms and %.2f ms (sample times 250 and 500 ms)\n",
                 sends[1].timeMs - sends[0].timeMs, sends[2].timeMs - sends[0].timeMs);
    EXPECT_NEAR (sends[1].timeMs - sends[0].timeMs, 250.0, toleranceMs);
    EXPECT_NEAR (sends[2].timeMs - sends[0].timeMs, 500.0, toleranceMs);
}

TEST (StandalonePlayer, NotesStillQueuedAreSentWhenTheDeviceStops)
{
    // The second note is due a whole second later; stopping must not leave it unsent.
    PlayerFixture fixture ({ 0, (int) sampleRate }, 2 * (int) sampleRate);
    fixture.play (2 * (int) sampleRate);
    fixture.player.release();
    EXPECT_EQ (fixture.sink.waitFor (2).size(), 2u);
}

TEST (StandalonePlayer, MidiInputReachesTheProcessorInOrder)
{
    PlayerFixture fixture ({}, 256);
    for (int key = 40; key < 44; ++key)
        fixture.player.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (1, key, (juce::uint8) 90));
    fixture.play (256);

    ASSERT_EQ (fixture.processor.received.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (fixture.processor.received[(size_t) i].getNoteNumber(), 40 + i);
}

TEST (StandalonePlayer, ABlockLongerThanPreparedIsPlayedInPreparedPieces)
{
    PlayerFixture fixture ({ 2 }, 128);
    fixture.play (3 * 128 + 5);
    EXPECT_EQ (fixture.processor.largestBlock, 128);
    EXPECT_EQ (fixture.sink.waitFor (4).size(), 4u) << "one note in each piece";
}
