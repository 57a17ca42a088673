// How fast starlyre-render plays: the built-in demo through the processor, block by block as the
// tool renders it, reported as a ratio to real time (xRealTime).
#include "DemoPerformance.h"
#include "OfflineRenderer.h"
#include "StartingPoint.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace starlyre::render;

void renderDemo (benchmark::State& state)
{
    const auto demo = demoPerformance();
    RenderSettings settings;
    // The two arguments come from each Args pair at the bottom: { 48000, 512 } renders at 48 kHz
    // in blocks of 512 samples.
    settings.sampleRate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);
    // Measured once, outside the loop, because every iteration renders the same demo at the same
    // settings.
    const auto samples = renderLength (demo.performance, settings);

    for (auto _ : state)
    {
        // A fresh processor each iteration keeps voices and tails from carrying over between runs;
        // building it and applying the demo's starting point are left out of the timing.
        state.PauseTiming();
        StarlyreProcessor processor;
        applyStartingPoint (processor, {}, &demo);
        auto sizes = BlockSizes::fixed (blockSize);
        state.ResumeTiming();

        renderPerformance (processor, demo.performance, settings, sizes,
                           [&] (const ParameterChange& change) { writeParameter (processor, change); },
                           [] (const juce::AudioBuffer<float>& block, std::int64_t)
                           {
                               benchmark::DoNotOptimize (block.getReadPointer (0));
                               return true;
                           });
    }

    // An iteration-invariant rate multiplies the seconds of audio by the iteration count and
    // divides by elapsed time, so a ten-second demo rendered in 100 ms reports 100.
    state.counters["xRealTime"] = benchmark::Counter ((double) samples / settings.sampleRate, benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

// UseRealTime makes the xRealTime ratio use wall-clock time instead of CPU time.
BENCHMARK (renderDemo)->Args ({ 48000, 512 })->Args ({ 44100, 64 })->Args ({ 96000, 4096 })->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
