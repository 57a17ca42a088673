// Built with AVX2 enabled: eight samples of a string at once, the table reads gathered.
#include "engine/VectorKernelsImpl.h"

#include <immintrin.h>

namespace starlyre::kernels
{
namespace
{
struct Avx2Lanes
{
    using F = __m256;
    struct D
    {
        __m256d low, high;
    };
    static constexpr int width = 8;

    static F load (const float* p) noexcept { return _mm256_load_ps (p); }
    static D load (const double* p) noexcept { return { _mm256_load_pd (p), _mm256_load_pd (p + 4) }; }
    static void store (float* p, F v) noexcept { _mm256_store_ps (p, v); }
    static F lesser (F a, F b) noexcept { return _mm256_min_ps (a, b); } // a < b ? a : b

    static D scaled (D p, double k) noexcept
    {
        const auto factor = _mm256_set1_pd (k);
        return { _mm256_mul_pd (p.low, factor), _mm256_mul_pd (p.high, factor) };
    }

    static F read (const SineTables& sine, D x) noexcept
    {
        const __m128i wholeLow = _mm256_cvttpd_epi32 (x.low);
        const __m128i wholeHigh = _mm256_cvttpd_epi32 (x.high);
        const __m128 tLow = _mm256_cvtpd_ps (_mm256_sub_pd (x.low, _mm256_cvtepi32_pd (wholeLow)));
        const __m128 tHigh = _mm256_cvtpd_ps (_mm256_sub_pd (x.high, _mm256_cvtepi32_pd (wholeHigh)));
        const __m256 t = _mm256_set_m128 (tHigh, tLow);

        // Entries 0, 1, 4, 5 in one gather of (value, step) pairs and 2, 3, 6, 7 in the other, so that
        // splitting the pairs leaves values and steps in sample order.
        const __m128i mask = _mm_set1_epi32 (4095);
        const __m128i first = _mm_and_si128 (_mm_unpacklo_epi64 (wholeLow, wholeHigh), mask);
        const __m128i second = _mm_and_si128 (_mm_unpackhi_epi64 (wholeLow, wholeHigh), mask);
        const auto* pairs = reinterpret_cast<const double*> (sine.pairs);
        const __m256d all = _mm256_castsi256_pd (_mm256_set1_epi64x (-1));
        const __m256 a = _mm256_castpd_ps (_mm256_mask_i32gather_pd (_mm256_setzero_pd(), pairs, first, all, 8));
        const __m256 b = _mm256_castpd_ps (_mm256_mask_i32gather_pd (_mm256_setzero_pd(), pairs, second, all, 8));
        const __m256 value = _mm256_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0));
        const __m256 step = _mm256_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1));
        return _mm256_add_ps (value, _mm256_mul_ps (t, step));
    }

    static D modulated (D phase, F hm) noexcept
    {
        const auto radiansToCycles = [] (__m256d p, __m256d radians) {
            const __m256d q = _mm256_add_pd (p, _mm256_div_pd (radians, _mm256_set1_pd (twoPi)));
            const __m256d negative = _mm256_cmp_pd (q, _mm256_setzero_pd(), _CMP_LT_OQ);
            const __m256d wrapped = _mm256_blendv_pd (q, _mm256_add_pd (q, _mm256_set1_pd (1.0)), negative);
            return _mm256_mul_pd (wrapped, _mm256_set1_pd (4096.0));
        };
        return { radiansToCycles (phase.low, _mm256_cvtps_pd (_mm256_castps256_ps128 (hm))),
                 radiansToCycles (phase.high, _mm256_cvtps_pd (_mm256_extractf128_ps (hm, 1))) };
    }
};
} // namespace

Mixer avx2Mixer (int type, int previous, bool crossfading) noexcept
{
    return selectMixer<Avx2Lanes> (type, previous, crossfading);
}

TableReader avx2Reader() noexcept
{
    return &readTable<Avx2Lanes>;
}
} // namespace starlyre::kernels
