#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace standalone_test
{
/** A program started in a process group of its own. When this object goes, the whole group is
    stopped (politely, then for good), so nothing the test started outlives it. */
class ChildProcess
{
public:
    struct Options
    {
        std::vector<std::string> arguments;                          // the program first
        std::vector<std::pair<std::string, std::string>> environment; // set on top of ours
        std::string logFile;                                          // stdout and stderr
        int inheritedDescriptor = -1;                                 // kept open across exec
    };

    /** Starts the program; on failure returns nullptr and says why in error. */
    static std::unique_ptr<ChildProcess> start (const Options&, std::string& error);

    ~ChildProcess();
    ChildProcess (const ChildProcess&) = delete;
    ChildProcess& operator= (const ChildProcess&) = delete;

    bool isRunning();
    pid_t processId() const noexcept { return pid; }
    const std::string& logFile() const noexcept { return log; }
    /** The last lines the program printed, to explain a failure. */
    std::string logTail (size_t maxCharacters = 2000) const;

private:
    ChildProcess (pid_t, std::string logFile);

    pid_t pid;
    std::string log;
    bool exited = false;
};
} // namespace standalone_test
