// The built standalone in a real window under Xvfb, playing through a JACK server on its dummy
// driver: a real pointer clicks "G major" and brushes the strum plate, a real key plays "Db minor"
// once the computer keyboard is switched on, a JACK client records what
// comes out, and screenshots show what the window did.
#include "ChildProcess.h"
#include "JackRecorder.h"
#include "SessionSetUp.h"
#include "RecordingAnalysis.h"
#include "ThreadTimes.h"
#include "XScreen.h"

#include "editor/EditorLayout.h"
#include "editor/StrumPlate.h"
#include "engine/Chords.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <numeric>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace standalone_test
{
namespace
{
namespace layout = starlyre::ui::layout;
using starlyre::ui::StringGeometry;

constexpr double recordingLimitSeconds = 30.0;

constexpr int rootG = 7;
constexpr int major = 0; // the chord type, and the row of its buttons
constexpr std::array<int, 3> gMajorPitchClasses { 7, 11, 2 }; // G, B, D
// Then ALL OFF, the computer keyboard switched on, and Q (the minor row's first key) held: Db minor.
constexpr const char* dbMinorKey = "q";
constexpr std::array<int, 3> dbMinorPitchClasses { 1, 4, 8 }; // Db, E, Ab
constexpr auto afterAllOff = std::chrono::milliseconds (1500);
constexpr auto keyHeld = std::chrono::milliseconds (1200);

// The performance: quiet, a click on "G major" (its auto strum sweeps the strings), then a brush
// across every string, one string per step.
constexpr auto quietLead = std::chrono::milliseconds (600);
constexpr auto afterChord = std::chrono::milliseconds (1600);
constexpr auto brushStep = std::chrono::milliseconds (90);
constexpr auto ringOut = std::chrono::milliseconds (1200);
constexpr float soundThreshold = 1.0e-4f;
constexpr double minimumPluckRiseDb = 6.0;

// Afterwards the window's cost is measured per thread while a chord rings, while sweeps animate
// and while nothing sounds: STARLYRE_WINDOW_CPU_SECONDS each (3 unless set; 0 leaves it out).
constexpr double defaultCpuSeconds = 3.0;
constexpr auto sweepEvery = std::chrono::milliseconds (400);
constexpr auto meterRestTime = std::chrono::seconds (4);

/** Everything the session left behind for the tests to examine. */
struct Session
{
    std::string failure;
    Recording recording;
    juce::Image before, after, keyboard;
    juce::Point<int> editorOrigin;
    double brushOffsetSeconds = 0.0, brushSeconds = 0.0;
    double allOffSeconds = 0.0, keyDownSeconds = 0.0; // from the start of the recording
};

const juce::File outputFolder { STARLYRE_SCREENSHOT_DIR };

juce::Point<int> centreOf (juce::Rectangle<int> box) { return box.getCentre(); }

void click (XScreen& screen, juce::Point<int> point)
{
    screen.moveTo (point);
    screen.press();
    std::this_thread::sleep_for (std::chrono::milliseconds (30));
    screen.release();
}

double cpuSeconds()
{
    const char* set = getenv ("STARLYRE_WINDOW_CPU_SECONDS");
    return set != nullptr ? std::atof (set) : defaultCpuSeconds;
}

/** Each thread's CPU share while the action plays for the given time. */
template <typename Action>
void measureCpu (const char* situation, pid_t process, double seconds, Action&& during)
{
    const auto before = threadTimes (process);
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::milliseconds ((long) (seconds * 1000.0));
    during (end);
    const auto after = threadTimes (process);
    printCoreShares (situation, process, before, after,
                     std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
}

/** The window's cost in three situations, printed (the chord of the session still rings). */
void measureWindowCost (XScreen& screen, pid_t standalone, juce::Point<int> editorOrigin)
{
    const double seconds = cpuSeconds();
    if (seconds <= 0.0)
        return;
    const auto waitUntil = [] (auto end) { std::this_thread::sleep_until (end); };
    measureCpu ("a chord ringing", standalone, seconds, waitUntil);
    measureCpu ("sweeps animating", standalone, seconds,
                [&] (auto end)
                {
                    while (std::chrono::steady_clock::now() < end)
                    {
                        click (screen, centreOf (layout::strumUpButton + editorOrigin));
                        std::this_thread::sleep_for (sweepEvery);
                    }
                });
    click (screen, centreOf (layout::allOffButton + editorOrigin));
    std::this_thread::sleep_for (meterRestTime);
    measureCpu ("nothing sounding", standalone, seconds, waitUntil);
}

/** Plays the whole session; any part that cannot start ends it with the reason. */
Session play()
{
    Session session;
    auto& failure = session.failure;
    RunningStandalone running;
    if (! startStandalone ("starlyre-test-" + std::to_string (getpid()), recordingLimitSeconds, running, failure))
        return session;
    auto& screen = running.screen;
    auto& recorder = running.recorder;
    auto& standalone = running.standalone;
    session.editorOrigin = running.editorOrigin;
    const auto onScreen = [&] (juce::Rectangle<int> box) { return box + session.editorOrigin; };

    // Let the window settle and the meter rest before the first picture.
    std::this_thread::sleep_for (quietLead);
    recorder->start();
    const auto recordingStarted = std::chrono::steady_clock::now();
    std::this_thread::sleep_for (quietLead);
    session.before = screen->capture();

    using Clock = std::chrono::steady_clock;
    screen->moveTo (centreOf (onScreen (layout::chordButton (major, layout::chordColumnOf (rootG)))));
    const auto chordPressed = Clock::now();
    screen->press();
    std::this_thread::sleep_for (std::chrono::milliseconds (80));
    screen->release();
    std::this_thread::sleep_for (afterChord);

    // A press on the lowest string, then one step across each of the others.
    const StringGeometry strings { (float) layout::strumPlate.getWidth(), (float) layout::strumPlate.getHeight() };
    const auto plateTop = layout::strumPlate.getPosition() + session.editorOrigin;
    const int brushY = plateTop.y + (int) (0.5f * (StringGeometry::top + strings.bottom()));
    const auto stringX = [&] (int string) { return plateTop.x + juce::roundToInt (strings.centre (string)); };
    screen->moveTo ({ stringX (0), brushY });
    const auto brushPressed = Clock::now();
    screen->press();
    for (int string = 1; string < StringGeometry::stringCount; ++string)
    {
        std::this_thread::sleep_for (brushStep);
        screen->moveTo ({ stringX (string), brushY });
    }
    const auto brushEnded = Clock::now();
    screen->release();
    std::this_thread::sleep_for (ringOut);

    session.after = screen->capture();

    // The computer keyboard: everything stopped, playing from the keyboard switched on, one key held.
    click (*screen, centreOf (onScreen (layout::allOffButton)));
    const auto allOff = Clock::now();
    std::this_thread::sleep_for (afterAllOff);
    click (*screen, centreOf (onScreen (layout::keyboardSwitch)));
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    const auto keyDown = Clock::now();
    screen->key (dbMinorKey, true);
    std::this_thread::sleep_for (keyHeld);
    session.keyboard = screen->capture();
    screen->key (dbMinorKey, false);
    std::this_thread::sleep_for (ringOut);
    session.recording = recorder->stop();
    session.allOffSeconds = std::chrono::duration<double> (allOff - recordingStarted).count();
    session.keyDownSeconds = std::chrono::duration<double> (keyDown - recordingStarted).count();
    session.brushOffsetSeconds = std::chrono::duration<double> (brushPressed - chordPressed).count();
    session.brushSeconds = std::chrono::duration<double> (brushEnded - brushPressed).count();
    if (! standalone->isRunning())
        return { "the standalone quit during the session: " + standalone->logTail() };
    measureWindowCost (*screen, standalone->processId(), session.editorOrigin);
    return session;
}

int changedPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int changed = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            const int difference = std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen())
                                 + std::abs (p.getBlue() - q.getBlue());
            changed += difference > 24 ? 1 : 0;
        }
    return changed;
}

void save (const juce::Image& image, const char* name)
{
    outputFolder.createDirectory();
    const auto file = outputFolder.getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
    std::printf ("screenshot: %s\n", file.getFullPathName().toRawUTF8());
}

void save (const Recording& recording, const char* name)
{
    outputFolder.createDirectory();
    const auto file = outputFolder.getChildFile (name);
    file.deleteFile();
    juce::AudioBuffer<float> audio (2, (int) recording.frames());
    audio.copyFrom (0, 0, recording.left.data(), audio.getNumSamples());
    audio.copyFrom (1, 0, recording.right.data(), audio.getNumSamples());
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        new juce::FileOutputStream (file), recording.sampleRate, 2, 32, {}, 0));
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    std::printf ("recording: %s\n", file.getFullPathName().toRawUTF8());
}

double decibels (double ratio) { return 10.0 * std::log10 (ratio); }
} // namespace

class StandaloneWithJack : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        session = std::make_unique<Session> (play());
        if (session->before.isValid())
            save (session->before, "standalone-jack-before.png");
        if (session->after.isValid())
            save (session->after, "standalone-jack-after.png");
        if (session->keyboard.isValid())
            save (session->keyboard, "standalone-jack-keyboard.png");
        if (session->recording.frames() > 0)
            save (session->recording, "standalone-jack.wav");
    }
    static void TearDownTestSuite() { session.reset(); }

    void SetUp() override { ASSERT_TRUE (session->failure.empty()) << session->failure; }

    static std::vector<float> mono() { return session->recording.mono(); }
    static size_t seconds (double s) { return (size_t) (s * session->recording.sampleRate); }

    static inline std::unique_ptr<Session> session;
};

TEST_F (StandaloneWithJack, RecordsFiniteSoundOnlyAfterTheClick)
{
    const auto& recording = session->recording;
    ASSERT_GT (recording.frames(), seconds (3.0));
    EXPECT_TRUE (analysis::allFinite (recording));

    // The instrument is silent until the chord is chosen, then it sounds.
    const auto start = analysis::firstSound (mono(), soundThreshold);
    std::printf ("first sound at %.3f s of %.3f s recorded\n", (double) start / recording.sampleRate,
                 (double) recording.frames() / recording.sampleRate);
    EXPECT_GT (start, seconds (0.3));
    EXPECT_LT (start, recording.frames() - seconds (2.0));
}

TEST_F (StandaloneWithJack, EachChosenChordsPitchClassesDominate)
{
    const auto samples = mono();
    const auto clicked = analysis::firstSound (samples, soundThreshold);
    const auto allOff = seconds (session->allOffSeconds);
    const auto keyDown = seconds (session->keyDownSeconds);
    ASSERT_LT (clicked, allOff);
    ASSERT_LT (allOff, keyDown);

    // After ALL OFF has stopped everything the instrument stays silent until the key starts it.
    // The recording's frames run behind the test's clock when the audio server is late (a busy
    // machine), so the key is found in the sound: the first sound after a long silence.
    const auto quietFrom = allOff + seconds (0.5);
    const auto keySound = quietFrom
                        + analysis::firstSound ({ samples.begin() + (long) quietFrom, samples.end() }, soundThreshold);
    std::printf ("silent for %.3f s after ALL OFF; the key's chord sounds %.3f s after the key went down (test clock)\n",
                 (double) (keySound - quietFrom) / session->recording.sampleRate,
                 ((double) keySound - (double) keyDown) / session->recording.sampleRate);
    EXPECT_GT (keySound, quietFrom + seconds (0.5));
    EXPECT_LT (keySound, samples.size() - seconds (1.0));

    struct Case
    {
        const char* how;
        size_t from, to;
        std::array<int, 3> pitchClasses;
    };
    const Case cases[] {
        { "G major, clicked", clicked, allOff, gMajorPitchClasses },
        { "Db minor, from the computer keyboard", keySound, samples.size(), dbMinorPitchClasses },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.how);
        const auto energy = analysis::pitchClassEnergy (samples, session->recording.sampleRate, c.from, c.to);
        double weakestChordTone = std::numeric_limits<double>::max(), strongestOther = 0.0;
        for (int pitchClass = 0; pitchClass < analysis::pitchClassCount; ++pitchClass)
        {
            const bool inChord = std::find (c.pitchClasses.begin(), c.pitchClasses.end(), pitchClass) != c.pitchClasses.end();
            auto& extreme = inChord ? weakestChordTone : strongestOther;
            extreme = inChord ? std::min (extreme, energy[(size_t) pitchClass]) : std::max (extreme, energy[(size_t) pitchClass]);
        }
        const double total = std::accumulate (energy.begin(), energy.end(), 0.0);
        std::printf ("%s:\n", c.how);
        for (int pitchClass = 0; pitchClass < analysis::pitchClassCount; ++pitchClass)
            std::printf ("%-2s %6.1f dB\n", starlyre::rootNames[(size_t) pitchClass],
                         decibels (energy[(size_t) pitchClass] / total));
        std::printf ("weakest chord tone over strongest other pitch class: %.1f dB\n",
                     decibels (weakestChordTone / strongestOther));
        EXPECT_GT (weakestChordTone, 2.0 * strongestOther);
    }
}

TEST_F (StandaloneWithJack, TheBrushPlucksEveryStringInOrder)
{
    const auto samples = mono();
    const auto chord = analysis::firstSound (samples, soundThreshold);
    // The brush is found from the chord's start by the time the pointer took between the two;
    // the margins allow for the blocks the audio is handled in.
    const auto from = chord + seconds (session->brushOffsetSeconds - 0.1);
    const auto to = chord + seconds (session->brushOffsetSeconds + session->brushSeconds + 0.2);

    // Each string is found by its own pitch, and none is struck before the one below it (two may
    // share an audio block when the pointer's events arrive together).
    const auto voiced = starlyre::voiceChord (rootG, major);
    size_t previous = 0;
    for (int string = 0; string < StringGeometry::stringCount; ++string)
    {
        const int note = starlyre::stringNote (voiced, string, 0);
        const auto onset = analysis::strongestOnset (samples, session->recording.sampleRate, note, from, to);
        std::printf ("string %2d (note %d) struck at %.3f s, rising %.1f dB\n", string, note,
                     (double) onset.at / session->recording.sampleRate, onset.riseDb);
        EXPECT_GT (onset.riseDb, minimumPluckRiseDb) << "string " << string;
        EXPECT_GE (onset.at, previous) << "string " << string;
        previous = onset.at;
    }
}

TEST_F (StandaloneWithJack, TheWindowShowsTheChord)
{
    const auto origin = session->editorOrigin;
    const auto button = layout::chordButton (major, layout::chordColumnOf (rootG)) + origin;
    const auto plate = layout::strumPlate + origin;
    const auto display = StringGeometry { (float) plate.getWidth(), (float) plate.getHeight() }.display().toNearestInt()
                       + plate.getPosition();
    const juce::Rectangle<int> title { origin.x, origin.y, 400, 110 };

    const int lamp = changedPixels (session->before, session->after, button);
    const int shown = changedPixels (session->before, session->after, display);
    std::printf ("changed pixels: G major button %d of %d, display %d of %d, title %d\n", lamp,
                 button.getWidth() * button.getHeight(), shown, display.getWidth() * display.getHeight(),
                 changedPixels (session->before, session->after, title));
    EXPECT_GT (lamp, button.getWidth() * button.getHeight() / 4);
    EXPECT_GT (shown, 100);
    EXPECT_EQ (changedPixels (session->before, session->after, title), 0);
}

TEST_F (StandaloneWithJack, TheWindowShowsTheKeysAndTheChordTheKeyHolds)
{
    const auto origin = session->editorOrigin;
    constexpr int minor = 1, seventh = 2, rootDb = 1, rootF = 5;
    const auto held = layout::chordButton (minor, layout::chordColumnOf (rootDb)) + origin;
    const auto untouched = layout::chordButton (seventh, layout::chordColumnOf (rootF)) + origin;
    const auto hint = untouched.withTop (untouched.getCentreY() + 4); // where the key is written

    const int lit = changedPixels (session->after, session->keyboard, held);
    const int written = changedPixels (session->after, session->keyboard, hint);
    const int label = changedPixels (session->after, session->keyboard, untouched.withBottom (untouched.getCentreY() - 8));
    std::printf ("changed pixels: Db minor button %d of %d, F seventh's key hint %d, its name %d\n", lit,
                 held.getWidth() * held.getHeight(), written, label);
    EXPECT_GT (lit, held.getWidth() * held.getHeight() / 4);
    EXPECT_GT (written, 5);
}
} // namespace standalone_test
