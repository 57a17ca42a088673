// Per-thread CPU time from the kernel's scheduler statistics (nanoseconds, unlike the tick counts).
#include "ThreadTimes.h"

#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <string>

namespace standalone_test
{
// Each entry of /proc/<process>/task is one thread id. The thread's name comes from comm and its
// run time from schedstat. A thread whose schedstat cannot be read is left out, and a folder that
// cannot be opened gives an empty map.
std::map<pid_t, ThreadTime> threadTimes (pid_t process)
{
    std::map<pid_t, ThreadTime> times;
    const auto folder = "/proc/" + std::to_string (process) + "/task";
    DIR* tasks = opendir (folder.c_str());
    if (tasks == nullptr)
        return times;
    while (const dirent* entry = readdir (tasks))
    {
        // Skips the "." and ".." entries.
        if (entry->d_name[0] == '.')
            continue;
        const auto task = folder + "/" + entry->d_name;
        ThreadTime time;
        std::ifstream comm (task + "/comm");
        std::getline (comm, time.name);
        double nanoseconds = 0.0;
        // Only the first field of schedstat is read, which is the time spent on the CPU in
        // nanoseconds. For example, 2500000000 becomes 2.5 s.
        if (std::ifstream (task + "/schedstat") >> nanoseconds)
        {
            time.seconds = nanoseconds * 1.0e-9;
            times[(pid_t) std::stol (entry->d_name)] = time;
        }
    }
    closedir (tasks);
    return times;
}

void printCoreShares (const char* situation, pid_t process, const std::map<pid_t, ThreadTime>& before,
                      const std::map<pid_t, ThreadTime>& after, double wallSeconds)
{
    std::printf ("CPU per thread, %s, over %.1f s (percent of one core):\n", situation, wallSeconds);
    const auto share = [&] (pid_t thread, const ThreadTime& time)
    {
        const auto start = before.find (thread);
        // A thread missing from before started during the interval, so all of its time counts. For
        // example, 0.3 s used over 2.0 s of wall time prints 15.00 %.
        const double used = time.seconds - (start != before.end() ? start->second.seconds : 0.0);
        return 100.0 * used / wallSeconds;
    };
    if (const auto main = after.find (process); main != after.end())
        std::printf ("  %6.2f %%  message thread (%s)\n", share (process, main->second), main->second.name.c_str());
    // The main thread was already printed above. Other threads below 0.005 % are left out.
    for (const auto& [thread, time] : after)
        if (thread != process && share (thread, time) >= 0.005)
            std::printf ("  %6.2f %%  thread %d (%s)\n", share (thread, time), (int) thread, time.name.c_str());
}
} // namespace standalone_test
