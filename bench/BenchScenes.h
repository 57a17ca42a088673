#pragma once

// What the engine and the processor benchmarks share: the host setting, the processor's defaults
// and the Rock pattern's timing at 120 beats per minute.
#include "engine/Synth.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace starlyre::bench
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double tempo = 120.0;

constexpr double samplesPerBeat = sampleRate * 60.0 / tempo;
constexpr std::int64_t stepSamples = (std::int64_t) (samplesPerBeat / 4.0); // a Rock step is a quarter beat
constexpr std::int64_t barSamples = 16 * stepSamples;
constexpr std::int64_t stabSamples = (std::int64_t) (samplesPerBeat * 0.32);
constexpr std::int64_t pluckSpacing = (std::int64_t) (sampleRate * 0.026);

/** Twenty seconds: far longer than any voice rings and than the ambience tail takes to reach exact zeros. */
constexpr int tailBlocks = (int) (20.0 * sampleRate / blockSize);

/** The sound settings the processor's parameters start with. */
inline SoundSettings processorDefaults()
{
    SoundSettings s;
    s.tone = 0.52f;
    s.space = 0.13f;
    return s;
}

/** Warms a started scene up, times its blocks and reports how many times faster than real time they ran
    (per second of CPU time). */
template <typename Scene>
void timeBlocks (benchmark::State& state, Scene& scene)
{
    for (int k = 0; k < scene.warmUpBlocks(); ++k)
        scene.block();

    std::int64_t blocks = 0;
    for (auto _ : state)
    {
        scene.block();
        ++blocks;
    }
    state.counters["xRealTime"] = benchmark::Counter ((double) blocks * blockSize / sampleRate, benchmark::Counter::kIsRate);
}
} // namespace starlyre::bench
