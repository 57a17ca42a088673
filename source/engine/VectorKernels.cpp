#include "engine/VectorKernelsImpl.h"

namespace starlyre::kernels
{
Mixer portableMixer (int type, int previous, bool crossfading) noexcept
{
    return selectMixer<ScalarLanes> (type, previous, crossfading);
}

TableReader portableReader() noexcept
{
    return &readTable<ScalarLanes>;
}

#if STARLYRE_ENGINE_AVX2_KERNELS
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

TableReader avx2Reader() noexcept
{
    return portableReader();
}
#endif
} // namespace starlyre::kernels
