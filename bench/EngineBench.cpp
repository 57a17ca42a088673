// The engine alone, driven the way the processor drives it. Figures are ratios to real time.
#include "BenchScenes.h"

#include "engine/Chords.h"
#include "engine/Synth.h"
#include "processor/RhythmPatterns.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

namespace
{
using namespace starlyre::bench;

/** Drives a Synth the way the processor does: events at exact samples, rendering the stretches between them. */
class Performance
{
public:
    virtual ~Performance() = default;

    void start (starlyre::KernelChoice kernels)
    {
        synth.prepare (sampleRate, blockSize, kernels);
        left.assign (blockSize, 0.0f);
        right.assign (blockSize, 0.0f);
        clock = 0;
        begin();
    }

    void block()
    {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        int done = 0;
        while (done < blockSize)
        {
            const auto due = nextEvent();
            if (due <= clock)
            {
                fire();
                continue;
            }
            int slice = blockSize - done;
            if (due - clock < (std::int64_t) slice)
                slice = (int) (due - clock);
            synth.render (left.data(), right.data(), done, slice, settings);
            done += slice;
            clock += slice;
        }
        endBlock();
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }

    /** Blocks to play before timing, so that the pools are as full (or the tails as gone) as they get. */
    virtual int warmUpBlocks() const { return 400; }

protected:
    virtual void begin() = 0;
    virtual std::int64_t nextEvent() const = 0;
    virtual void fire() = 0;
    virtual void endBlock() {}

    starlyre::Synth synth;
    starlyre::SoundSettings settings = processorDefaults();
    std::vector<float> left, right;
    std::int64_t clock = 0;
};

/** A short phrase, then nothing: every voice idle and the ambience tail decayed to exact zeros. */
class Idle final : public Performance
{
public:
    int warmUpBlocks() const override { return tailBlocks; }

private:
    void begin() override
    {
        const auto notes = starlyre::voiceChord (0, 0);
        synth.setChord (notes, 3, true);
        for (int s = 0; s < starlyre::stringCount; ++s)
            synth.harp (starlyre::stringNote (notes, s, 0), 0.8f);
        synth.drum (0, 0.9f);
        synth.bass (36, 0.8f);
    }

    std::int64_t nextEvent() const override { return released ? never : 0; }

    void fire() override
    {
        synth.setChord ({}, 0, false);
        released = true;
    }

    static constexpr std::int64_t never = INT64_MAX;
    bool released = false;
};

/** One chord held from bar to bar with a sweep at each bar, bass and the Rock pattern with its chord stabs:
    the events the processor's rhythm machine and auto strum give for a key pressed at every bar. */
class TypicalSong final : public Performance
{
    void begin() override
    {
        notes = starlyre::voiceChord (0, 0);
        nextStep = nextPluck = 0;
        step = 0;
    }

    std::int64_t nextEvent() const override
    {
        std::int64_t due = std::min (nextStep, nextPluck);
        if (gateUntil >= 0)
            due = std::min (due, gateUntil);
        return due;
    }

    void fire() override
    {
        if (nextStep <= clock)
        {
            const auto hit = starlyre::rhythmHit (starlyre::rock, step);
            if (step == 0)
            {
                // The key of the bar selects the chord again: the pad sounds and a sweep starts.
                synth.setChord (notes, 3, true);
                string = 0;
                nextPluck = clock;
            }
            for (int instrument = 0; instrument < 8; ++instrument)
                if ((hit.drums >> instrument) & 1u)
                    synth.drum (instrument, instrument == 2 || instrument == 7 ? 0.6f : 0.9f);
            if (hit.bassTone != 0)
                synth.bass (hit.bassTone == 1 ? 36 : 43, velocity);
            if (hit.chordStab || step == 0)
            {
                synth.setChord (notes, 3, true);
                gateUntil = clock + stabSamples;
            }
            step = (step + 1) % starlyre::rhythmCycleLength (starlyre::rock);
            nextStep += stepSamples;
        }
        if (nextPluck <= clock)
        {
            synth.harp (starlyre::stringNote (notes, string, 0), velocity);
            nextPluck = ++string < starlyre::stringCount ? clock + pluckSpacing : INT64_MAX;
        }
        if (gateUntil >= 0 && gateUntil <= clock)
        {
            synth.setChord ({}, 0, false);
            gateUntil = -1;
        }
    }

    static constexpr float velocity = 0.8f;
    std::array<int, 4> notes {};
    std::int64_t nextStep = 0, nextPluck = 0, gateUntil = -1;
    int step = 0, string = 0;
};

/** Every pool full: 40 ringing strings changing voice, four chord and bass voices, sixteen drums, ambience. */
class WorstCase final : public Performance
{
    void begin() override
    {
        settings.sustain = 6.0f;
        settings.space = 0.6f;
        settings.voice = 0;
        synth.setChord ({ 55, 59, 62, 65 }, 4, true);
        for (int k = 0; k < 40; ++k)
            synth.harp (40 + k, 0.8f);
        for (int k = 0; k < 16; ++k)
            synth.drum (k % 8, 0.9f);
        for (int k = 0; k < 4; ++k)
            synth.bass (36 + k, 0.9f);
    }

    std::int64_t nextEvent() const override { return clock + blockSize; }
    void fire() override {}

    void endBlock() override
    {
        // Switching every second block keeps a crossfade running nearly all the time.
        if (++blocks % 2 == 0)
            settings.voice = settings.voice == 0 ? 2 : 0;
        synth.harp (40 + (int) (blocks % 40), 0.8f);
        synth.drum ((int) (blocks % 8), 0.9f);
        synth.drum ((int) ((blocks + 3) % 8), 0.9f);
        // Each new bass note damps the others, so four calls keep all four voices busy.
        for (int k = 0; k < 4; ++k)
            synth.bass (36 + (int) ((blocks + (std::uint64_t) k) % 12), 0.9f);
    }

    std::uint64_t blocks = 0;
};

template <typename Scenario, starlyre::KernelChoice kernels>
void renderRealTime (benchmark::State& state)
{
    Scenario performance;
    performance.start (kernels);
    timeBlocks (state, performance);
}

constexpr auto fastest = starlyre::KernelChoice::fastest;
constexpr auto portable = starlyre::KernelChoice::portable;

BENCHMARK_TEMPLATE (renderRealTime, Idle, fastest)->Name ("Synth/idle")->MinTime (0.5);
BENCHMARK_TEMPLATE (renderRealTime, TypicalSong, fastest)->Name ("Synth/typical")->MinTime (1.0);
BENCHMARK_TEMPLATE (renderRealTime, WorstCase, fastest)->Name ("Synth/worstCase")->MinTime (1.0);
BENCHMARK_TEMPLATE (renderRealTime, TypicalSong, portable)->Name ("Synth/typical/portable")->MinTime (1.0);
BENCHMARK_TEMPLATE (renderRealTime, WorstCase, portable)->Name ("Synth/worstCase/portable")->MinTime (1.0);
} // namespace

BENCHMARK_MAIN();
