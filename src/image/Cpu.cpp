/*
 * Combines a cached processor check with a process-wide atomic override, read afresh on each
 * query.
 */
#include "image/Cpu.h"

#include <atomic>

namespace imagecpu {

namespace {

std::atomic<bool> g_forcePlain{false};

bool ProcessorHasAvx2()
{
#if IDCARD_AVX2_KERNELS
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
#else
    return false;
#endif
}

} // namespace

bool UseAvx2()
{
    // Relaxed order suffices because the flag publishes no other data.
    return ProcessorHasAvx2() && !g_forcePlain.load(std::memory_order_relaxed);
}

void ForcePlainPath(bool plain)
{
    g_forcePlain.store(plain, std::memory_order_relaxed);
}

} // namespace imagecpu
