// Child processes in their own process groups, stopped with everything they started.
#include "ChildProcess.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace standalone_test
{
namespace
{
constexpr auto politeStopTime = std::chrono::seconds (3);

[[noreturn]] void becomeProgram (const ChildProcess::Options& options, pid_t parent)
{
    // A test binary that is killed or crashes runs no destructor: the child goes with it instead
    // of holding the display, the audio server or the port. (The parent may be gone already.)
    prctl (PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit (127);
    setpgid (0, 0);
    const int log = open (options.logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (log >= 0)
    {
        dup2 (log, STDOUT_FILENO);
        dup2 (log, STDERR_FILENO);
        close (log);
    }
    const int nothing = open ("/dev/null", O_RDONLY);
    if (nothing >= 0)
        dup2 (nothing, STDIN_FILENO);

    for (const auto& [name, value] : options.environment)
        setenv (name.c_str(), value.c_str(), 1);

    std::vector<char*> argv;
    for (const auto& argument : options.arguments)
        argv.push_back (const_cast<char*> (argument.c_str()));
    argv.push_back (nullptr);
    execvp (argv[0], argv.data());
    _exit (127);
}
} // namespace

std::unique_ptr<ChildProcess> ChildProcess::start (const Options& options, std::string& error)
{
    if (options.arguments.empty())
    {
        error = "no program given";
        return nullptr;
    }

    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0)
    {
        error = "could not start " + options.arguments.front();
        return nullptr;
    }
    if (pid == 0)
        becomeProgram (options, parent);

    setpgid (pid, pid); // also here, so the group exists whichever process runs first
    return std::unique_ptr<ChildProcess> (new ChildProcess (pid, options.logFile));
}

ChildProcess::ChildProcess (pid_t p, std::string logFile) : pid (p), log (std::move (logFile)) {}

ChildProcess::~ChildProcess()
{
    kill (-pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + politeStopTime;
    while (isRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (20));

    // Whatever is left of the group, the leader included, goes now.
    kill (-pid, SIGKILL);
    if (! exited)
        waitpid (pid, nullptr, 0);
}

bool ChildProcess::isRunning()
{
    if (! exited && waitpid (pid, nullptr, WNOHANG) == pid)
        exited = true;
    return ! exited;
}

std::string ChildProcess::logTail (size_t maxCharacters) const
{
    std::ifstream in (log);
    std::stringstream text;
    text << in.rdbuf();
    const auto all = text.str();
    return all.size() <= maxCharacters ? all : all.substr (all.size() - maxCharacters);
}
} // namespace standalone_test
