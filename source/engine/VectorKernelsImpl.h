#pragma once

// Included by each build of the vector kernels. Everything here has internal linkage, so the
// copies compiled for different instruction sets never stand in for one another.
//
// Every sine is the engine's interpolated table read, computed as the scalar form would
// (same index, same fraction, same float operations in the same order), so both builds give
// the same samples. A Lanes type supplies the arithmetic: plain float and double, or vectors.

#include "engine/VectorKernels.h"

namespace starlyre::kernels
{
namespace
{
// A copy rather than an include: this header must not pull in functions with external linkage.
constexpr double twoPi = 6.283185307179586476925286766559;

/** One sample at a time. */
struct ScalarLanes
{
    using F = float;
    using D = double;
    static constexpr int width = 1;

    static F load (const float* p) noexcept { return *p; }
    static D load (const double* p) noexcept { return *p; }
    static void store (float* p, F v) noexcept { *p = v; }
    static D scaled (D p, double k) noexcept { return p * k; }
    static F lesser (F a, F b) noexcept { return a < b ? a : b; }

    /** The table read at x = (phase mod 1) * 4096, for x in [0, 2^31); x may carry whole cycles. */
    static F read (const SineTables& sine, D x) noexcept
    {
        const int whole = (int) x;
        const auto t = (float) (x - (double) whole);
        const int i = whole & 4095;
        return sine.value[i] + t * sine.step[i];
    }

    /** The phase of the Glass voice's modulated fundamental: phase plus hm radians, as a table position. */
    static D modulated (D phase, F hm) noexcept
    {
        const double p = phase + (double) hm / twoPi;
        return (p < 0.0 ? p + 1.0 : p) * 4096.0;
    }
};

/** Fundamental and faded harmonics 2, 3, 5 and 7. */
template <typename L>
struct Harmonics
{
    typename L::F x, h2, h3, h5, h7;
};

template <typename L>
inline Harmonics<L> harmonicsAt (const SineTables& sine, typename L::D phase, const StringShape& shape) noexcept
{
    // Scaling by 4096 k rounds exactly as k * phase does, then scales exactly.
    return { L::read (sine, L::scaled (phase, 4096.0)),
             shape.fade2 * L::read (sine, L::scaled (phase, 8192.0)),
             shape.fade3 * L::read (sine, L::scaled (phase, 12288.0)),
             shape.fade5 * L::read (sine, L::scaled (phase, 20480.0)),
             shape.fade7 * L::read (sine, L::scaled (phase, 28672.0)) };
}

/** The Glass voice's fundamental, phase-modulated by the second harmonic with an index of m radians. */
template <typename L>
inline typename L::F glassModulated (const SineTables& sine,
                                     typename L::D phase,
                                     typename L::F h2,
                                     typename L::F tone,
                                     typename L::F brightness,
                                     const StringShape& shape) noexcept
{
    using F = typename L::F;
    const F e = (0.92f * tone + 0.12f) * (0.88f * brightness + 0.12f);
    const F m = L::lesser (e, F {} + shape.glassLimit);
    return L::read (sine, L::modulated (phase, h2 * m));
}

/** One sample of the harp waveform of voice Type (0 Classic, 1 Soft, 2 Glass), given its table reads. */
template <typename L, int Type>
inline typename L::F harpWave (const Harmonics<L>& h,
                               typename L::F glassFundamental,
                               typename L::F partialSine,
                               typename L::F tone,
                               typename L::F brightness,
                               const StringShape& shape) noexcept
{
    using F = typename L::F;
    const F tri = h.x - 0.111111f * h.h3 + 0.04f * h.h5 - 0.020408f * h.h7;
    const F d = (0.76f * tone + 0.24f) * (0.65f * brightness + 0.35f);
    if constexpr (Type == 0)
        return 0.91f * tri + d * (0.22f * h.h2 + 0.1f * h.h3 + 0.035f * h.h5);
    else if constexpr (Type == 1)
        return 0.8f * h.x + 0.2f * tri + d * (0.065f * h.h2 + 0.025f * h.h3);
    else
        return 0.3f * h.x + 0.7f * glassFundamental + shape.partialGain * tone * brightness * partialSine;
}

/** Previous < 0: no crossfade is running. */
template <typename L, int Type, int Previous>
void mixString (const MixJob& job) noexcept
{
    using F = typename L::F;
    // Locals: the table pointers and weights must not look as if the stores below could change them.
    auto& st = job.stretch;
    const auto shape = job.shape;
    const auto sine = job.sine;
    const float gain = job.gain;
    const float* const tone = job.tone;
    const float* const harpLevel = job.harpLevel;
    const float* const crossfade = job.crossfade;
    float* const left = job.left;
    float* const right = job.right;
    const int padded = job.padded;
    constexpr bool glass = Type == 2 || Previous == 2;

    // First every plain table read of the stretch, then what depends on them: two passes whose
    // iterations are independent keep many reads in flight instead of one long chain.
    struct Reads
    {
        alignas (32) float x[chunkSize];
        alignas (32) float h2[chunkSize];
        alignas (32) float h3[chunkSize];
        alignas (32) float h5[chunkSize];
        alignas (32) float h7[chunkSize];
        alignas (32) float partial[chunkSize];
        alignas (32) float g[chunkSize];
    } r;
    for (int i = 0; i < padded; i += L::width)
    {
        const auto phase = L::load (st.phase + i);
        const auto h = harmonicsAt<L> (sine, phase, shape);
        L::store (r.x + i, h.x);
        L::store (r.h2 + i, h.h2);
        L::store (r.h3 + i, h.h3);
        L::store (r.h5 + i, h.h5);
        L::store (r.h7 + i, h.h7);
        if constexpr (glass)
            L::store (r.partial + i, L::read (sine, L::scaled (L::load (st.partialPhase + i), 4096.0)));
    }

    if constexpr (glass)
    {
        // The Glass voice's modulated fundamental depends on the second harmonic: its own pass.
        for (int i = 0; i < padded; i += L::width)
            L::store (r.g + i, glassModulated<L> (sine, L::load (st.phase + i), L::load (r.h2 + i), L::load (tone + i), L::load (st.brightness + i), shape));
    }

    for (int i = 0; i < padded; i += L::width)
    {
        const F toneNow = L::load (tone + i);
        const F brightness = L::load (st.brightness + i);
        const Harmonics<L> h { L::load (r.x + i), L::load (r.h2 + i), L::load (r.h3 + i), L::load (r.h5 + i), L::load (r.h7 + i) };
        F partial {}, g {};
        if constexpr (glass)
        {
            partial = L::load (r.partial + i);
            g = L::load (r.g + i);
        }
        F w = harpWave<L, Type> (h, g, partial, toneNow, brightness, shape);
        if constexpr (Previous >= 0)
        {
            const F fade = L::load (crossfade + i);
            w = w * fade + harpWave<L, Previous> (h, g, partial, toneNow, brightness, shape) * (1.0f - fade);
        }
        const F out = w * L::load (st.level + i) * gain * L::load (st.attack + i) * 0.87f;
        L::store (st.out + i, out);
        const F level = L::load (harpLevel + i);
        L::store (left + i, L::load (left + i) + (out * shape.panLeft + L::load (st.declickLeft + i)) * level);
        L::store (right + i, L::load (right + i) + (out * shape.panRight + L::load (st.declickRight + i)) * level);
    }
}

template <typename L>
void readTable (const SineTables& table, const double* positions, float* values, int padded) noexcept
{
    const SineTables sine = table;
    for (int i = 0; i < padded; i += L::width)
        L::store (values + i, L::read (sine, L::load (positions + i)));
}

template <typename L, int Type>
Mixer selectFading (int previous, bool crossfading) noexcept
{
    if (! crossfading)
        return &mixString<L, Type, -1>;
    if (previous == 0)
        return &mixString<L, Type, 0>;
    if (previous == 1)
        return &mixString<L, Type, 1>;
    return &mixString<L, Type, 2>;
}

template <typename L>
Mixer selectMixer (int type, int previous, bool crossfading) noexcept
{
    if (type == 0)
        return selectFading<L, 0> (previous, crossfading);
    if (type == 1)
        return selectFading<L, 1> (previous, crossfading);
    return selectFading<L, 2> (previous, crossfading);
}
} // namespace
} // namespace starlyre::kernels
