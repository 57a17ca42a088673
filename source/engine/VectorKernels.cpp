/*
 * Hands out the kernel set compiled in this file; without AVX2 kernels in the build, the AVX2
 * accessor returns that same set and availability is false.
 */
#include "engine/VectorKernelsImpl.h"

namespace starlyre::kernels
{
const KernelSet& portableKernels() noexcept
{
    return kernelSet;
}

#if STARLYRE_ENGINE_AVX2_KERNELS
bool avx2Available() noexcept
{
    // Checked at run time, since the build can hold AVX2 code that this processor cannot run.
    return __builtin_cpu_supports ("avx2");
}
#else
bool avx2Available() noexcept
{
    return false;
}

const KernelSet& avx2Kernels() noexcept
{
    return kernelSet;
}
#endif
} // namespace starlyre::kernels
