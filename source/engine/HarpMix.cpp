/*
 * Picks harp mixing routines. The portable choice builds on scalar lanes, and without compiled
 * AVX2 support the AVX2 entry reports unavailable and hands back the portable mixer.
 */
#include "engine/HarpMixKernel.h"

namespace starlyre::harpmix
{
Mixer portableMixer (int type, int previous, bool crossfading) noexcept
{
    return selectMixer<ScalarLanes> (type, previous, crossfading);
}

#if STARLYRE_HARP_AVX2
bool avx2Available() noexcept
{
    return __builtin_cpu_supports ("avx2");
}
#else
bool avx2Available() noexcept
{
    return false;
}

Mixer avx2Mixer (int type, int previous, bool crossfading) noexcept
{
    return portableMixer (type, previous, crossfading);
}
#endif
} // namespace starlyre::harpmix
