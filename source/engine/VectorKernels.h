#pragma once

// The engine's vectorised inner loops: batches of sine-table reads and the harp strings' waveform.
// Built once for every machine and, where the compiler can target it, once more for AVX2; prepare
// picks one. Both give exactly the samples of the engine's plain per-sample arithmetic.
namespace starlyre::kernels
{
constexpr int chunkSize = 64;
constexpr int lanes = 8;

/** The engine's sine table split for lerping: entry i and the step to entry i + 1. */
struct SineTables
{
    const float* value; // 4097 entries
    const float* step;  // 4096 entries, value[i + 1] - value[i]
    const float* pairs; // 4096 pairs (value[i], step[i]), one 8-byte read each
};

/** What stays fixed for one string over a stretch: harmonic fades, Glass limits, pan. */
struct StringShape
{
    float fade2, fade3, fade5, fade7;
    float glassLimit;   // caps the Glass modulation index at high pitches
    float partialGain;  // 0.035 while the inharmonic Glass partial stays below 0.4 cycles per sample, else 0
    float panLeft, panRight;
};

/** Per-sample envelope and phase values of one string over a stretch. */
struct StringStretch
{
    alignas (32) double phase[chunkSize];
    alignas (32) double partialPhase[chunkSize];
    alignas (32) float level[chunkSize];
    alignas (32) float attack[chunkSize];
    alignas (32) float brightness[chunkSize];
    alignas (32) float declickLeft[chunkSize];
    alignas (32) float declickRight[chunkSize];
    alignas (32) float out[chunkSize];
};

/** One string over one stretch: `padded` samples, a multiple of lanes, to add into left and right. */
struct MixJob
{
    StringStretch& stretch;
    const StringShape& shape;
    SineTables sine;
    float gain;
    const float* tone;
    const float* harpLevel;
    const float* crossfade;
    float* left;
    float* right;
    int padded;
};

using Mixer = void (*) (const MixJob& job);

/** Reads the sine table at `padded` positions (a multiple of lanes; each (phase mod 1) * 4096, below 2^31),
    giving exactly what the engine's scalar table read gives. */
using TableReader = void (*) (const SineTables& sine, const double* positions, float* values, int padded);
TableReader portableReader() noexcept;
TableReader avx2Reader() noexcept;

/** The mixer for harp voice type, fading from previous while crossfading. */
Mixer portableMixer (int type, int previous, bool crossfading) noexcept;
Mixer avx2Mixer (int type, int previous, bool crossfading) noexcept;

/** True when avx2Mixer exists in this build and the processor runs it. */
bool avx2Available() noexcept;
} // namespace starlyre::kernels
