#include "engine/Chords.h"
#include "engine/Synth.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** Drives a Synth the way the processor does: events at exact samples, rendering the stretches between them. */
class Performance
{
public:
    virtual ~Performance() = default;

    void start()
    {
        synth.prepare (sampleRate, blockSize);
        left.assign (blockSize, 0.0f);
        right.assign (blockSize, 0.0f);
        clock = 0;
        begin();
    }

    void block()
    {
        int done = 0;
        while (done < blockSize)
        {
            const auto due = nextEvent();
            int slice = blockSize - done;
            if (due > clock && due - clock < (std::int64_t) slice)
                slice = (int) (due - clock);
            if (due <= clock)
            {
                fire();
                continue;
            }
            synth.render (left.data(), right.data(), done, slice, settings);
            done += slice;
            clock += slice;
        }
        endBlock();
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }

protected:
    virtual void begin() = 0;
    virtual std::int64_t nextEvent() const = 0;
    virtual void fire() = 0;
    virtual void endBlock() {}

    starlyre::Synth synth;
    starlyre::SoundSettings settings;
    std::vector<float> left, right;
    std::int64_t clock = 0;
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

/** One chord with an automatic sweep each bar, bass on the beat and a rock beat at 120 bpm. */
class TypicalSong final : public Performance
{
    static constexpr std::int64_t step = 12000; // an eighth note at 120 bpm
    static constexpr std::int64_t pluckSpacing = 1248; // 26 ms

    void begin() override
    {
        notes = starlyre::voiceChord (0, 0);
        synth.setChord (notes, 3, true);
        nextStep = 0;
        nextPluck = 0;
        string = 0;
        stepIndex = 0;
    }

    std::int64_t nextEvent() const override { return std::min (nextStep, nextPluck); }

    void fire() override
    {
        if (nextPluck <= clock)
        {
            synth.harp (starlyre::stringNote (notes, string, 0), 0.8f);
            if (++string == 13)
            {
                string = 0;
                nextPluck += 16 * step - 12 * pluckSpacing;
            }
            else
            {
                nextPluck += pluckSpacing;
            }
        }
        if (nextStep <= clock)
        {
            const int position = stepIndex % 8;
            synth.drum (2, 0.6f);
            if (position % 4 == 0)
            {
                synth.drum (0, 0.9f);
                synth.bass (position == 0 ? 36 : 43, 0.8f);
                synth.setChord (notes, 3, true);
            }
            if (position % 4 == 2)
                synth.drum (1, 0.9f);
            ++stepIndex;
            nextStep += step;
        }
    }

    std::array<int, 4> notes {};
    std::int64_t nextStep = 0, nextPluck = 0;
    int string = 0, stepIndex = 0;
};

template <typename Scenario>
void renderRealTime (benchmark::State& state)
{
    Scenario performance;
    performance.start();
    for (int k = 0; k < 400; ++k) // let the pools fill before timing
        performance.block();

    std::int64_t blocks = 0;
    for (auto _ : state)
    {
        performance.block();
        ++blocks;
    }
    state.counters["xRealTime"] = benchmark::Counter ((double) blocks * blockSize / sampleRate, benchmark::Counter::kIsRate);
}

BENCHMARK_TEMPLATE (renderRealTime, WorstCase)->Name ("Synth/worstCase")->MinTime (1.0);
BENCHMARK_TEMPLATE (renderRealTime, TypicalSong)->Name ("Synth/typical")->MinTime (1.0);
} // namespace

BENCHMARK_MAIN();
