#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

/** Short MIDI messages with the time they are due, handed from one thread to one other without
    locks or allocation: the audio thread's side of the standalone's MIDI in and out. */
namespace starlyre::standalone
{
/** Channel messages are at most three bytes; longer ones (system exclusive) are not carried. */
inline constexpr int shortMessageBytes = 3;

struct TimedMessage
{
    std::array<std::uint8_t, shortMessageBytes> bytes {};
    int size = 0;
    double timeMs = 0.0; // when it arrived, or when it is due to be sent (steadyMilliseconds())
};

/** A single-producer, single-consumer ring of fixed capacity. */
template <std::size_t Capacity>
class ShortMidiFifo
{
public:
    /** Adds a message; false when it does not fit (too long, or the ring is full). */
    bool push (const std::uint8_t* data, int size, double timeMs) noexcept
    {
        if (size <= 0 || size > shortMessageBytes)
            return false;
        const auto write = writeIndex.load (std::memory_order_relaxed);
        const auto next = (write + 1) % slotCount;
        if (next == readIndex.load (std::memory_order_acquire))
            return false;
        auto& slot = slots[write];
        for (int i = 0; i < size; ++i)
            slot.bytes[(std::size_t) i] = data[i];
        slot.size = size;
        slot.timeMs = timeMs;
        writeIndex.store (next, std::memory_order_release);
        return true;
    }

    /** The oldest message, or nullptr while the ring is empty; it stays until pop(). */
    const TimedMessage* front() const noexcept
    {
        const auto read = readIndex.load (std::memory_order_relaxed);
        if (read == writeIndex.load (std::memory_order_acquire))
            return nullptr;
        return &slots[read];
    }

    void pop() noexcept
    {
        const auto read = readIndex.load (std::memory_order_relaxed);
        readIndex.store ((read + 1) % slotCount, std::memory_order_release);
    }

    /** Empties the ring; only while neither side is using it. */
    void reset() noexcept
    {
        readIndex.store (0);
        writeIndex.store (0);
    }

private:
    static constexpr std::size_t slotCount = Capacity + 1; // one slot stays free to tell full from empty
    std::array<TimedMessage, slotCount> slots {};
    std::atomic<std::size_t> readIndex { 0 }, writeIndex { 0 };
};
} // namespace starlyre::standalone
