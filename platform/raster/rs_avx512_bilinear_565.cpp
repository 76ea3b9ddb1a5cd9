// The AVX-512 bilinear loops (of the 5-6-5 layout), and the choice.
#include "platform/raster/rs_avx512_loops.h"

namespace plat::rs::avx512
{
#if defined(RS_HAVE_AVX512)
SpanBatchFn select_bilinear(PixelLayout target, bool modulate, bool fog, int blend, int zmode,
                            bool zwrite)
{
    // Only the common 5-6-5 layout: the 5-5-5 one keeps the AVX2 loops,
    // which spares the builds another large set of them.
    if (target == PixelLayout::RGB565)
        return pick<Loops, 1, true>(modulate, fog, blend, zmode, zwrite);
    return avx2::select_bilinear(target, modulate, fog, blend, zmode, zwrite);
}
#endif
} // namespace plat::rs::avx512
