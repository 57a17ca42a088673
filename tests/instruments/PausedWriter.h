#pragma once

// A mapping change run on its own thread and held after it has stored one slot, as a preempted
// message thread would be, so a test can act in between and then let it finish.
#include "instruments/WriteSeam.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace instruments::test
{
class PausedWriter
{
public:
    /** Starts the change and returns once it has stored `slot` and stopped there. */
    PausedWriter (std::function<void()> change, int slot)
    {
        {
            const std::lock_guard<std::mutex> lock (gate().mutex);
            auto& shared = gate();
            shared.slot = slot;
            shared.writerId = {};
            shared.held = shared.released = false;
        }
        seams::setAfterSlotStore (&holdWriter);
        writer = std::thread (
            [change = std::move (change)]
            {
                {
                    const std::lock_guard<std::mutex> lock (gate().mutex);
                    gate().writerId = std::this_thread::get_id();
                }
                change();
            });

        std::unique_lock<std::mutex> lock (gate().mutex);
        gate().changed.wait (lock, [] { return gate().held; });
    }

    ~PausedWriter() { finish(); }
    PausedWriter (const PausedWriter&) = delete;
    PausedWriter& operator= (const PausedWriter&) = delete;

    /** Lets the change finish and waits for it. */
    void finish()
    {
        if (! writer.joinable())
            return;
        {
            const std::lock_guard<std::mutex> lock (gate().mutex);
            gate().released = true;
        }
        gate().changed.notify_all();
        writer.join();
        seams::setAfterSlotStore (nullptr);
    }

private:
    struct Gate
    {
        std::mutex mutex;
        std::condition_variable changed;
        int slot = 0;
        std::thread::id writerId;
        bool held = false, released = false;
    };

    // The hook is a plain function: the one writer held at a time is found through here.
    static Gate& gate()
    {
        static Gate shared;
        return shared;
    }

    static void holdWriter (int slot) noexcept
    {
        std::unique_lock<std::mutex> lock (gate().mutex);
        if (std::this_thread::get_id() != gate().writerId || slot != gate().slot || gate().held)
            return;
        gate().held = true;
        gate().changed.notify_all();
        gate().changed.wait (lock, [] { return gate().released; });
    }

    std::thread writer;
};
} // namespace instruments::test
