// The fused inner loop for what a 16-bit screen draws most: a texture in the
// screen's own 16-bit layout, with or without filtering, modulation, fog,
// alpha blending and the depth test. One pass per span does the texel fetch,
// colour key, depth test, colour and both writes, eight pixels at a time in
// SSE2 (sixteen in AVX2 where the processor has it, rs_avx2.h). This file
// holds the nearest-texel loops and the choice.
#include "platform/raster/rs_avx2.h"
#include "platform/raster/rs_avx512.h"
#include "platform/raster/rs_fused.h"

namespace plat::rs
{
#if defined(__SSE2__)
SpanFn fused_stage(PixelLayout target, int tex_layout, bool bilinear, bool modulate, bool fog,
                   BlendKind blend, std::uint32_t zfunc, bool zwrite)
{
    if (tex_layout != static_cast<int>(target)) return nullptr;
    if (blend != BK_NONE && blend != BK_SRCALPHA_INVSRCALPHA) return nullptr;
    const int zmode = fused::zmode_of(zfunc);
    if (zmode < 0) return nullptr;
    const bool b = blend == BK_SRCALPHA_INVSRCALPHA;
    if (bilinear) return fused::select_bilinear(target, modulate, fog, b, zmode, zwrite);
    return fused::select<false>(target, modulate, fog, b, zmode, zwrite);
}
#else
SpanFn fused_stage(PixelLayout, int, bool, bool, bool, BlendKind, std::uint32_t, bool)
{
    return nullptr;
}
#endif

SpanBatchFn fused_batch_stage(PixelLayout target, int tex_layout, bool bilinear, bool modulate,
                              bool fog, BlendKind blend, std::uint32_t zfunc, bool zwrite)
{
#if defined(RS_HAVE_AVX2)
    const RasterSimd simd = raster_simd();
    if (simd == RasterSimd::Baseline) return nullptr;
    if (tex_layout != static_cast<int>(target)) return nullptr;
    if (blend != BK_NONE && blend != BK_SRCALPHA_INVSRCALPHA && blend != BK_SRCALPHA_ONE)
        return nullptr;
    const int zmode = fused::zmode_of(zfunc);
    if (zmode < 0) return nullptr;
    const int b = blend == BK_SRCALPHA_INVSRCALPHA ? k_blend_over
                  : blend == BK_SRCALPHA_ONE       ? k_blend_add
                                                   : 0;
#if defined(RS_HAVE_AVX512)
    if (simd == RasterSimd::Avx512)
        return bilinear ? avx512::select_bilinear(target, modulate, fog, b, zmode, zwrite)
                        : avx512::select_nearest(target, modulate, fog, b, zmode, zwrite);
#endif
    return bilinear ? avx2::select_bilinear(target, modulate, fog, b, zmode, zwrite)
                    : avx2::select_nearest(target, modulate, fog, b, zmode, zwrite);
#else
    (void)target, (void)tex_layout, (void)bilinear, (void)modulate, (void)fog, (void)blend,
        (void)zfunc, (void)zwrite;
    return nullptr;
#endif
}
} // namespace plat::rs
