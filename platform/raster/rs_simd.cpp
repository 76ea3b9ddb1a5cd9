// Which span loops the software 3D device uses: the widest set the processor
// has, asked once; a narrower one when asked for.
#include "platform/raster/raster.h"
#include "platform/raster/rs_avx512.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace plat
{
namespace
{
RasterSimd processor_best()
{
#if defined(RS_HAVE_AVX2)
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("popcnt"))
        return RasterSimd::Baseline;
#if defined(RS_HAVE_AVX512)
    // The loops use BMI2's bit-field clear too: every processor with AVX-512
    // has it, but ask all the same.
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") &&
        __builtin_cpu_supports("bmi2"))
        return RasterSimd::Avx512;
#endif
    return RasterSimd::Avx2;
#else
    return RasterSimd::Baseline;
#endif
}

RasterSimd best()
{
    static const RasterSimd b = processor_best();
    return b;
}

RasterSimd at_most(RasterSimd want)
{
    const RasterSimd b = best();
    return static_cast<int>(want) < static_cast<int>(b) ? want : b;
}

RasterSimd initial()
{
    const char* e = std::getenv("RARA_RASTER_SIMD");
    if (e && std::strcmp(e, "baseline") == 0) return RasterSimd::Baseline;
    if (e && std::strcmp(e, "avx2") == 0) return at_most(RasterSimd::Avx2);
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
    const RasterSimd got = at_most(want);
    g_simd.store(static_cast<int>(got), std::memory_order_relaxed);
    return got;
}
} // namespace plat
