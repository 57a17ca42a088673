#pragma once

#include <cstddef>

/** Counts heap allocations made by the calling thread while an audit is open.
    The test executable replaces the global allocation functions (operator new and
    malloc and its relatives), or under a sanitizer hooks the sanitizer's allocator,
    so any allocation the audio path makes is seen. */
namespace allocation_audit
{
/** Runs fn on this thread and returns how many allocations it made. */
template <typename Fn>
std::size_t count (Fn&& fn);

void begin() noexcept;
std::size_t end() noexcept;

template <typename Fn>
std::size_t count (Fn&& fn)
{
    begin();
    fn();
    return end();
}
} // namespace allocation_audit
