/*
 * Measures and summarises how long processing blocks take, in nanoseconds. summarise skips warm-up
 * blocks, finds the median of the rest and counts blocks slower than spikeFactor times the median,
 * counting separately those in runs of at least sustainedRun. constantWorkTimes gives a list to
 * compare against, timing the same arithmetic per block in thread CPU time while another thread
 * competes for the processor.
 */
#include "BlockTimes.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace soak
{
namespace
{
double work (int steps)
{
    double sum = 0.0;
    for (int i = 0; i < steps; ++i)
        sum += std::sqrt ((double) i + sum * 1e-9);
    return sum;
}
} // namespace

std::int64_t nanoseconds (clockid_t clock)
{
    timespec now {};
    clock_gettime (clock, &now);
    // Seconds scaled to nanoseconds in 64 bits, then the nanosecond part added.
    return (std::int64_t) now.tv_sec * 1000000000 + now.tv_nsec;
}

BlockTimes summarise (const std::vector<std::int64_t>& times, std::size_t skipFirst)
{
    BlockTimes result;
    // Skipping all blocks or more returns an all-zero summary.
    const auto first = std::min (skipFirst, times.size());
    if (first == times.size())
        return result;

    std::vector<std::int64_t> sorted (times.begin() + (std::ptrdiff_t) first, times.end());
    // For an even count this takes the upper middle value: for 4 times, the third smallest.
    std::nth_element (sorted.begin(), sorted.begin() + (std::ptrdiff_t) (sorted.size() / 2), sorted.end());
    result.median = sorted[sorted.size() / 2];

    // Indexes the full list, so a spike is judged against the median of the measured blocks only.
    const auto isSpike = [&] (std::size_t i) { return (double) times[i] > spikeFactor * (double) result.median; };
    std::int64_t run = 0;
    for (auto i = first; i < times.size(); ++i)
    {
        if (times[i] > result.longest)
        {
            // The index counts skipped blocks too, so it points into the list as given.
            result.longest = times[i];
            result.longestAt = (std::int64_t) i;
        }
        run = isSpike (i) ? run + 1 : 0;
        result.spikes += run > 0 ? 1 : 0;
        // Denormals in a decaying tail or a slow path taken again and again last for many
        // blocks; a busy virtual machine now and then takes two in a row.
        if (run == sustainedRun)
            result.sustainedSpikes += sustainedRun;
        else if (run > sustainedRun)
            ++result.sustainedSpikes;
    }
    return result;
}

std::vector<std::int64_t> constantWorkTimes (std::int64_t blocks, std::int64_t workNanoseconds)
{
    // Steps per nanosecond, measured once on a long run.
    constexpr int probeSteps = 1 << 20;
    const auto probeStart = nanoseconds (CLOCK_THREAD_CPUTIME_ID);
    volatile double sink = work (probeSteps);
    // At least 1 ns, so the scaling below never divides by zero.
    const auto probe = std::max<std::int64_t> (1, nanoseconds (CLOCK_THREAD_CPUTIME_ID) - probeStart);
    // If 2^20 steps took 2000000 ns, 500000 ns of work takes 262144 steps.
    const int steps = std::max (1, (int) ((double) probeSteps * (double) workNanoseconds / (double) probe));

    std::atomic<bool> running { true };
    // Thread CPU time counts only this thread's own time, whatever the busy thread does.
    std::thread busy ([&] {
        while (running.load())
            std::this_thread::yield();
    });

    std::vector<std::int64_t> times ((std::size_t) blocks);
    for (auto& time : times)
    {
        const auto start = nanoseconds (CLOCK_THREAD_CPUTIME_ID);
        sink = work (steps);
        time = nanoseconds (CLOCK_THREAD_CPUTIME_ID) - start;
    }

    // The thread must be joined before it goes out of scope, or std::thread ends the program.
    running.store (false);
    busy.join();
    (void) sink;
    return times;
}
} // namespace soak
