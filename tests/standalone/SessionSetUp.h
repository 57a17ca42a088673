#pragma once

// What every real-window session starts with: a folder of its own, the standalone's settings, an
// X server of its own.
#include "ChildProcess.h"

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

/** Why the session cannot start on this machine (Xvfb or jackd missing), or empty. */
std::string missingProgram();

/** The standalone's settings under that home: JACK as its audio device, the window at a known place. */
void writeSettings (const std::string& home);

/** Starts Xvfb on a free display and names it (":N"); on failure returns nullptr and says why. */
std::unique_ptr<ChildProcess> startXvfb (const std::string& folder, std::string& display, std::string& error);
} // namespace standalone_test
