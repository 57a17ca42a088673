#pragma once

#include <chrono>

namespace starlyre::standalone
{
/** Milliseconds on the monotonic clock, which the audio thread may read (no lock, no call into
    the kernel's scheduler) and which the MIDI sender waits on. */
inline double steadyMilliseconds() noexcept
{
    using namespace std::chrono;
    return duration<double, std::milli> (steady_clock::now().time_since_epoch()).count();
}
} // namespace starlyre::standalone
