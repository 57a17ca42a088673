// One 24 Hz poll tick of the open window: the poll itself and the painting of every area it asks
// to repaint, as a window's peer would paint them. Cases: nothing sounding, a chord ringing (the
// level meter moves), and a sweep animating (a new string flashes on every tick).
#include "RepaintRecorder.h"

#include "editor/EditorImpl.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int settleTicks = 200; // long enough for every fade to come to rest

struct OpenWindow
{
    OpenWindow()
    {
        processor.prepareToPlay (sampleRate, blockSize);
        frame = recorder.fullFrame();
    }

    /** One tick as the timer runs it, then the peer's painting of what it asked for. */
    void tick()
    {
        editor.timerCallback();
        recorder.paintInto (frame, recorder.takeAreas());
    }

    juce::ScopedJuceInitialiser_GUI gui;
    StarlyreProcessor processor;
    StarlyreEditor editor { processor };
    gui_test::RepaintRecorder recorder { editor };
    juce::Image frame;
};

using Scene = void (*) (StarlyreProcessor&, int tick);

void nothingSounding (StarlyreProcessor&, int) {}

/** A chord held: the processor shows it and the output level wavers from block to block. */
void chordRinging (StarlyreProcessor& processor, int tick)
{
    processor.activeRoot.store (7);
    processor.activeQuality.store (0);
    processor.outputPeak.store (0.3f + 0.02f * (float) (tick % 5));
}

/** An automatic sweep: the chord rings and each tick reports the next string. */
void sweepAnimating (StarlyreProcessor& processor, int tick)
{
    chordRinging (processor, tick);
    processor.activeString.store (tick % starlyre::stringCount);
}

void pollTick (benchmark::State& state, Scene scene)
{
    setenv ("HOME", STARLYRE_BENCH_HOME, 1);
    OpenWindow window;
    int tick = 0;
    for (int i = 0; i < settleTicks; ++i)
    {
        scene (window.processor, tick++);
        window.tick();
    }
    for (auto _ : state)
    {
        scene (window.processor, tick++);
        window.tick();
    }
    // A tick's cost as a share of one core at 24 ticks a second: 2400 x (seconds per tick).
    state.counters["core_percent"] = benchmark::Counter (1.0 / (24.0 * 100.0), benchmark::Counter::kIsIterationInvariantRate
                                                                                     | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK_CAPTURE (pollTick, NothingSounding, &nothingSounding)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (pollTick, ChordRinging, &chordRinging)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (pollTick, SweepAnimating, &sweepAnimating)->Unit (benchmark::kMicrosecond);
BENCHMARK_MAIN();
