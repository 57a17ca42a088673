/*
 * Moves messages from the FIFO to the sink on its own thread, in time order. run sends each
 * message whose due time has passed and otherwise sleeps on the condition variable for at most
 * senderPollMs, because pushing never notifies it. stop sets exitRequested under the lock, then
 * wakes and joins the thread, and run sends everything still queued before it returns.
 */
#include "standalone/MidiOutSender.h"

#include "standalone/SteadyClock.h"

#include <algorithm>
#include <chrono>

namespace starlyre::standalone
{
void MidiOutSender::start (MidiSink& sink)
{
    // Stopping first means start never assigns over a joinable thread, which would call
    // std::terminate.
    stop();
    destination = &sink;
    exitRequested = false;
    thread = std::thread ([this] { run(); });
}

void MidiOutSender::stop()
{
    if (! thread.joinable())
        return;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        exitRequested = true;
    }
    wake.notify_one();
    thread.join();
    destination = nullptr;
}

void MidiOutSender::sendFront()
{
    const auto* message = fifo.front();
    destination->send (message->bytes.data(), message->size);
    fifo.pop();
}

void MidiOutSender::run()
{
    std::unique_lock<std::mutex> lock (mutex);
    while (! exitRequested)
    {
        double sleepMs = senderPollMs;
        if (const auto* next = fifo.front())
        {
            const double untilDue = next->timeMs - steadyMilliseconds();
            if (untilDue <= 0.0)
            {
                sendFront();
                continue;
            }
            sleepMs = std::min (untilDue, senderPollMs);
        }
        wake.wait_for (lock, std::chrono::duration<double, std::milli> (sleepMs));
    }

    while (fifo.front() != nullptr)
        sendFront();
}
} // namespace starlyre::standalone
