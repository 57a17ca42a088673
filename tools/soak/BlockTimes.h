#pragma once

#include <cstdint>
#include <ctime>
#include <vector>

namespace soak
{
constexpr double spikeFactor = 10.0;

/** Now on the given clock, in nanoseconds. */
std::int64_t nanoseconds (clockid_t clock);

constexpr std::int64_t sustainedRun = 3;

/** Block times in nanoseconds, summarised against their median. A spike is a block over
    spikeFactor x the median; sustained spikes come sustainedRun or more in a row. */
struct BlockTimes
{
    std::int64_t median = 0;
    std::int64_t longest = 0;
    std::int64_t longestAt = 0; // index into the times given
    std::int64_t spikes = 0;
    std::int64_t sustainedSpikes = 0;
};

BlockTimes summarise (const std::vector<std::int64_t>& times, std::size_t skipFirst);

/** Thread CPU times of a fixed piece of arithmetic lasting about workNanoseconds, timed blocks
    times with a second thread busy as the soak's host thread is: what this machine alone adds
    to a block's time. On a virtual machine a preempted processor is charged to whichever
    thread ran on it, one block at a time. */
std::vector<std::int64_t> constantWorkTimes (std::int64_t blocks, std::int64_t workNanoseconds);
} // namespace soak
