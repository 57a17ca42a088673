#pragma once

// The engine's vectorised inner loops: the harp strings eight at a time, one string per lane, and batches of
// sine-table reads. Built once for every machine and, where the compiler can target it, once more for AVX2;
// prepare picks one set. Both give the same samples: the plain per-sample arithmetic's, but for the strings'
// triangle harmonics, which come from a recurrence instead of reads of their own.
namespace starlyre::kernels
{
constexpr int chunkSize = 64;
constexpr int lanes = 8; // the most any build runs side by side: banks and batches are padded to multiples of it
/** A voice below -100 dB (and without a declick) falls idle: the kernels and the plain voices alike. */
constexpr float idleLevel = 1.0e-5f;

/** The engine's sine table split for lerping: entry i and the step to entry i + 1. */
struct SineTables
{
    const float* pairs; // 4096 pairs (value[i], value[i + 1] - value[i]), one 8-byte read each
};

/** The ringing strings of one stretch, in voice order, one per lane; a whole number of lanes are filled,
    the ones past `strings` with a silent string. */
struct StringBank
{
    static constexpr int capacity = 40;
    static_assert (capacity % lanes == 0, "whole groups of lanes");

    int strings = 0;

    // Fixed over the stretch.
    alignas (64) double increment[capacity];
    alignas (64) double partialIncrement[capacity];
    alignas (64) double age[capacity]; // samples since the pluck when the stretch starts
    alignas (32) float levelMul[capacity];
    alignas (32) float gain[capacity];
    alignas (32) float panLeft[capacity];
    alignas (32) float panRight[capacity];
    alignas (32) float fade2[capacity];
    alignas (32) float fade3[capacity];
    alignas (32) float fade5[capacity];
    alignas (32) float fade7[capacity];
    alignas (32) float glassLimit[capacity];  // caps the Glass modulation index at high pitches
    alignas (32) float partialGain[capacity]; // 0.035 while the inharmonic Glass partial stays below 0.4 cycles per sample, else 0
    // Nonzero for a string in its attack, declicking, that may fall idle or reach the flush limit within the
    // stretch, or whose Glass partial runs a cycle or more a sample; zero promises none of that.
    alignas (32) int careful[capacity];

    // Carried through the stretch.
    alignas (64) double phase[capacity];
    alignas (64) double partialPhase[capacity];
    alignas (32) float level[capacity];
    alignas (32) float brightness[capacity];
    alignas (32) float declickLeft[capacity];
    alignas (32) float declickRight[capacity];

    // Left by the stretch.
    alignas (32) float lastLeft[capacity];
    alignas (32) float lastRight[capacity];
    alignas (32) int sounding[capacity]; // nonzero while the string still sounds after the stretch
};

/** One stretch of at most chunkSize samples for every string of a bank. */
struct HarpStretch
{
    StringBank& bank;
    SineTables sine;
    const float* tone;
    const float* harpLevel;
    const float* crossfade;
    float* left;
    float* right;
    int count;
    float brightnessMul;
    float declickMul;
    double inverseSampleRate;
};

using HarpRunner = void (*) (const HarpStretch& stretch);

/** Reads the sine table at `padded` positions phase * scale (a multiple of lanes; scale a multiple of 4096,
    every position below 2^31), giving exactly what the engine's scalar read of harmonic scale / 4096 gives. */
using TableReader = void (*) (const SineTables& sine, const double* phases, double scale, float* values, int padded);

/** The ambience's combs over one stretch, side by side: rows[c] holds comb c's reads on entry and its writes
    on exit (rows past the sixth are silent). Columns past count are left finite. */
struct CombStretch
{
    float (*rows)[chunkSize]; // lanes rows
    const float* send;
    float* damp;           // lanes values
    const float* feedback; // lanes values
    int count;
};

using CombRunner = void (*) (const CombStretch& stretch);

/** One build of the kernels. */
struct KernelSet
{
    /** The strings' runner for harp voice type (0..2), fading from previous (0..2; 3 when no crossfade runs). */
    HarpRunner harp[3][4];
    TableReader read;
    CombRunner combs;
};

const KernelSet& portableKernels() noexcept;
const KernelSet& avx2Kernels() noexcept;

/** True when the AVX2 set exists in this build and the processor runs it. */
bool avx2Available() noexcept;
} // namespace starlyre::kernels
