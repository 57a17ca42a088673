// The built standalone in a real window under Xvfb, playing through a JACK server on its dummy
// driver: a real pointer turns two level knobs up, opens the preset menu and chooses "Save
// preset...", real keys name the preset; the arrows step away and back to it, and the recording
// shows that stepping back brings the saved sound again.
#include "ChildProcess.h"
#include "JackRecorder.h"
#include "SessionSetUp.h"
#include "XScreen.h"

#include "editor/EditorLayout.h"
#include "processor/UserPreset.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace standalone_test
{
namespace
{
namespace layout = starlyre::ui::layout;
using Clock = std::chrono::steady_clock;

constexpr const char* presetName = "loud";
constexpr int chordKnob = 2, harpKnob = 3; // knob slots: tone, sustain, chord, harp, ...
constexpr auto settle = std::chrono::milliseconds (600);
constexpr auto chordHeld = std::chrono::milliseconds (1300);
// The level of a chord is measured from this long after its click, for this long.
constexpr double measureFrom = 0.25, measureFor = 0.8;

struct Session
{
    std::string failure;
    Recording recording;
    std::vector<double> chordTimes; // from the start of the recording: factory, saved, factory again, stepped back
    juce::String savedFile;
};

void click (XScreen& screen, juce::Point<int> point)
{
    screen.moveTo (point);
    screen.press();
    std::this_thread::sleep_for (std::chrono::milliseconds (40));
    screen.release();
    std::this_thread::sleep_for (std::chrono::milliseconds (250));
}

void tap (XScreen& screen, const char* key)
{
    screen.key (key, true);
    std::this_thread::sleep_for (std::chrono::milliseconds (40));
    screen.key (key, false);
    std::this_thread::sleep_for (std::chrono::milliseconds (120));
}

/** Drags a knob all the way up, as a person turns it to the top. */
void turnUp (XScreen& screen, juce::Point<int> knob)
{
    screen.moveTo (knob);
    screen.press();
    for (int step = 1; step <= 20; ++step)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
        screen.moveTo (knob - juce::Point<int> (0, 15 * step));
    }
    screen.release();
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
}

Session play()
{
    Session session;
    auto& failure = session.failure;
    RunningStandalone running;
    if (! startStandalone ("starlyre-preset-test-" + std::to_string (getpid()), 40.0, running, failure))
        return session;
    const auto& folder = running.folder.path();
    auto& screen = running.screen;
    auto& recorder = running.recorder;
    auto& standalone = running.standalone;
    const auto origin = running.editorOrigin;
    const auto at = [&] (juce::Rectangle<int> box) { return box.getCentre() + origin; };

    std::this_thread::sleep_for (settle);
    recorder->start();
    const auto started = Clock::now();
    const auto playChord = [&]
    {
        session.chordTimes.push_back (std::chrono::duration<double> (Clock::now() - started).count());
        click (*screen, at (layout::chordButton (0, 6)));
        std::this_thread::sleep_for (chordHeld);
        click (*screen, at (layout::allOffButton));
        std::this_thread::sleep_for (settle);
    };

    std::this_thread::sleep_for (settle);
    playChord(); // the first factory preset

    turnUp (*screen, at (layout::knob (chordKnob)));
    turnUp (*screen, at (layout::knob (harpKnob)));

    // The menu opens on the loaded preset; six steps down pass the other factory presets to
    // "Save preset...". The dialog then takes the name from the keyboard.
    click (*screen, at (layout::presetBox));
    std::this_thread::sleep_for (settle);
    for (int i = 0; i < 6; ++i)
        tap (*screen, "Down");
    tap (*screen, "Return");
    std::this_thread::sleep_for (settle);
    for (const auto* letter : { "l", "o", "u", "d" })
        tap (*screen, letter);
    tap (*screen, "Return");
    std::this_thread::sleep_for (settle);

    playChord(); // the saved preset
    click (*screen, at (layout::nextButton)); // from the last preset of both lists to the first factory preset
    playChord();
    click (*screen, at (layout::previousButton)); // and back to the saved one
    playChord();

    session.recording = recorder->stop();
    session.savedFile = juce::File (folder).getChildFile (".config/Kiv Instruments/Starlyre/Presets")
                            .getChildFile (juce::String (presetName) + starlyre::presets::fileExtension)
                            .getFullPathName();
    if (! standalone->isRunning())
        return { "the standalone quit during the session: " + standalone->logTail() };

    starlyre::presets::UserPreset saved;
    if (const auto read = starlyre::presets::readFile (juce::File (session.savedFile), saved); read.failed())
        session.failure = "no preset was saved: " + read.getErrorMessage().toStdString();
    else if (saved.name != presetName)
        session.failure = "the preset was saved as " + saved.name.toStdString();

    return session;
}

double levelDb (const Recording& recording, double fromSeconds)
{
    const auto mono = recording.mono();
    const auto from = (size_t) ((fromSeconds + measureFrom) * recording.sampleRate);
    const auto to = std::min (mono.size(), from + (size_t) (measureFor * recording.sampleRate));
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) mono[i] * mono[i];
    return to > from ? 10.0 * std::log10 (sum / (double) (to - from) + 1e-20) : -400.0;
}
} // namespace

TEST (StandalonePresets, ASavedPresetComesBackWhenSteppedTo)
{
    const auto session = play();
    ASSERT_TRUE (session.failure.empty()) << session.failure;
    ASSERT_EQ (session.chordTimes.size(), 4u);

    const double factory = levelDb (session.recording, session.chordTimes[0]);
    const double saved = levelDb (session.recording, session.chordTimes[1]);
    const double factoryAgain = levelDb (session.recording, session.chordTimes[2]);
    const double steppedBack = levelDb (session.recording, session.chordTimes[3]);
    std::printf ("chord levels: factory %.1f dB, saved %.1f dB, factory again %.1f dB, stepped back %.1f dB\n", factory,
                 saved, factoryAgain, steppedBack);

    EXPECT_GT (factory, -60.0) << "the chord sounds";
    EXPECT_GT (saved, factory + 3.0) << "the knobs turned up made it louder";
    EXPECT_NEAR (factoryAgain, factory, 1.5) << "the factory preset brings its levels back";
    EXPECT_NEAR (steppedBack, saved, 1.5) << "stepping to the saved preset brings its sound back";
}
} // namespace standalone_test
