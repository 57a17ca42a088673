#pragma once

// What every real-window session starts with: a folder of its own, the standalone's settings, an
// X server and a JACK server of its own, and the standalone in its window.
#include "ChildProcess.h"
#include "JackRecorder.h"
#include "XScreen.h"

#include <memory>
#include <string>

namespace standalone_test
{
constexpr int screenWidth = 1600, screenHeight = 1000;
constexpr int sampleRate = 48000, period = 256;
constexpr double startTimeout = 30.0;

/** The session's own folder (settings, logs), removed however the session ends. Made before the
    programs that write into it, so it goes after them. */
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder (const TemporaryFolder&) = delete;
    TemporaryFolder& operator= (const TemporaryFolder&) = delete;

    /** Empty when no folder could be made. */
    const std::string& path() const noexcept { return folder; }

private:
    std::string folder;
};

/** Starts Xvfb on a free display and names it (":N"); on failure returns nullptr and says why. */
std::unique_ptr<ChildProcess> startXvfb (const std::string& folder, std::string& display, std::string& error);
/** The session's folder and programs, in the order they start; they stop in the reverse order, the
    folder last. */
struct RunningStandalone
{
    TemporaryFolder folder;
    std::unique_ptr<ChildProcess> jack;
    std::unique_ptr<JackRecorder> recorder;
    std::unique_ptr<ChildProcess> xvfb;
    std::unique_ptr<XScreen> screen;
    std::unique_ptr<ChildProcess> standalone;
    juce::Point<int> editorOrigin; // the editor's top left on the screen
};

/** Writes the standalone's settings into the session's folder, starts a JACK server on its dummy driver
    with a recorder joined to it, Xvfb, and the standalone with its home in that folder, and waits for
    its window and its JACK client; false, with the reason, when any part cannot start. */
bool startStandalone (const std::string& serverName, double recordingLimitSeconds, RunningStandalone& running,
                      std::string& failure);
} // namespace standalone_test
