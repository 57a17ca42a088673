#pragma once

// Sines of phases in cycles, lane by lane, from polynomials instead of table reads: no gather, and within
// about 1e-7 of the interpolated 4096-entry table that defines the sound's sine, over the whole cycle.
// Included by the kernel builds only; everything here has internal linkage and the same float operations in
// every build, so the builds agree to the last bit.

#include "engine/VectorLanes.h"

namespace starlyre::kernels
{
namespace
{
/** Taylor coefficients of sin (2 pi y) and cos (2 pi y) in powers of y: for |y| <= 1/4 the first left-out terms
    are below 1e-9, far under the float rounding of the sums. */
constexpr double cycle = 6.283185307179586476925286766559;
constexpr double cycle2 = cycle * cycle;
constexpr float sine1 = (float) cycle;
constexpr float sine3 = (float) (-sine1 * cycle2 / 6.0);
constexpr float sine5 = (float) (-sine3 * cycle2 / 20.0);
constexpr float sine7 = (float) (-sine5 * cycle2 / 42.0);
constexpr float sine9 = (float) (-sine7 * cycle2 / 72.0);
constexpr float sine11 = (float) (-sine9 * cycle2 / 110.0);
constexpr float sine13 = (float) (-sine11 * cycle2 / 156.0);
constexpr float cosine2 = (float) (-cycle2 / 2.0);
constexpr float cosine4 = (float) (-cosine2 * cycle2 / 12.0);
constexpr float cosine6 = (float) (-cosine4 * cycle2 / 30.0);
constexpr float cosine8 = (float) (-cosine6 * cycle2 / 56.0);
constexpr float cosine10 = (float) (-cosine8 * cycle2 / 90.0);
constexpr float cosine12 = (float) (-cosine10 * cycle2 / 132.0);
constexpr float cosine14 = (float) (-cosine12 * cycle2 / 182.0);

/** A phase folded into the quarter cycle around zero: sin (2 pi p) = sin (2 pi y), cos (2 pi p) = sign cos (2 pi y). */
struct QuarterCycle
{
    Floats y, sign;
};

/** p in cycles (|p| below 2^31) to the nearest quarter cycle. The whole cycles come off in double, exactly, so
    that a phase's float rounding costs at most 3e-8 of a cycle. */
[[gnu::always_inline]] inline QuarterCycle quarterCycle (const Doubles& p) noexcept
{
    Doubles fraction;
    for (int k = 0; k < Doubles::parts; ++k)
    {
        const HalfIntPart whole = __builtin_convertvector (p.part[k], HalfIntPart);
        fraction.part[k] = p.part[k] - __builtin_convertvector (whole, DoublePart);
    }
    // From (-1, 1) to [-1/2, 1/2], still exactly.
    fraction = select<DoublePart> (fraction >= 0.5, fraction - 1.0, fraction);
    fraction = select<DoublePart> (fraction < -0.5, fraction + 1.0, fraction);
    const Floats r = toFloats (fraction);

    // sin (pi - x) = sin x: the outer quarters mirror onto the inner ones; 1/2 - r is exact there.
    const Ints outer = Floats (0.25f) < magnitude (r);
    const Floats half = select<FloatPart> (r < 0.0f, Floats (-0.5f), Floats (0.5f));
    return { select<FloatPart> (outer, half - r, r), select<FloatPart> (outer, Floats (-1.0f), Floats (1.0f)) };
}

[[gnu::always_inline]] inline Floats sineOfQuarter (Floats y) noexcept
{
    const Floats z = y * y;
    return y * (sine1 + z * (sine3 + z * (sine5 + z * (sine7 + z * (sine9 + z * (sine11 + z * sine13))))));
}

[[gnu::always_inline]] inline Floats cosineOfQuarter (Floats y) noexcept
{
    const Floats z = y * y;
    return 1.0f + z * (cosine2 + z * (cosine4 + z * (cosine6 + z * (cosine8 + z * (cosine10 + z * (cosine12 + z * cosine14))))));
}

/** The sound's sine is a 4096-entry table read with linear interpolation, which sags below the true sine by
    2 pi^2 u (1 - u) / 4096^2 of it at a fraction u between entries (at most 2.9e-7): a bias that is the same in
    every voice, so it adds up over many voices rather than averaging out. The sine is bent the same way. */
constexpr float tableEntries = 4096.0f;
constexpr float tableSag = (float) (cycle2 / 2.0 / (4096.0 * 4096.0));

[[gnu::always_inline]] inline Floats sagged (Floats sine, Floats y) noexcept
{
    // y is a whole number of entries from the phase it was folded from, so the fraction between entries is the same.
    const Floats x = y * tableEntries; // exact: a power of two
    Floats whole;
    whole.part[0] = __builtin_convertvector (__builtin_convertvector (x.part[0], IntPart), FloatPart);
    const Floats u = magnitude (x - whole);
    return sine - sine * (tableSag * u * (1.0f - u));
}

/** sin (2 pi p), lane by lane, as the table reads it. */
[[gnu::always_inline]] inline Floats sineOf (const Doubles& p) noexcept
{
    const Floats y = quarterCycle (p).y;
    return sagged (sineOfQuarter (y), y);
}

struct SineCosine
{
    Floats sine, cosine;
};

/** sin (2 pi p) as the table reads it and cos (2 pi p), from one folding of the phase. */
[[gnu::always_inline]] inline SineCosine sineCosineOf (const Doubles& p) noexcept
{
    const QuarterCycle q = quarterCycle (p);
    return { sagged (sineOfQuarter (q.y), q.y), q.sign * cosineOfQuarter (q.y) };
}
} // namespace
} // namespace starlyre::kernels
