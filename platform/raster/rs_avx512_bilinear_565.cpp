// The AVX-512 bilinear loops of the 5-6-5 layout, and the choice.
#include "platform/raster/rs_avx512_loops.h"

namespace plat::rs::avx512
{
#if defined(RS_HAVE_AVX512)
SpanBatchFn select_bilinear(PixelLayout target, bool modulate, bool fog, int blend, int zmode,
                            bool zwrite)
{
    if (target == PixelLayout::RGB565) return pick<1, true>(modulate, fog, blend, zmode, zwrite);
    if (target == PixelLayout::RGB555)
        return select_bilinear_555(modulate, fog, blend, zmode, zwrite);
    return nullptr;
}
#endif
} // namespace plat::rs::avx512
