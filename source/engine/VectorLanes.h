#pragma once

// Lanes of floats or doubles held as the compiler's own vectors of the processor's native width: four lanes
// in the portable build (one SSE or NEON register of floats), eight with AVX2. Every build turns the same
// source into what its processor offers. Only the gathered table read and the transpose have hand-written
// AVX2 forms. Included by the kernel builds only; everything here has internal linkage.

#include "engine/VectorKernels.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace starlyre::kernels
{
namespace
{
#if defined(__AVX2__)
constexpr int partBytes = 32;
#else
constexpr int partBytes = 16;
#endif
/** Lanes in this build: as many floats as one native vector holds. */
constexpr int width = partBytes / (int) sizeof (float);
static_assert (lanes % width == 0, "banks are padded to whole groups of this build's lanes");

using FloatPart = float __attribute__ ((vector_size (partBytes)));
using DoublePart = double __attribute__ ((vector_size (partBytes)));
using IntPart = std::int32_t __attribute__ ((vector_size (partBytes)));
using HalfFloatPart = float __attribute__ ((vector_size (partBytes / 2)));
using HalfIntPart = std::int32_t __attribute__ ((vector_size (partBytes / 2)));

/** The lanes as whole native vectors: one of floats, two of doubles. The compiler lowers its own wider vectors
    poorly (comparisons and selects fall apart lane by lane), so every operation here works one native vector
    at a time. */
template <typename Part>
struct Pack
{
    using Element = std::remove_reference_t<decltype (Part {}[0])>;
    using Mask = Pack<decltype (Part {} < Part {})>;
    static constexpr int perPart = partBytes / (int) sizeof (Element);
    static constexpr int parts = width / perPart;

    Part part[parts];

    Pack() = default;
    Pack (Element value) noexcept // every lane the same: lets a scalar stand on either side of an operator
    {
        for (auto& p : part)
            p = Part {} + value;
    }

    /** Loads and stores one native vector at a time: copying the whole pack at once goes through the stack. */
    static Pack load (const Element* p) noexcept
    {
        Pack v;
        for (int k = 0; k < parts; ++k)
            std::memcpy (&v.part[k], p + k * perPart, sizeof (Part));
        return v;
    }

    void store (Element* p) const noexcept
    {
        for (int k = 0; k < parts; ++k)
            std::memcpy (p + k * perPart, &part[k], sizeof (Part));
    }

    Element operator[] (int lane) const noexcept { return part[lane / perPart][lane % perPart]; }

    template <typename Op>
    static Pack each (Pack a, const Pack& b, Op op) noexcept
    {
        for (int k = 0; k < parts; ++k)
            a.part[k] = op (a.part[k], b.part[k]);
        return a;
    }

    friend Pack operator+ (Pack a, Pack b) noexcept { return each (a, b, [] (Part x, Part y) { return x + y; }); }
    friend Pack operator- (Pack a, Pack b) noexcept { return each (a, b, [] (Part x, Part y) { return x - y; }); }
    friend Pack operator* (Pack a, Pack b) noexcept { return each (a, b, [] (Part x, Part y) { return x * y; }); }
    friend Pack operator/ (Pack a, Pack b) noexcept { return each (a, b, [] (Part x, Part y) { return x / y; }); }
    friend Pack operator& (Pack a, Pack b) noexcept { return each (a, b, [] (Part x, Part y) { return x & y; }); }
    friend Pack operator~ (Pack a) noexcept { return each (a, a, [] (Part x, Part) { return ~x; }); }
    friend Pack& operator+= (Pack& a, Pack b) noexcept { return a = a + b; }
    friend Pack& operator&= (Pack& a, Pack b) noexcept { return a = a & b; }

    /** Comparisons, lane by lane: -1 where they hold, 0 elsewhere. */
    friend Mask operator< (Pack a, Pack b) noexcept
    {
        Mask m;
        for (int k = 0; k < parts; ++k)
            m.part[k] = a.part[k] < b.part[k];
        return m;
    }

    friend Mask operator>= (Pack a, Pack b) noexcept
    {
        Mask m;
        for (int k = 0; k < parts; ++k)
            m.part[k] = a.part[k] >= b.part[k];
        return m;
    }
};

using Floats = Pack<FloatPart>;
using Doubles = Pack<DoublePart>;
using Ints = Pack<IntPart>;     // indices, and the masks of float lanes
using Longs = Doubles::Mask; // the masks of double lanes

/** Lane by lane: mask ? a : b. */
template <typename Part>
[[gnu::always_inline]] inline Pack<Part> select (typename Pack<Part>::Mask mask, Pack<Part> a, Pack<Part> b) noexcept
{
    for (int k = 0; k < Pack<Part>::parts; ++k)
        a.part[k] = mask.part[k] ? a.part[k] : b.part[k];
    return a;
}

/** Two native half vectors as one native vector. */
template <typename Half>
[[gnu::always_inline]] inline auto joined (Half low, Half high) noexcept
{
#if defined(__AVX2__)
    return __builtin_shufflevector (low, high, 0, 1, 2, 3, 4, 5, 6, 7);
#else
    return __builtin_shufflevector (low, high, 0, 1, 2, 3);
#endif
}

/** Eight-byte lanes to four-byte lanes (doubles to floats, masks of double lanes to masks of float lanes),
    one native vector from every two. */
template <typename Half, typename Target, typename Source>
[[gnu::always_inline]] inline Pack<Target> narrowedLanes (const Pack<Source>& wide) noexcept
{
    Pack<Target> out;
    for (int k = 0; k < Pack<Target>::parts; ++k)
        out.part[k] = joined (__builtin_convertvector (wide.part[2 * k], Half), __builtin_convertvector (wide.part[2 * k + 1], Half));
    return out;
}

[[gnu::always_inline]] inline Floats toFloats (const Doubles& d) noexcept { return narrowedLanes<HalfFloatPart, FloatPart> (d); }

/** Floats to doubles, two native vectors from every one. */
[[gnu::always_inline]] inline Doubles toDoubles (const Floats& v) noexcept
{
    Doubles out;
    for (int k = 0; k < Floats::parts; ++k)
    {
        HalfFloatPart halves[2];
        std::memcpy (halves, &v.part[k], sizeof (halves));
        out.part[2 * k] = __builtin_convertvector (halves[0], DoublePart);
        out.part[2 * k + 1] = __builtin_convertvector (halves[1], DoublePart);
    }
    return out;
}

[[gnu::always_inline]] inline Ints narrowed (const Longs& mask) noexcept { return narrowedLanes<HalfIntPart, IntPart> (mask); }

[[gnu::always_inline]] inline bool anyOf (const Ints& mask) noexcept
{
    std::int32_t any = 0;
    for (int k = 0; k < width; ++k)
        any |= mask[k];
    return any != 0;
}

/** a < b ? a : b, lane by lane, as the scalar form picks. */
[[gnu::always_inline]] inline Floats lesser (Floats a, Floats b) noexcept { return select<FloatPart> (a < b, a, b); }

[[gnu::always_inline]] inline Floats magnitude (Floats v) noexcept
{
    Ints bits;
    std::memcpy (&bits, &v, sizeof (v));
    bits = bits & Ints (0x7fffffff);
    std::memcpy (&v, &bits, sizeof (v));
    return v;
}

/** The engine's flushTiny, lane by lane. */
[[gnu::always_inline]] inline Floats flushTiny (Floats v) noexcept
{
    constexpr float flushLimit = 1.0e-20f; // a copy of the engine's flush limit
    return select<FloatPart> (magnitude (v) < flushLimit, Floats (0.0f), v);
}

/** p >= 1 ? p - 1 : p: a phase below two cycles back into [0, 1). */
[[gnu::always_inline]] inline Doubles wrapBelowTwo (Doubles p) noexcept { return select<DoublePart> (p >= 1.0, p - 1.0, p); }

[[gnu::always_inline]] inline Ints laneIndices() noexcept
{
    constexpr std::int32_t indices[8] { 0, 1, 2, 3, 4, 5, 6, 7 };
    return Ints::load (indices);
}

/** The sine table read at x = (phase mod 1) * 4096 for x in [0, 2^31): exactly the engine's scalar read
    (same index, same fraction, the same float operations). */
[[gnu::always_inline]] inline Floats readTable (const SineTables& sine, const Doubles& x) noexcept
{
#if defined(__AVX2__)
    __m256d low, high;
    std::memcpy (&low, &x.part[0], sizeof (low));
    std::memcpy (&high, &x.part[1], sizeof (high));
    const __m128i wholeLow = _mm256_cvttpd_epi32 (low);
    const __m128i wholeHigh = _mm256_cvttpd_epi32 (high);
    // The whole part again as a double by rounding toward zero: the same value as converting it back.
    constexpr int towardZero = _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC;
    const __m128 tLow = _mm256_cvtpd_ps (_mm256_sub_pd (low, _mm256_round_pd (low, towardZero)));
    const __m128 tHigh = _mm256_cvtpd_ps (_mm256_sub_pd (high, _mm256_round_pd (high, towardZero)));
    const __m256 t = _mm256_set_m128 (tHigh, tLow);

    // Entries 0, 1, 4, 5 in one gather of (value, step) pairs and 2, 3, 6, 7 in the other, so that
    // splitting the pairs leaves values and steps in lane order.
    const __m128i mask = _mm_set1_epi32 (4095);
    const __m128i first = _mm_and_si128 (_mm_unpacklo_epi64 (wholeLow, wholeHigh), mask);
    const __m128i second = _mm_and_si128 (_mm_unpackhi_epi64 (wholeLow, wholeHigh), mask);
    const auto* pairs = reinterpret_cast<const double*> (sine.pairs);
    const __m256d all = _mm256_castsi256_pd (_mm256_set1_epi64x (-1));
    const __m256 a = _mm256_castpd_ps (_mm256_mask_i32gather_pd (_mm256_setzero_pd(), pairs, first, all, 8));
    const __m256 b = _mm256_castpd_ps (_mm256_mask_i32gather_pd (_mm256_setzero_pd(), pairs, second, all, 8));
    const __m256 value = _mm256_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0));
    const __m256 step = _mm256_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1));
    const __m256 read = _mm256_add_ps (value, _mm256_mul_ps (t, step));
    Floats out;
    std::memcpy (&out.part[0], &read, sizeof (read));
    return out;
#else
    static_assert (width == 4, "the portable read fills one native vector of four floats");
    // Each native vector of doubles gives half a native vector of indices and fractions.
    HalfIntPart index[Doubles::parts];
    HalfFloatPart fraction[Doubles::parts];
    for (int k = 0; k < Doubles::parts; ++k)
    {
        const HalfIntPart whole = __builtin_convertvector (x.part[k], HalfIntPart);
        fraction[k] = __builtin_convertvector (x.part[k] - __builtin_convertvector (whole, DoublePart), HalfFloatPart);
        index[k] = whole & 4095;
    }
    Floats t;
    t.part[0] = joined (fraction[0], fraction[1]);

    // One 8-byte read of (value, step) per lane, then the pairs split into values and steps. The indices go
    // through memory: fetching them from the vector lane by lane costs more.
    std::int32_t at[width];
    std::memcpy (at, index, sizeof (at));
    const auto pairAt = [&sine] (std::int32_t entry) {
        HalfFloatPart pair;
        std::memcpy (&pair, reinterpret_cast<const char*> (sine.pairs) + 8 * (std::int64_t) entry, sizeof (pair));
        return pair;
    };
    const FloatPart low = joined (pairAt (at[0]), pairAt (at[1]));
    const FloatPart high = joined (pairAt (at[2]), pairAt (at[3]));
    Floats value, step;
    value.part[0] = __builtin_shufflevector (low, high, 0, 2, 4, 6);
    step.part[0] = __builtin_shufflevector (low, high, 1, 3, 5, 7);
    return value + t * step;
#endif
}

#if defined(__AVX2__)
/** Transposes an 8 x 8 block: rows[k] becomes column k. */
[[gnu::always_inline]] inline void transpose8 (__m256 (&r)[8]) noexcept
{
    const __m256 t0 = _mm256_unpacklo_ps (r[0], r[1]), t1 = _mm256_unpackhi_ps (r[0], r[1]);
    const __m256 t2 = _mm256_unpacklo_ps (r[2], r[3]), t3 = _mm256_unpackhi_ps (r[2], r[3]);
    const __m256 t4 = _mm256_unpacklo_ps (r[4], r[5]), t5 = _mm256_unpackhi_ps (r[4], r[5]);
    const __m256 t6 = _mm256_unpacklo_ps (r[6], r[7]), t7 = _mm256_unpackhi_ps (r[6], r[7]);
    const __m256 u0 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (1, 0, 1, 0)), u1 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (3, 2, 3, 2));
    const __m256 u2 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (1, 0, 1, 0)), u3 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (3, 2, 3, 2));
    const __m256 u4 = _mm256_shuffle_ps (t4, t6, _MM_SHUFFLE (1, 0, 1, 0)), u5 = _mm256_shuffle_ps (t4, t6, _MM_SHUFFLE (3, 2, 3, 2));
    const __m256 u6 = _mm256_shuffle_ps (t5, t7, _MM_SHUFFLE (1, 0, 1, 0)), u7 = _mm256_shuffle_ps (t5, t7, _MM_SHUFFLE (3, 2, 3, 2));
    r[0] = _mm256_permute2f128_ps (u0, u4, 0x20);
    r[1] = _mm256_permute2f128_ps (u1, u5, 0x20);
    r[2] = _mm256_permute2f128_ps (u2, u6, 0x20);
    r[3] = _mm256_permute2f128_ps (u3, u7, 0x20);
    r[4] = _mm256_permute2f128_ps (u0, u4, 0x31);
    r[5] = _mm256_permute2f128_ps (u1, u5, 0x31);
    r[6] = _mm256_permute2f128_ps (u2, u6, 0x31);
    r[7] = _mm256_permute2f128_ps (u3, u7, 0x31);
}
#endif

/** rows[k][i] into across[i][k], for eight rows of `padded` values (a multiple of lanes). */
[[gnu::always_inline]] inline void acrossRows (const float (*rows)[chunkSize], float (*across)[lanes], int padded) noexcept
{
#if defined(__AVX2__)
    for (int i = 0; i < padded; i += lanes)
    {
        __m256 r[8];
        for (int k = 0; k < 8; ++k)
            r[k] = _mm256_loadu_ps (rows[k] + i);
        transpose8 (r);
        for (int k = 0; k < 8; ++k)
            _mm256_storeu_ps (across[i + k], r[k]);
    }
#else
    for (int k = 0; k < lanes; ++k)
        for (int i = 0; i < padded; ++i)
            across[i][k] = rows[k][i];
#endif
}

/** across[i][k] back into rows[k][i]. */
[[gnu::always_inline]] inline void backIntoRows (const float (*across)[lanes], float (*rows)[chunkSize], int padded) noexcept
{
#if defined(__AVX2__)
    for (int i = 0; i < padded; i += lanes)
    {
        __m256 r[8];
        for (int k = 0; k < 8; ++k)
            r[k] = _mm256_loadu_ps (across[i + k]);
        transpose8 (r);
        for (int k = 0; k < 8; ++k)
            _mm256_storeu_ps (rows[k] + i, r[k]);
    }
#else
    for (int k = 0; k < lanes; ++k)
        for (int i = 0; i < padded; ++i)
            rows[k][i] = across[i][k];
#endif
}

/** Adds each lane's values into sum, lane 0 first: the order in which one voice after another would add them.
    rows holds `padded` rows of lanes (a multiple of lanes), sample after sample. */
[[gnu::always_inline]] inline void addLanesInOrder (const Floats* rows, int used, int padded, float* sum) noexcept
{
#if defined(__AVX2__)
    for (int i = 0; i < padded; i += width)
    {
        // The transpose turns eight rows of lanes into eight columns of samples.
        __m256 r[width];
        for (int k = 0; k < width; ++k)
            std::memcpy (&r[k], &rows[i + k], sizeof (r[k]));
        transpose8 (r);
        __m256 total = _mm256_loadu_ps (sum + i);
        for (int k = 0; k < used; ++k)
            total = _mm256_add_ps (total, r[k]);
        _mm256_storeu_ps (sum + i, total);
    }
#else
    for (int k = 0; k < used; ++k)
        for (int i = 0; i < padded; ++i)
            sum[i] += rows[i][k];
#endif
}
} // namespace
} // namespace starlyre::kernels
