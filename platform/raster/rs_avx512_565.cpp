// The AVX-512 nearest-texel loops of the 5-6-5 layout, and the choice.
#include "platform/raster/rs_avx512_loops.h"

namespace plat::rs::avx512
{
#if defined(RS_HAVE_AVX512)
SpanBatchFn select_nearest(PixelLayout target, bool modulate, bool fog, int blend, int zmode,
                           bool zwrite)
{
    if (target == PixelLayout::RGB565)
        return pick<Loops, 1, false>(modulate, fog, blend, zmode, zwrite);
    if (target == PixelLayout::RGB555) return select_555(modulate, fog, blend, zmode, zwrite);
    return nullptr;
}
#endif
} // namespace plat::rs::avx512
