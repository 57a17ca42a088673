#pragma once

#include "standalone/ShortMidiFifo.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace starlyre::standalone
{
/** Where sent MIDI goes: the chosen MIDI output device, or a recorder in tests. */
class MidiSink
{
public:
    virtual ~MidiSink() = default;
    virtual void send (const std::uint8_t* bytes, int size) = 0;
};

/** Room for several blocks of the most notes a block can carry, so a late sender loses nothing. */
inline constexpr std::size_t outputFifoCapacity = 4096;
using OutputFifo = ShortMidiFifo<outputFifoCapacity>;

/** Longest the sender sleeps before it looks for new messages: the audio thread cannot wake it
    (waking takes a lock), so messages are scheduled at least this far ahead. */
inline constexpr double senderPollMs = 1.0;

/** A thread of normal priority that takes the audio thread's messages from the FIFO and sends each
    at the time it is due, so device writes stay off the audio thread and notes keep their spacing
    within a block. */
class MidiOutSender
{
public:
    explicit MidiOutSender (OutputFifo& messages) : fifo (messages) {}
    ~MidiOutSender() { stop(); }

    /** Starts sending to sink; the sink must outlive stop(). */
    void start (MidiSink& sink);

    /** Sends what is still queued at once (no note is left hanging) and ends the thread. */
    void stop();

    bool isRunning() const { return thread.joinable(); }

private:
    void run();
    void sendFront();

    OutputFifo& fifo;
    MidiSink* destination = nullptr;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    bool exitRequested = false;
};
} // namespace starlyre::standalone
