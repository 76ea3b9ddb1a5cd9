// Which span loops the software 3D device uses: AVX2 where the processor has
// it, asked once; the SSE2 baseline otherwise, or when asked for.
#include "platform/raster/raster.h"
#include "platform/raster/rs_avx2.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace plat
{
namespace
{
bool processor_has_avx2()
{
#if defined(RS_HAVE_AVX2)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
#else
    return false;
#endif
}

RasterSimd best()
{
    static const bool avx2 = processor_has_avx2();
    return avx2 ? RasterSimd::Avx2 : RasterSimd::Baseline;
}

RasterSimd initial()
{
    const char* e = std::getenv("RARA_RASTER_SIMD");
    if (e && std::strcmp(e, "baseline") == 0) return RasterSimd::Baseline;
    return best();
}

std::atomic<int> g_simd{-1};
} // namespace

RasterSimd raster_simd()
{
    int v = g_simd.load(std::memory_order_relaxed);
    if (v < 0)
    {
        v = static_cast<int>(initial());
        g_simd.store(v, std::memory_order_relaxed);
    }
    return static_cast<RasterSimd>(v);
}

RasterSimd raster_set_simd(RasterSimd want)
{
    const RasterSimd got = want == RasterSimd::Avx2 ? best() : RasterSimd::Baseline;
    g_simd.store(static_cast<int>(got), std::memory_order_relaxed);
    return got;
}
} // namespace plat
