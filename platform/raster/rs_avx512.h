// The fused span loops once more for processors with AVX-512
// (F, BW, VL, DQ): the sixteen pixels of a perspective chunk sit in one
// register with a mask register saying which are drawn, so a short chunk
// loads and stores only its own pixels (no partial groups, no blend of the
// old pixels back in), and the depth test and the colour key are compares
// into that mask. The vectors stay 256 bits wide: 512-bit multiplies slow
// the whole core on many of these processors. As with the AVX2 loops, only
// these functions carry the
// wider target and the device asks the processor first (rs_simd.cpp); their
// files are built without contracting multiplies and adds (AVX-512 brings
// fused multiply-add), so the float walk rounds as the other loops' does
// and every pixel is the same to the bit. Internal to raster/.
#pragma once
#include "platform/raster/rs_avx2.h"

#if defined(RS_HAVE_AVX2)
#define RS_HAVE_AVX512 1

namespace plat::rs::avx512
{
// The loop for a draw, null when there is none (blend: 0 none,
// k_blend_over or k_blend_add).
SpanBatchFn select_nearest(PixelLayout target, bool modulate, bool fog, int blend, int zmode,
                           bool zwrite);
SpanBatchFn select_bilinear(PixelLayout target, bool modulate, bool fog, int blend, int zmode,
                            bool zwrite);
} // namespace plat::rs::avx512
#endif
