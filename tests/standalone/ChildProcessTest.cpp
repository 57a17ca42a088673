// The session's programs never outlive the test binary, even one that dies without cleaning up.
#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace standalone_test
{
namespace
{
/** Gone, or a zombie that only waits for the system to reap it. */
bool ended (pid_t pid)
{
    std::ifstream stat ("/proc/" + std::to_string (pid) + "/stat");
    std::string line;
    if (! std::getline (stat, line))
        return true;
    const auto afterName = line.rfind (')');
    return afterName != std::string::npos && afterName + 2 < line.size() && line[afterName + 2] == 'Z';
}

TEST (ChildProcess, EndsWhenTheTestBinaryDiesWithoutStoppingIt)
{
    int channel[2];
    ASSERT_EQ (pipe (channel), 0);
    const pid_t testBinary = fork();
    ASSERT_GE (testBinary, 0);
    if (testBinary == 0)
    {
        std::string error;
        auto child = ChildProcess::start ({ { "sleep", "60" }, {}, "/dev/null" }, error);
        const pid_t started = child != nullptr ? child->processId() : -1;
        [[maybe_unused]] const auto written = write (channel[1], &started, sizeof started);
        _exit (0); // as a killed binary does: no destructor stops the child
    }
    close (channel[1]);
    pid_t child = -1;
    const auto received = read (channel[0], &child, sizeof child);
    close (channel[0]);
    waitpid (testBinary, nullptr, 0);
    ASSERT_EQ (received, (ssize_t) sizeof child);
    ASSERT_GT (child, 0);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
    while (! ended (child) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    const bool childEnded = ended (child);
    if (! childEnded)
        kill (-child, SIGKILL); // leave nothing behind, also when the check fails
    EXPECT_TRUE (childEnded) << "the child (pid " << child << ") outlived the program that started it";
}
} // namespace
} // namespace standalone_test
