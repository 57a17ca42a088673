// The kernels built with AVX2 enabled: eight strings in one register, the table reads gathered.
#include "engine/VectorKernelsImpl.h"

namespace starlyre::kernels
{
const KernelSet& avx2Kernels() noexcept
{
    return kernelSet;
}
} // namespace starlyre::kernels
