#include "SessionSetUp.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace standalone_test
{
namespace
{
bool installed (const std::string& program)
{
    const std::string path = getenv ("PATH") != nullptr ? getenv ("PATH") : "";
    juce::StringArray folders;
    folders.addTokens (path, ":", "");
    for (const auto& folder : folders)
        if (access ((folder + "/" + program).toRawUTF8(), X_OK) == 0)
            return true;
    return false;
}
} // namespace

TemporaryFolder::TemporaryFolder()
{
    char pattern[] = "/tmp/starlyre-standalone-XXXXXX";
    const char* made = mkdtemp (pattern);
    folder = made != nullptr ? made : "";
}

TemporaryFolder::~TemporaryFolder()
{
    if (! folder.empty())
        juce::File (folder).deleteRecursively();
}

std::string missingProgram()
{
    for (const auto* program : { "Xvfb", "jackd" })
        if (! installed (program))
            return std::string (program) + " is not installed: scripts/test installs it (Debian packages xvfb, jackd2)";
    return {};
}

void writeSettings (const std::string& home)
{
    const auto file = juce::File (home).getChildFile (".config/Starlyre.settings");
    file.getParentDirectory().createDirectory();
    file.replaceWithText (juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                        "  <VALUE name=\"audioSetup\">\n"
                                        "    <DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" "
                                        "audioDeviceRate=\"")
                          + juce::String (sampleRate) + "\" audioDeviceBufferSize=\"" + juce::String (period)
                          + "\"/>\n  </VALUE>\n  <VALUE name=\"windowX\" val=\"40\"/>\n"
                            "  <VALUE name=\"windowY\" val=\"40\"/>\n</PROPERTIES>\n");
}

std::unique_ptr<ChildProcess> startXvfb (const std::string& folder, std::string& display, std::string& error)
{
    int pipeEnds[2];
    if (pipe (pipeEnds) != 0)
    {
        error = "could not make a pipe for Xvfb";
        return nullptr;
    }
    fcntl (pipeEnds[0], F_SETFD, FD_CLOEXEC);
    auto xvfb = ChildProcess::start ({ { "Xvfb", "-displayfd", std::to_string (pipeEnds[1]), "-screen", "0",
                                         std::to_string (screenWidth) + "x" + std::to_string (screenHeight) + "x24",
                                         "-nolisten", "tcp" },
                                       {},
                                       folder + "/xvfb.log",
                                       pipeEnds[1] },
                                     error);
    close (pipeEnds[1]);

    // Xvfb writes the display number it took, then a newline, once it is ready for clients; the
    // pipe stays open until the newline, since Xvfb gives up if it cannot write it.
    std::string number;
    pollfd ready { pipeEnds[0], POLLIN, 0 };
    char c = 0;
    while (xvfb != nullptr && number.find ('\n') == std::string::npos
           && poll (&ready, 1, (int) (startTimeout * 1000)) == 1 && read (pipeEnds[0], &c, 1) == 1)
        number += c;
    if (number.find ('\n') != std::string::npos)
        display = ":" + juce::String (number).trim().toStdString();
    else if (xvfb != nullptr)
        error = "Xvfb did not start: " + xvfb->logTail();
    close (pipeEnds[0]);
    return display.empty() ? nullptr : std::move (xvfb);
}
} // namespace standalone_test
