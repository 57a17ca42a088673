/*
 * Starts the whole standalone session a test needs, in a fixed order: a dummy JACK server, a
 * recording client on it, an Xvfb display and a connection to its screen, then the standalone with
 * HOME pointing at a temporary folder whose settings choose JACK. It then waits for the
 * standalone's window and its JACK output ports, and works out where the editor sits on screen.
 * Each step that fails writes its reason into failure and returns false, leaving whatever was
 * already started held in running.
 */
#include "SessionSetUp.h"

#include "editor/EditorLayout.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace standalone_test
{
namespace
{
bool installed (const std::string& program)
{
    // An unset PATH counts as empty and finds nothing; otherwise each colon-separated folder is
    // checked for an executable of that name.
    const std::string path = getenv ("PATH") != nullptr ? getenv ("PATH") : "";
    juce::StringArray folders;
    folders.addTokens (path, ":", "");
    for (const auto& folder : folders)
        if (access ((folder + "/" + program).toRawUTF8(), X_OK) == 0)
            return true;
    return false;
}

/** Why the session cannot start on this machine (Xvfb or jackd missing), or empty. */
std::string missingProgram()
{
    for (const auto* program : { "Xvfb", "jackd" })
        if (! installed (program))
            return std::string (program) + " is not installed: scripts/test installs it (Debian packages xvfb, jackd2)";
    return {};
}

/** The standalone's settings under that home: JACK as its audio device, the window at a known place. */
void writeSettings (const std::string& home)
{
    // Written under the folder that becomes the standalone's HOME; the device rate and buffer size
    // use the same sampleRate and period jackd is started with.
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
} // namespace

TemporaryFolder::TemporaryFolder()
{
    // mkdtemp fills in the Xs; on failure the path stays empty, which startStandalone reports and
    // the destructor skips.
    char pattern[] = "/tmp/starlyre-standalone-XXXXXX";
    const char* made = mkdtemp (pattern);
    folder = made != nullptr ? made : "";
}

TemporaryFolder::~TemporaryFolder()
{
    if (! folder.empty())
        juce::File (folder).deleteRecursively();
}

std::unique_ptr<ChildProcess> startXvfb (const std::string& folder, std::string& display, std::string& error)
{
    int pipeEnds[2];
    if (pipe (pipeEnds) != 0)
    {
        error = "could not make a pipe for Xvfb";
        return nullptr;
    }
    // Only the read end is closed on exec; the write end stays open, and -displayfd is given its
    // number.
    fcntl (pipeEnds[0], F_SETFD, FD_CLOEXEC);
    auto xvfb = ChildProcess::start ({ { "Xvfb", "-displayfd", std::to_string (pipeEnds[1]), "-screen", "0",
                                         std::to_string (screenWidth) + "x" + std::to_string (screenHeight) + "x24",
                                         "-nolisten", "tcp" },
                                       {},
                                       folder + "/xvfb.log",
                                       pipeEnds[1] },
                                     error);
    // The parent's copy of the write end is closed, so a read sees end of file if Xvfb exits early
    // instead of blocking.
    close (pipeEnds[1]);

    // Xvfb writes the display number it took, then a newline, once it is ready for clients; the
    // pipe stays open until the newline, since Xvfb gives up if it cannot write it.
    std::string number;
    pollfd ready { pipeEnds[0], POLLIN, 0 };
    char c = 0;
    // One byte per poll, each poll waiting up to startTimeout; it stops at the newline, a timeout
    // or end of file. The digit 1 followed by a newline gives the display :1.
    while (xvfb != nullptr && number.find ('\n') == std::string::npos
           && poll (&ready, 1, (int) (startTimeout * 1000)) == 1 && read (pipeEnds[0], &c, 1) == 1)
        number += c;
    if (number.find ('\n') != std::string::npos)
        display = ":" + juce::String (number).trim().toStdString();
    else if (xvfb != nullptr)
        error = "Xvfb did not start: " + xvfb->logTail();
    close (pipeEnds[0]);
    // Without a display the Xvfb process is dropped here, which stops it.
    return display.empty() ? nullptr : std::move (xvfb);
}
bool startStandalone (const std::string& serverName, double recordingLimitSeconds, RunningStandalone& running,
                      std::string& failure)
{
    namespace layout = starlyre::ui::layout;
    if (failure = missingProgram(); ! failure.empty())
        return false;
    const auto& folder = running.folder.path();
    if (folder.empty())
    {
        failure = "could not make a temporary folder";
        return false;
    }
    writeSettings (folder);

    constexpr const char* product = "Starlyre"; // the window's title and the JACK client's name
    // Given to jackd and the standalone, so both use the named server and neither starts one of
    // its own.
    const std::pair<std::string, std::string> jackEnvironment[] { { "JACK_DEFAULT_SERVER", serverName },
                                                                  { "JACK_NO_START_SERVER", "1" },
                                                                  { "JACK_NO_AUDIO_RESERVATION", "1" } };
    // Also set in this process, where the recorder's client is opened.
    setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);

    // The dummy driver needs no sound card; its rate and period are the ones written into the
    // standalone's settings.
    running.jack = ChildProcess::start ({ { "jackd", "--no-realtime", "-n", serverName, "-d", "dummy", "-r",
                                            std::to_string (sampleRate), "-p", std::to_string (period) },
                                          { std::begin (jackEnvironment), std::end (jackEnvironment) },
                                          folder + "/jackd.log" },
                                        failure);
    if (running.jack == nullptr)
        return false;
    running.recorder = JackRecorder::join (serverName, startTimeout, recordingLimitSeconds, failure);
    if (running.recorder == nullptr)
    {
        // A recorder that cannot join is explained with jackd's log.
        failure += ": " + running.jack->logTail();
        return false;
    }

    std::string display;
    running.xvfb = startXvfb (folder, display, failure);
    if (running.xvfb == nullptr)
        return false;
    running.screen = XScreen::open (display, failure);
    if (running.screen == nullptr)
        return false;

    // HOME makes the standalone read the settings written above; DISPLAY points it at the Xvfb
    // screen.
    std::vector<std::pair<std::string, std::string>> environment { std::begin (jackEnvironment), std::end (jackEnvironment) };
    environment.emplace_back ("DISPLAY", display);
    environment.emplace_back ("HOME", folder);
    running.standalone = ChildProcess::start ({ { STARLYRE_STANDALONE }, environment, folder + "/standalone.log" }, failure);
    if (running.standalone == nullptr)
        return false;

    const auto window = running.screen->waitForWindow (product, startTimeout);
    if (! window)
    {
        failure = "the standalone's window did not show: " + running.standalone->logTail();
        return false;
    }
    // The JACK ports are awaited under the client name Starlyre only after the window has shown.
    if (! running.recorder->listenTo (product, startTimeout, failure))
    {
        failure += ": " + running.standalone->logTail();
        return false;
    }

    // The editor sits at the window's design size inside the framework's border and title bar.
    const int border = (window->getWidth() - layout::designWidth) / 2;
    // The border is half the extra width, and the title bar is the extra height left after a
    // border above and below: a window 20 wider and 50 taller than the design gives border 10 and
    // title bar 30.
    const int titleBar = window->getHeight() - layout::designHeight - 2 * border;
    running.editorOrigin = window->getPosition() + juce::Point<int> (border, border + titleBar);
    return true;
}
} // namespace standalone_test
