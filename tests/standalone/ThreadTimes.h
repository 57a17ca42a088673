#pragma once

#include <sys/types.h>

#include <map>
#include <string>

namespace standalone_test
{
/** CPU time each thread of a process has used so far, in seconds, by thread id. */
struct ThreadTime
{
    std::string name;
    double seconds = 0.0;
};
std::map<pid_t, ThreadTime> threadTimes (pid_t process);

/** Each thread's share of one core between two readings taken wallSeconds apart, in percent,
    printed one line a thread (the process's main thread, which runs the window, first). */
void printCoreShares (const char* situation, pid_t process, const std::map<pid_t, ThreadTime>& before,
                      const std::map<pid_t, ThreadTime>& after, double wallSeconds);
} // namespace standalone_test
